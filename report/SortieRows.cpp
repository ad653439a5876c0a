#include "report/SortieRows.h"

#include <algorithm>
#include <array>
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

// A word of our own with the comma after it, copied as one block of a fixed size (every word
// is shorter than the block).
struct CsvWord {
    char bytes[32] = {};
    std::size_t size = 0;
};

CsvWord MakeCsvWord(std::string_view word) {
    CsvWord csv;
    const std::size_t size = std::min(word.size(), sizeof csv.bytes - 1);
    std::copy_n(word.data(), size, csv.bytes);
    csv.bytes[size] = ',';
    csv.size = size + 1;
    return csv;
}

template <typename Enum, std::size_t N>
std::array<CsvWord, N> CsvWords(std::string_view (*text)(Enum)) {
    std::array<CsvWord, N> words;
    for (std::size_t i = 0; i < N; ++i) words[i] = MakeCsvWord(text(static_cast<Enum>(i)));
    return words;
}

char* PutWord(const CsvWord& word, char* to) {
    std::memcpy(to, word.bytes, sizeof word.bytes);
    return to + word.size;
}

// The bytes of a row, written by pointer: the row makes room once for what its fields write
// as they are, and a field that needs more (quotes, a decoded name) makes its own. The room
// is kept from row to row.
class RowBytes {
  public:
    // The start of a row that needs `room` bytes.
    char* Start(std::size_t room) {
        room_ = room;
        return Room(bytes_.data(), 0);
    }
    // `at`, with room for `more` bytes there and the row's room after them.
    char* Room(char* at, std::size_t more) {
        const auto used = static_cast<std::size_t>(at - bytes_.data());
        const std::size_t need = used + more + room_;
        if (bytes_.size() < need) bytes_.resize(std::max(need, 2 * bytes_.size()));
        return bytes_.data() + used;
    }
    // The row that ends at `end`.
    std::string_view Row(const char* end) const {
        return std::string_view(bytes_.data(), static_cast<std::size_t>(end - bytes_.data()));
    }

  private:
    std::string bytes_;
    std::size_t room_ = 0;
};

// The rows of one format, worded on any one thread; the JSON array's commas between the rows
// are the printer's.
class RowWording final : public SortieWording {
  public:
    RowWording(const CodePage& codePage, SortieFormat format, CsvCells cells)
        : codePage_(codePage),
          format_(format),
          cells_(cells),
          coop_(MakeCsvWord("coop")),
          dogfight_(MakeCsvWord("dogfight")),
          armies_(CsvWords<Army, 4>(ArmyText)),
          aircraftFates_(CsvWords<AircraftFate, 7>(AircraftFateText)),
          pilotFates_(CsvWords<PilotFate, 6>(PilotFateText)) {}

    void Word(const Sortie& s, std::string& out) override {
        switch (format_) {
            case SortieFormat::Text:
                Text(s, out);
                break;
            case SortieFormat::Csv:
                out += Csv(s);
                break;
            case SortieFormat::Json:
            case SortieFormat::JsonLines:
                Json(s, out);
                break;
        }
    }

    // The sortie's row, valid until the next call.
    std::string_view Row(const Sortie& s) {
        if (format_ == SortieFormat::Csv) return Csv(s);
        row_.clear();
        Word(s, row_);
        return row_;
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

    // A field of the log's bytes and its comma: most are ASCII and need no quotes, and are
    // copied as they are. A clock is written as the line writes it, not decoded.
    char* Field(std::string_view bytes, char* to, bool decode = true) {
        if (char* end = WritePlainCsvField(bytes, to, cells_)) {
            *end = ',';
            return end + 1;
        }
        field_.clear();
        AppendCsvField(decode ? Utf8(bytes) : bytes, field_, cells_);
        field_ += ',';
        to = bytes_.Room(to, field_.size());
        std::memcpy(to, field_.data(), field_.size());
        return to + field_.size();
    }
    char* ClockField(const SortieClock& clock, char* to) { return Field(clock.text, to, false); }
    // A field most rows in a row share (the date, the mission): worded again only when it
    // changes.
    struct Shared {
        bool known = false;
        std::string bytes;
        std::string worded;
    };
    void Share(std::string_view bytes, Shared& last) {
        if (last.known && bytes == last.bytes) return;
        last.known = true;
        last.bytes.assign(bytes);
        last.worded.clear();
        AppendCsvField(Utf8(bytes), last.worded, cells_);
        last.worded += ',';
    }
    static char* PutShared(const Shared& shared, char* to) {
        std::memcpy(to, shared.worded.data(), shared.worded.size());
        return to + shared.worded.size();
    }

    std::string_view Csv(const Sortie& s) {
        Share(s.date, date_);
        Share(s.mission, mission_);
        // Room for every field written as it is, the words of our own as whole blocks, the
        // numbers and the commas.
        constexpr std::size_t kNumberRoom = 24;
        const std::size_t room = s.pilot.size() + date_.worded.size() + mission_.worded.size() +
                                 s.aircraft.size() + s.seat.text.size() + s.takeoff.text.size() +
                                 s.end.text.size() + s.shotDownBy.size() + s.state.size() +
                                 4 * sizeof(CsvWord::bytes) + kDurationRoom + 4 * kNumberRoom + 16;
        char* to = bytes_.Start(room);
        to = Field(s.pilot, to);
        to = PutShared(date_, to);
        to = PutShared(mission_, to);
        to = PutWord(s.coop ? coop_ : dogfight_, to);
        to = Field(s.aircraft, to);
        to = PutWord(armies_[static_cast<std::size_t>(s.army)], to);
        to = ClockField(s.seat, to);
        to = ClockField(s.takeoff, to);
        to = ClockField(s.end, to);
        // Digits and colons.
        if (s.takeoff.known) to = WriteDuration(s.airborneSeconds, to);
        *to++ = ',';
        to = PutWord(aircraftFates_[static_cast<std::size_t>(s.aircraftFate)], to);
        to = PutWord(pilotFates_[static_cast<std::size_t>(s.pilotFate)], to);
        to = Field(s.shotDownBy, to);
        const Counts n(s);
        if (n.air < 10 && n.shared < 10 && n.ground < 10 && n.friendly < 10) {
            // One digit each, as most rows have.
            const char counts[8] = {
                static_cast<char>('0' + n.air),    ',', static_cast<char>('0' + n.shared),   ',',
                static_cast<char>('0' + n.ground), ',', static_cast<char>('0' + n.friendly), ','};
            std::memcpy(to, counts, sizeof counts);
            to += sizeof counts;
        } else {
            for (const int count : {n.air, n.shared, n.ground, n.friendly}) {
                to = std::to_chars(to, to + kNumberRoom, count).ptr;
                *to++ = ',';
            }
        }
        if (s.hasState) {
            to = Field(s.state, to);
            to[-1] = '\r';
        } else {
            *to++ = '\r';
        }
        *to++ = '\n';
        return bytes_.Row(to);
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
    CsvWord coop_, dogfight_;
    std::array<CsvWord, 4> armies_;
    std::array<CsvWord, 7> aircraftFates_;
    std::array<CsvWord, 6> pilotFates_;
    RowBytes bytes_;
    std::string field_;
    std::string row_;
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

    void OnSortie(const Sortie& s) override { OnWorded(wording_.Row(s)); }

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
};

}  // namespace

std::unique_ptr<SortiePrinter> MakeSortiePrinter(BufferedWriter& out, const CodePage& codePage,
                                                 SortieFormat format, CsvCells cells,
                                                 std::function<void()> onFirst) {
    return std::make_unique<Printer>(out, codePage, format, cells, std::move(onFirst));
}

}  // namespace sortiebook
