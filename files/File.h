// Files by their native path: the log, opened for shared reading and never changed, and the
// report file, written in text mode (each line feed reaches the disk as CR LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/WideText.h"

namespace sortiebook {

// A wide path as the platform's file functions take it: UTF-8 on Linux, UTF-16 on Windows.
// Empty when the text has no such form (a lone surrogate).
std::optional<std::filesystem::path> NativePath(WideView path);

// What tells one file from another, whichever of its names opened it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t number = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// A file open for reading, shared with writers (the server may append while we read).
class InputFile {
  public:
    virtual ~InputFile() = default;
    // Why a read failed, when the file knows more than that it did ("the gzip data is cut
    // short"); empty otherwise.
    virtual std::string ReadFailure() const { return {}; }
    // Which file it is; none where the system does not tell.
    virtual std::optional<FileIdentity> Identity() { return std::nullopt; }
    // Reads up to `size` bytes; returns the count, 0 at the end, -1 on a read error.
    virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
    // The size of a file whose bytes can be read in place, by ReadAt; none for one that can
    // only be read from start to end.
    virtual std::optional<std::uint64_t> Size() { return std::nullopt; }
    // Reads up to `size` bytes from `offset`, as Read does but leaving Read's place alone; safe
    // to call from several threads at once.
    virtual std::ptrdiff_t ReadAt(char* /*buffer*/, std::size_t /*size*/,
                                  std::uint64_t /*offset*/) {
        return -1;
    }
    // Whether Read would give bytes without waiting: false only for a file followed while its
    // writer appends, once everything written so far has been read.
    virtual bool Ready() { return true; }
};

// A report file being written. Write errors are remembered, so a full disk is reported.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Writes the bytes as they are; false when the write failed.
    virtual bool Write(std::string_view bytes) = 0;
    // Hands what was written on to the system, so a reader sees it now; false when that
    // failed.
    virtual bool Flush() { return true; }
    // Flushes and closes; false when anything written was lost.
    virtual bool Close() = 0;
    // Why the first failed write or close failed, in the system's words; empty when that is
    // not known.
    virtual std::string FailureReason() const { return std::string(); }
};

// Why an open failed, in the system's words ("No such file or directory").
struct FileError {
    std::string reason;
};

// The seam through which the program reaches the file system, so tests can make a write fail.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens an existing regular file for shared reading.
    virtual std::unique_ptr<InputFile> OpenForReading(const std::filesystem::path& path,
                                                      FileError* error) = 0;
    // Creates the file, or empties it when it exists.
    virtual std::unique_ptr<OutputFile> CreateForWriting(const std::filesystem::path& path,
                                                         FileError* error) = 0;
    // A file that takes the place of `path` only when it is closed whole: written beside it
    // under another name and moved over it by Close, so a run that fails or is interrupted
    // leaves an earlier file as it was. Dropped without a Close, or closed after a failed
    // write, it leaves nothing behind. A path that names a symbolic link, a file of several
    // names or no regular file (a device, a FIFO) is written in place as CreateForWriting
    // writes it.
    virtual std::unique_ptr<OutputFile> CreateWhole(const std::filesystem::path& path,
                                                    FileError* error) {
        return CreateForWriting(path, error);
    }
    // True when both paths name the same existing file, however they are written.
    virtual bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
};

// The platform's file system.
FileSystem& NativeFileSystem();

// Which of the logs being read `output` names, if any: a report is never written over a log
// it reads.
std::optional<std::size_t> OutputOverLog(FileSystem& files, const std::filesystem::path& output,
                                         std::span<const std::filesystem::path> logs);

// Removes the file a CreateWhole of NativeFileSystem is writing, if any, and nothing else:
// for a handler of a signal that ends the process, so no half-written file is left behind.
// Safe to call in a signal handler.
void RemoveUnfinishedFile() noexcept;

// The system's words for an error code (errno on Linux, GetLastError's on Windows), in UTF-8.
std::string SystemErrorText(unsigned long code);

// Standard input, read from start to end (a pipe as well as a file). Left open at the end.
std::unique_ptr<InputFile> StandardInput();

// Appends the bytes and a line end as a text-mode write gives them: every line feed, one
// inside the bytes included, reaches the file as CR LF.
void AppendTextLine(std::string_view bytes, std::string& out);

// Bytes on their way to an output file, gathered into large writes. The first failed write
// is remembered: what comes after it is dropped, and Finish reports it.
class BufferedWriter {
  public:
    // The size of a gathered write. A report of a whole server runs to hundreds of MiB, most
    // often into a pipe, whose reader is woken at every write: writes of 256 KiB wake it a
    // quarter as often as writes of 64 KiB, and still fit a pipe of a MiB several times over,
    // so that the writer seldom waits for the reader to make room.
    static constexpr std::size_t kGatheredBytes = 256 * 1024;

    explicit BufferedWriter(OutputFile& file) : file_(file) {}
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Bytes of a gathered write's size or more go to the file as they are, after what is held.
    void Write(std::string_view bytes);
    // The bytes and a line end as AppendTextLine gives them.
    void WriteLine(std::string_view bytes);
    // Writes what is held and hands it on to the system (a reader of the file sees it);
    // false when anything written so far was lost.
    bool Flush();
    // Writes what is held and closes the file; false when anything written was lost.
    bool Finish();

  private:
    void FlushWhenFull();
    void WriteHeld();

    OutputFile& file_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace sortiebook
