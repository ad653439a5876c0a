// A scratch file: bytes kept out of memory for a while, in the user's folder for temporary
// files (TMPDIR, else /tmp, on Linux; the folder GetTempPathW names on Windows). It has no
// name another program could open, or none left behind: it is gone once closed, and with
// the process however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sortiebook {

// Why a scratch file failed: the folder it is made in (UTF-8) and the system's reason.
struct ScratchFailure {
    std::string folder;
    std::string reason;
};

// Made on the first write. Once anything failed, every later call fails and Failure() says
// why the first failure came.
class ScratchFile {
  public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Appends the bytes; false when the file could not be made or written.
    bool Append(std::string_view bytes);
    // Reads exactly `size` bytes from `offset`; false when they are not all there.
    bool ReadAt(char* buffer, std::size_t size, std::uint64_t offset);
    // The bytes appended.
    std::uint64_t Size() const { return size_; }
    const std::optional<ScratchFailure>& Failure() const { return failure_; }

  private:
    // The platform's part: makes the file, or sets failure_.
    bool Open();
    bool WriteAt(std::string_view bytes, std::uint64_t offset);
    bool ReadBytesAt(char* buffer, std::size_t size, std::uint64_t offset);
    void Close();

    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE
    bool open_ = false;
    std::string folder_;
    std::uint64_t size_ = 0;
    std::optional<ScratchFailure> failure_;
};

}  // namespace sortiebook
