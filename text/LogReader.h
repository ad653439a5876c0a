// Reads a log in pieces as a text-mode line read gives them: a piece ends after a line feed
// or after 1023 bytes, a CR LF pair arrives as a lone LF, a byte 0x1A ends the log, and a
// zero byte hides the rest of its piece.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/File.h"

namespace sortiebook {

// The most bytes one piece of a log line holds.
inline constexpr std::size_t kPieceLimit = 1023;

class LogReader {
  public:
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

    explicit LogReader(InputFile& file, std::size_t bufferSize = kDefaultBufferSize);

    // Gives the next piece, its line feed kept, cut before its first zero byte; the view
    // stays valid until the next call. False, and nothing given, at the end of the log.
    // A read error ends the log like its end.
    bool ReadLogLine(std::string_view& piece);

  private:
    // Keeps at least kPieceLimit + 1 unread bytes in the buffer, or all that is left.
    void Fill();

    InputFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte
    std::size_t end_ = 0;    // end of the bytes read so far
    bool ended_ = false;     // the end of the file, a read error or a 0x1A has been met
};

}  // namespace sortiebook
