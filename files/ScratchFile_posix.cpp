/*
 * Does a scratch file's input and output through a POSIX descriptor whose file has no name left in
 * the folder. Open stores the descriptor in handle_, then WriteAt and ReadBytesAt loop over pwrite
 * and pread until all bytes are moved. An error that ends the work goes into failure_ with the
 * folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/File.h"
#include "files/ScratchFile.h"

namespace sortiebook {

bool ScratchFile::Open() {
    const char* named = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    folder_ = named && *named ? named : "/tmp";
    int fd = -1;
    int code = 0;
#if defined(O_TMPFILE)
    // A file without a name from the start.
    fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    code = errno;
    // A system or file system without such files: a named one, its name removed at once.
    if (fd < 0 && (code == EOPNOTSUPP || code == EISDIR || code == EINVAL)) code = 0;
#endif
    // A code of 0 here means unnamed files are not to be had; other errors, such as EACCES, skip
    // this and are reported.
    if (fd < 0 && code == 0) {
        std::string name = folder_ + "/sortiebook-XXXXXX";
        // mkostemp writes the name it chose over the Xs, so unlink gets the real one.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        code = errno;
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) {
        failure_ = ScratchFailure{folder_, SystemErrorText(static_cast<unsigned long>(code))};
        return false;
    }
    handle_ = fd;
    open_ = true;
    return true;
}

bool ScratchFile::WriteAt(std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(),
                                   static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is given as the reason.
            const int code = n < 0 ? errno : ENOSPC;
            failure_ = ScratchFailure{folder_, SystemErrorText(static_cast<unsigned long>(code))};
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool ScratchFile::ReadBytesAt(char* buffer, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n =
            ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // ReadAt has checked the range, so an early end means the file is shorter than what
            // was appended.
            const int code = n < 0 ? errno : EIO;
            failure_ = ScratchFailure{folder_, SystemErrorText(static_cast<unsigned long>(code))};
            return false;
        }
        buffer += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

void ScratchFile::Close() {
    ::close(static_cast<int>(handle_));
    open_ = false;
}

}  // namespace sortiebook
