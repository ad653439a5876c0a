/*
 * Does a scratch file's input and output on Windows through a handle whose file is deleted on
 * closing. Open finds the temporary folder and creates a file there under a fresh name; WriteAt
 * and ReadBytesAt then loop in pieces, each at its own offset. A failure is kept in failure_, with
 * the folder once that is known.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include "files/File.h"
#include "files/ScratchFile.h"
#include "text/Utf8.h"

namespace sortiebook {

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// One ReadFile or WriteFile counts in 32 bits; the loops that call this move the remainder in
// further rounds.
DWORD Chunk(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

bool ScratchFile::Open() {
    // The user's folder for temporary files (TMP, TEMP, the profile's), never the root of a
    // drive an ordinary user may not write to.
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    // When the buffer is too short the call returns the size needed, ending null included, so a
    // second try uses that size; otherwise it returns the length without the null.
    if (length > folder.size()) {
        folder.resize(length);
        length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    }
    if (length == 0 || length > folder.size()) {
        failure_ = ScratchFailure{std::string(), SystemErrorText(GetLastError())};
        return false;
    }
    folder.resize(length);
    std::wstring shown = folder;
    if (shown.size() > 1 && (shown.back() == L'\\' || shown.back() == L'/')) shown.pop_back();
    folder_ = ToUtf8(std::u16string(shown.begin(), shown.end()));

    // A name of its own, gone when the file is closed: by the process, or by the system when
    // the process ends however it ends.
    static std::atomic<unsigned> count{0};
    DWORD code = ERROR_FILE_EXISTS;
    // The starting code lets the first round run. Only a name already taken is tried again, with a
    // new count; another error ends the loop and is reported.
    for (int attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring name = folder + L"sortiebook-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(GetTickCount64()) + L"-" +
                                  std::to_wstring(count++) + L".tmp";
        // CREATE_NEW refuses an existing file, and the sharing mode keeps others from opening this
        // one to read or write.
        const HANDLE h =
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            open_ = true;
            return true;
        }
        code = GetLastError();
    }
    failure_ = ScratchFailure{folder_, SystemErrorText(code)};
    return false;
}

bool ScratchFile::WriteAt(std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED at = At(offset);
        DWORD written = 0;
        if (!WriteFile(HandleOf(handle_), bytes.data(), Chunk(bytes.size()), &written, &at) ||
            written == 0) {
            const DWORD code = GetLastError();
            failure_ = ScratchFailure{folder_, SystemErrorText(code ? code : ERROR_DISK_FULL)};
            return false;
        }
        bytes.remove_prefix(written);
        offset += written;
    }
    return true;
}

bool ScratchFile::ReadBytesAt(char* buffer, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        OVERLAPPED at = At(offset);
        DWORD got = 0;
        // Nothing read counts as a failure; otherwise size would not shrink and the loop would not
        // end.
        if (!ReadFile(HandleOf(handle_), buffer, Chunk(size), &got, &at) || got == 0) {
            const DWORD code = GetLastError();
            failure_ = ScratchFailure{folder_, SystemErrorText(code ? code : ERROR_HANDLE_EOF)};
            return false;
        }
        buffer += got;
        size -= got;
        offset += got;
    }
    return true;
}

void ScratchFile::Close() {
    CloseHandle(HandleOf(handle_));
    open_ = false;
}

}  // namespace sortiebook
