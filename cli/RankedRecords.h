// Report records put in order of their pilots with little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sortiebook::cli {

// Records kept by rank and given back rank by rank, each rank's in the order they came. The
// records of a server's report outgrow memory, so past a budget they go to a scratch file in
// chunks, each chunk holding the records of one group of neighbouring ranks; only one group
// is held in memory at the end.
class RankedRecords {
  public:
    static constexpr std::size_t kDefaultBudget = std::size_t{16} << 20;
    explicit RankedRecords(std::size_t ranks, std::size_t budget = kDefaultBudget);
    ~RankedRecords();
    RankedRecords(const RankedRecords&) = delete;
    RankedRecords& operator=(const RankedRecords&) = delete;

    void Add(std::size_t rank, std::string_view record);
    // Gives every record of the keepers (each of the same ranks) in order of rank: a rank's
    // records from the first keeper, then from the next, each keeper's in the order they
    // came. Their records are let go; false when a scratch file failed.
    static bool ForEachOf(std::span<RankedRecords* const> all,
                          const std::function<void(std::string_view)>& each);

  private:
    struct Chunk {
        std::uint64_t at;
        std::size_t size;
    };
    struct Group {
        std::string held;
        std::vector<Chunk> chunks;
    };
    void Spill();
    // Appends the records of a group, the held ones last, and lets them go; false when the
    // scratch file failed.
    bool TakeGroup(std::size_t group, std::string& bytes);

    std::size_t ranks_;
    std::size_t budget_;
    std::vector<Group> groups_;
    std::size_t held_ = 0;
    std::FILE* scratch_ = nullptr;
    std::uint64_t scratchSize_ = 0;
    bool failed_ = false;
};

}  // namespace sortiebook::cli
