#include "report/SortieRows.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

#include "log/Clock.h"
#include "text/Utf8.h"

namespace sortiebook {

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

// The victories of a sortie counted by kind, and the friendly ones, in one pass.
struct Counts {
    int air = 0;
    int shared = 0;
    int ground = 0;
    int friendly = 0;
    explicit Counts(const Sortie& s) {
        for (const Victory& v : s.victories) {
            air += v.kind == VictoryKind::Air;
            shared += v.kind == VictoryKind::SharedAir;
            ground += v.kind == VictoryKind::Ground;
            friendly += v.friendly;
        }
    }
};

void AppendNumber(long long value, std::string& out) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// The rows of one format, worded on any one thread; the JSON array's commas between the rows
// are the printer's.
class RowWording final : public SortieWording {
  public:
    RowWording(const CodePage& codePage, SortieFormat format, CsvCells cells)
        : codePage_(codePage), format_(format), cells_(cells) {}

    void Word(const Sortie& s, std::string& out) override {
        switch (format_) {
            case SortieFormat::Text:
                Text(s, out);
                break;
            case SortieFormat::Csv:
                Csv(s, out);
                break;
            case SortieFormat::Json:
            case SortieFormat::JsonLines:
                Json(s, out);
                break;
        }
    }

  private:
    // ASCII is the same in every code page and in UTF-8: most names need no decoding. The
    // text is valid until the next call.
    std::string_view Utf8(std::string_view bytes) {
        if (IsAscii(bytes)) return bytes;
        utf8_ = ToUtf8(codePage_.Decode(bytes));
        return utf8_;
    }

    // Eight bytes at a time.
    static bool IsAscii(std::string_view bytes) {
        std::uint64_t high = 0;
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            high |= word;
        }
        for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]);
        return (high & 0x8080808080808080u) == 0;
    }

    void Text(const Sortie& s, std::string& out) {
        const auto column = [&out](std::string_view value) {
            out += value.empty() ? std::string_view("-") : value;
            out += "    ";
        };
        column(Utf8(s.pilot));
        column(Utf8(s.date));
        column(Utf8(s.mission));
        column(Utf8(s.aircraft));
        column(ArmyText(s.army));
        column(s.seat.text);
        column(s.takeoff.text);
        column(s.end.text);
        if (s.takeoff.known) {
            AppendDuration(s.airborneSeconds, out);
            out += "    ";
        } else {
            column({});
        }
        out += AircraftFateText(s.aircraftFate);
        if (!s.shotDownBy.empty()) out.append(" by ").append(Utf8(s.shotDownBy));
        out += "    ";
        column(PilotFateText(s.pilotFate));
        const Counts n(s);
        AppendNumber(n.air, out);
        out += '/';
        AppendNumber(n.shared, out);
        out += '/';
        AppendNumber(n.ground, out);
        if (n.friendly) {
            out += " (";
            AppendNumber(n.friendly, out);
            out += " friendly)";
        }
        if (s.hasState) out.append("    ").append(Utf8(s.state));
        out += "\n";
    }

    void Field(std::string_view utf8, std::string& out) {
        AppendCsvField(utf8, out, cells_);
        out += ',';
    }
    // A word of our own: no comma, quote or line break, and no formula's first character.
    static void Word(std::string_view word, std::string& out) {
        out += word;
        out += ',';
    }

    void Csv(const Sortie& s, std::string& out) {
        Field(Utf8(s.pilot), out);
        Field(Utf8(s.date), out);
        Field(Utf8(s.mission), out);
        Word(s.coop ? "coop" : "dogfight", out);
        Field(Utf8(s.aircraft), out);
        Word(ArmyText(s.army), out);
        Field(s.seat.text, out);
        Field(s.takeoff.text, out);
        Field(s.end.text, out);
        // Digits and colons.
        if (s.takeoff.known) AppendDuration(s.airborneSeconds, out);
        out += ',';
        Word(AircraftFateText(s.aircraftFate), out);
        Word(PilotFateText(s.pilotFate), out);
        Field(Utf8(s.shotDownBy), out);
        const Counts n(s);
        for (const int count : {n.air, n.shared, n.ground, n.friendly}) {
            AppendNumber(count, out);
            out += ',';
        }
        AppendCsvField(s.hasState ? Utf8(s.state) : std::string_view(), out, cells_);
        out += "\r\n";
    }

    static void Member(std::string_view name, const std::string& json, std::string& out,
                       bool last = false) {
        out += "\"";
        out += name;
        out += "\":";
        out += json;
        if (!last) out += ",";
    }

    void Json(const Sortie& s, std::string& out) {
        out += "{";
        Member("pilot", JsonString(Utf8(s.pilot)), out);
        Member("date", JsonString(Utf8(s.date)), out);
        Member("mission", JsonString(Utf8(s.mission)), out);
        Member("kind", JsonString(s.coop ? "coop" : "dogfight"), out);
        Member("aircraft", JsonString(Utf8(s.aircraft)), out);
        Member("army", s.army == Army::Unknown ? "null" : JsonString(ArmyText(s.army)), out);
        const auto clock = [](const SortieClock& c) {
            return c.known ? JsonString(c.text) : std::string("null");
        };
        Member("seat", clock(s.seat), out);
        Member("takeoff", clock(s.takeoff), out);
        Member("end", clock(s.end), out);
        Member("airborne_seconds", s.takeoff.known ? std::to_string(s.airborneSeconds) : "null",
               out);
        Member("aircraft_fate", JsonString(AircraftFateText(s.aircraftFate)), out);
        Member("pilot_fate", JsonString(PilotFateText(s.pilotFate)), out);
        Member("shot_down_by", s.shotDownBy.empty() ? "null" : JsonString(Utf8(s.shotDownBy)), out);
        const Counts n(s);
        Member("air_victories", std::to_string(n.air), out);
        Member("shared_victories", std::to_string(n.shared), out);
        Member("ground_victories", std::to_string(n.ground), out);
        std::string victims = "[";
        for (const Victory& v : s.victories) {
            if (victims.size() > 1) victims += ",";
            victims += "{\"victim\":" + JsonString(Utf8(v.victim)) +
                       ",\"kind\":" + JsonString(KindText(v.kind)) +
                       ",\"friendly\":" + (v.friendly ? "true" : "false") + "}";
        }
        victims += "]";
        Member("victories", victims, out);
        Member("state", s.hasState ? JsonString(Utf8(s.state)) : "null", out, true);
        out += format_ == SortieFormat::JsonLines ? "}\n" : "}";
    }

    const CodePage& codePage_;
    SortieFormat format_;
    CsvCells cells_;
    std::string utf8_;
};

class Printer final : public SortiePrinter {
  public:
    Printer(BufferedWriter& out, const CodePage& codePage, SortieFormat format, CsvCells cells,
            std::function<void()> onFirst)
        : out_(out),
          codePage_(codePage),
          format_(format),
          cells_(cells),
          onFirst_(std::move(onFirst)),
          wording_(codePage, format, cells) {}

    void OnSortie(const Sortie& s) override {
        row_.clear();
        wording_.Word(s, row_);
        OnWorded(row_);
    }

    std::unique_ptr<SortieWording> Wording() const override {
        return std::make_unique<RowWording>(codePage_, format_, cells_);
    }

    void OnWorded(std::string_view row) override {
        Start();
        if (format_ == SortieFormat::Json) out_.Write(rows_++ == 0 ? "\n" : ",\n");
        out_.Write(row);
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

    BufferedWriter& out_;
    const CodePage& codePage_;
    SortieFormat format_;
    CsvCells cells_;
    std::function<void()> onFirst_;
    RowWording wording_;
    bool started_ = false;
    std::size_t rows_ = 0;
    std::string row_;
};

}  // namespace

std::unique_ptr<SortiePrinter> MakeSortiePrinter(BufferedWriter& out, const CodePage& codePage,
                                                 SortieFormat format, CsvCells cells,
                                                 std::function<void()> onFirst) {
    return std::make_unique<Printer>(out, codePage, format, cells, std::move(onFirst));
}

}  // namespace sortiebook
