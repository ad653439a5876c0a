// Bytes kept in the order they came, to be read back once from their start: held in memory
// up to a budget and in a scratch file past it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/ScratchFile.h"

namespace sortiebook {

class Spool {
  public:
    explicit Spool(std::size_t budget) : budget_(budget) {}
    // Holds the bytes in `held`'s room, its bytes dropped: a buffer used before grows no more.
    Spool(std::size_t budget, std::string held) : budget_(budget), held_(std::move(held)) {
        held_.clear();
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // The bytes are appended to Held(); Appended() then spills them past the budget.
    std::string& Held() { return held_; }
    void Appended() {
        if (held_.size() > budget_) Spill();
    }

    // Starts the reading; false when the scratch file failed.
    bool StartReading() {
        at_ = 0;
        readAt_ = 0;
        if (scratch_.Size() == 0 && !scratch_.Failure()) {
            bytes_ = held_;
            return true;
        }
        Spill();
        // The stretches read back take the place of the bytes held.
        if (held_.empty()) std::string().swap(held_);
        // A scratch file that could not be made holds nothing: everything is in memory.
        bytes_ = held_;
        return !scratch_.Failure() || scratch_.Size() == 0;
    }
    // The next `size` bytes, valid until the next call; nothing when they are not there.
    std::optional<std::string_view> Take(std::size_t size) {
        if (bytes_.size() - at_ < size && readAt_ < scratch_.Size()) {
            // The next stretch of the scratch file, after the bytes of it not yet taken, in a
            // buffer of its own whose bytes need no clearing first.
            const std::size_t kept = bytes_.size() - at_;
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(size, budget_), scratch_.Size() - readAt_));
            if (kept + want > stretchCapacity_) {
                std::unique_ptr<char[]> larger(new char[kept + want]);
                std::copy_n(bytes_.data() + at_, kept, larger.get());
                stretch_ = std::move(larger);
                stretchCapacity_ = kept + want;
            } else {
                std::memmove(stretch_.get(), bytes_.data() + at_, kept);
            }
            at_ = 0;
            bytes_ = {};
            if (!scratch_.ReadAt(stretch_.get() + kept, want, readAt_)) return std::nullopt;
            readAt_ += want;
            bytes_ = std::string_view(stretch_.get(), kept + want);
        }
        if (bytes_.size() - at_ < size) return std::nullopt;
        at_ += size;
        return bytes_.substr(at_ - size, size);
    }

    // The buffer of the bytes held, for another spool; this one is then empty.
    std::string TakeHeld() {
        bytes_ = {};
        at_ = 0;
        return std::move(held_);
    }

    // Moves the bytes held to the scratch file now.
    void Spill() {
        // Past a failure everything stays in memory.
        if (!scratch_.Failure() && scratch_.Append(held_)) held_.clear();
    }

    // Why the scratch file failed, once it did.
    const std::optional<ScratchFailure>& Failure() const { return scratch_.Failure(); }

  private:
    std::size_t budget_;
    std::string held_;
    // The bytes being read: held_'s, or a stretch of the scratch file's.
    std::string_view bytes_;
    std::unique_ptr<char[]> stretch_;
    std::size_t stretchCapacity_ = 0;
    std::size_t at_ = 0;
    std::uint64_t readAt_ = 0;  // where the scratch file's next stretch starts
    ScratchFile scratch_;
};

}  // namespace sortiebook
