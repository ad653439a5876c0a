#include "files/FollowedFile.h"

#include <algorithm>
#include <cstring>

namespace sortiebook {

namespace {

// Bytes taken from the file at a time, and held at most.
constexpr std::size_t kTakeSize = 1 << 20;
// A line this long goes on in pieces as it comes, as a piece of a line never grows so long.
constexpr std::size_t kLongLine = 64 * 1024;

}  // namespace

FollowedFile::FollowedFile(std::unique_ptr<FollowWatch> watch, FollowEvents& events,
                           std::uint64_t from)
    : watch_(std::move(watch)), events_(events), offset_(from) {}

bool FollowedFile::Take(bool wholeLines) {
    const std::optional<std::uint64_t> size = watch_->Size();
    if (!size) return true;
    if (*size < offset_) {
        EndLastLine();
        offset_ = 0;
        events_.OnTruncated();
    }
    while (offset_ < *size &&
           (held_.size() - given_ < kTakeSize || (wholeLines && Giveable(true) == 0))) {
        if (given_ > 0 && given_ == held_.size()) {
            held_.clear();
            given_ = 0;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(*size - offset_, kTakeSize));
        const std::size_t old = held_.size();
        held_.resize(old + want);
        const std::ptrdiff_t n = watch_->ReadAt(held_.data() + old, want, offset_);
        if (n < 0) {
            held_.resize(old);
            return false;
        }
        held_.resize(old + static_cast<std::size_t>(n));
        offset_ += static_cast<std::uint64_t>(n);
        if (n == 0) break;
    }
    return true;
}

std::size_t FollowedFile::Giveable(bool wholeLines) const {
    const std::size_t rest = held_.size() - given_;
    if (rest == 0) return 0;
    if (!wholeLines && (FollowingStopped() || rest >= kLongLine)) return rest;
    const char* start = held_.data() + given_;
    for (std::size_t i = rest; i > 0; --i) {
        if (start[i - 1] == '\n') return i;
    }
    return 0;
}

void FollowedFile::EndLastLine() {
    if (held_.size() > given_ && held_.back() != '\n') held_.push_back('\n');
}

bool FollowedFile::SwitchFile(bool wholeLines) {
    // What the old file holds goes first: its writer may have added to it before it let the
    // name go.
    const std::uint64_t before = offset_;
    if (!Take(wholeLines) || offset_ != before) return true;
    if (!watch_->Reopen()) return false;
    EndLastLine();
    offset_ = 0;
    events_.OnReplaced();
    return true;
}

std::ptrdiff_t FollowedFile::Give(char* buffer, std::size_t size, bool wait) {
    if (failed_) return -1;
    // Without waiting, a line goes only once it is whole.
    const bool wholeLines = !wait;
    for (;;) {
        if (!Take(wholeLines)) {
            failed_ = true;
            return -1;
        }
        if (const std::size_t n = std::min(Giveable(wholeLines), size); n > 0) {
            std::memcpy(buffer, held_.data() + given_, n);
            given_ += n;
            return static_cast<std::ptrdiff_t>(n);
        }
        if (wait && FollowingStopped()) return 0;
        if (watch_->Replaced() && SwitchFile(wholeLines)) continue;
        if (!wait) return 0;
        events_.OnWaiting();
        watch_->Wait(kLookMilliseconds);
    }
}

std::ptrdiff_t FollowedFile::Read(char* buffer, std::size_t size) {
    return Give(buffer, size, true);
}

std::ptrdiff_t FollowedFile::ReadNow(char* buffer, std::size_t size) {
    return Give(buffer, size, false);
}

bool FollowedFile::Ready() {
    if (failed_ || FollowingStopped()) return true;
    if (!Take(false)) {
        failed_ = true;
        return true;
    }
    return Giveable(false) > 0;
}

}  // namespace sortiebook
