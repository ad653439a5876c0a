#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "text/File.h"
#include "text/Utf8.h"

namespace sortiebook {

std::optional<std::filesystem::path> NativePath(WideView path) {
    // Windows names files in UTF-16 and takes every code unit as it is, a lone surrogate too.
    return std::filesystem::path(std::wstring(path.begin(), path.end()));
}

namespace {

// The system's description of an error code, in UTF-8, without its line end.
std::string ErrorText(DWORD code) {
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
    explicit WinInputFile(HANDLE h) : h_(h) {}
    std::optional<FileIdentity> Identity() override { return IdentityOf(h_.Get()); }
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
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
};

class WinOutputFile final : public OutputFile {
  public:
    explicit WinOutputFile(HANDLE h) : h_(h) {}
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(h_.Get(), bytes.data(), Chunk(bytes.size()), &written, nullptr) ||
                written == 0) {
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }
    bool Close() override {
        const HANDLE h = h_.Release();
        return h != INVALID_HANDLE_VALUE && CloseHandle(h) != 0;
    }

  private:
    Handle h_;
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

std::unique_ptr<InputFile> StandardInput() { return std::make_unique<WinStandardInput>(); }

}  // namespace sortiebook
