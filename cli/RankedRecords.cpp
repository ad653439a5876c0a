/*
 * Orders records by rank without holding them all in memory: it spreads them over groups first and
 * sorts one group at a time at the end. Add appends a record to its group's buffer, and once the
 * buffers together pass the budget, Spill writes them to a temporary file as chunks. ForEachOf
 * comes last: group by group, it has TakeGroup gather the chunks and the buffered rest of each
 * keeper, sorts them and hands them on. A failed write or read is kept in failed_ and reported
 * only there.
 */
#include "cli/RankedRecords.h"

#include <algorithm>
#include <cstring>

namespace sortiebook::cli {

namespace {

constexpr std::size_t kMaxGroups = 256;

// Chunk offsets have 64 bits, while plain fseek takes a long, which has 32 bits on Windows.
bool SeekTo(std::FILE* file, std::uint64_t at) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(at), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0;
#endif
}

void AppendNumber(std::string& out, std::uint32_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

std::uint32_t NumberAt(const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

RankedRecords::RankedRecords(std::size_t ranks, std::size_t budget)
    : ranks_(std::max<std::size_t>(ranks, 1)),
      budget_(budget),
      groups_(std::min(ranks_, kMaxGroups)) {}

RankedRecords::~RankedRecords() {
    if (scratch_) std::fclose(scratch_);
}

void RankedRecords::Add(std::size_t rank, std::string_view record) {
    // Rising ranks give rising groups, so going through the groups in order goes through the ranks
    // in order. With 1000 ranks and 256 groups, rank 3 gives 768 / 1000 = 0 and rank 4 gives 1024
    // / 1000 = 1. The rank must be below ranks_, or the index runs past the last group.
    const auto group =
        static_cast<std::size_t>(static_cast<std::uint64_t>(rank) * groups_.size() / ranks_);
    std::string& held = groups_[group].held;
    const std::size_t before = held.size();
    AppendNumber(held, static_cast<std::uint32_t>(rank));
    AppendNumber(held, static_cast<std::uint32_t>(record.size()));
    held.append(record);
    held_ += held.size() - before;
    if (held_ > budget_) Spill();
}

void RankedRecords::Spill() {
    if (!scratch_ && !failed_) {
        scratch_ = std::tmpfile();
        // Without a scratch file everything stays in memory.
        if (!scratch_) budget_ = SIZE_MAX;
    }
    if (!scratch_) return;
    for (Group& group : groups_) {
        if (group.held.empty()) continue;
        if (std::fwrite(group.held.data(), 1, group.held.size(), scratch_) != group.held.size()) {
            failed_ = true;
        }
        group.chunks.push_back({scratchSize_, group.held.size()});
        scratchSize_ += group.held.size();
        // A group that grew far past its share gives its memory back.
        if (group.held.capacity() > 2 * budget_ / groups_.size()) {
            // Swapping frees the memory, which clear() would keep. With the default budget and 256
            // groups the limit is 32 MiB / 256 = 128 KiB.
            std::string().swap(group.held);
        } else {
            group.held.clear();
        }
    }
    held_ = 0;
}

bool RankedRecords::TakeGroup(std::size_t group, std::string& bytes) {
    Group& taken = groups_[group];
    for (const Chunk& chunk : taken.chunks) {
        const std::size_t at = bytes.size();
        bytes.resize(at + chunk.size);
        if (!SeekTo(scratch_, chunk.at) ||
            std::fread(bytes.data() + at, 1, chunk.size, scratch_) != chunk.size) {
            failed_ = true;
        }
    }
    // What is still buffered came after every chunk, so it goes last to keep the order of arrival.
    bytes += taken.held;
    std::string().swap(taken.held);
    return !failed_;
}

bool RankedRecords::ForEachOf(std::span<RankedRecords* const> all,
                              const std::function<void(std::string_view)>& each) {
    for (RankedRecords* records : all) {
        if (records->scratch_ && std::fflush(records->scratch_) != 0) records->failed_ = true;
    }
    std::string bytes;
    struct Record {
        std::uint32_t rank;
        std::size_t at;
        std::size_t size;
    };
    std::vector<Record> records;
    const std::size_t groups = all.empty() ? 0 : all.front()->groups_.size();
    for (std::size_t group = 0; group < groups; ++group) {
        bytes.clear();
        for (RankedRecords* kept : all) {
            if (!kept->TakeGroup(group, bytes)) return false;
        }
        records.clear();
        // Each record is its rank in 4 bytes, its size in 4 bytes, then its text: one of 5 bytes
        // at offset 0 has its text at 8 and the next record at 13.
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = NumberAt(bytes.data() + at + 4);
            records.push_back({NumberAt(bytes.data() + at), at + 8, size});
            at += 8 + size;
        }
        // The sort must be stable, as the order of keepers and of arrival is held only by the
        // position in bytes.
        std::stable_sort(records.begin(), records.end(),
                         [](const Record& a, const Record& b) { return a.rank < b.rank; });
        // The views point into bytes, which the next group overwrites, so the callback must copy
        // what it wants to keep.
        for (const Record& r : records) each(std::string_view(bytes).substr(r.at, r.size));
    }
    return true;
}

}  // namespace sortiebook::cli
