// Every pilot's report, summaries or logbook page from a server run: each part's sink keeps
// what its missions give (report records, summaries, logbooks), and once the run has joined
// the parts' pilots, they are written in the order of the pilot list.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "files/File.h"
#include "files/ScratchFile.h"
#include "report/CombatFigures.h"
#include "report/LogbookPage.h"
#include "scan/RunOptions.h"
#include "scan/ServerRun.h"
#include "text/CodePage.h"

namespace sortiebook {

class PilotRecords;

// The scratch files that keep the records failed; why, when it is known.
struct RecordsFailed {
    std::optional<ScratchFailure> failure;
};

class ServerReport {
  public:
    // `textFile`: a text report is written to a file, as the pilot's own report file holds
    // it.
    ServerReport(const RunOptions& options, const CodePage& codePage, bool textFile);
    ~ServerReport();
    ServerReport(const ServerReport&) = delete;
    ServerReport& operator=(const ServerReport&) = delete;

    // The logbook page is made from one part.
    bool OnePart() const;
    // The page's logbooks or the summaries are all kept in memory, however many: what has been
    // read so far is written again as the log is read. Before MakeSinks.
    void KeepEverything();
    // A report's records go to `out` as their missions close, in that order, rather than
    // being kept for the order of the list (a log read while the server writes it): json
    // as one object a line. Before MakeSinks; Keep and Write are then not called.
    void WriteAsMissionsClose(BufferedWriter& out);
    // The logbook page of what the one part has read so far, its read going on (a log read
    // while the server writes it).
    void WritePageSoFar(BufferedWriter& out, const PilotChoice& choice,
                        const PageSource& source) const;
    // The summaries of what the one part has read so far, its read going on, as Write gives
    // them for a log that ends there (without combat figures).
    void WriteSummarySoFar(BufferedWriter& out, const PilotChoice& choice) const;
    // A count that grows with what the page or the summaries so far show: the missions, and
    // the pilots the choice holds, each shown from its first seat on.
    std::size_t ShownSoFar(const PilotChoice& choice);
    // The sinks of so many parts; those made before are let go.
    std::vector<PartSink*> MakeSinks(std::size_t parts);
    // Keeps the records of the parts that hold the log while the scans' names, which order
    // them, are there.
    std::optional<RecordsFailed> Keep(std::size_t parts);
    // Writes the report to `out` in the order of the list, the pilots the choice holds; the
    // page shows `emptyNote` when it has no mission. With `combat`, a summary and the page
    // show the pilots' combat figures too.
    std::optional<RecordsFailed> Write(BufferedWriter& out, const ServerRoster& roster,
                                       const PilotChoice& choice, const PageSource& source,
                                       std::string_view emptyNote,
                                       const CombatBook* combat = nullptr);

  private:
    class RecordSink;
    class SummarySink;
    class LogbookSink;

    std::optional<RecordsFailed> Failed() const;
    // The page from the logbooks kept and the records of the missions of the pilots past them.
    std::optional<RecordsFailed> WriteSpilledPage(BufferedWriter& out, const ServerRoster& roster,
                                                  const PilotChoice& choice,
                                                  const PageSource& source,
                                                  std::string_view emptyNote,
                                                  const CombatBook* combat);

    const RunOptions& options_;
    const CodePage& codePage_;
    bool textFile_;
    bool page_;
    std::size_t pageLogbooks_;
    std::vector<std::unique_ptr<PartSink>> sinks_;
    std::vector<PilotRecords*> kept_;
    BufferedWriter* live_ = nullptr;
    bool summariesSpilled_ = false;
    std::size_t heldSummaries_;
    std::size_t namesLooked_ = 0;  // of the part's names, those the choice was asked about
    std::size_t namesShown_ = 0;   // of those, the ones it holds
};

}  // namespace sortiebook
