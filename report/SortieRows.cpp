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
    explicit Counts(const SortieView& s) {
        for (const Victory& v : s.victories) {
            air += v.kind == VictoryKind::Air;
            shared += v.kind == VictoryKind::SharedAir;
            ground += v.kind == VictoryKind::Ground;
            friendly += v.friendly;
        }
    }
};

// A word of our own as a format writes it (in quotes, with a comma or blanks after it),
// copied as one block of a fixed size: every word is shorter than the block.
struct Block {
    char bytes[32] = {};
    std::size_t size = 0;
};

Block MakeBlock(std::string_view worded) {
    Block block;
    block.size = std::min(worded.size(), sizeof block.bytes);
    std::copy_n(worded.data(), block.size, block.bytes);
    return block;
}

// The block of each value of an enum, from its text.
template <typename Enum, std::size_t N, typename Wording>
std::array<Block, N> Blocks(std::string_view (*text)(Enum), Wording word) {
    std::array<Block, N> blocks;
    for (std::size_t i = 0; i < N; ++i) blocks[i] = MakeBlock(word(text(static_cast<Enum>(i))));
    return blocks;
}

char* Put(const Block& block, char* to) {
    std::memcpy(to, block.bytes, sizeof block.bytes);
    return to + block.size;
}

// A text of our own, as a whole.
template <std::size_t N>
char* Put(const char (&text)[N], char* to) {
    std::memcpy(to, text, N - 1);
    return to + N - 1;
}

constexpr std::size_t kNumberRoom = 24;

char* PutNumber(long long value, char* to) {
    if (value >= 0 && value < 10) {
        *to = static_cast<char>('0' + value);
        return to + 1;
    }
    return std::to_chars(to, to + kNumberRoom, value).ptr;
}

// The bytes of a row, written by pointer: the row makes room once for what its fields write
// as they are, and a field that needs more (quotes, escapes, a decoded name) makes its own.
// The room is kept from row to row.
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
        : codePage_(codePage), format_(format), cells_(cells) {
        switch (format) {
            case SortieFormat::Text:
                MakeBlocks([](std::string_view word) { return std::string(word); },
                           [](std::string_view word) {
                               return std::string(word.empty() ? "-" : word) + "    ";
                           });
                break;
            case SortieFormat::Csv:
                MakeBlocks([](std::string_view word) { return std::string(word) + ","; },
                           [](std::string_view word) { return std::string(word) + ","; });
                break;
            case SortieFormat::Json:
            case SortieFormat::JsonLines:
                MakeBlocks(JsonString, JsonString);
                armies_[static_cast<std::size_t>(Army::Unknown)] = MakeBlock("null");
                break;
        }
    }

    void Word(const SortieView& s, std::string& out) override { out += Row(s); }

    // The sortie's row, valid until the next call.
    std::string_view Row(const SortieView& s) {
        switch (format_) {
            case SortieFormat::Text:
                return Text(s);
            case SortieFormat::Csv:
                return Csv(s);
            case SortieFormat::Json:
            case SortieFormat::JsonLines:
                break;
        }
        return Json(s);
    }

  private:
    // The blocks of this format's words: `word` words them where they stand alone, `column`
    // where they end a column.
    template <typename Word, typename Column>
    void MakeBlocks(Word word, Column column) {
        coop_ = MakeBlock(word("coop"));
        dogfight_ = MakeBlock(word("dogfight"));
        armies_ = Blocks<Army, 4>(ArmyText, column);
        aircraftFates_ = Blocks<AircraftFate, 7>(AircraftFateText, word);
        pilotFates_ = Blocks<PilotFate, 6>(PilotFateText, column);
        kinds_ = Blocks<VictoryKind, 3>(KindText, word);
    }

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

    // The bytes of the log's texts in a sortie but its date and mission, which csv and json
    // word once for the rows that share them.
    static std::size_t TextBytes(const SortieView& s) {
        return s.pilot.size() + s.aircraft.size() + s.seat.text.size() + s.takeoff.text.size() +
               s.end.text.size() + s.shotDownBy.size() + s.state.size();
    }

    // The text worded in field_ written at `to`, with room made for it.
    char* PutField(char* to) {
        to = bytes_.Room(to, field_.size());
        std::memcpy(to, field_.data(), field_.size());
        return to + field_.size();
    }

    // Text of the log's bytes, decoded when it is not ASCII; a clock is written as the line
    // writes it.
    char* Plain(std::string_view bytes, char* to, bool decode = true) {
        if (decode && !IsAscii(bytes)) {
            field_.assign(Utf8(bytes));
            return PutField(to);
        }
        std::memcpy(to, bytes.data(), bytes.size());
        return to + bytes.size();
    }
    // A column and the blanks after it; "-" for an empty one.
    char* Column(std::string_view bytes, char* to, bool decode = true) {
        to = bytes.empty() ? Put("-", to) : Plain(bytes, to, decode);
        return Put("    ", to);
    }

    std::string_view Text(const SortieView& s) {
        // Room for every column written as it is, the words of our own as whole blocks, the
        // numbers and the blanks.
        const std::size_t room = s.date.size() + s.mission.size() + TextBytes(s) +
                                 3 * sizeof(Block::bytes) + kDurationRoom + 4 * kNumberRoom + 128;
        char* to = bytes_.Start(room);
        to = Column(s.pilot, to);
        to = Column(s.date, to);
        to = Column(s.mission, to);
        to = Column(s.aircraft, to);
        to = Put(armies_[static_cast<std::size_t>(s.army)], to);
        to = Column(s.seat.text, to, false);
        to = Column(s.takeoff.text, to, false);
        to = Column(s.end.text, to, false);
        to = s.takeoff.known ? WriteDuration(s.airborneSeconds, to) : Put("-", to);
        to = Put("    ", to);
        to = Put(aircraftFates_[static_cast<std::size_t>(s.aircraftFate)], to);
        if (!s.shotDownBy.empty()) to = Plain(s.shotDownBy, Put(" by ", to));
        to = Put("    ", to);
        to = Put(pilotFates_[static_cast<std::size_t>(s.pilotFate)], to);
        const Counts n(s);
        to = PutNumber(n.air, to);
        *to++ = '/';
        to = PutNumber(n.shared, to);
        *to++ = '/';
        to = PutNumber(n.ground, to);
        if (n.friendly) {
            to = PutNumber(n.friendly, Put(" (", to));
            to = Put(" friendly)", to);
        }
        if (s.hasState) to = Plain(s.state, Put("    ", to));
        *to++ = '\n';
        return bytes_.Row(to);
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
        return PutField(to);
    }
    // A field most rows in a row share (the date, the mission): worded again only when it
    // changes.
    struct Shared {
        bool known = false;
        std::string bytes;
        std::string worded;
    };
    // Asked twice a row, most often of the bytes already held: the test is made inline.
    [[gnu::always_inline]] void Share(std::string_view bytes, Shared& last) {
        if (!last.known || bytes != last.bytes) Reword(bytes, last);
    }
    void Reword(std::string_view bytes, Shared& last) {
        last.known = true;
        last.bytes.assign(bytes);
        last.worded.clear();
        if (format_ == SortieFormat::Csv) {
            AppendCsvField(Utf8(bytes), last.worded, cells_);
            last.worded += ',';
        } else {
            AppendJsonString(Utf8(bytes), last.worded);
        }
    }
    static char* PutShared(const Shared& shared, char* to) {
        std::memcpy(to, shared.worded.data(), shared.worded.size());
        return to + shared.worded.size();
    }

    std::string_view Csv(const SortieView& s) {
        Share(s.date, date_);
        Share(s.mission, mission_);
        // Room for every field written as it is, the words of our own as whole blocks, the
        // numbers and the commas.
        const std::size_t room = date_.worded.size() + mission_.worded.size() + TextBytes(s) +
                                 4 * sizeof(Block::bytes) + kDurationRoom + 4 * kNumberRoom + 16;
        char* to = bytes_.Start(room);
        to = Field(s.pilot, to);
        to = PutShared(date_, to);
        to = PutShared(mission_, to);
        to = Put(s.coop ? coop_ : dogfight_, to);
        to = Field(s.aircraft, to);
        to = Put(armies_[static_cast<std::size_t>(s.army)], to);
        to = Field(s.seat.text, to, false);
        to = Field(s.takeoff.text, to, false);
        to = Field(s.end.text, to, false);
        // Digits and colons.
        if (s.takeoff.known) to = WriteDuration(s.airborneSeconds, to);
        *to++ = ',';
        to = Put(aircraftFates_[static_cast<std::size_t>(s.aircraftFate)], to);
        to = Put(pilotFates_[static_cast<std::size_t>(s.pilotFate)], to);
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
                to = PutNumber(count, to);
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

    // A json string of the log's bytes, decoded when it is not ASCII; a clock is written as
    // the line writes it.
    char* String(std::string_view bytes, char* to, bool decode = true) {
        if (char* end = WritePlainJsonString(bytes, to)) return end;
        field_.clear();
        AppendJsonString(decode ? Utf8(bytes) : bytes, field_);
        return PutField(to);
    }
    char* Clock(const BasicSortieClock<std::string_view>& clock, char* to) {
        return clock.known ? String(clock.text, to, false) : Put("null", to);
    }

    std::string_view Json(const SortieView& s) {
        Share(s.date, date_);
        Share(s.mission, mission_);
        // Room for the names, every string written as it is with its quotes, the words of our
        // own as whole blocks and the numbers.
        constexpr std::size_t kVictoryRoom = 64 + sizeof(Block::bytes);
        std::size_t room = date_.worded.size() + mission_.worded.size() + TextBytes(s) +
                           4 * sizeof(Block::bytes) + 4 * kNumberRoom + 512;
        for (const Victory& v : s.victories) room += v.victim.size() + kVictoryRoom;
        char* to = bytes_.Start(room);
        to = String(s.pilot, Put("{\"pilot\":", to));
        to = PutShared(date_, Put(",\"date\":", to));
        to = PutShared(mission_, Put(",\"mission\":", to));
        to = Put(s.coop ? coop_ : dogfight_, Put(",\"kind\":", to));
        to = String(s.aircraft, Put(",\"aircraft\":", to));
        to = Put(armies_[static_cast<std::size_t>(s.army)], Put(",\"army\":", to));
        to = Clock(s.seat, Put(",\"seat\":", to));
        to = Clock(s.takeoff, Put(",\"takeoff\":", to));
        to = Clock(s.end, Put(",\"end\":", to));
        to = Put(",\"airborne_seconds\":", to);
        to = s.takeoff.known ? PutNumber(s.airborneSeconds, to) : Put("null", to);
        to = Put(aircraftFates_[static_cast<std::size_t>(s.aircraftFate)],
                 Put(",\"aircraft_fate\":", to));
        to = Put(pilotFates_[static_cast<std::size_t>(s.pilotFate)], Put(",\"pilot_fate\":", to));
        to = Put(",\"shot_down_by\":", to);
        to = s.shotDownBy.empty() ? Put("null", to) : String(s.shotDownBy, to);
        const Counts n(s);
        to = PutNumber(n.air, Put(",\"air_victories\":", to));
        to = PutNumber(n.shared, Put(",\"shared_victories\":", to));
        to = PutNumber(n.ground, Put(",\"ground_victories\":", to));
        to = Put(",\"victories\":[", to);
        for (const Victory& v : s.victories) {
            if (&v != s.victories.data()) *to++ = ',';
            to = String(v.victim, Put("{\"victim\":", to));
            to = Put(kinds_[static_cast<std::size_t>(v.kind)], Put(",\"kind\":", to));
            to = v.friendly ? Put(",\"friendly\":true}", to) : Put(",\"friendly\":false}", to);
        }
        to = Put("],\"state\":", to);
        to = s.hasState ? String(s.state, to) : Put("null", to);
        to = format_ == SortieFormat::JsonLines ? Put("}\n", to) : Put("}", to);
        return bytes_.Row(to);
    }

    const CodePage& codePage_;
    SortieFormat format_;
    CsvCells cells_;
    std::string utf8_;
    Shared date_, mission_;
    Block coop_, dogfight_;
    std::array<Block, 4> armies_;
    std::array<Block, 7> aircraftFates_;
    std::array<Block, 6> pilotFates_;
    std::array<Block, 3> kinds_;
    RowBytes bytes_;
    std::string field_;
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

    void OnSortie(const Sortie& s) override { OnSortieView(ViewOf(s)); }
    void OnSortieView(const SortieView& s) override { OnWorded(wording_.Row(s)); }

    std::unique_ptr<SortieWording> Wording() const override {
        return std::make_unique<RowWording>(codePage_, format_, cells_);
    }

    void OnWorded(std::string_view rows) override {
        Start();
        if (format_ == SortieFormat::Json) out_.Write(rows_++ == 0 ? "\n" : ",\n");
        out_.Write(rows);
    }
    // A JSON array's rows take a comma between them.
    bool JoinsWordedRows() const override { return format_ != SortieFormat::Json; }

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
