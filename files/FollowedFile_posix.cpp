/*
 * Follows a file that is still being written, with inotify on its folder and poll to wait. A watch
 * owns one descriptor for the file; Wait sleeps until something may have changed, and Size,
 * ReadAt, Replaced and Reopen then find out what did. The stop flag and pipe are shared by the
 * watches of the process, so one StopFollowing ends the waits of them all.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "files/FollowedFile.h"

namespace sortiebook {

namespace {

std::atomic<bool> stopped{false};
// Written to by StopFollowing, so a wait ends at once; made by the first watch.
std::atomic<int> stopWriteEnd{-1};
int stopReadEnd = -1;

void MakeStopPipe() {
    if (stopReadEnd >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    stopReadEnd = ends[0];
    stopWriteEnd.store(ends[1]);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixFollowWatch final : public FollowWatch {
  public:
    PosixFollowWatch(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {
        // Changes in the folder: the file written, and a new file taking its name. Where the
        // system cannot watch it, the file is looked at once a second.
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_ >= 0) {
            std::filesystem::path folder = path_.parent_path();
            // A bare name such as game.log has no parent path, so the current folder is watched.
            if (folder.empty()) folder = ".";
            if (::inotify_add_watch(notify_, folder.c_str(),
                                    IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                                        IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB) < 0) {
                ::close(notify_);
                notify_ = -1;
            }
        }
    }
    ~PosixFollowWatch() override {
        ::close(fd_);
        if (notify_ >= 0) ::close(notify_);
    }

    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    std::optional<std::uint64_t> Size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    // Compares the file now under the name with the one held open. While nothing has the name,
    // stat fails and the answer is false.
    bool Replaced() override {
        struct stat named {
        }, open{};
        return ::stat(path_.c_str(), &named) == 0 && ::fstat(fd_, &open) == 0 &&
               !SameFile(named, open);
    }
    bool Reopen() override {
        // The old descriptor is closed only once the new one is open, so a failure leaves the
        // watch usable.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd_);
        fd_ = fd;
        return true;
    }
    void Wait(int milliseconds) override {
        // poll skips a negative descriptor, so without a stop pipe this still waits for a change
        // or the timeout. The stop byte is never read, so after a stop later waits end at once
        // too.
        struct pollfd watched[2] = {{stopReadEnd, POLLIN, 0}, {notify_, POLLIN, 0}};
        const nfds_t count = notify_ >= 0 ? 2 : 1;
        if (::poll(watched, count, milliseconds) <= 0) return;
        // The events only wake the reader, which looks at the file itself.
        char events[4096];
        if (notify_ >= 0) {
            // Empties the queue until the non-blocking read fails; events left there would end the
            // next poll at once.
            while (::read(notify_, events, sizeof events) > 0) {
            }
        }
    }

  private:
    std::filesystem::path path_;
    int fd_;
    int notify_ = -1;
};

}  // namespace

std::unique_ptr<FollowWatch> FollowWatch::Open(const std::filesystem::path& path,
                                               FileError* error) {
    MakeStopPipe();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) error->reason = SystemErrorText(static_cast<unsigned long>(errno));
        return nullptr;
    }
    return std::make_unique<PosixFollowWatch>(path, fd);
}

void StopFollowing() noexcept {
    // The flag goes up before the byte, so a reader woken by the byte finds FollowingStopped true.
    stopped.store(true);
    const int end = stopWriteEnd.load();
    if (end >= 0) {
        const char byte = 1;
        // The write does not block; a full pipe is readable already, so its result does not
        // matter.
        [[maybe_unused]] const ssize_t written = ::write(end, &byte, 1);
    }
}

bool FollowingStopped() noexcept { return stopped.load(); }

}  // namespace sortiebook
