#include "report/SortieRows.h"

#include <functional>

#include "log/Clock.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

const char kSortieCsvHeader[] =
    "pilot,date,mission,kind,aircraft,army,seat,takeoff,end,airborne,aircraft_fate,"
    "pilot_fate,shot_down_by,air_victories,shared_victories,ground_victories,"
    "friendly_victories,state";

std::string_view AircraftFateText(AircraftFate fate) {
    switch (fate) {
        case AircraftFate::ShotDown:
            return "shot down";
        case AircraftFate::Crashed:
            return "crashed";
        case AircraftFate::Landed:
            return "landed";
        case AircraftFate::LeftInFlight:
            return "left in flight";
        case AircraftFate::InFlightAtMissionEnd:
            return "in flight at mission end";
        case AircraftFate::InFlightAtLogEnd:
            return "in flight at log end";
        case AircraftFate::NotFlown:
            break;
    }
    return "not flown";
}

std::string_view PilotFateText(PilotFate fate) {
    switch (fate) {
        case PilotFate::Killed:
            return "killed";
        case PilotFate::Captured:
            return "captured";
        case PilotFate::HeavilyWounded:
            return "heavily wounded";
        case PilotFate::Wounded:
            return "wounded";
        case PilotFate::BailedOut:
            return "bailed out";
        case PilotFate::Unhurt:
            break;
    }
    return "unhurt";
}

std::string_view ArmyText(Army army) {
    switch (army) {
        case Army::Red:
            return "Red";
        case Army::Blue:
            return "Blue";
        case Army::None:
            return "None";
        case Army::Unknown:
            break;
    }
    return "";
}

namespace {

std::string_view KindText(VictoryKind kind) {
    return kind == VictoryKind::Air ? "air" : kind == VictoryKind::SharedAir ? "shared" : "ground";
}

int Friendly(const Sortie& s) {
    int n = 0;
    for (const Victory& v : s.victories) n += v.friendly;
    return n;
}

std::string Airborne(const Sortie& s) {
    std::string out;
    if (s.takeoff.known) AppendDuration(s.airborneSeconds, out);
    return out;
}

class Printer final : public SortiePrinter {
  public:
    Printer(BufferedWriter& out, const CodePage& codePage, SortieFormat format, CsvCells cells,
            std::function<void()> onFirst)
        : out_(out),
          codePage_(codePage),
          format_(format),
          cells_(cells),
          onFirst_(std::move(onFirst)) {}

    void OnSortie(const Sortie& s) override {
        Start();
        row_.clear();
        switch (format_) {
            case SortieFormat::Text:
                Text(s);
                break;
            case SortieFormat::Csv:
                Csv(s);
                break;
            case SortieFormat::Json:
            case SortieFormat::JsonLines:
                Json(s);
                break;
        }
        out_.Write(row_);
    }

    bool Finish() override {
        Start();
        if (format_ == SortieFormat::Json) out_.Write(rows_ == 0 ? "]\n" : "\n]\n");
        return out_.Finish();
    }

  private:
    void Start() {
        if (started_) return;
        started_ = true;
        if (onFirst_) onFirst_();
        if (format_ == SortieFormat::Csv) out_.WriteLine(kSortieCsvHeader);
        if (format_ == SortieFormat::Json) out_.Write("[");
    }

    // ASCII is the same in every code page and in UTF-8: most names need no decoding. The
    // text is valid until the next call.
    std::string_view Utf8(std::string_view bytes) {
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                utf8_ = ToUtf8(codePage_.Decode(bytes));
                return utf8_;
            }
        }
        return bytes;
    }

    void Text(const Sortie& s) {
        const auto column = [this](std::string_view value) {
            row_ += value.empty() ? std::string_view("-") : value;
            row_ += "    ";
        };
        column(Utf8(s.pilot));
        column(Utf8(s.date));
        column(Utf8(s.mission));
        column(Utf8(s.aircraft));
        column(ArmyText(s.army));
        column(s.seat.text);
        column(s.takeoff.text);
        column(s.end.text);
        column(Airborne(s));
        std::string fate(AircraftFateText(s.aircraftFate));
        if (!s.shotDownBy.empty()) fate.append(" by ").append(Utf8(s.shotDownBy));
        column(fate);
        column(PilotFateText(s.pilotFate));
        row_ += std::to_string(s.Count(VictoryKind::Air)) + "/" +
                std::to_string(s.Count(VictoryKind::SharedAir)) + "/" +
                std::to_string(s.Count(VictoryKind::Ground));
        if (const int friendly = Friendly(s)) {
            row_ += " (" + std::to_string(friendly) + " friendly)";
        }
        if (s.hasState) row_.append("    ").append(Utf8(s.state));
        row_ += "\n";
    }

    void Field(std::string_view utf8) {
        AppendCsvField(utf8, row_, cells_);
        row_ += ',';
    }

    void Csv(const Sortie& s) {
        Field(Utf8(s.pilot));
        Field(Utf8(s.date));
        Field(Utf8(s.mission));
        Field(s.coop ? "coop" : "dogfight");
        Field(Utf8(s.aircraft));
        Field(ArmyText(s.army));
        Field(s.seat.text);
        Field(s.takeoff.text);
        Field(s.end.text);
        Field(Airborne(s));
        Field(AircraftFateText(s.aircraftFate));
        Field(PilotFateText(s.pilotFate));
        Field(Utf8(s.shotDownBy));
        row_ += std::to_string(s.Count(VictoryKind::Air)) + "," +
                std::to_string(s.Count(VictoryKind::SharedAir)) + "," +
                std::to_string(s.Count(VictoryKind::Ground)) + "," + std::to_string(Friendly(s)) +
                ",";
        AppendCsvField(s.hasState ? Utf8(s.state) : std::string_view(), row_, cells_);
        row_ += "\r\n";
    }

    void Member(std::string_view name, const std::string& json, bool last = false) {
        row_ += "\"";
        row_ += name;
        row_ += "\":";
        row_ += json;
        if (!last) row_ += ",";
    }

    void Json(const Sortie& s) {
        if (format_ == SortieFormat::JsonLines) {
            row_ += "{";
        } else {
            row_ += rows_++ == 0 ? "\n{" : ",\n{";
        }
        Member("pilot", JsonString(Utf8(s.pilot)));
        Member("date", JsonString(Utf8(s.date)));
        Member("mission", JsonString(Utf8(s.mission)));
        Member("kind", JsonString(s.coop ? "coop" : "dogfight"));
        Member("aircraft", JsonString(Utf8(s.aircraft)));
        Member("army", s.army == Army::Unknown ? "null" : JsonString(ArmyText(s.army)));
        const auto clock = [](const SortieClock& c) {
            return c.known ? JsonString(c.text) : std::string("null");
        };
        Member("seat", clock(s.seat));
        Member("takeoff", clock(s.takeoff));
        Member("end", clock(s.end));
        Member("airborne_seconds", s.takeoff.known ? std::to_string(s.airborneSeconds) : "null");
        Member("aircraft_fate", JsonString(AircraftFateText(s.aircraftFate)));
        Member("pilot_fate", JsonString(PilotFateText(s.pilotFate)));
        Member("shot_down_by", s.shotDownBy.empty() ? "null" : JsonString(Utf8(s.shotDownBy)));
        Member("air_victories", std::to_string(s.Count(VictoryKind::Air)));
        Member("shared_victories", std::to_string(s.Count(VictoryKind::SharedAir)));
        Member("ground_victories", std::to_string(s.Count(VictoryKind::Ground)));
        std::string victims = "[";
        for (const Victory& v : s.victories) {
            if (victims.size() > 1) victims += ",";
            victims += "{\"victim\":" + JsonString(Utf8(v.victim)) +
                       ",\"kind\":" + JsonString(KindText(v.kind)) +
                       ",\"friendly\":" + (v.friendly ? "true" : "false") + "}";
        }
        victims += "]";
        Member("victories", victims);
        Member("state", s.hasState ? JsonString(Utf8(s.state)) : "null", true);
        row_ += format_ == SortieFormat::JsonLines ? "}\n" : "}";
    }

    BufferedWriter& out_;
    const CodePage& codePage_;
    SortieFormat format_;
    CsvCells cells_;
    std::function<void()> onFirst_;
    bool started_ = false;
    std::size_t rows_ = 0;
    std::string row_;
    std::string utf8_;
};

}  // namespace

std::unique_ptr<SortiePrinter> MakeSortiePrinter(BufferedWriter& out, const CodePage& codePage,
                                                 SortieFormat format, CsvCells cells,
                                                 std::function<void()> onFirst) {
    return std::make_unique<Printer>(out, codePage, format, cells, std::move(onFirst));
}

}  // namespace sortiebook::cli
