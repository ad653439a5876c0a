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

// What a summary counts: missions, or with every sortie reported, sorties.
std::string CountName(bool sorties) { return sorties ? "Sorties" : "Missions"; }

bool AnyClockOutOfOrder(std::span<const NamedSummary> pilots) {
    return std::any_of(pilots.begin(), pilots.end(),
                       [](const NamedSummary& p) { return p.summary->clockOutOfOrder > 0; });
}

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

void WriteSummaryTable(BufferedWriter& out, std::span<const NamedSummary> pilots, bool sorties) {
    struct Row {
        WideView pilot, aircraft;
        std::string missions, time;
        WideView first, last;
        // The counts kept apart, on a pilot's row.
        std::string seatChanges, clockOutOfOrder;
    };
    // The columns of the counts kept apart come only when they say something.
    const bool outOfOrder = AnyClockOutOfOrder(pilots);
    std::vector<std::vector<AircraftTally>> aircraft;
    aircraft.reserve(pilots.size());
    std::vector<Row> rows = {{u"Pilot", u"Aircraft", CountName(sorties), "Time flown",
                              u"First mission", u"Last mission", "Seat changes",
                              "Clock out of order"}};
    for (const NamedSummary& p : pilots) {
        const PilotSummary& s = *p.summary;
        rows.push_back({p.pilot,
                        {},
                        std::to_string(s.missions),
                        ToUtf8(FormatDuration(s.seconds)),
                        s.firstDate,
                        s.lastDate,
                        std::to_string(s.seatChanges),
                        std::to_string(s.clockOutOfOrder)});
        aircraft.push_back(s.MostFlownFirst());
        for (const AircraftTally& a : aircraft.back()) {
            rows.push_back({p.pilot,
                            a.aircraft,
                            std::to_string(a.missions),
                            ToUtf8(FormatDuration(a.seconds)),
                            {},
                            {},
                            {},
                            {}});
        }
    }
    std::size_t pilotWidth = 0, aircraftWidth = 0, missionsWidth = 0, timeWidth = 0, firstWidth = 0,
                seatWidth = 0, orderWidth = 0;
    for (const Row& row : rows) {
        pilotWidth = std::max(pilotWidth, row.pilot.size());
        aircraftWidth = std::max(aircraftWidth, row.aircraft.size());
        missionsWidth = std::max(missionsWidth, row.missions.size());
        timeWidth = std::max(timeWidth, row.time.size());
        firstWidth = std::max(firstWidth, row.first.size());
        seatWidth = std::max(seatWidth, row.seatChanges.size());
        orderWidth = std::max(orderWidth, row.clockOutOfOrder.size());
    }
    std::string text;
    for (const Row& row : rows) {
        text = Padded(row.pilot, pilotWidth) + "  " + Padded(row.aircraft, aircraftWidth) + "  " +
               RightAligned(row.missions, missionsWidth) + "  " + RightAligned(row.time, timeWidth);
        // An aircraft's row ends with its time.
        const bool counts = !row.seatChanges.empty();
        if (sorties && counts) text += "  " + RightAligned(row.seatChanges, seatWidth);
        if (outOfOrder && counts) text += "  " + RightAligned(row.clockOutOfOrder, orderWidth);
        if (!row.first.empty() || !row.last.empty()) {
            text += "  " + Padded(row.first, firstWidth) + "  " + ToUtf8(row.last);
        }
        out.Write(text + "\n");
    }
}

void WriteSummaryCsv(BufferedWriter& out, std::span<const NamedSummary> pilots, bool sorties,
                     CsvCells cells) {
    // The fields of the counts kept apart come only when they say something, on the total's
    // row; the whole file has them or none.
    const bool outOfOrder = AnyClockOutOfOrder(pilots);
    out.Write(std::string("pilot,aircraft,missions,time_flown,seconds") +
              (sorties ? ",seat_changes" : "") + (outOfOrder ? ",clock_out_of_order" : "") +
              "\r\n");
    auto row = [&](const std::string& pilot, WideView aircraft, long long missions,
                   long long seconds, const PilotSummary* total) {
        std::string line = pilot + "," + CsvField(ToUtf8(aircraft), cells) + "," +
                           std::to_string(missions) + "," + ToUtf8(FormatDuration(seconds)) + "," +
                           std::to_string(seconds);
        if (sorties) line += "," + (total ? std::to_string(total->seatChanges) : std::string());
        if (outOfOrder) {
            line += "," + (total ? std::to_string(total->clockOutOfOrder) : std::string());
        }
        out.Write(line + "\r\n");
    };
    for (const NamedSummary& p : pilots) {
        const std::string pilot = CsvField(ToUtf8(p.pilot), cells);
        row(pilot, {}, p.summary->missions, p.summary->seconds, p.summary);
        for (const AircraftTally& a : p.summary->MostFlownFirst()) {
            row(pilot, a.aircraft, a.missions, a.seconds, nullptr);
        }
    }
}

void WriteSummaryJson(BufferedWriter& out, std::span<const NamedSummary> pilots, bool sorties) {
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
        object +=
            "\"pilot\": " + JsonString(ToUtf8(p.pilot)) + ", " + counts(s.missions, s.seconds);
        if (sorties) object += ", \"seat_changes\": " + std::to_string(s.seatChanges);
        if (s.clockOutOfOrder > 0) {
            object += ", \"clock_out_of_order\": " + std::to_string(s.clockOutOfOrder);
        }
        object += ", \"first_date\": " + date(s, s.firstDate) +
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
                                                  Format format, bool everySortie, CsvCells cells) {
    return std::make_unique<SummaryPrinter>(out, pilot, format, everySortie, cells);
}

}  // namespace sortiebook::cli
