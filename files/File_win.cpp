#include <windows.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <utility>

#include "files/File.h"
#include "text/Utf8.h"

namespace sortiebook {

std::optional<std::filesystem::path> NativePath(WideView path) {
    // Windows names files in UTF-16 and takes every code unit as it is, a lone surrogate too.
    return std::filesystem::path(std::wstring(path.begin(), path.end()));
}

// The system's description of an error code, in UTF-8, without its line end.
std::string SystemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "Error " + std::to_string(code);
    WideText text(buffer, buffer + length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    return ToUtf8(text);
}

namespace {

std::string ErrorText(DWORD code) { return SystemErrorText(code); }

// A handle closed when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE h_;
};

// ReadFile and WriteFile take at most a DWORD's worth of bytes at a time.
DWORD Chunk(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

std::optional<FileIdentity> IdentityOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Standard input: read from start to end, whatever it is, and never closed here. A pipe
// whose writer has closed it is at its end.
class WinStandardInput final : public InputFile {
  public:
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        DWORD got = 0;
        if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, Chunk(size), &got, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
        }
        return static_cast<std::ptrdiff_t>(got);
    }
    std::optional<FileIdentity> Identity() override {
        HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        if (GetFileType(h) != FILE_TYPE_DISK) return std::nullopt;
        return IdentityOf(h);
    }
};

class WinInputFile final : public InputFile {
  public:
    explicit WinInputFile(HANDLE h) : h_(h), disk_(GetFileType(h) == FILE_TYPE_DISK) {}
    std::optional<FileIdentity> Identity() override { return IdentityOf(h_.Get()); }
    // A read at an offset moves the system's place in a file, so a file on disk keeps its own
    // place, which reads in place leave alone.
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (disk_) {
            const std::ptrdiff_t got = ReadAt(buffer, size, place_);
            if (got > 0) place_ += static_cast<std::uint64_t>(got);
            return got;
        }
        DWORD got = 0;
        if (!ReadFile(h_.Get(), buffer, Chunk(size), &got, nullptr)) return -1;
        return static_cast<std::ptrdiff_t>(got);
    }
    std::optional<std::uint64_t> Size() override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(h_.Get(), &size)) return std::nullopt;
        return static_cast<std::uint64_t>(size.QuadPart);
    }
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(h_.Get(), buffer, Chunk(size), &got, &at)) {
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        }
        return static_cast<std::ptrdiff_t>(got);
    }

  private:
    Handle h_;
    bool disk_;
    std::uint64_t place_ = 0;
};

class WinOutputFile : public OutputFile {
  public:
    explicit WinOutputFile(HANDLE h) : h_(h) {}
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(h_.Get(), bytes.data(), Chunk(bytes.size()), &written, nullptr)) {
                return Failed(GetLastError());
            }
            if (written == 0) return Failed(ERROR_DISK_FULL);
            bytes.remove_prefix(written);
        }
        return true;
    }
    bool Close() override {
        const HANDLE h = h_.Release();
        if (h == INVALID_HANDLE_VALUE) return false;
        return CloseHandle(h) != 0 || Failed(GetLastError());
    }
    std::string FailureReason() const override { return reason_; }

  protected:
    bool Failed(DWORD code) {
        if (reason_.empty()) reason_ = ErrorText(code);
        return false;
    }

  private:
    Handle h_;
    std::string reason_;
};

// The name of the file CreateWhole is writing, for RemoveUnfinishedFile: one at a time.
std::atomic<bool> unfinishedHeld{false};
std::atomic<bool> unfinishedNamed{false};
wchar_t unfinishedName[4096];

// A file written under a name of its own beside its place, moved there by Close.
class WholeFile final : public WinOutputFile {
  public:
    WholeFile(HANDLE h, std::wstring temporary, std::wstring path, bool named)
        : WinOutputFile(h),
          temporary_(std::move(temporary)),
          path_(std::move(path)),
          named_(named) {}
    ~WholeFile() override {
        if (!closed_) {
            WinOutputFile::Close();
            DeleteFileW(temporary_.c_str());
        }
        Forget();
    }
    bool Write(std::string_view bytes) override {
        failed_ = failed_ || !WinOutputFile::Write(bytes);
        return !failed_;
    }
    bool Close() override {
        closed_ = true;
        bool done = WinOutputFile::Close() && !failed_;
        if (done && !MoveFileExW(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            done = Failed(GetLastError());
        }
        if (!done) DeleteFileW(temporary_.c_str());
        Forget();
        return done;
    }

  private:
    void Forget() {
        if (named_) {
            unfinishedNamed = false;
            unfinishedHeld = false;
            named_ = false;
        }
    }

    std::wstring temporary_;
    std::wstring path_;
    bool named_;
    bool closed_ = false;
    bool failed_ = false;
};

class WinFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> OpenForReading(const std::filesystem::path& path,
                                              FileError* error) override {
        // Shared with every other opener: the server may append to the log, or rotate it,
        // while it is read.
        Handle h(CreateFileW(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!h.Valid()) {
            const DWORD code = GetLastError();
            // A folder fails as "access denied"; say what it is instead.
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return Fail(error, "Is a directory");
            }
            return Fail(error, ErrorText(code));
        }
        // Devices and pipes ("CON", "\\.\pipe\x") are not logs: a read could wait forever.
        if (GetFileType(h.Get()) != FILE_TYPE_DISK) return Fail(error, "Not a regular file");
        return std::make_unique<WinInputFile>(h.Release());
    }

    std::unique_ptr<OutputFile> CreateForWriting(const std::filesystem::path& path,
                                                 FileError* error) override {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (error) error->reason = ErrorText(GetLastError());
            return nullptr;
        }
        return std::make_unique<WinOutputFile>(h);
    }

    std::unique_ptr<OutputFile> CreateWhole(const std::filesystem::path& path,
                                            FileError* error) override {
        {
            // A link, a file of several names, a folder or a device is written in place.
            const Handle h(CreateFileW(
                path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            BY_HANDLE_FILE_INFORMATION info{};
            if (h.Valid() && (GetFileType(h.Get()) != FILE_TYPE_DISK ||
                              !GetFileInformationByHandle(h.Get(), &info) ||
                              (info.dwFileAttributes &
                               (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
                              info.nNumberOfLinks > 1)) {
                return CreateForWriting(path, error);
            }
        }
        if (!path.has_filename()) return CreateForWriting(path, error);
        static std::atomic<unsigned> count{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring temporary =
                (path.parent_path() /
                 (path.filename().wstring().substr(0, 200) + L"." +
                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(count++) + L".tmp"))
                    .wstring();
            // Named before it is made, so an interruption in between leaves nothing.
            const bool named = !unfinishedHeld.exchange(true);
            if (named) {
                if (temporary.size() < std::size(unfinishedName)) {
                    std::copy(temporary.c_str(), temporary.c_str() + temporary.size() + 1,
                              unfinishedName);
                    unfinishedNamed = true;
                } else {
                    unfinishedHeld = false;
                }
            }
            // Removable while open, so an interruption can remove it.
            const HANDLE h =
                CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                return std::make_unique<WholeFile>(h, temporary, path.wstring(),
                                                   named && unfinishedNamed);
            }
            const DWORD code = GetLastError();
            if (named) {
                unfinishedNamed = false;
                unfinishedHeld = false;
            }
            if (code == ERROR_FILE_EXISTS) continue;
            if (error) error->reason = ErrorText(code);
            return nullptr;
        }
        if (error) error->reason = ErrorText(ERROR_FILE_EXISTS);
        return nullptr;
    }

    bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override {
        BY_HANDLE_FILE_INFORMATION ia{}, ib{};
        if (!Identify(a, ia) || !Identify(b, ib)) return false;
        return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
               ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    }

  private:
    static std::unique_ptr<InputFile> Fail(FileError* error, std::string reason) {
        if (error) error->reason = std::move(reason);
        return nullptr;
    }

    // The volume and file index of an existing file, opened without any access right.
    static bool Identify(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
        const Handle h(CreateFileW(path.c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return h.Valid() && GetFileInformationByHandle(h.Get(), &info) != 0;
    }
};

}  // namespace

FileSystem& NativeFileSystem() {
    static WinFileSystem files;
    return files;
}

void RemoveUnfinishedFile() noexcept {
    if (unfinishedNamed) DeleteFileW(unfinishedName);
}

std::unique_ptr<InputFile> StandardInput() { return std::make_unique<WinStandardInput>(); }

}  // namespace sortiebook
