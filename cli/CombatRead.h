// summary --combat: each pilot's combat figures from a read of the logs of their own, on a
// thread beside the summary's read.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/CliOptions.h"
#include "files/File.h"
#include "log/LogParts.h"
#include "report/CombatFigures.h"
#include "text/CodePage.h"

namespace sortiebook::cli {

// Each pilot's combat figures (the pilot's alone when `pilot` is given), with --combat: the
// logs read again on a thread of their own, beside the summary's read.
class CombatRead {
  public:
    CombatRead(const CliOptions& options, const CodePage& codePage, FileSystem& files,
               std::optional<std::string> pilot);
    // Waits for the read.
    ~CombatRead();
    CombatRead(const CombatRead&) = delete;
    CombatRead& operator=(const CombatRead&) = delete;

    // The figures, whole once Finish is true; none without --combat.
    const CombatBook* Book() const { return book_ ? &*book_ : nullptr; }
    // Waits for the read; false after a read error, which is reported.
    bool Finish();

  private:
    std::optional<CombatBook> book_;
    std::optional<std::string> failure_;
    std::unique_ptr<SideThread> read_;
};

}  // namespace sortiebook::cli
