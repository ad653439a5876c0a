// What a log file holds, told by its first bytes: text, or text compressed with gzip (read
// through zlib, as it is), or something that is no log at all: an archive, text compressed
// in a format this build does not read, or binary data.
#pragma once

#include <memory>
#include <string_view>

#include "files/File.h"

namespace sortiebook {

enum class LogContent {
    Text,
    Gzip,
    Xz,
    Zstd,
    Bzip2,
    Zip,
    SevenZip,
    Binary,  // not text: zero bytes all through its first block, as binary data holds them
};

// How many bytes of a log tell what it holds.
inline constexpr std::size_t kLogStartBytes = 64 * 1024;

// What a log whose first bytes these are holds. Text may hold a few stray zero bytes, and a
// run of them (a file that its writer grew past its end, a disk that lost a block): binary
// data has zero bytes next to other bytes all through it.
LogContent ClassifyLogStart(std::string_view start);

// The name of a compressed format ("gzip", "xz"), empty for text and binary data.
std::string_view FormatName(LogContent content);

// Whether this build reads logs compressed with gzip.
bool GzipSupported();

struct LogText {
    LogContent content = LogContent::Text;
    // The log's text: for a text log the file's bytes (read in place as the file allows), for
    // a gzip log the bytes it holds, which can only be read from start to end. None when the
    // log holds anything else. After a read error (readFailed), the file that failed, which
    // may tell why (ReadFailure).
    std::unique_ptr<InputFile> file;
    bool readFailed = false;
};

// Reads the first bytes of the file (from its start, with Read) and gives what it holds.
// A gzip log is told by what it holds once decompressed: a log of binary data is Binary.
LogText OpenLogText(std::unique_ptr<InputFile> file);

}  // namespace sortiebook
