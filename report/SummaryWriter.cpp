/*
 * Turns pilots' summaries and logbooks into text, csv, json or a logbook page. The two printers
 * gather one pilot's missions and write nothing until Finish or WriteSoFar is called, while
 * SummaryWriter writes summaries one pilot at a time behind a single header. Its calls go Measure
 * for each pilot, Write for each pilot, then Finish, since the first Write fixes the header. The
 * combat figures of text, csv and json come from one list of cells, which keeps headings, fields
 * and values in the same order.
 */
#include "report/SummaryWriter.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "log/Clock.h"
#include "text/Utf8.h"

namespace sortiebook {

namespace {

// The min keeps the unsigned subtraction from wrapping: a text longer than the width gets no
// padding and is written whole, pushing the rest of its row to the right.
std::string Padded(WideView text, std::size_t width) {
    // Widths count characters: one code unit is one character in the log's pages.
    return ToUtf8(text) + std::string(width - std::min(width, text.size()), ' ');
}

// Counts bytes, so it fits only text whose bytes and characters are the same number; "12" in a
// width of 8 gets six spaces before it.
std::string RightAligned(const std::string& ascii, std::size_t width) {
    return std::string(width - std::min(width, ascii.size()), ' ') + ascii;
}

// What a summary counts: missions, or with every sortie reported, sorties.
std::string CountName(bool sorties) { return sorties ? "Sorties" : "Missions"; }

class PilotPagePrinter final : public ReportPrinter {
  public:
    PilotPagePrinter(BufferedWriter& out, WideView pilot, PageSource source, bool everySortie,
                     const CombatBook* combat)
        : out_(out),
          pilot_(pilot),
          logbook_(ToUtf8(pilot), true, everySortie),
          source_(std::move(source)),
          combat_(combat) {}
    void OnMission(const MissionRecord& mission) override { logbook_.Add(mission); }
    bool Finish() override {
        WriteSoFar(out_);
        return out_.Finish();
    }
    // Writes the page from the missions gathered so far to the output it is given, which need not
    // be the printer's own, and leaves that output unfinished. The logbook is not changed, so more
    // missions can follow.
    void WriteSoFar(BufferedWriter& out) override {
        WritePilotPageWith(out, pilot_, logbook_, source_, combat_);
    }

  private:
    BufferedWriter& out_;
    WideText pilot_;
    PilotLogbook logbook_;
    PageSource source_;
    const CombatBook* combat_;
};

// A pilot's combat figures as the outputs write them, in their order: the csv field and json
// member, the heading of the table's column, the line of one pilot's text, and the value
// ("-" for a ratio without a death or a loss).
struct CombatCell {
    std::string_view field;
    std::string_view heading;
    std::string_view line;
    std::string value;
    // Marks a value that may be "-": the text outputs show the dash, csv leaves the field empty
    // and json writes null.
    bool ratio = false;
};

// The order here is the order of the table's columns, the csv fields and the json members at once.
// The names are views of literals, so they stay valid after the returned vector is gone. A cell
// with an empty heading reaches only csv and json.
std::vector<CombatCell> CombatCells(const CombatFigures& f) {
    return {
        {"seats_taken", "Seats taken", "Seats taken", std::to_string(f.sorties)},
        {"airborne", "Airborne", "Airborne", ToUtf8(FormatDuration(f.airborneSeconds))},
        {"airborne_seconds", "", "", std::to_string(f.airborneSeconds)},
        {"air_victories", "Air", "Air victories", std::to_string(f.air)},
        {"shared_victories", "Shared", "Shared victories", std::to_string(f.shared)},
        {"ground_victories", "Ground", "Ground victories", std::to_string(f.ground)},
        {"losses", "Losses", "Losses", std::to_string(f.losses)},
        {"deaths", "Deaths", "Deaths", std::to_string(f.deaths)},
        {"captures", "Captures", "Captures", std::to_string(f.captures)},
        {"victories_per_death", "Per death", "Victories per death", RatioText(f.PerDeath()), true},
        {"victories_per_aircraft", "Per aircraft lost", "Victories per aircraft lost",
         RatioText(f.PerAircraftLost()), true},
    };
}

// The cells of the table and of one pilot's text: the seconds are the csv's and json's only.
bool Shown(const CombatCell& cell) { return !cell.heading.empty(); }

// Drops the same cells as CombatHeadings, so value i belongs under heading i and to
// combatWidths_[i].
std::vector<std::string> CombatValues(const CombatFigures& figures) {
    std::vector<std::string> values;
    for (const CombatCell& cell : CombatCells(figures)) {
        if (Shown(cell)) values.push_back(cell.value);
    }
    return values;
}

// Zero figures serve here because the headings do not depend on the values.
std::vector<std::string> CombatHeadings() {
    std::vector<std::string> headings;
    for (const CombatCell& cell : CombatCells(CombatFigures())) {
        if (Shown(cell)) headings.emplace_back(cell.heading);
    }
    return headings;
}

class SummaryPrinter final : public ReportPrinter {
  public:
    SummaryPrinter(BufferedWriter& out, WideView pilot, Format format, bool everySortie,
                   CsvCells cells, const CombatBook* combat)
        : out_(out), pilot_(pilot), format_(format), cells_(cells), combat_(combat) {
        // The choice travels inside the summary: WritePilotSummary and WriteSoFar read it back
        // from there.
        summary_.seatChangesApart = everySortie;
    }
    void OnMission(const MissionRecord& mission) override { summary_.Add(mission); }
    bool Finish() override {
        WriteSoFar(out_);
        return out_.Finish();
    }
    // Each call writes a complete output of its own, with header and closing bracket where the
    // format has them, because the SummaryWriter is made afresh. The combat figures are looked up
    // at the time of the call, so they are as full as the book is then.
    void WriteSoFar(BufferedWriter& out) override {
        if (format_ == Format::Text) {
            const CombatFigures figures = combat_ ? combat_->Of(pilot_) : CombatFigures();
            WritePilotSummary(out, pilot_, summary_, combat_ ? &figures : nullptr);
        } else if (format_ != Format::Html) {  // a page is written by the page's own printer
            SummaryWriter writer(out, format_, summary_.seatChangesApart, cells_, combat_);
            // Measuring first matters for csv as well: it is how the header learns that the clock
            // count needs a field.
            writer.Measure(pilot_, summary_);
            writer.Write(pilot_, summary_);
            writer.Finish();
        }
    }

  private:
    BufferedWriter& out_;
    WideText pilot_;
    Format format_;
    CsvCells cells_;
    const CombatBook* combat_;
    PilotSummary summary_;
};

// The aircraft table of one pilot's summary.
void WriteAircraftTable(BufferedWriter& out, const PilotSummary& summary) {
    const bool sorties = summary.seatChangesApart;
    const std::vector<AircraftTally> rows = summary.MostFlownFirst();
    const std::string kName = "Aircraft", kMissions = CountName(sorties), kTime = "Time flown";
    // Widths start at the headings', so a column is never narrower than its own heading.
    std::size_t nameWidth = kName.size();
    std::size_t missionsWidth = kMissions.size();
    std::size_t timeWidth = kTime.size();
    for (const AircraftTally& row : rows) {
        nameWidth = std::max(nameWidth, row.aircraft.size());
        missionsWidth = std::max(missionsWidth, std::to_string(row.missions).size());
        timeWidth = std::max(timeWidth, ToUtf8(FormatDuration(row.seconds)).size());
    }
    // Headings and rows go through the same line, which keeps them aligned; two spaces part the
    // columns.
    auto line = [&](WideView name, const std::string& missions, const std::string& time) {
        out.Write(Padded(name, nameWidth) + "  " + RightAligned(missions, missionsWidth) + "  " +
                  RightAligned(time, timeWidth) + "\n");
    };
    out.Write("\n");
    line(Wide(kName), kMissions, kTime);
    for (const AircraftTally& row : rows) {
        line(row.aircraft, std::to_string(row.missions), ToUtf8(FormatDuration(row.seconds)));
    }
}

}  // namespace

// The first three labels are padded to 13 characters so that their values line up. The seat
// changes appear only when sorties are counted, the clock line only above zero, and the combat
// part only when figures are given.
void WritePilotSummary(BufferedWriter& out, WideView pilot, const PilotSummary& summary,
                       const CombatFigures* combat) {
    out.Write("Pilot:       " + ToUtf8(pilot) + "\n");
    const bool sorties = summary.seatChangesApart;
    out.Write((sorties ? "Sorties:     " : "Missions:    ") + std::to_string(summary.missions) +
              "\n");
    out.Write("Time flown:  " + ToUtf8(FormatDuration(summary.seconds)) + "\n");
    if (sorties) out.Write("Seat changes: " + std::to_string(summary.seatChanges) + "\n");
    if (summary.clockOutOfOrder > 0) {
        out.Write("Clock out of order: " + std::to_string(summary.clockOutOfOrder) + "\n");
    }
    if (!summary.aircraft.empty()) WriteAircraftTable(out, summary);
    if (!combat) return;
    const std::vector<CombatCell> cells = CombatCells(*combat);
    // The width is that of the longest label, "Victories per aircraft lost" with 27 characters.
    // After a colon and at least two spaces each value starts past 30 characters: "Losses" takes
    // 6, the colon 1 and the spaces 23.
    std::size_t width = 0;
    for (const CombatCell& cell : cells) width = std::max(width, cell.line.size());
    out.Write("\nCombat\n");
    for (const CombatCell& cell : cells) {
        if (!Shown(cell)) continue;
        out.Write(std::string(cell.line) + ":" + std::string(width + 2 - cell.line.size(), ' ') +
                  cell.value + "\n");
    }
}

// Gives every column the width of its heading, and makes one combat width per shown heading.
// Measure later indexes those widths without adding to them, so they must exist from here on.
SummaryWriter::SummaryWriter(BufferedWriter& out, Format format, bool sorties, CsvCells cells,
                             const CombatBook* combat)
    : out_(out), format_(format), sorties_(sorties), cells_(cells), combat_(combat) {
    // The header row is as wide as its own cells.
    Widen(u"Pilot", u"Aircraft", CountName(sorties).size(), std::string_view("Time flown").size(),
          u"First mission", std::string_view("Seat changes").size(),
          std::string_view("Clock out of order").size());
    if (combat_) {
        lastWidth_ = std::string_view("Last mission").size();
        for (const std::string& heading : CombatHeadings()) combatWidths_.push_back(heading.size());
    }
}

// Gives zero figures without a book, so callers can build their cells first and decide afterwards
// whether to show them.
CombatFigures SummaryWriter::CombatOf(WideView pilot) const {
    return combat_ ? combat_->Of(pilot) : CombatFigures();
}

// Widths only grow, so an empty text or a zero leaves its column as it was. With "Missions" as
// heading the column starts at 8, and a count of 1234 does not change it.
void SummaryWriter::Widen(WideView pilot, WideView aircraft, std::size_t missions, std::size_t time,
                          WideView first, std::size_t seatChanges, std::size_t clockOutOfOrder) {
    pilotWidth_ = std::max(pilotWidth_, pilot.size());
    aircraftWidth_ = std::max(aircraftWidth_, aircraft.size());
    missionsWidth_ = std::max(missionsWidth_, missions);
    timeWidth_ = std::max(timeWidth_, time);
    firstWidth_ = std::max(firstWidth_, first.size());
    seatWidth_ = std::max(seatWidth_, seatChanges);
    orderWidth_ = std::max(orderWidth_, clockOutOfOrder);
}

// Must come before the first Write or Finish: the header and every later row read this flag, and
// setting it in between would give the rows a column the header lacks.
void SummaryWriter::ShowClockOutOfOrder() { outOfOrder_ = true; }

void SummaryWriter::Measure(WideView pilot, const PilotSummary& summary) {
    // Stands before the format test because csv needs to know it too; json looks at each pilot's
    // own count instead.
    if (summary.clockOutOfOrder > 0) ShowClockOutOfOrder();
    // Only the aligned table uses widths.
    if (format_ != Format::Text) return;
    // The counts and times are ASCII: as many bytes as characters.
    Widen(pilot, {}, std::to_string(summary.missions).size(),
          FormatDuration(summary.seconds).size(), summary.firstDate,
          std::to_string(summary.seatChanges).size(),
          std::to_string(summary.clockOutOfOrder).size());
    if (combat_) {
        lastWidth_ = std::max(lastWidth_, summary.lastDate.size());
        const std::vector<std::string> values = CombatValues(CombatOf(pilot));
        // The values come in the order of the headings from which the widths were made, so both
        // have the same length.
        for (std::size_t i = 0; i < values.size(); ++i) {
            combatWidths_[i] = std::max(combatWidths_[i], values[i].size());
        }
    }
    // An aircraft's row repeats the pilot's name but has no dates and no counts kept apart, so
    // those columns get values that widen nothing.
    for (const AircraftTally& a : summary.aircraft) {
        Widen(pilot, a.aircraft, std::to_string(a.missions).size(),
              FormatDuration(a.seconds).size(), {}, 0, 0);
    }
}

// Lays out the header, a pilot's total and an aircraft's row alike. An empty seat change text
// marks the aircraft's row; a total passes at least "0", so a count of zero still fills its
// column.
void SummaryWriter::TableRow(WideView pilot, WideView aircraft, const std::string& missions,
                             const std::string& time, WideView first, WideView last,
                             const std::string& seatChanges, const std::string& clockOutOfOrder,
                             const std::vector<std::string>* combat) {
    std::string text = Padded(pilot, pilotWidth_) + "  " + Padded(aircraft, aircraftWidth_) + "  " +
                       RightAligned(missions, missionsWidth_) + "  " +
                       RightAligned(time, timeWidth_);
    // The columns of the counts kept apart come only when they say something; an aircraft's
    // row ends with its time.
    const bool counts = !seatChanges.empty();
    if (sorties_ && counts) text += "  " + RightAligned(seatChanges, seatWidth_);
    if (outOfOrder_ && counts) text += "  " + RightAligned(clockOutOfOrder, orderWidth_);
    // The last date is padded here because more columns follow it. Without combat it ends the row
    // and is written bare, which leaves no trailing spaces.
    if (combat) {
        // The combat figures follow the dates, on the pilot's row only.
        text += "  " + Padded(first, firstWidth_) + "  " + Padded(last, lastWidth_);
        for (std::size_t i = 0; i < combat->size(); ++i) {
            text += "  " + RightAligned((*combat)[i], combatWidths_[i]);
        }
    } else if (!first.empty() || !last.empty()) {
        text += "  " + Padded(first, firstWidth_) + "  " + ToUtf8(last);
    }
    out_.Write(text + "\n");
}

// Names every cell, the seconds included, unlike the table. Each name brings its own comma, so the
// result can be appended to the fixed fields and is empty without a book.
std::string SummaryWriter::CsvCombatHeader() const {
    std::string header;
    if (!combat_) return header;
    for (const CombatCell& cell : CombatCells(CombatFigures()))
        header += "," + std::string(cell.field);
    return header;
}

// Runs once, from the first Write or from Finish, so an output without pilots still gets its
// header. From then on the widths and the clock flag are expected to stay as they are.
void SummaryWriter::Start() {
    if (started_) return;
    started_ = true;
    switch (format_) {
        case Format::Text: {
            const std::vector<std::string> headings = CombatHeadings();
            TableRow(u"Pilot", u"Aircraft", CountName(sorties_), "Time flown", u"First mission",
                     u"Last mission", "Seat changes", "Clock out of order",
                     combat_ ? &headings : nullptr);
            break;
        }
        case Format::Csv:
            // The fields of the counts kept apart come only when they say something, on the
            // total's row; the whole file has them or none.
            out_.Write(std::string("pilot,aircraft,missions,time_flown,seconds") +
                       (sorties_ ? ",seat_changes" : "") +
                       (outOfOrder_ ? ",clock_out_of_order" : "") + CsvCombatHeader() + "\r\n");
            break;
        // The opening bracket is left to Write and Finish, because an array without pilots is
        // written as "[]" on one line.
        case Format::Json:
        case Format::Html:
            break;
    }
}

void SummaryWriter::Write(WideView pilot, const PilotSummary& summary) {
    Start();
    const std::vector<AircraftTally> aircraft = summary.MostFlownFirst();
    switch (format_) {
        case Format::Text: {
            const std::vector<std::string> combat = CombatValues(CombatOf(pilot));
            TableRow(pilot, {}, std::to_string(summary.missions),
                     ToUtf8(FormatDuration(summary.seconds)), summary.firstDate, summary.lastDate,
                     std::to_string(summary.seatChanges), std::to_string(summary.clockOutOfOrder),
                     combat_ ? &combat : nullptr);
            for (const AircraftTally& a : aircraft) {
                // The empty seat change text tells TableRow that this is an aircraft's row, and
                // the null combat keeps the figures off it.
                TableRow(pilot, a.aircraft, std::to_string(a.missions),
                         ToUtf8(FormatDuration(a.seconds)), {}, {}, {}, {});
            }
            break;
        }
        case Format::Csv: {
            // Writes the total when given one and an aircraft's row when `total` is null. A field
            // that does not apply stays empty but keeps its comma, so every row has as many fields
            // as the header: seven with seat changes and clock count but no combat.
            auto row = [&](const std::string& name, WideView flown, long long missions,
                           long long seconds, const PilotSummary* total) {
                std::string line = name + "," + CsvField(ToUtf8(flown), cells_) + "," +
                                   std::to_string(missions) + "," +
                                   ToUtf8(FormatDuration(seconds)) + "," + std::to_string(seconds);
                if (sorties_) {
                    line += "," + (total ? std::to_string(total->seatChanges) : std::string());
                }
                if (outOfOrder_) {
                    line += "," + (total ? std::to_string(total->clockOutOfOrder) : std::string());
                }
                if (combat_) {
                    // On the total's row; an aircraft's row leaves them empty.
                    for (const CombatCell& cell : CombatCells(CombatOf(pilot))) {
                        line += ",";
                        // A ratio without a death or a loss becomes an empty field, so that the
                        // column holds numbers only.
                        if (total && !(cell.ratio && cell.value == "-")) line += cell.value;
                    }
                }
                out_.Write(line + "\r\n");
            };
            // Made ready for csv once here; the row puts the name in as it is given.
            const std::string name = CsvField(ToUtf8(pilot), cells_);
            row(name, {}, summary.missions, summary.seconds, &summary);
            for (const AircraftTally& a : aircraft) {
                row(name, a.aircraft, a.missions, a.seconds, nullptr);
            }
            break;
        }
        case Format::Json: {
            // The duration goes between quotes without JsonString, so it must not hold a character
            // that json escapes.
            auto counts = [](long long missions, long long seconds) {
                return "\"missions\": " + std::to_string(missions) + ", \"time_flown\": \"" +
                       ToUtf8(FormatDuration(seconds)) +
                       "\", \"seconds\": " + std::to_string(seconds);
            };
            // A pilot without missions has no dates, which json shows as null instead of an empty
            // string.
            auto date = [&](WideView stamp) {
                return summary.missions == 0 ? std::string("null") : JsonString(ToUtf8(stamp));
            };
            // The object before is left without a line end, so the next one can add its comma
            // first. Two pilots give "[", an object, a comma, an object, and Finish adds the
            // closing bracket.
            std::string object = written_ == 0 ? "[\n  {" : ",\n  {";
            object += "\"pilot\": " + JsonString(ToUtf8(pilot)) + ", " +
                      counts(summary.missions, summary.seconds);
            if (sorties_) object += ", \"seat_changes\": " + std::to_string(summary.seatChanges);
            // Decided for each pilot alone, as objects need not have the same members; no
            // measuring is needed for json.
            if (summary.clockOutOfOrder > 0) {
                object += ", \"clock_out_of_order\": " + std::to_string(summary.clockOutOfOrder);
            }
            object += ", \"first_date\": " + date(summary.firstDate) +
                      ", \"last_date\": " + date(summary.lastDate) + ", \"aircraft\": [";
            bool firstAircraft = true;
            for (const AircraftTally& a : aircraft) {
                object += firstAircraft ? "{" : ", {";
                firstAircraft = false;
                object += "\"aircraft\": " + JsonString(ToUtf8(a.aircraft)) + ", " +
                          counts(a.missions, a.seconds) + "}";
            }
            object += "]";
            if (combat_) {
                object += ", \"combat\": {";
                bool firstCell = true;
                for (const CombatCell& cell : CombatCells(CombatOf(pilot))) {
                    object += (firstCell ? "\"" : ", \"") + std::string(cell.field) + "\": ";
                    firstCell = false;
                    // The airborne time is a formatted duration and needs quotes. The other values
                    // are put in bare, so they must read as json numbers, and the "-" of a ratio
                    // becomes null.
                    const bool text = cell.field == "airborne";
                    object += text                              ? JsonString(cell.value)
                              : cell.ratio && cell.value == "-" ? std::string("null")
                                                                : cell.value;
                }
                object += "}";
            }
            object += "}";
            out_.Write(object);
            break;
        }
        case Format::Html:
            break;
    }
    // Json tells the first object from later ones by this count, so it may rise only after the
    // object is written.
    ++written_;
}

// Closes the json array, or writes an empty one when no pilot came. The BufferedWriter is not
// finished here; that stays with the caller.
void SummaryWriter::Finish() {
    Start();
    if (format_ == Format::Json) out_.Write(written_ == 0 ? "[]\n" : "\n]\n");
}

namespace {

// Goes through the pilots twice, since the widths and the csv header depend on all of them. The
// summaries must not be null and must not change between the two passes.
void WriteSummaries(BufferedWriter& out, std::span<const NamedSummary> pilots, Format format,
                    bool sorties, CsvCells cells) {
    SummaryWriter writer(out, format, sorties, cells);
    for (const NamedSummary& p : pilots) writer.Measure(p.pilot, *p.summary);
    for (const NamedSummary& p : pilots) writer.Write(p.pilot, *p.summary);
    writer.Finish();
}

}  // namespace

// The csv cell choice is read only for csv, so the value passed here has no effect on the table.
void WriteSummaryTable(BufferedWriter& out, std::span<const NamedSummary> pilots, bool sorties) {
    WriteSummaries(out, pilots, Format::Text, sorties, CsvCells::Exact);
}

void WriteSummaryCsv(BufferedWriter& out, std::span<const NamedSummary> pilots, bool sorties,
                     CsvCells cells) {
    WriteSummaries(out, pilots, Format::Csv, sorties, cells);
}

void WriteSummaryJson(BufferedWriter& out, std::span<const NamedSummary> pilots, bool sorties) {
    WriteSummaries(out, pilots, Format::Json, sorties, CsvCells::Exact);
}

// The printer keeps a reference to the output and the pointer to the combat book, so both must
// outlive it.
std::unique_ptr<ReportPrinter> MakeSummaryPrinter(BufferedWriter& out, WideView pilot,
                                                  Format format, bool everySortie, CsvCells cells,
                                                  const CombatBook* combat) {
    return std::make_unique<SummaryPrinter>(out, pilot, format, everySortie, cells, combat);
}

// The returned function holds the writer by reference and must not be used after the writer is
// gone.
PageOutput PageTo(BufferedWriter& out) {
    return [&out](std::string_view bytes) { out.Write(bytes); };
}

// The figures live only for this call, and the page gets a pointer to them; a null pointer, not
// zeros, tells it that no combat was asked for.
void WritePilotPageWith(BufferedWriter& out, WideView pilot, const PilotLogbook& logbook,
                        const PageSource& source, const CombatBook* combat) {
    const CombatFigures figures = combat ? combat->Of(pilot) : CombatFigures();
    WritePilotPage(logbook, source, PageTo(out), combat ? &figures : nullptr);
}

std::unique_ptr<ReportPrinter> MakePilotPagePrinter(BufferedWriter& out, WideView pilot,
                                                    PageSource source, bool everySortie,
                                                    const CombatBook* combat) {
    return std::make_unique<PilotPagePrinter>(out, pilot, std::move(source), everySortie, combat);
}

}  // namespace sortiebook
