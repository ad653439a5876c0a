// A log file followed while the server writes it: a read at its end waits for the next line
// rather than ending the log. Only whole lines are given while following: a last line without
// its line end waits for it. When the file's name comes to name a new file (the log was
// rotated) or the file shrinks (it was emptied to start again), what the old file still held
// is read, then the new text from its start. A stop (Ctrl+C) ends the log after what the
// file holds by then.
//
// Waiting costs nothing: the system tells of changes in the file's folder (inotify on Linux,
// a change notification on Windows), with a look once a second for file systems that tell of
// none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "files/File.h"

namespace sortiebook {

// What a followed file tells while it is read.
class FollowEvents {
  public:
    virtual ~FollowEvents() = default;
    // The file's name now names a new file, read from its start.
    virtual void OnReplaced() {}
    // The file was emptied and is written again from its start.
    virtual void OnTruncated() {}
    // Everything written so far has been read: the reader waits for more.
    virtual void OnWaiting() {}
};

// The platform's part: one open file, the name it was opened by, and a way to wait.
class FollowWatch {
  public:
    // Opens the file and watches its folder; none after a failure, which `error` tells.
    static std::unique_ptr<FollowWatch> Open(const std::filesystem::path& path, FileError* error);
    virtual ~FollowWatch() = default;
    // As InputFile::ReadAt of the open file.
    virtual std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) = 0;
    // The open file's size now; none when the system does not tell.
    virtual std::optional<std::uint64_t> Size() = 0;
    // Whether the name now names another file than the open one.
    virtual bool Replaced() = 0;
    // Opens the file the name names now in place of the open one; false when it cannot.
    virtual bool Reopen() = 0;
    // Returns after a change in the file's folder, a stop, or `milliseconds`.
    virtual void Wait(int milliseconds) = 0;
};

// Ends every follow: reads at the end of a followed file end the log. Safe to call in a
// signal handler, and from another thread.
void StopFollowing() noexcept;
bool FollowingStopped() noexcept;

class FollowedFile final : public InputFile {
  public:
    // The longest wait between looks at a file whose changes go untold.
    static constexpr int kLookMilliseconds = 1000;

    // Read from `from` on: the bytes before it were read already.
    FollowedFile(std::unique_ptr<FollowWatch> watch, FollowEvents& events, std::uint64_t from = 0);

    std::ptrdiff_t Read(char* buffer, std::size_t size) override;
    bool Ready() override;

    // Takes what is there now and never waits: as Read, but 0 when no whole line has come
    // since. Lines go whole however long, each once its line end is there, so a reader that
    // stops at a 0 stops at a line's end; a stop of following changes nothing here.
    std::ptrdiff_t ReadNow(char* buffer, std::size_t size);

  private:
    // Gives what may go now, waiting for it when `wait`.
    std::ptrdiff_t Give(char* buffer, std::size_t size, bool wait);
    // Takes what the file holds past what was taken; false after a read error. With
    // `wholeLines`, a line longer than what is held at most is taken whole all the same.
    bool Take(bool wholeLines);
    // How many of the held bytes may go now: through the last line end, or (unless
    // `wholeLines`) all of a line longer than any piece, or all once following has stopped.
    std::size_t Giveable(bool wholeLines) const;
    // A line the old file ends in without its line end ends there, as a file's last line
    // ends at the file's end.
    void EndLastLine();
    // Goes on with the file the name names now, once the old one is read to its end; false
    // when there is nothing to read without waiting.
    bool SwitchFile(bool wholeLines);

    std::unique_ptr<FollowWatch> watch_;
    FollowEvents& events_;
    std::uint64_t offset_ = 0;  // of the open file, taken so far
    std::string held_;          // taken, not yet given from `given_` on
    std::size_t given_ = 0;
    bool failed_ = false;
};

}  // namespace sortiebook
