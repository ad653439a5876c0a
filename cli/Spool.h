// Bytes kept in the order they came, to be read back once from their start: held in memory
// up to a budget and in a scratch file past it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace sortiebook::cli {

class Spool {
  public:
    explicit Spool(std::size_t budget) : budget_(budget) {}
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool() {
        if (scratch_) std::fclose(scratch_);
    }

    // The bytes are appended to Held(); Appended() then spills them past the budget.
    std::string& Held() { return held_; }
    void Appended() {
        if (held_.size() > budget_) Spill();
    }

    // Starts the reading; false when the scratch file failed.
    bool StartReading() {
        at_ = 0;
        if (!scratch_) return true;
        Spill();
        return !failed_ && std::fflush(scratch_) == 0 && std::fseek(scratch_, 0, SEEK_SET) == 0;
    }
    // The next `size` bytes, valid until the next call; nothing when they are not there.
    std::optional<std::string_view> Take(std::size_t size) {
        if (held_.size() - at_ < size && scratch_) {
            // The next stretch of the scratch file.
            held_.erase(0, at_);
            at_ = 0;
            const std::size_t want = std::max(size, budget_);
            const std::size_t before = held_.size();
            held_.resize(before + want);
            held_.resize(before + std::fread(held_.data() + before, 1, want, scratch_));
        }
        if (held_.size() - at_ < size) return std::nullopt;
        at_ += size;
        return std::string_view(held_).substr(at_ - size, size);
    }

  private:
    void Spill() {
        if (!scratch_ && !failed_) {
            scratch_ = std::tmpfile();
            failed_ = scratch_ == nullptr;
        }
        // Without a scratch file everything stays in memory.
        if (!scratch_) return;
        if (std::fwrite(held_.data(), 1, held_.size(), scratch_) != held_.size()) failed_ = true;
        held_.clear();
    }

    std::size_t budget_;
    std::string held_;
    std::size_t at_ = 0;
    std::FILE* scratch_ = nullptr;
    bool failed_ = false;
};

}  // namespace sortiebook::cli
