#include "cli/CombatRead.h"

#include <string_view>
#include <vector>

#include "cli/LogFiles.h"
#include "cli/Messages.h"
#include "log/LogReader.h"
#include "scan/SortieScan.h"

namespace sortiebook::cli {

namespace {

// What went wrong, when anything did: a read error is told by the caller once the summary's
// own read is through, so a log that fails both reads is named once.
std::optional<std::string> ReadCombat(const CliOptions& options, const CodePage& codePage,
                                      FileSystem& files, const std::optional<std::string>& pilot,
                                      CombatBook& book) {
    // The logs opened again, for a read of their own (a log that no longer opens is told).
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return std::string();
    const SortieKinds kinds{options.kinds.coop, options.kinds.dogfight};
    std::optional<SortieScan> scan;
    if (pilot) {
        scan.emplace(*pilot, kinds, book);
    } else {
        scan.emplace(kinds, book);
    }
    const std::vector<InputFile*> inputs = FilesOf(*logs);
    LogReader reader(inputs);
    std::string_view piece;
    if (pilot) {
        reader.TrackPreviousPiece(false);
        while (reader.NextPieceWith(scan->Needles(), piece)) scan->OnPiece(piece);
    } else {
        while (reader.ReadLogLine(piece)) scan->OnPiece(piece);
    }
    if (reader.ReadFailed()) return ReadErrorMessage((*logs)[reader.FileIndex()]);
    scan->OnEnd();
    book.DecodeNames(codePage);
    return std::nullopt;
}

}  // namespace

CombatRead::CombatRead(const CliOptions& options, const CodePage& codePage, FileSystem& files,
                       std::optional<std::string> pilot) {
    if (!options.combat) return;
    book_.emplace(options.dates, options.modes.missions);
    read_ = std::make_unique<SideThread>([&options, &codePage, &files, pilot, this] {
        failure_ = ReadCombat(options, codePage, files, pilot, *book_);
    });
}

CombatRead::~CombatRead() = default;

bool CombatRead::Finish() {
    if (!read_) return true;
    read_->Join();
    read_.reset();
    if (failure_ && !failure_->empty()) ReportError(*failure_);
    return !failure_;
}

}  // namespace sortiebook::cli
