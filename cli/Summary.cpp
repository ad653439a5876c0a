#include "cli/Summary.h"

#include <algorithm>
#include <string>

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

class SummaryPrinter final : public ReportPrinter {
  public:
    SummaryPrinter(BufferedWriter& out, WideView pilot, Format format, CsvCells cells)
        : out_(out), pilot_(pilot), format_(format), cells_(cells) {}
    void OnMission(const MissionRecord& mission) override { summary_.Add(mission); }
    bool Finish() override {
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
    if (summary.aircraft.empty()) return;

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

void WriteSummaryTable(BufferedWriter& out, std::span<const NamedSummary> pilots) {
    struct Row {
        WideView pilot, aircraft;
        std::string missions, time;
        WideView first, last;
    };
    std::vector<std::vector<AircraftTally>> aircraft;
    aircraft.reserve(pilots.size());
    std::vector<Row> rows = {
        {u"Pilot", u"Aircraft", "Missions", "Time flown", u"First mission", u"Last mission"}};
    for (const NamedSummary& p : pilots) {
        const PilotSummary& s = *p.summary;
        rows.push_back({p.pilot,
                        {},
                        std::to_string(s.missions),
                        ToUtf8(FormatDuration(s.seconds)),
                        s.firstDate,
                        s.lastDate});
        aircraft.push_back(s.MostFlownFirst());
        for (const AircraftTally& a : aircraft.back()) {
            rows.push_back({p.pilot,
                            a.aircraft,
                            std::to_string(a.missions),
                            ToUtf8(FormatDuration(a.seconds)),
                            {},
                            {}});
        }
    }
    std::size_t pilotWidth = 0, aircraftWidth = 0, missionsWidth = 0, timeWidth = 0, firstWidth = 0;
    for (const Row& row : rows) {
        pilotWidth = std::max(pilotWidth, row.pilot.size());
        aircraftWidth = std::max(aircraftWidth, row.aircraft.size());
        missionsWidth = std::max(missionsWidth, row.missions.size());
        timeWidth = std::max(timeWidth, row.time.size());
        firstWidth = std::max(firstWidth, row.first.size());
    }
    std::string text;
    for (const Row& row : rows) {
        text = Padded(row.pilot, pilotWidth) + "  " + Padded(row.aircraft, aircraftWidth) + "  " +
               RightAligned(row.missions, missionsWidth) + "  " + RightAligned(row.time, timeWidth);
        if (!row.first.empty() || !row.last.empty()) {
            text += "  " + Padded(row.first, firstWidth) + "  " + ToUtf8(row.last);
        }
        out.Write(text + "\n");
    }
}

void WriteSummaryCsv(BufferedWriter& out, std::span<const NamedSummary> pilots, CsvCells cells) {
    out.Write("pilot,aircraft,missions,time_flown,seconds\r\n");
    auto row = [&](const std::string& pilot, WideView aircraft, long long missions,
                   long long seconds) {
        out.Write(pilot + "," + CsvField(ToUtf8(aircraft), cells) + "," + std::to_string(missions) +
                  "," + ToUtf8(FormatDuration(seconds)) + "," + std::to_string(seconds) + "\r\n");
    };
    for (const NamedSummary& p : pilots) {
        const std::string pilot = CsvField(ToUtf8(p.pilot), cells);
        row(pilot, {}, p.summary->missions, p.summary->seconds);
        for (const AircraftTally& a : p.summary->MostFlownFirst()) {
            row(pilot, a.aircraft, a.missions, a.seconds);
        }
    }
}

void WriteSummaryJson(BufferedWriter& out, std::span<const NamedSummary> pilots) {
    if (pilots.empty()) {
        out.Write("[]\n");
        return;
    }
    auto counts = [](long long missions, long long seconds) {
        return "\"missions\": " + std::to_string(missions) + ", \"time_flown\": \"" +
               ToUtf8(FormatDuration(seconds)) + "\", \"seconds\": " + std::to_string(seconds);
    };
    auto date = [](const PilotSummary& s, WideView stamp) {
        return s.missions == 0 ? std::string("null") : JsonString(ToUtf8(stamp));
    };
    bool first = true;
    for (const NamedSummary& p : pilots) {
        const PilotSummary& s = *p.summary;
        std::string object = first ? "[\n  {" : ",\n  {";
        first = false;
        object += "\"pilot\": " + JsonString(ToUtf8(p.pilot)) + ", " +
                  counts(s.missions, s.seconds) + ", \"first_date\": " + date(s, s.firstDate) +
                  ", \"last_date\": " + date(s, s.lastDate) + ", \"aircraft\": [";
        bool firstAircraft = true;
        for (const AircraftTally& a : s.MostFlownFirst()) {
            object += firstAircraft ? "{" : ", {";
            firstAircraft = false;
            object += "\"aircraft\": " + JsonString(ToUtf8(a.aircraft)) + ", " +
                      counts(a.missions, a.seconds) + "}";
        }
        object += "]}";
        out.Write(object);
    }
    out.Write("\n]\n");
}

std::unique_ptr<ReportPrinter> MakeSummaryPrinter(BufferedWriter& out, WideView pilot,
                                                  Format format, CsvCells cells) {
    return std::make_unique<SummaryPrinter>(out, pilot, format, cells);
}

}  // namespace sortiebook::cli
