// The summary command's outputs: one pilot's summary as it has always been shown, and a
// server's summaries as one aligned table, csv rows or a json array.
#pragma once

#include <memory>
#include <span>

#include "cli/CliOptions.h"
#include "cli/ReportWriters.h"
#include "report/PilotSummary.h"
#include "text/WideText.h"

namespace sortiebook::cli {

struct NamedSummary {
    WideView pilot;
    const PilotSummary* summary;
};

// The cells of csv output as the options ask for them.
inline CsvCells CsvCellsOf(const CliOptions& options) {
    return options.csvForSpreadsheets ? CsvCells::ForSpreadsheets : CsvCells::Exact;
}

// With `sorties` (every sortie reported) the text calls the counts sorties, and the seat
// changes are counted apart (csv and json keep the field "missions" and add "seat_changes").
// The missions whose clock steps back are counted apart where there are any.

// One pilot: its name, missions and time flown, then a table of its aircraft.
void WritePilotSummary(BufferedWriter& out, WideView pilot, const PilotSummary& summary);
// Every pilot in one aligned table: a row for the pilot's total with its first and last
// mission's date, then a row per aircraft.
void WriteSummaryTable(BufferedWriter& out, std::span<const NamedSummary> pilots,
                       bool sorties = false);
// pilot,aircraft,missions,time_flown,seconds: the total (no aircraft), then each aircraft.
void WriteSummaryCsv(BufferedWriter& out, std::span<const NamedSummary> pilots,
                     bool sorties = false, CsvCells cells = CsvCells::Exact);
// An array of pilot objects, each with its aircraft array.
void WriteSummaryJson(BufferedWriter& out, std::span<const NamedSummary> pilots,
                      bool sorties = false);

// A summary of one pilot's missions in the format, written at Finish.
std::unique_ptr<ReportPrinter> MakeSummaryPrinter(BufferedWriter& out, WideView pilot,
                                                  Format format, bool everySortie = false,
                                                  CsvCells cells = CsvCells::Exact);

}  // namespace sortiebook::cli
