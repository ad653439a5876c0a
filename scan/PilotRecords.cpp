#include "scan/PilotRecords.h"

#include <algorithm>
#include <cstring>

namespace sortiebook {

namespace {

// While held, each record is its pilot and its size, then its bytes; a block holds the bytes
// alone.
constexpr std::size_t kHeader = 8;

// A pilot without records in the block being sealed.
constexpr std::size_t kNone = SIZE_MAX;

std::uint32_t NumberAt(const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

PilotRecords::PilotRecords(Order order, std::size_t budget)
    : order_(std::move(order)), budget_(budget) {}

PilotRecords::~PilotRecords() = default;

std::string& PilotRecords::Begin(std::uint32_t pilot) {
    begun_ = held_.size();
    held_.append(kHeader, '\0');
    std::memcpy(held_.data() + begun_, &pilot, sizeof pilot);
    return held_;
}

void PilotRecords::End() {
    const auto size = static_cast<std::uint32_t>(held_.size() - begun_ - kHeader);
    std::memcpy(held_.data() + begun_ + 4, &size, sizeof size);
    if (held_.size() > budget_) Seal(true);
}

void PilotRecords::Seal(bool write) {
    if (held_.empty()) return;
    // How many bytes each pilot's records take, and the pilots in order.
    present_.clear();
    for (std::size_t at = 0; at < held_.size();) {
        const std::uint32_t pilot = NumberAt(held_.data() + at);
        const std::size_t size = NumberAt(held_.data() + at + 4);
        if (pilot >= sizeOf_.size()) sizeOf_.resize(std::size_t{pilot} + 1, kNone);
        if (sizeOf_[pilot] == kNone) {
            present_.push_back(pilot);
            sizeOf_[pilot] = 0;
        }
        sizeOf_[pilot] += size;
        at += kHeader + size;
    }
    std::sort(present_.begin(), present_.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (order_(a, b)) return true;
        if (order_(b, a)) return false;
        return a < b;
    });
    Block& block = blocks_.emplace_back();
    std::size_t at = 0;
    for (const std::uint32_t pilot : present_) {
        block.entries.push_back({pilot, static_cast<std::uint32_t>(sizeOf_[pilot]), at});
        // From here on, where the pilot's next record goes.
        sizeOf_[pilot] = at;
        at += block.entries.back().size;
    }
    // Each record to its place, each pilot's in the order they came.
    sorted_.resize(at);
    for (std::size_t from = 0; from < held_.size();) {
        const std::uint32_t pilot = NumberAt(held_.data() + from);
        const std::size_t size = NumberAt(held_.data() + from + 4);
        std::memcpy(sorted_.data() + sizeOf_[pilot], held_.data() + from + kHeader, size);
        sizeOf_[pilot] += size;
        from += kHeader + size;
    }
    for (const std::uint32_t pilot : present_) sizeOf_[pilot] = kNone;
    held_.clear();

    if (!write) {
        block.held = true;
        block.bytes = std::move(sorted_);
        sorted_.clear();
        return;
    }
    // Records that cannot be kept are lost, and Finish says so.
    block.at = scratch_.Size();
    if (!scratch_.Append(sorted_)) blocks_.pop_back();
}

bool PilotRecords::Finish() {
    Seal(false);
    std::string().swap(held_);
    // What sealing took, by pilot, is not needed again.
    std::vector<std::size_t>().swap(sizeOf_);
    std::vector<std::uint32_t>().swap(present_);
    return !scratch_.Failure();
}

std::optional<std::string_view> PilotRecords::View(const Block& block, std::size_t at,
                                                   std::size_t size, std::string& buffer) {
    if (block.held) return std::string_view(block.bytes).substr(at, size);
    const std::size_t start = buffer.size();
    buffer.resize(start + size);
    if (!scratch_.ReadAt(buffer.data() + start, size, block.at + at)) return std::nullopt;
    return std::string_view(buffer).substr(start, size);
}

bool PilotRecords::ForEachOf(std::span<PilotRecords* const> parts,
                             std::span<const std::vector<std::size_t>> rankOf,
                             const std::vector<bool>& newRun,
                             const std::function<void(std::string_view)>& each,
                             std::size_t budget) {
    // Where the blocks are read from, each in the order of its pilots.
    struct Piece {
        std::size_t part;
        const Block* block;
        std::size_t next = 0;  // the first entry not given yet
    };
    std::vector<Piece> pieces;
    std::vector<std::uint64_t> sizeOfRank(newRun.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        PilotRecords& part = *parts[k];
        if (!part.Finish()) return false;
        for (const Block& block : part.blocks_) {
            pieces.push_back({k, &block});
            for (const Entry& entry : block.entries) {
                sizeOfRank[rankOf[k][entry.pilot]] += entry.size;
            }
        }
    }

    // A group of neighbouring ranks at a time, as many as the budget holds, pilots in no
    // order never apart. Each block's records of the group lie together.
    struct Taken {
        std::size_t rank;
        std::size_t piece;
        const Entry* entry;
        std::string_view bytes;  // when the group is read whole
    };
    std::vector<Taken> taken;
    std::string buffer;
    for (std::size_t first = 0; first < newRun.size();) {
        std::size_t end = first;
        std::uint64_t total = 0;
        do {
            total += sizeOfRank[end++];
        } while (end < newRun.size() && (!newRun[end] || total + sizeOfRank[end] <= budget));
        // A group past the budget (one pilot's records, mostly) is read a block's worth of a
        // pilot at a time.
        const bool whole = total <= budget;
        taken.clear();
        buffer.clear();
        if (whole) buffer.reserve(static_cast<std::size_t>(total));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece& piece = pieces[i];
            const std::vector<std::size_t>& ranks = rankOf[piece.part];
            const std::vector<Entry>& entries = piece.block->entries;
            const std::size_t start = piece.next;
            while (piece.next < entries.size() && ranks[entries[piece.next].pilot] < end) {
                taken.push_back({ranks[entries[piece.next].pilot], i, &entries[piece.next], {}});
                ++piece.next;
            }
            if (!whole || start == piece.next) continue;
            const std::size_t from = entries[start].at;
            const Entry& last = entries[piece.next - 1];
            const auto run =
                parts[piece.part]->View(*piece.block, from, last.at + last.size - from, buffer);
            if (!run) return false;
            for (std::size_t t = taken.size() - (piece.next - start); t < taken.size(); ++t) {
                taken[t].bytes = run->substr(taken[t].entry->at - from, taken[t].entry->size);
            }
        }
        std::stable_sort(taken.begin(), taken.end(),
                         [](const Taken& a, const Taken& b) { return a.rank < b.rank; });
        for (const Taken& t : taken) {
            std::optional<std::string_view> run = t.bytes;
            if (!whole) {
                const Piece& piece = pieces[t.piece];
                buffer.clear();
                buffer.reserve(t.entry->size);
                run = parts[piece.part]->View(*piece.block, t.entry->at, t.entry->size, buffer);
            }
            if (!run) return false;
            if (!run->empty()) each(*run);
        }
        first = end;
    }
    for (PilotRecords* part : parts) part->blocks_.clear();
    return true;
}

}  // namespace sortiebook
