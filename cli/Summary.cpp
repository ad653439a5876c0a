/*
 * Writes pilot summaries as an aligned text table, csv or json, for one pilot or for many.
 * SummaryPrinter collects one pilot's missions and writes them out in Finish. SummaryWriter
 * handles a series of pilots: for text, Measure must see each summary before the first Write,
 * since the widths it gathers shape each row from the header on. Write then gives a pilot's totals
 * and a row or object for each aircraft, and Finish closes the output. For Html nothing is written
 * here.
 */
#include "cli/Summary.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "log/Clock.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

namespace {

// The width is capped at the text's own length, so a text wider than its column gets no blanks
// instead of a count that wraps below zero. The length is taken before the conversion to UTF-8,
// where a character can take several bytes.
std::string Padded(WideView text, std::size_t width) {
    // Widths count characters: one code unit is one character in the log's pages.
    return ToUtf8(text) + std::string(width - std::min(width, text.size()), ' ');
}

// The text must be ASCII, as its bytes are counted as characters; the counts and times passed here
// are.
std::string RightAligned(const std::string& ascii, std::size_t width) {
    return std::string(width - std::min(width, ascii.size()), ' ') + ascii;
}

// Only adds up while missions arrive; the format matters first in Finish. The writer is held by
// reference and must outlive the printer.
class SummaryPrinter final : public ReportPrinter {
  public:
    SummaryPrinter(BufferedWriter& out, WideView pilot, Format format, CsvCells cells)
        : out_(out), pilot_(pilot), format_(format), cells_(cells) {}
    void OnMission(const MissionRecord& mission) override { summary_.Add(mission); }
    bool Finish() override {
        // Csv and json go through the same functions as a list of pilots, here a list of one that
        // points at the member, so both reports have the same shape.
        const NamedSummary one[] = {{pilot_, &summary_}};
        switch (format_) {
            case Format::Text:
                WritePilotSummary(out_, pilot_, summary_);
                break;
            case Format::Csv:
                WriteSummaryCsv(out_, one, cells_);
                break;
            case Format::Json:
                WriteSummaryJson(out_, one);
                break;
            case Format::Html:  // written as a page by the page's own printer
                break;
        }
        return out_.Finish();
    }

  private:
    BufferedWriter& out_;
    WideText pilot_;
    Format format_;
    CsvCells cells_;
    PilotSummary summary_;
};

}  // namespace

void WritePilotSummary(BufferedWriter& out, WideView pilot, const PilotSummary& summary) {
    out.Write("Pilot:       " + ToUtf8(pilot) + "\n");
    out.Write("Missions:    " + std::to_string(summary.missions) + "\n");
    out.Write("Time flown:  " + ToUtf8(FormatDuration(summary.seconds)) + "\n");
    // Without aircraft the three lines above are the whole report, and no table with bare headings
    // follows.
    if (summary.aircraft.empty()) return;

    // All rows are measured before the first is written, since the heading already needs the final
    // widths.
    const std::vector<AircraftTally> rows = summary.MostFlownFirst();
    const std::string kName = "Aircraft", kMissions = "Missions", kTime = "Time flown";
    std::size_t nameWidth = kName.size();
    std::size_t missionsWidth = kMissions.size();
    std::size_t timeWidth = kTime.size();
    for (const AircraftTally& row : rows) {
        nameWidth = std::max(nameWidth, row.aircraft.size());
        missionsWidth = std::max(missionsWidth, std::to_string(row.missions).size());
        timeWidth = std::max(timeWidth, ToUtf8(FormatDuration(row.seconds)).size());
    }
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

// "Last mission" is not measured because the last column is never padded.
SummaryWriter::SummaryWriter(BufferedWriter& out, Format format, CsvCells cells)
    : out_(out), format_(format), cells_(cells) {
    // The header row is as wide as its own cells.
    Widen(u"Pilot", u"Aircraft", std::string_view("Missions").size(),
          std::string_view("Time flown").size(), u"First mission");
}

// Widths only ever grow, so calls can come in any order, and an empty cell leaves its column as it
// was.
void SummaryWriter::Widen(WideView pilot, WideView aircraft, std::size_t missions, std::size_t time,
                          WideView first) {
    pilotWidth_ = std::max(pilotWidth_, pilot.size());
    aircraftWidth_ = std::max(aircraftWidth_, aircraft.size());
    missionsWidth_ = std::max(missionsWidth_, missions);
    timeWidth_ = std::max(timeWidth_, time);
    firstWidth_ = std::max(firstWidth_, first.size());
}

// Only the text table has widths, so other formats return at once. A summary written without being
// measured still comes out whole, but its longer cells push the columns after them out of line.
void SummaryWriter::Measure(WideView pilot, const PilotSummary& summary) {
    if (format_ != Format::Text) return;
    // The counts and times are ASCII: as many bytes as characters.
    Widen(pilot, {}, std::to_string(summary.missions).size(),
          FormatDuration(summary.seconds).size(), summary.firstDate);
    // The pilot's name stands in each aircraft row as well, but those rows have no dates, so an
    // empty date is passed.
    for (const AircraftTally& a : summary.aircraft) {
        Widen(pilot, a.aircraft, std::to_string(a.missions).size(),
              FormatDuration(a.seconds).size(), {});
    }
}

void SummaryWriter::TableRow(WideView pilot, WideView aircraft, const std::string& missions,
                             const std::string& time, WideView first, WideView last) {
    std::string text = Padded(pilot, pilotWidth_) + "  " + Padded(aircraft, aircraftWidth_) + "  " +
                       RightAligned(missions, missionsWidth_) + "  " +
                       RightAligned(time, timeWidth_);
    // Rows without dates end after the time, with no trailing blanks. When only the last date is
    // given, the first is filled with blanks so that the last stays in its column.
    if (!first.empty() || !last.empty()) {
        text += "  " + Padded(first, firstWidth_) + "  " + ToUtf8(last);
    }
    out_.Write(text + "\n");
}

// Runs once, however often it is called. Write and Finish both call it, so a table or csv without
// pilots still gets its header.
void SummaryWriter::Start() {
    if (started_) return;
    started_ = true;
    switch (format_) {
        case Format::Text:
            TableRow(u"Pilot", u"Aircraft", "Missions", "Time flown", u"First mission",
                     u"Last mission");
            break;
        case Format::Csv:
            out_.Write("pilot,aircraft,missions,time_flown,seconds\r\n");
            break;
        // Nothing is opened for json here: the bracket comes with the first object, or with Finish
        // when there is none.
        case Format::Json:
        case Format::Html:
            break;
    }
}

void SummaryWriter::Write(WideView pilot, const PilotSummary& summary) {
    Start();
    const std::vector<AircraftTally> aircraft = summary.MostFlownFirst();
    switch (format_) {
        case Format::Text:
            // The totals row has an empty aircraft cell and is the one with dates; the aircraft
            // rows follow it.
            TableRow(pilot, {}, std::to_string(summary.missions),
                     ToUtf8(FormatDuration(summary.seconds)), summary.firstDate, summary.lastDate);
            for (const AircraftTally& a : aircraft) {
                TableRow(pilot, a.aircraft, std::to_string(a.missions),
                         ToUtf8(FormatDuration(a.seconds)), {}, {});
            }
            break;
        case Format::Csv: {
            // The name arrives already quoted, as it is the same in each of the pilot's rows,
            // while the aircraft is quoted here. The time is given twice, formatted for people and
            // in seconds for calculation.
            auto row = [&](const std::string& name, WideView flown, long long missions,
                           long long seconds) {
                out_.Write(name + "," + CsvField(ToUtf8(flown), cells_) + "," +
                           std::to_string(missions) + "," + ToUtf8(FormatDuration(seconds)) + "," +
                           std::to_string(seconds) + "\r\n");
            };
            const std::string name = CsvField(ToUtf8(pilot), cells_);
            // The row with the empty aircraft is the pilot's total, so a reader who adds up the
            // rows has to leave it out.
            row(name, {}, summary.missions, summary.seconds);
            for (const AircraftTally& a : aircraft) row(name, a.aircraft, a.missions, a.seconds);
            break;
        }
        case Format::Json: {
            // Shared by the pilot and each aircraft, so that both carry the same keys. The numbers
            // stand unquoted, the formatted time quoted.
            auto counts = [](long long missions, long long seconds) {
                return "\"missions\": " + std::to_string(missions) + ", \"time_flown\": \"" +
                       ToUtf8(FormatDuration(seconds)) +
                       "\", \"seconds\": " + std::to_string(seconds);
            };
            // A pilot without missions has no dates, and null says so where an empty string would
            // look like a value.
            auto date = [&](WideView stamp) {
                return summary.missions == 0 ? std::string("null") : JsonString(ToUtf8(stamp));
            };
            // The separator is written ahead of each object but the first, so the array can end
            // after any pilot without a stray comma.
            std::string object = written_ == 0 ? "[\n  {" : ",\n  {";
            object += "\"pilot\": " + JsonString(ToUtf8(pilot)) + ", " +
                      counts(summary.missions, summary.seconds) +
                      ", \"first_date\": " + date(summary.firstDate) +
                      ", \"last_date\": " + date(summary.lastDate) + ", \"aircraft\": [";
            bool firstAircraft = true;
            for (const AircraftTally& a : aircraft) {
                object += firstAircraft ? "{" : ", {";
                firstAircraft = false;
                object += "\"aircraft\": " + JsonString(ToUtf8(a.aircraft)) + ", " +
                          counts(a.missions, a.seconds) + "}";
            }
            object += "]}";
            out_.Write(object);
            break;
        }
        case Format::Html:
            break;
    }
    ++written_;
}

// Closes the json array, or writes an empty one when no pilot came. It does not finish out_; that
// is left to the caller, as SummaryPrinter does after writing.
void SummaryWriter::Finish() {
    Start();
    if (format_ == Format::Json) out_.Write(written_ == 0 ? "[]\n" : "\n]\n");
}

namespace {

// The list is gone through twice because the first row can be laid out only when the longest cell
// of every pilot is known. Each entry must point at a summary, since the pointer is followed
// unchecked.
void WriteSummaries(BufferedWriter& out, std::span<const NamedSummary> pilots, Format format,
                    CsvCells cells) {
    SummaryWriter writer(out, format, cells);
    for (const NamedSummary& p : pilots) writer.Measure(p.pilot, *p.summary);
    for (const NamedSummary& p : pilots) writer.Write(p.pilot, *p.summary);
    writer.Finish();
}

}  // namespace

void WriteSummaryTable(BufferedWriter& out, std::span<const NamedSummary> pilots) {
    // The cell style is read only when writing csv, so for the table and for json the value passed
    // has no effect.
    WriteSummaries(out, pilots, Format::Text, CsvCells::Exact);
}

void WriteSummaryCsv(BufferedWriter& out, std::span<const NamedSummary> pilots, CsvCells cells) {
    WriteSummaries(out, pilots, Format::Csv, cells);
}

void WriteSummaryJson(BufferedWriter& out, std::span<const NamedSummary> pilots) {
    WriteSummaries(out, pilots, Format::Json, CsvCells::Exact);
}

std::unique_ptr<ReportPrinter> MakeSummaryPrinter(BufferedWriter& out, WideView pilot,
                                                  Format format, CsvCells cells) {
    return std::make_unique<SummaryPrinter>(out, pilot, format, cells);
}

}  // namespace sortiebook::cli
