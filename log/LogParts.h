// A log cut into parts that are read side by side, each by a reader of its own. A cut lies
// at a piece that a rule accepts, and that piece is read by both of its parts: the part
// before ends with it, the part after starts with it. For a scan that such a piece puts in the
// same state whatever came before it (a mission start), the parts' results one after another
// are what one read of the whole log gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "files/File.h"
#include "log/LogReader.h"

namespace sortiebook {

struct LogCut {
    std::size_t file = 0;     // the file of the log that holds the piece
    std::uint64_t begin = 0;  // the piece's first byte: the part after starts here
    std::uint64_t end = 0;    // past its last byte: the part before ends here
};

// Up to `parts - 1` cuts spread evenly over the log, no part smaller than `minPartBytes`: each
// at the first piece past its share of the log that holds `needle` and that `accepts`. None
// when a file of the log can only be read from start to end.
std::vector<LogCut> FindCuts(std::span<InputFile* const> files, std::size_t parts,
                             std::uint64_t minPartBytes, std::string_view needle,
                             const std::function<bool(std::string_view)>& accepts);

// The last piece of the file's bytes before `end` that holds `needle` and that `accepts`,
// the pieces as a read of the whole file gives them; none when no piece does. Looks back from
// `end` over a stretch that doubles until it finds one.
std::optional<LogCut> FindLastCut(InputFile& file, std::uint64_t end, std::string_view needle,
                                  const std::function<bool(std::string_view)>& accepts);

// What reading a log in parts gave.
struct PartsRead {
    // How many parts, from the first, hold the log: a byte 0x1A before a cut ends the log in
    // the part before it. None when the parts do not join up (the 0x1A ended a file that
    // other files follow): the log is to be read again as one part.
    std::optional<std::size_t> parts;
    // The log's file whose read failed, in the first part that failed.
    std::optional<std::size_t> failedFile;
};

// Reads the log in the parts the cuts give (one part without cuts): `work` gets each part's
// index and reader. Without `threads`, the parts after the first each on a thread of their
// own; with it, that many threads at most take the parts in order, each the next one not yet
// taken when it is free, and a part's reader lives only while its part is read.
PartsRead ReadInParts(std::span<InputFile* const> files, std::span<const LogCut> cuts,
                      const std::function<void(std::size_t part, LogReader& reader)>& work,
                      std::size_t threads = 0);

// Runs work(0) on this thread and work(1) to work(count - 1) each on a thread of its own, and
// waits for all of them; the first exception any of them threw is thrown again here.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

// Work on a thread of its own beside the caller's, from its making to Join (or to its end,
// which joins); without a thread to be had, the work runs at once on the caller's.
class SideThread {
  public:
    explicit SideThread(std::function<void()> work);
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    // Waits for the work; the exception it threw is thrown again here.
    void Join();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// How many threads the machine runs at once.
std::size_t ProcessorCount();

// How many parts a log is read in side by side: one a processor, or as many as
// SORTIEBOOK_THREADS says.
std::size_t PartsWanted();

// Smaller parts are not worth a thread.
inline constexpr std::uint64_t kMinPartBytes = std::uint64_t{4} << 20;

// The smallest part: kMinPartBytes, or as many bytes as SORTIEBOOK_MIN_PART_BYTES says (so
// tests can cut small logs).
std::uint64_t MinPartBytes();

}  // namespace sortiebook
