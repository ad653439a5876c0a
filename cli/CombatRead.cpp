#include "cli/CombatRead.h"

#include "cli/LogFiles.h"
#include "cli/Messages.h"

namespace sortiebook::cli {

CombatRead::CombatRead(const CliOptions& options, const CodePage& codePage, FileSystem& files,
                       std::optional<std::string> pilot) {
    if (!options.combat) return;
    const auto open = [this, &options, &files]() -> std::optional<std::vector<InputFile*>> {
        // A log that no longer opens is told here.
        logs_ = OpenLogs(options.logs, files);
        if (!logs_) return std::nullopt;
        return FilesOf(*logs_);
    };
    read_.emplace(
        open, CombatAsked{std::move(pilot), options.kinds, options.modes.missions, options.dates},
        codePage);
}

bool CombatRead::Finish() {
    if (!read_) return true;
    const CombatReadEnd end = read_->Finish();
    // A read error is told once the summary's own read is through, so a log that fails both
    // reads is named once.
    if (end.failedFile) ReportError(ReadErrorMessage((*logs_)[*end.failedFile]));
    return end.Whole();
}

}  // namespace sortiebook::cli
