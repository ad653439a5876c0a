/*
 * Implements file access on POSIX descriptors: reading, writing in place, and writing to a
 * temporary file that takes its final name only on a clean Close. NativeFileSystem hands out
 * objects that each own one descriptor, while StandardInput borrows descriptor 0. A write error
 * shows in the result of Write or Close, with its first cause kept for FailureReason. CreateWhole,
 * WholeFile and RemoveUnfinishedFile share one global slot naming the temporary file, so that an
 * interrupted program can still remove it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/File.h"
#include "text/Utf8.h"

namespace sortiebook {

// None when the text has no UTF-8 form, so callers must check before using the path.
std::optional<std::filesystem::path> NativePath(WideView path) {
    auto utf8 = EncodeUtf8(path);
    if (!utf8) return std::nullopt;
    return std::filesystem::path(std::move(*utf8));
}

std::string SystemErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

namespace {

std::string ErrnoText(int code) { return SystemErrorText(static_cast<unsigned long>(code)); }

// Inode numbers repeat between file systems, so the device number is part of the identity.
std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

// Standard input: read from start to end, whatever it is, and never closed here.
class PosixStandardInput final : public InputFile {
  public:
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, size);
            // A signal that arrives before any byte is read is no error: the read starts over.
            // Otherwise the caller gets the count, 0 at the end, or -1.
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    std::optional<FileIdentity> Identity() override { return IdentityOf(STDIN_FILENO); }
};

class PosixInputFile final : public InputFile {
  public:
    explicit PosixInputFile(int fd) : fd_(fd) {}
    ~PosixInputFile() override { ::close(fd_); }
    std::optional<FileIdentity> Identity() override { return IdentityOf(fd_); }
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    std::optional<std::uint64_t> Size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    // pread leaves the descriptor's own position alone, so calls here don't disturb a sequence of
    // Read calls.
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

  private:
    int fd_;
};

class PosixOutputFile : public OutputFile {
  public:
    explicit PosixOutputFile(int fd) : fd_(fd) {}
    ~PosixOutputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // write may take only part of the bytes, so the loop drops what went out and offers the rest:
    // if 4 of 10 are taken, the next call gets 6. Empty input succeeds without a system call.
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            // A result of 0 sets no errno, so it is reported as a full disk.
            if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool Close() override {
        const int fd = fd_;
        // Cleared before closing, so the destructor doesn't close the same number again after the
        // system has given it to another file.
        fd_ = -1;
        return ::close(fd) == 0 || Failed(errno);
    }
    std::string FailureReason() const override { return reason_; }

  protected:
    // Keeps the first reason, since later failures are often its consequences. The result is
    // always false so that callers can return it directly.
    bool Failed(int code) {
        if (reason_.empty()) reason_ = ErrnoText(code);
        return false;
    }

  private:
    int fd_;
    std::string reason_;
};

// The name of the file CreateWhole is writing, for RemoveUnfinishedFile: one at a time.
std::atomic<bool> unfinishedHeld{false};
// unfinishedHeld claims the slot; unfinishedNamed says that the buffer holds a complete name, and
// is set only after the copy.
std::atomic<bool> unfinishedNamed{false};
char unfinishedName[4096];

// A file written under a name of its own beside its place, moved there by Close.
class WholeFile final : public PosixOutputFile {
  public:
    WholeFile(int fd, std::string temporary, std::string path, bool named)
        : PosixOutputFile(fd),
          temporary_(std::move(temporary)),
          path_(std::move(path)),
          named_(named) {}
    // Without a Close the temporary file is dropped and the file at path_ stays as it was.
    ~WholeFile() override {
        if (!closed_) ::unlink(temporary_.c_str());
        Forget();
    }
    bool Write(std::string_view bytes) override {
        // After one failure nothing more is written, as later bytes would follow a gap.
        failed_ = failed_ || !PosixOutputFile::Write(bytes);
        return !failed_;
    }
    bool Close() override {
        closed_ = true;
        // The base Close comes first in the condition, so the descriptor is closed even when a
        // write failed earlier.
        bool done = PosixOutputFile::Close() && !failed_;
        // The temporary file lies in the target's folder, so rename can replace the target in one
        // step, and readers see either the old file or the whole new one.
        if (done && ::rename(temporary_.c_str(), path_.c_str()) != 0) done = Failed(errno);
        if (!done) ::unlink(temporary_.c_str());
        Forget();
        return done;
    }

  private:
    // unfinishedNamed is cleared before the slot is let go; in the other order, a new holder's
    // flag could be wiped. Clearing named_ makes the destructor's call after Close do nothing, as
    // the slot may belong to another file by then.
    void Forget() {
        if (named_) {
            unfinishedNamed = false;
            unfinishedHeld = false;
            named_ = false;
        }
    }

    std::string temporary_;
    std::string path_;
    bool named_;
    bool closed_ = false;
    bool failed_ = false;
};

// A name for a file of `folder` that is unlikely to be taken: the file's own name, hidden,
// with a number of the process and the time after it.
std::string TemporaryName(const std::filesystem::path& folder, const std::string& name) {
    static std::atomic<unsigned> count{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The counter tells apart names made by one process at the same clock reading.
    const unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 40) ^
                                   (static_cast<unsigned long long>(now.tv_nsec) << 8) ^
                                   static_cast<unsigned long long>(now.tv_sec) ^ (count++ * 7919u);
    char suffix[32];
    // At most 21 characters: a dot, 16 hex digits and ".tmp". With the leading dot and 200 bytes
    // of the name, that makes 222, under the usual limit of 255.
    std::snprintf(suffix, sizeof suffix, ".%llx.tmp", mix);
    // Short enough for the longest name a folder takes.
    return (folder / ("." + name.substr(0, 200) + suffix)).string();
}

class PosixFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> OpenForReading(const std::filesystem::path& path,
                                              FileError* error) override {
        // Non-blocking, so a FIFO without a writer does not hang the open; only regular
        // files are read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return Fail(error, ErrnoText(errno));
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            // Saved first, because close may overwrite errno.
            const int code = errno;
            ::close(fd);
            return Fail(error, ErrnoText(code));
        }
        // Checked on the open descriptor rather than the path, so the file tested is the one that
        // will be read.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return Fail(error, S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : "Not a regular file");
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<PosixInputFile>(fd);
    }

    // An existing file is emptied by the open itself, so its old content is gone even if a later
    // write fails.
    std::unique_ptr<OutputFile> CreateForWriting(const std::filesystem::path& path,
                                                 FileError* error) override {
        // Non-blocking, so a FIFO without a reader fails at once instead of hanging the open.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0) {
            if (error) error->reason = ErrnoText(errno);
            return nullptr;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<PosixOutputFile>(fd);
    }

    std::unique_ptr<OutputFile> CreateWhole(const std::filesystem::path& path,
                                            FileError* error) override {
        struct stat st {};
        // lstat sees a symbolic link itself. Renaming over a link would replace it, and renaming
        // over one of several hard links would split that name from the others, so both are
        // written in place. So is a path such as "logs/", which has no file name.
        const bool exists = ::lstat(path.c_str(), &st) == 0;
        if ((exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) || !path.has_filename()) {
            return CreateForWriting(path, error);
        }
        std::filesystem::path folder = path.parent_path();
        if (folder.empty()) folder = ".";
        // O_EXCL makes the open fail when the name is taken; each new attempt uses a fresh name.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = TemporaryName(folder, path.filename().string());
            // Named before it is made, so an interruption in between leaves nothing.
            const bool named = !unfinishedHeld.exchange(true);
            // When another file holds the slot, this one is still written, but
            // RemoveUnfinishedFile won't know of it.
            if (named) {
                // Strictly less, to leave room for the terminating zero: the longest name that
                // fits has 4095 bytes.
                if (temporary.size() < sizeof unfinishedName) {
                    std::memcpy(unfinishedName, temporary.c_str(), temporary.size() + 1);
                    unfinishedNamed = true;
                } else {
                    unfinishedHeld = false;
                }
            }
            // Made as any new file is: its permissions as the umask leaves them.
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                return std::make_unique<WholeFile>(fd, temporary, path.string(),
                                                   named && unfinishedNamed);
            }
            const int code = errno;
            if (named) {
                unfinishedNamed = false;
                unfinishedHeld = false;
            }
            if (code == EEXIST) continue;
            // A folder we may not write to, holding a file we may: that file is written in place.
            if (exists && (code == EACCES || code == EPERM || code == EROFS)) {
                return CreateForWriting(path, error);
            }
            if (error) error->reason = ErrnoText(code);
            return nullptr;
        }
        if (error) error->reason = ErrnoText(EEXIST);
        return nullptr;
    }

    // stat follows symbolic links, so a link and its target count as the same file. If either path
    // can't be examined, the answer is false.
    bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override {
        struct stat sa {
        }, sb{};
        if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

  private:
    static std::unique_ptr<InputFile> Fail(FileError* error, std::string reason) {
        if (error) error->reason = std::move(reason);
        return nullptr;
    }
};

}  // namespace

FileSystem& NativeFileSystem() {
    static PosixFileSystem files;
    return files;
}

// Allocates nothing and calls only unlink, which POSIX permits in a signal handler; this is why
// the name sits in a fixed array.
void RemoveUnfinishedFile() noexcept {
    if (unfinishedNamed) ::unlink(unfinishedName);
}

// Each call makes a new object, but all read the same descriptor and so share one position.
std::unique_ptr<InputFile> StandardInput() { return std::make_unique<PosixStandardInput>(); }

}  // namespace sortiebook
