// The combat record of a whole log, read in parts side by side. A mission start ends every
// sortie, so a part cut there gives the sorties one read of the whole log gives, but for the
// armies the pilots chose before it: those are put in as the parts are passed on, in order.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/File.h"
#include "files/ScratchFile.h"
#include "log/LogParts.h"
#include "scan/PilotPresence.h"
#include "scan/SortieScan.h"

namespace sortiebook {

struct SortieRunResult {
    // The seats, missions and sorties the parts met together.
    SortieScanFacts facts;
    // The log's file whose read failed.
    std::optional<std::size_t> failedFile;
    // The sorties of a part could not be kept until the parts before it were given; the
    // scratch file's failure, when known.
    bool keepingFailed = false;
    std::optional<ScratchFailure> keepingFailure;
};

// Where the log is cut for its sorties, to be read by `threads` threads: at mission starts,
// no part smaller than `minPartBytes`; for two threads or more, one part a thread or more,
// each of about four times `minPartBytes`.
std::vector<LogCut> CutForSorties(std::span<InputFile* const> files, std::size_t threads,
                                  std::uint64_t minPartBytes);

// Reads the log in the parts the cuts give, every pilot's sorties or one pilot's (the name in
// the log's bytes), and gives them to `sink` in the order one read of the log gives them: one
// thread a part, or `threads` threads taking the parts in turn. When the parts do not join up
// the log is read again as one part.
SortieRunResult RunSortieScan(std::span<InputFile* const> files, std::vector<LogCut> cuts,
                              const std::optional<std::string>& pilot, SortieKinds kinds,
                              SortieSink& sink, std::size_t threads = 0);

// Why the pilot takes no seat in the log, from a read of it: the seated names that differ
// from the pilot's only in letter case or in blanks at their ends, and a code page in which
// the name takes a seat. `pilotBytes` is the name in the log's page, none when the page
// cannot hold it; `pilot` the name as asked for.
NotSeatedFacts ReadNotSeatedFacts(std::span<InputFile* const> files,
                                  const std::optional<std::string>& pilotBytes, WideView pilot,
                                  const CodePage& codePage);

}  // namespace sortiebook
