#include "report/SortieRows.h"

#include <algorithm>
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
    if (value >= 0 && value < 10) {
        out.push_back(static_cast<char>('0' + value));
        return;
    }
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

    // Eight bytes at a time, the last word ending with the text; a short text in two words of
    // four that may overlap.
    static bool IsAscii(std::string_view bytes) {
        const char* data = bytes.data();
        const std::size_t size = bytes.size();
        std::uint64_t high = 0;
        if (size >= 8) {
            for (std::size_t i = 0; i < size; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, data + std::min(i, size - 8), sizeof word);
                high |= word;
            }
        } else if (size >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, data, sizeof head);
            std::memcpy(&tail, data + size - 4, sizeof tail);
            high = head | tail;
        } else {
            for (std::size_t i = 0; i < size; ++i) high |= static_cast<unsigned char>(data[i]);
        }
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

    // A field of the log's bytes: most are ASCII and need no quotes, and are copied as they
    // are.
    void Field(std::string_view bytes, std::string& out) {
        if (!AppendAsciiCsvField(bytes, out, cells_)) AppendCsvField(Utf8(bytes), out, cells_);
        out += ',';
    }
    // A field most rows in a row share (the date, the mission): worded again only when it
    // changes.
    struct Shared {
        bool known = false;
        std::string bytes;
        std::string worded;
    };
    void SharedField(std::string_view bytes, Shared& last, std::string& out) {
        if (!last.known || bytes != last.bytes) {
            last.known = true;
            last.bytes.assign(bytes);
            last.worded.clear();
            Field(bytes, last.worded);
        }
        out += last.worded;
    }
    // A clock as the line writes it, not decoded.
    void ClockField(const SortieClock& clock, std::string& out) {
        if (!AppendAsciiCsvField(clock.text, out, cells_)) AppendCsvField(clock.text, out, cells_);
        out += ',';
    }
    // A word of our own: no comma, quote or line break, and no formula's first character.
    static void Word(std::string_view word, std::string& out) {
        out += word;
        out += ',';
    }

    void Csv(const Sortie& s, std::string& out) {
        Field(s.pilot, out);
        SharedField(s.date, date_, out);
        SharedField(s.mission, mission_, out);
        Word(s.coop ? "coop" : "dogfight", out);
        Field(s.aircraft, out);
        Word(ArmyText(s.army), out);
        ClockField(s.seat, out);
        ClockField(s.takeoff, out);
        ClockField(s.end, out);
        // Digits and colons.
        if (s.takeoff.known) AppendDuration(s.airborneSeconds, out);
        out += ',';
        Word(AircraftFateText(s.aircraftFate), out);
        Word(PilotFateText(s.pilotFate), out);
        Field(s.shotDownBy, out);
        const Counts n(s);
        for (const int count : {n.air, n.shared, n.ground, n.friendly}) {
            AppendNumber(count, out);
            out += ',';
        }
        if (s.hasState) {
            Field(s.state, out);
            out.back() = '\r';
        } else {
            out += '\r';
        }
        out += '\n';
    }

    // A member's name, written with the brace or comma before it.
    static void Name(std::string_view name, std::string& out) {
        out += name;
        out += ':';
    }
    void String(std::string_view bytes, std::string& out) { AppendJsonString(Utf8(bytes), out); }
    static void Clock(const SortieClock& clock, std::string& out) {
        if (clock.known) {
            AppendJsonString(clock.text, out);
        } else {
            out += "null";
        }
    }

    void Json(const Sortie& s, std::string& out) {
        Name("{\"pilot\"", out);
        String(s.pilot, out);
        Name(",\"date\"", out);
        String(s.date, out);
        Name(",\"mission\"", out);
        String(s.mission, out);
        Name(",\"kind\"", out);
        AppendJsonString(s.coop ? "coop" : "dogfight", out);
        Name(",\"aircraft\"", out);
        String(s.aircraft, out);
        Name(",\"army\"", out);
        if (s.army == Army::Unknown) {
            out += "null";
        } else {
            AppendJsonString(ArmyText(s.army), out);
        }
        Name(",\"seat\"", out);
        Clock(s.seat, out);
        Name(",\"takeoff\"", out);
        Clock(s.takeoff, out);
        Name(",\"end\"", out);
        Clock(s.end, out);
        Name(",\"airborne_seconds\"", out);
        if (s.takeoff.known) {
            AppendNumber(s.airborneSeconds, out);
        } else {
            out += "null";
        }
        Name(",\"aircraft_fate\"", out);
        AppendJsonString(AircraftFateText(s.aircraftFate), out);
        Name(",\"pilot_fate\"", out);
        AppendJsonString(PilotFateText(s.pilotFate), out);
        Name(",\"shot_down_by\"", out);
        if (s.shotDownBy.empty()) {
            out += "null";
        } else {
            String(s.shotDownBy, out);
        }
        const Counts n(s);
        Name(",\"air_victories\"", out);
        AppendNumber(n.air, out);
        Name(",\"shared_victories\"", out);
        AppendNumber(n.shared, out);
        Name(",\"ground_victories\"", out);
        AppendNumber(n.ground, out);
        Name(",\"victories\"", out);
        out += '[';
        for (const Victory& v : s.victories) {
            if (&v != s.victories.data()) out += ',';
            Name("{\"victim\"", out);
            String(v.victim, out);
            Name(",\"kind\"", out);
            AppendJsonString(KindText(v.kind), out);
            Name(",\"friendly\"", out);
            out += v.friendly ? "true}" : "false}";
        }
        out += ']';
        Name(",\"state\"", out);
        if (s.hasState) {
            String(s.state, out);
        } else {
            out += "null";
        }
        out += format_ == SortieFormat::JsonLines ? "}\n" : "}";
    }

    const CodePage& codePage_;
    SortieFormat format_;
    CsvCells cells_;
    std::string utf8_;
    Shared date_, mission_;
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
