#include "cli/CombatRead.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void CombatRead::Wait() {
    if (read_) read_->Finish();
#if defined(__GLIBC__)
    // The read's threads freed their memory into heaps of their own, which the C library
    // keeps; given back, the summary's read after this one does not add to it.
    malloc_trim(0);
#endif
}

bool CombatRead::Finish() {
    if (!read_) return true;
    const CombatReadEnd end = read_->Finish();
    // A read error is told once the summary's own read is through, so a log that fails both
    // reads is named once.
    if (end.failedFile) ReportError(ReadErrorMessage((*logs_)[*end.failedFile]));
    if (end.keepingFailed) {
        ReportError(ScratchFailedMessage("the combat figures",
                                         end.keepingFailure ? &*end.keepingFailure : nullptr));
    }
    return end.Whole();
}

}  // namespace sortiebook::cli
