// A log held in memory, for tests, fuzz targets and benchmarks: handed out in reads of at
// most `chunk` bytes, as a pipe or a slow disk hands them out; past `failAfter` bytes every
// read fails, as a disk error would. Read in place as a regular file is, unless it is made as
// one read only from start to end. The bytes must outlive it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/File.h"

namespace sortiebook::testing {

class MemoryFile final : public InputFile {
  public:
    explicit MemoryFile(std::string_view bytes, std::size_t chunk = SIZE_MAX,
                        std::size_t failAfter = SIZE_MAX, bool inPlace = true)
        : bytes_(bytes),
          chunk_(std::max<std::size_t>(chunk, 1)),
          failAfter_(failAfter),
          inPlace_(inPlace) {}

    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        const std::ptrdiff_t n = ReadAt(buffer, size, pos_);
        if (n > 0) pos_ += static_cast<std::size_t>(n);
        return n;
    }
    std::optional<std::uint64_t> Size() override {
        if (!inPlace_) return std::nullopt;
        return bytes_.size();
    }
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        if (offset >= failAfter_) return -1;
        const auto at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
        const std::size_t n = std::min({size, chunk_, bytes_.size() - at, failAfter_ - at});
        std::copy_n(bytes_.data() + at, n, buffer);
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    std::string_view bytes_;
    std::size_t chunk_;
    std::size_t failAfter_;
    bool inPlace_;
    std::size_t pos_ = 0;
};

}  // namespace sortiebook::testing
