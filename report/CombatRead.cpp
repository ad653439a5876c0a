/*
 * Runs a read of the logs on a thread that the constructor starts: the scan hands its sorties to
 * the combat book, and the pilots' names are decoded once they are all in. How it went is left in
 * end_, so both it and the book are to be read only after Finish has joined the thread.
 */
#include "report/CombatRead.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "log/LogParts.h"
#include "scan/SortieRun.h"
#include "scan/SortieScan.h"

namespace sortiebook {

CombatRead::CombatRead(Opener open, CombatAsked asked, const CodePage& codePage)
    : open_(std::move(open)),
      asked_(std::move(asked)),
      codePage_(codePage),
      // One pilot's figures are one name's: they stay in memory.
      book_(asked_.dates, asked_.folders,
            asked_.pilot ? std::numeric_limits<std::size_t>::max() : CombatBookBudget()) {
    // Started in the body, when the members the thread uses are all built.
    read_ = std::make_unique<SideThread>([this] {
        const std::optional<std::vector<InputFile*>> files = open_();
        if (!files) {
            end_.notOpened = true;
            return;
        }
        const SortieKinds kinds{asked_.kinds.coop, asked_.kinds.dogfight};
        // Read in parts side by side, as the sorties command reads.
        const std::size_t threads = PartsWanted();
        const SortieRunResult run =
            RunSortieScan(*files, CutForSorties(*files, threads, MinPartBytes()), asked_.pilot,
                          kinds, book_, threads);
        if (run.failedFile) {
            end_.failedFile = run.failedFile;
            return;
        }
        if (run.keepingFailed) {
            end_.keepingFailed = true;
            end_.keepingFailure = run.keepingFailure;
            return;
        }
        book_.DecodeNames(codePage_);
    });
}

CombatRead::~CombatRead() = default;

CombatReadEnd CombatRead::Finish() {
    if (read_) {
        // Moving read_ out leaves it null, so a second call gives the same end without joining
        // again.
        const std::unique_ptr<SideThread> read = std::move(read_);
        read->Join();
    }
    return end_;
}

}  // namespace sortiebook
