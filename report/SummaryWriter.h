// The summaries' outputs: one pilot's summary as it has always been shown, and a server's
// summaries as one aligned table, csv rows or a json array.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/CombatFigures.h"
#include "report/LogbookPage.h"
#include "report/PilotSummary.h"
#include "report/ReportWriters.h"
#include "scan/RunOptions.h"
#include "text/WideText.h"

namespace sortiebook {

struct NamedSummary {
    WideView pilot;
    const PilotSummary* summary;
};

using Format = ReportFormat;

// With `sorties` (every sortie reported) the text calls the counts sorties, and the seat
// changes are counted apart (csv and json keep the field "missions" and add "seat_changes").
// The missions whose clock steps back are counted apart where there are any.

// One pilot: its name, missions and time flown, then a table of its aircraft; with `combat`,
// the combat figures last.
void WritePilotSummary(BufferedWriter& out, WideView pilot, const PilotSummary& summary,
                       const CombatFigures* combat = nullptr);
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

// A server's summaries in the format, written pilot by pilot, so that they need not all be
// held at once. The aligned table is as wide as its widest cells, and the csv header names
// the fields the rows hold: every pilot is measured before the first is written (or, for
// csv, ShowClockOutOfOrder told beforehand).
// With `combat`, each pilot's total also holds the pilot's combat figures: the table's last
// columns, the csv's last fields, a json "combat" member.
class SummaryWriter {
  public:
    SummaryWriter(BufferedWriter& out, Format format, bool sorties = false,
                  CsvCells cells = CsvCells::Exact, const CombatBook* combat = nullptr);
    void Measure(WideView pilot, const PilotSummary& summary);
    // Some pilot to be written has missions whose clock steps back, as Measure learns of a
    // pilot measured: their count is shown where it needs a column or a field.
    void ShowClockOutOfOrder();
    void Write(WideView pilot, const PilotSummary& summary);
    // Ends the output, which holds at least its header.
    void Finish();

  private:
    void Widen(WideView pilot, WideView aircraft, std::size_t missions, std::size_t time,
               WideView first, std::size_t seatChanges, std::size_t clockOutOfOrder);
    void TableRow(WideView pilot, WideView aircraft, const std::string& missions,
                  const std::string& time, WideView first, WideView last,
                  const std::string& seatChanges, const std::string& clockOutOfOrder,
                  const std::vector<std::string>* combat = nullptr);
    // The pilot's combat figures, none for a pilot without a sortie.
    CombatFigures CombatOf(WideView pilot) const;
    void Start();
    std::string CsvCombatHeader() const;

    BufferedWriter& out_;
    Format format_;
    bool sorties_;
    CsvCells cells_;
    const CombatBook* combat_;
    bool outOfOrder_ = false;
    bool started_ = false;
    std::size_t written_ = 0;
    std::size_t pilotWidth_ = 0, aircraftWidth_ = 0, missionsWidth_ = 0, timeWidth_ = 0,
                firstWidth_ = 0, seatWidth_ = 0, orderWidth_ = 0, lastWidth_ = 0;
    std::vector<std::size_t> combatWidths_;
};

// A summary of one pilot's missions in the format, written at Finish.
// With `combat` (filled before Finish), the pilot's combat figures too.
std::unique_ptr<ReportPrinter> MakeSummaryPrinter(BufferedWriter& out, WideView pilot,
                                                  Format format, bool everySortie = false,
                                                  CsvCells cells = CsvCells::Exact,
                                                  const CombatBook* combat = nullptr);

// Sends the logbook page's pieces to the output.
PageOutput PageTo(BufferedWriter& out);

// The pilot's logbook page as summary --format html writes it; with `combat` (read whole), the
// pilot's combat figures from it, zeros for a pilot without a sortie.
void WritePilotPageWith(BufferedWriter& out, WideView pilot, const PilotLogbook& logbook,
                        const PageSource& source, const CombatBook* combat);

// One pilot's logbook page, written at Finish; it holds the pilot's missions until then. With
// every sortie reported, the seat changes are counted apart.
// With `combat` (filled before Finish), the pilot's combat figures too.
std::unique_ptr<ReportPrinter> MakePilotPagePrinter(BufferedWriter& out, WideView pilot,
                                                    PageSource source, bool everySortie = false,
                                                    const CombatBook* combat = nullptr);

}  // namespace sortiebook
