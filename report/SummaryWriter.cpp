#include "report/SummaryWriter.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "log/Clock.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

namespace {

std::string Padded(WideView text, std::size_t width) {
    // Widths count characters: one code unit is one character in the log's pages.
    return ToUtf8(text) + std::string(width - std::min(width, text.size()), ' ');
}

std::string RightAligned(const std::string& ascii, std::size_t width) {
    return std::string(width - std::min(width, ascii.size()), ' ') + ascii;
}

// What a summary counts: missions, or with every sortie reported, sorties.
std::string CountName(bool sorties) { return sorties ? "Sorties" : "Missions"; }

class PilotPagePrinter final : public ReportPrinter {
  public:
    PilotPagePrinter(BufferedWriter& out, WideView pilot, PageSource source, bool everySortie)
        : out_(out), logbook_(ToUtf8(pilot), true, everySortie), source_(std::move(source)) {}
    void OnMission(const MissionRecord& mission) override { logbook_.Add(mission); }
    bool Finish() override {
        WritePilotPage(logbook_, source_, PageTo(out_));
        return out_.Finish();
    }

  private:
    BufferedWriter& out_;
    PilotLogbook logbook_;
    PageSource source_;
};

class SummaryPrinter final : public ReportPrinter {
  public:
    SummaryPrinter(BufferedWriter& out, WideView pilot, Format format, bool everySortie,
                   CsvCells cells)
        : out_(out), pilot_(pilot), format_(format), cells_(cells) {
        summary_.seatChangesApart = everySortie;
    }
    void OnMission(const MissionRecord& mission) override { summary_.Add(mission); }
    bool Finish() override {
        const NamedSummary one[] = {{pilot_, &summary_}};
        switch (format_) {
            case Format::Text:
                WritePilotSummary(out_, pilot_, summary_);
                break;
            case Format::Csv:
                WriteSummaryCsv(out_, one, summary_.seatChangesApart, cells_);
                break;
            case Format::Json:
                WriteSummaryJson(out_, one, summary_.seatChangesApart);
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
    const bool sorties = summary.seatChangesApart;
    out.Write((sorties ? "Sorties:     " : "Missions:    ") + std::to_string(summary.missions) +
              "\n");
    out.Write("Time flown:  " + ToUtf8(FormatDuration(summary.seconds)) + "\n");
    if (sorties) out.Write("Seat changes: " + std::to_string(summary.seatChanges) + "\n");
    if (summary.clockOutOfOrder > 0) {
        out.Write("Clock out of order: " + std::to_string(summary.clockOutOfOrder) + "\n");
    }
    if (summary.aircraft.empty()) return;

    const std::vector<AircraftTally> rows = summary.MostFlownFirst();
    const std::string kName = "Aircraft", kMissions = CountName(sorties), kTime = "Time flown";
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

SummaryWriter::SummaryWriter(BufferedWriter& out, Format format, bool sorties, CsvCells cells)
    : out_(out), format_(format), sorties_(sorties), cells_(cells) {
    // The header row is as wide as its own cells.
    Widen(u"Pilot", u"Aircraft", CountName(sorties).size(), std::string_view("Time flown").size(),
          u"First mission", std::string_view("Seat changes").size(),
          std::string_view("Clock out of order").size());
}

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

void SummaryWriter::ShowClockOutOfOrder() { outOfOrder_ = true; }

void SummaryWriter::Measure(WideView pilot, const PilotSummary& summary) {
    if (summary.clockOutOfOrder > 0) ShowClockOutOfOrder();
    if (format_ != Format::Text) return;
    // The counts and times are ASCII: as many bytes as characters.
    Widen(pilot, {}, std::to_string(summary.missions).size(),
          FormatDuration(summary.seconds).size(), summary.firstDate,
          std::to_string(summary.seatChanges).size(),
          std::to_string(summary.clockOutOfOrder).size());
    for (const AircraftTally& a : summary.aircraft) {
        Widen(pilot, a.aircraft, std::to_string(a.missions).size(),
              FormatDuration(a.seconds).size(), {}, 0, 0);
    }
}

void SummaryWriter::TableRow(WideView pilot, WideView aircraft, const std::string& missions,
                             const std::string& time, WideView first, WideView last,
                             const std::string& seatChanges, const std::string& clockOutOfOrder) {
    std::string text = Padded(pilot, pilotWidth_) + "  " + Padded(aircraft, aircraftWidth_) + "  " +
                       RightAligned(missions, missionsWidth_) + "  " +
                       RightAligned(time, timeWidth_);
    // The columns of the counts kept apart come only when they say something; an aircraft's
    // row ends with its time.
    const bool counts = !seatChanges.empty();
    if (sorties_ && counts) text += "  " + RightAligned(seatChanges, seatWidth_);
    if (outOfOrder_ && counts) text += "  " + RightAligned(clockOutOfOrder, orderWidth_);
    if (!first.empty() || !last.empty()) {
        text += "  " + Padded(first, firstWidth_) + "  " + ToUtf8(last);
    }
    out_.Write(text + "\n");
}

void SummaryWriter::Start() {
    if (started_) return;
    started_ = true;
    switch (format_) {
        case Format::Text:
            TableRow(u"Pilot", u"Aircraft", CountName(sorties_), "Time flown", u"First mission",
                     u"Last mission", "Seat changes", "Clock out of order");
            break;
        case Format::Csv:
            // The fields of the counts kept apart come only when they say something, on the
            // total's row; the whole file has them or none.
            out_.Write(std::string("pilot,aircraft,missions,time_flown,seconds") +
                       (sorties_ ? ",seat_changes" : "") +
                       (outOfOrder_ ? ",clock_out_of_order" : "") + "\r\n");
            break;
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
            TableRow(pilot, {}, std::to_string(summary.missions),
                     ToUtf8(FormatDuration(summary.seconds)), summary.firstDate, summary.lastDate,
                     std::to_string(summary.seatChanges), std::to_string(summary.clockOutOfOrder));
            for (const AircraftTally& a : aircraft) {
                TableRow(pilot, a.aircraft, std::to_string(a.missions),
                         ToUtf8(FormatDuration(a.seconds)), {}, {}, {}, {});
            }
            break;
        case Format::Csv: {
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
                out_.Write(line + "\r\n");
            };
            const std::string name = CsvField(ToUtf8(pilot), cells_);
            row(name, {}, summary.missions, summary.seconds, &summary);
            for (const AircraftTally& a : aircraft) {
                row(name, a.aircraft, a.missions, a.seconds, nullptr);
            }
            break;
        }
        case Format::Json: {
            auto counts = [](long long missions, long long seconds) {
                return "\"missions\": " + std::to_string(missions) + ", \"time_flown\": \"" +
                       ToUtf8(FormatDuration(seconds)) +
                       "\", \"seconds\": " + std::to_string(seconds);
            };
            auto date = [&](WideView stamp) {
                return summary.missions == 0 ? std::string("null") : JsonString(ToUtf8(stamp));
            };
            std::string object = written_ == 0 ? "[\n  {" : ",\n  {";
            object += "\"pilot\": " + JsonString(ToUtf8(pilot)) + ", " +
                      counts(summary.missions, summary.seconds);
            if (sorties_) object += ", \"seat_changes\": " + std::to_string(summary.seatChanges);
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
            object += "]}";
            out_.Write(object);
            break;
        }
        case Format::Html:
            break;
    }
    ++written_;
}

void SummaryWriter::Finish() {
    Start();
    if (format_ == Format::Json) out_.Write(written_ == 0 ? "[]\n" : "\n]\n");
}

namespace {

void WriteSummaries(BufferedWriter& out, std::span<const NamedSummary> pilots, Format format,
                    bool sorties, CsvCells cells) {
    SummaryWriter writer(out, format, sorties, cells);
    for (const NamedSummary& p : pilots) writer.Measure(p.pilot, *p.summary);
    for (const NamedSummary& p : pilots) writer.Write(p.pilot, *p.summary);
    writer.Finish();
}

}  // namespace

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

std::unique_ptr<ReportPrinter> MakeSummaryPrinter(BufferedWriter& out, WideView pilot,
                                                  Format format, bool everySortie, CsvCells cells) {
    return std::make_unique<SummaryPrinter>(out, pilot, format, everySortie, cells);
}

PageOutput PageTo(BufferedWriter& out) {
    return [&out](std::string_view bytes) { out.Write(bytes); };
}

std::unique_ptr<ReportPrinter> MakePilotPagePrinter(BufferedWriter& out, WideView pilot,
                                                    PageSource source, bool everySortie) {
    return std::make_unique<PilotPagePrinter>(out, pilot, std::move(source), everySortie);
}

}  // namespace sortiebook::cli
