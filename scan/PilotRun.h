// One pilot's report from the logs: the pilot's scan, the check that the pilot takes a seat
// and the probes for the cause of an empty report, all fed by one read of the logs; or, for
// large logs, the scan fed by parts of the logs read side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/File.h"
#include "files/ScratchFile.h"
#include "log/DateStamp.h"
#include "log/LogParts.h"
#include "scan/EmptyReportProbes.h"
#include "scan/HistoryScan.h"
#include "scan/PilotPresence.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {

class KeptMissions;

// What a pilot's report is made with.
struct PilotRunOptions {
    MissionKinds kinds{true, true};
    ScanModes modes;
    // The missions of these days only.
    DateRange dates;
    // How many parts a large log is read in side by side; 1 reads it as one.
    std::size_t parts = 1;
    // Smaller parts are not worth a thread.
    std::uint64_t minPartBytes = kMinPartBytes;
    // Called on the thread that reads, with the bytes of the logs read so far by all parts, at
    // most once per `progressStep` bytes of the first part.
    std::uint64_t progressStep = 0;
    std::function<void(std::uint64_t)> progress;
};

// Why a run failed.
struct PilotRunFailure {
    // The file of the logs whose read failed; none when the scratch file failed.
    std::optional<std::size_t> readFile;
    // Why the scratch file that held the report's lines failed, as far as known.
    std::optional<ScratchFailure> scratch;
};

class PilotRun {
  public:
    // The pilot's missions go to `printer`; `onSeated` is called once the pilot is known to
    // take a seat.
    PilotRun(WideView pilot, const PilotRunOptions& options, const CodePage& codePage,
             MissionSink& printer, std::function<void()> onSeated = {});
    ~PilotRun();
    PilotRun(const PilotRun&) = delete;
    PilotRun& operator=(const PilotRun&) = delete;

    // Reads the logs, given as their files in order; false after a failure (Failure()).
    bool Read(std::span<InputFile* const> files);
    const std::optional<PilotRunFailure>& Failure() const { return failure_; }

    // Whether the pilot takes a seat, and what is known when not.
    bool Seated() const { return presence_->Found(); }
    NotSeatedFacts NotSeated() const { return presence_->Facts(); }
    // What the probes found of an empty report; nothing when it has a line.
    std::optional<EmptyReportFacts> EmptyReport() const;

  private:
    class NotingSink;
    // Everything as before a read.
    void Start();
    // The loop of one read: the pieces none of the three needs are passed over.
    void Feed(LogReader& reader);
    // Reads the parts the cuts give: true when they gave the report, false when the logs are
    // to be read as one; none after a failure.
    std::optional<bool> ReadInParts(std::span<InputFile* const> files,
                                    const std::vector<LogCut>& cuts);
    // Gives a part's kept missions to the printer; false after a scratch-file failure.
    bool PassOn(KeptMissions& kept);

    WideText pilot_;
    std::optional<std::string> pilotBytes_;
    const PilotRunOptions& options_;
    const CodePage& codePage_;
    MissionSink& printer_;
    std::function<void()> onSeated_;

    std::optional<PilotPresence> presence_;
    std::optional<EmptyReportNote> note_;
    std::unique_ptr<NotingSink> sink_;
    std::optional<HistoryScan> scan_;
    std::optional<PilotRunFailure> failure_;
};

}  // namespace sortiebook
