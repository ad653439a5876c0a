/*
 * Follows a growing file with positioned reads on one handle and a change notification on its
 * folder. Wait returns on a change, a stop or the timeout without saying which, so the reader has
 * to ask Size, Replaced and FollowingStopped afterwards. A watch owns its file and change handles,
 * while the stop flag and event are shared by the watches of the process.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "files/FollowedFile.h"

namespace sortiebook {

namespace {

std::atomic<bool> stopped{false};
// Set by StopFollowing, so a wait ends at once; made by the first watch.
std::atomic<HANDLE> stopEvent{nullptr};

// A file index is unique only within its volume, so the volume's serial number counts too.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

HANDLE OpenShared(const std::filesystem::path& path, DWORD access) {
    // Shared with every other opener: the server goes on writing, and may rename or delete
    // the file to start a new one.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WinFollowWatch final : public FollowWatch {
  public:
    WinFollowWatch(std::filesystem::path path, HANDLE file) : path_(std::move(path)), file_(file) {
        std::filesystem::path folder = path_.parent_path();
        if (folder.empty()) folder = L".";
        // Where the system cannot watch the folder, the file is looked at once a second.
        change_ = FindFirstChangeNotificationW(
            folder.c_str(), FALSE,
            FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME);
    }
    ~WinFollowWatch() override {
        CloseHandle(file_);
        if (change_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change_);
    }

    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        OVERLAPPED at{};
        // The 64-bit offset goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // ReadFile counts in 32 bits, so a larger request is cut short and the returned count
        // tells how much came.
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        if (!ReadFile(file_, buffer, want, &got, &at)) {
            // A read starting at or past the end fails with this code; it becomes 0, which leaves
            // -1 for real errors.
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        }
        return static_cast<std::ptrdiff_t>(got);
    }
    std::optional<std::uint64_t> Size() override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size)) return std::nullopt;
        return static_cast<std::uint64_t>(size.QuadPart);
    }
    bool Replaced() override {
        const HANDLE named = OpenShared(path_, FILE_READ_ATTRIBUTES);
        // With no file to open under the name, as between a rename and the new file, the old one
        // stays current.
        if (named == INVALID_HANDLE_VALUE) return false;
        BY_HANDLE_FILE_INFORMATION a{}, b{};
        const bool other = GetFileInformationByHandle(named, &a) &&
                           GetFileInformationByHandle(file_, &b) && !SameFile(a, b);
        CloseHandle(named);
        return other;
    }
    bool Reopen() override {
        const HANDLE file = OpenShared(path_, GENERIC_READ);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file_);
        file_ = file;
        return true;
    }
    void Wait(int milliseconds) override {
        HANDLE waited[2];
        DWORD count = 0;
        if (const HANDLE stop = stopEvent.load()) waited[count++] = stop;
        // The change handle sits at 1 after the stop event, or at 0 without one. When both are
        // signalled the wait reports the lower index, so a stop comes first.
        const DWORD changeAt = count;
        if (change_ != INVALID_HANDLE_VALUE) waited[count++] = change_;
        // WaitForMultipleObjects refuses a count of 0, so the timeout is slept out instead.
        if (count == 0) {
            Sleep(static_cast<DWORD>(milliseconds));
            return;
        }
        const DWORD woken =
            WaitForMultipleObjects(count, waited, FALSE, static_cast<DWORD>(milliseconds));
        // The handle stays signalled until armed again; without this, later waits would return at
        // once.
        if (change_ != INVALID_HANDLE_VALUE && woken == WAIT_OBJECT_0 + changeAt) {
            FindNextChangeNotification(change_);
        }
    }

  private:
    std::filesystem::path path_;
    HANDLE file_;
    HANDLE change_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<FollowWatch> FollowWatch::Open(const std::filesystem::path& path,
                                               FileError* error) {
    // A manual-reset event, unset at first: once set it stays set, so it ends later waits too.
    if (stopEvent.load() == nullptr) stopEvent.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE file = OpenShared(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) error->reason = SystemErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<WinFollowWatch>(path, file);
}

void StopFollowing() noexcept {
    stopped.store(true);
    if (const HANDLE event = stopEvent.load()) SetEvent(event);
}

bool FollowingStopped() noexcept { return stopped.load(); }

}  // namespace sortiebook
