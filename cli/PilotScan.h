// One pilot's report from the logs: the pilot's scan, the check that the pilot takes a seat
// and the note on an empty report, all fed by one read of the logs; or, for large logs, the
// scan fed by parts of the logs read side by side.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/EmptyReportNote.h"
#include "cli/LogFiles.h"
#include "cli/PilotPresence.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook::cli {

class KeptMissions;

class PilotScan {
  public:
    // The pilot's missions go to `printer`; `onSeated` is called once the pilot is known to
    // take a seat.
    PilotScan(WideView pilot, const CliOptions& options, const CodePage& codePage,
              MissionSink& printer, std::function<void()> onSeated);
    ~PilotScan();
    PilotScan(const PilotScan&) = delete;
    PilotScan& operator=(const PilotScan&) = delete;

    // Reads the logs; false after a read error, which is reported.
    bool Read(const std::vector<OpenLog>& logs);

    // Whether the pilot takes a seat, and what to say when not.
    bool Seated() const { return presence_->Found(); }
    std::string NotSeatedMessage(std::string_view typed) const { return presence_->Message(typed); }
    // What to say of an empty report; nothing when it has a line.
    std::optional<std::string> EmptyReportText(std::string_view typed) const;

  private:
    class NotingSink;
    // Everything as before a read.
    void Start();
    // The loop of one read: the pieces none of the three needs are passed over.
    void Feed(LogReader& reader);
    // Reads the parts the cuts give: true when they gave the report, false when the logs are
    // to be read as one; none after a read error.
    std::optional<bool> ReadInParts(const std::vector<OpenLog>& logs,
                                    const std::vector<LogCut>& cuts);
    // Gives a part's kept missions to the printer; false after a scratch-file failure, which
    // is reported.
    bool PassOn(KeptMissions& kept);

    WideText pilot_;
    std::optional<std::string> pilotBytes_;
    const CliOptions& options_;
    const CodePage& codePage_;
    MissionSink& printer_;
    std::function<void()> onSeated_;

    std::optional<PilotPresence> presence_;
    std::optional<EmptyReportNote> note_;
    std::unique_ptr<NotingSink> sink_;
    std::optional<HistoryScan> scan_;
};

}  // namespace sortiebook::cli
