// summary --combat: each pilot's combat figures from a read of the logs of their own, on a
// thread beside the summary's read (the core's CombatRead); here the logs are opened again and
// a failure is worded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "files/File.h"
#include "log/LogFiles.h"
#include "report/CombatRead.h"
#include "text/CodePage.h"

namespace sortiebook::cli {

// Each pilot's combat figures (the pilot's alone when `pilot` is given, in the log's bytes),
// with --combat.
class CombatRead {
  public:
    CombatRead(const CliOptions& options, const CodePage& codePage, FileSystem& files,
               std::optional<std::string> pilot);

    // The figures, whole once Finish is true; none without --combat.
    const CombatBook* Book() const { return read_ ? &read_->Book() : nullptr; }
    // Waits for the read, and says nothing yet of how it ended.
    void Wait();
    // Waits for the read; false after a read error, which is reported.
    bool Finish();

  private:
    // The logs opened again for the read; declared before the read, which ends first.
    std::optional<std::vector<OpenLog>> logs_;
    std::optional<sortiebook::CombatRead> read_;
};

}  // namespace sortiebook::cli
