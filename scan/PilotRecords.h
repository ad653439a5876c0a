// A part's report records, kept so that the records of all parts can be given back pilot by
// pilot with little memory and one pass over a scratch file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/ScratchFile.h"

namespace sortiebook {

// Records of numbered pilots, kept in blocks: past a budget the records held are sorted by
// pilot, the pilots in the order the caller gives, and written to a scratch file as one block
// with an index of where each pilot's records lie in it. At the end the records of a group of
// neighbouring pilots lie together in every block, so each block is read once, in pieces.
class PilotRecords {
  public:
    // Whether pilot a comes before pilot b: a strict weak order, the one in which the records
    // will be asked for. Pilots that neither comes before lie together in every block.
    using Order = std::function<bool(std::uint32_t, std::uint32_t)>;

    static constexpr std::size_t kDefaultBudget = std::size_t{4} << 20;
    explicit PilotRecords(Order order, std::size_t budget = kDefaultBudget);
    ~PilotRecords();
    PilotRecords(const PilotRecords&) = delete;
    PilotRecords& operator=(const PilotRecords&) = delete;

    // A record of `pilot` is the bytes appended to the text Begin gives until the call to
    // End, which may spill the records held.
    std::string& Begin(std::uint32_t pilot);
    void End();
    // Keeps the records still held in memory, as a block of their own; false when the
    // scratch file failed. No record may be added after.
    bool Finish();

    // Gives the bytes of every record of the parts in order of rank, in runs of one pilot's
    // records: a rank's records from the first part, then from the next, each part's in the
    // order they came. rankOf[k] maps part k's pilots to ranks, which must follow each part's
    // order; newRun[r] says whether rank r's pilot comes after the one before it in that order
    // (pilots in neither order share a group). At most `budget` bytes of records are read at
    // once, or one block's records of a pilot when they alone are more. The parts' records are
    // let go; false when a scratch file failed (the part's Failure says why).
    // Why the scratch file failed, once it did.
    const std::optional<ScratchFailure>& Failure() const { return scratch_.Failure(); }

    static bool ForEachOf(std::span<PilotRecords* const> parts,
                          std::span<const std::vector<std::size_t>> rankOf,
                          const std::vector<bool>& newRun,
                          const std::function<void(std::string_view)>& each,
                          std::size_t budget = kDefaultBudget);

  private:
    // Where one pilot's records lie in a block (which was held in memory whole once).
    // (A block is about the budget, far below 4 GiB: a pilot's records in it are less.)
    struct Entry {
        std::uint32_t pilot;
        std::uint32_t size;
        std::size_t at;
    };
    struct Block {
        bool held = false;     // in memory, else in the scratch file
        std::uint64_t at = 0;  // where it starts in the scratch file
        std::string bytes;     // the block, when it is held
        std::vector<Entry> entries;
    };
    // Sorts the records held into a new block, written to the scratch file when `write`.
    void Seal(bool write);
    // `size` bytes of a block from `at`: where the block is held, a view of them; else read
    // onto the end of `buffer`, which must not grow past its capacity. Nothing when the
    // scratch file failed.
    std::optional<std::string_view> View(const Block& block, std::size_t at, std::size_t size,
                                         std::string& buffer);

    Order order_;
    std::size_t budget_;
    std::string held_;
    std::size_t begun_ = 0;
    std::string sorted_;
    std::vector<std::size_t> sizeOf_;  // by pilot, while a block is sealed: where it goes
    std::vector<std::uint32_t> present_;
    std::vector<Block> blocks_;
    ScratchFile scratch_;
};

}  // namespace sortiebook
