/*
 * Opens, reads and writes files through POSIX descriptors and hands them out behind the portable
 * file interfaces. NativeFileSystem gives the one shared file system, whose open calls turn a path
 * into an object that owns the descriptor from then on. A failed open comes back as a null
 * pointer, with the reason stored if the caller asked for one; later failures show as a negative
 * count, false or nullopt. Reads and writes interrupted by a signal are tried again, so callers do
 * not see EINTR.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/File.h"
#include "text/Utf8.h"

namespace sortiebook {

// The path is passed on as UTF-8 bytes, so a name with a lone surrogate has no native form and
// gives nullopt.
std::optional<std::filesystem::path> NativePath(WideView path) {
    auto utf8 = EncodeUtf8(path);
    if (!utf8) return std::nullopt;
    return std::filesystem::path(std::move(*utf8));
}

namespace {

std::string ErrnoText(int code) { return std::strerror(code); }

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    // Device and inode together name a file whatever path led to it, so two hard links give the
    // same identity.
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

// Standard input: read from start to end, whatever it is, and never closed here.
class PosixStandardInput final : public InputFile {
  public:
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, size);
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
    // pread leaves the file position alone, so a ReadAt between two Read calls does not make the
    // second one skip or repeat bytes.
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

class PosixOutputFile final : public OutputFile {
  public:
    explicit PosixOutputFile(int fd) : fd_(fd) {}
    ~PosixOutputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Write(std::string_view bytes) override {
        // write may take fewer bytes than offered, so what is left is offered again until nothing
        // remains. A count of 0 is treated as a failure, since retrying it could loop forever.
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool Close() override {
        const int fd = fd_;
        // Cleared before closing so that the destructor does not close the number again; by then
        // it could belong to another open file. A second Close gets -1 and returns false.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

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
            // Saved first, because close may change errno.
            const int code = errno;
            ::close(fd);
            return Fail(error, ErrnoText(code));
        }
        // The check is made on the open descriptor, not on the path, so it covers the very file
        // that will be read even if the path is replaced meanwhile.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return Fail(error, S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : "Not a regular file");
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<PosixInputFile>(fd);
    }

    // The open itself empties an existing file, so a check such as SameFile, that the target is
    // not also the input, has to come before this call.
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

    // stat follows symbolic links, so a link and its target are the same file. A path that cannot
    // be examined, such as an output not yet created, gives false.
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

std::unique_ptr<InputFile> StandardInput() { return std::make_unique<PosixStandardInput>(); }

}  // namespace sortiebook
