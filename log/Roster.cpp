/*
 * Gathers the distinct pilot names of a log: the reader skips to likely seat lines, the log rules
 * cut the name out, and a hash table decides whether it is new. The table copies names into one
 * string and refers to them by offset, which stays right when that string moves.
 */
#include "log/Roster.h"

#include <cstring>

#include "log/LogRules.h"

namespace sortiebook {

std::uint64_t SeenNames::HashOf(std::string_view name) {
    // Eight bytes at a time, each word mixed by a multiply; the length seeds it.
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
    // Without the length, names differing only in trailing zero bytes could share a zero-padded
    // tail.
    std::uint64_t hash = name.size() * kMix;
    const char* p = name.data();
    std::size_t left = name.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * kMix;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    if (left != 0) std::memcpy(&tail, p, left);
    hash = (hash ^ tail) * kMix;
    // Find uses the low bits, so the high ones are folded into them.
    return hash ^ (hash >> 32);
}

SeenNames::Slot& SeenNames::Find(std::string_view name, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    // Ends because Insert leaves free slots.
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (!slot.used) return slot;
        if (slot.hash == hash &&
            std::string_view(bytes_).substr(slot.offset, slot.length) == name) {
            return slot;
        }
    }
}

void SeenNames::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (!slot.used) continue;
        // Stored names are distinct, so Find gives a free slot.
        Find(std::string_view(bytes_).substr(slot.offset, slot.length), slot.hash) = slot;
    }
}

bool SeenNames::Insert(std::string_view name) {
    const std::uint64_t hash = HashOf(name);
    Slot& slot = Find(name, hash);
    if (slot.used) return false;
    slot = Slot{hash, bytes_.size(), name.size(), true};
    bytes_.append(name);
    // Grows last, since it replaces the slots `slot` refers to; the 33rd name takes 64 slots to
    // 128.
    if (++count_ * 2 > slots_.size()) Grow();
    return true;
}

std::vector<std::string> CollectPilotNames(LogReader& reader) {
    std::vector<std::string> names;
    SeenNames seen;
    std::string_view piece;
    // Only a piece that holds the seat token can name a pilot.
    const std::string_view needles[] = {kSeatToken};
    reader.TrackPreviousPiece(false);
    while (reader.NextPieceWith(needles, piece)) {
        const auto name = ExtractSeatedName(piece);
        // The reader may give a piece without the token, hence the test of `name`.
        if (name && seen.Insert(*name)) names.emplace_back(*name);
    }
    return names;
}

}  // namespace sortiebook
