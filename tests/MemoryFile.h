// A log held in memory, for tests, fuzz targets and benchmarks: handed out in reads of at
// most `chunk` bytes, as a pipe or a slow disk hands them out; after `failAfter` bytes every
// read fails, as a disk error would. The bytes must outlive it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/File.h"

namespace sortiebook::testing {

class MemoryFile final : public InputFile {
  public:
    explicit MemoryFile(std::string_view bytes, std::size_t chunk = SIZE_MAX,
                        std::size_t failAfter = SIZE_MAX)
        : bytes_(bytes), chunk_(std::max<std::size_t>(chunk, 1)), failAfter_(failAfter) {}

    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (pos_ >= failAfter_) return -1;
        const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_, failAfter_ - pos_});
        std::copy_n(bytes_.data() + pos_, n, buffer);
        pos_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    std::string_view bytes_;
    std::size_t chunk_;
    std::size_t failAfter_;
    std::size_t pos_ = 0;
};

}  // namespace sortiebook::testing
