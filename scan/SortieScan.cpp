#include "scan/SortieScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "log/Clock.h"
#include "log/LogRules.h"
#include "scan/NameStore.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sortiebook {

namespace {

using std::string_view;
constexpr std::size_t npos = string_view::npos;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::int64_t kHalfDay = kSecondsPerDay / 2;

constexpr string_view kShotDownBy = " shot down by ";
constexpr string_view kDestroyedBy = " destroyed by ";
constexpr string_view kAnd = " and ";
constexpr string_view kBy = " by ";
// Where the seat token's " by " starts in it.
constexpr std::size_t kSeatByAt = kSeatToken.size() - kBy.size();
constexpr string_view kDisconnected = " has disconnected";
constexpr string_view kRefly = " entered refly menu";
constexpr string_view kSelectedArmy = " selected army ";
constexpr string_view kNameLine = "Name:";
constexpr string_view kStateLine = "State:";

// Parts of the lines a scan of one pilot looks for, cut where their first two bytes seldom
// come together in a log (not " a", " s" or "at"): the reader tries every place whose two
// bytes may start one.
constexpr string_view kMissionNeedle = "Mission";
constexpr string_view kArmyNeedle = "rmy ";
constexpr string_view kStateNeedle = "tate:";
static_assert(kAnyFolderMissionKey.starts_with(kMissionNeedle) &&
              kMissionEnd.starts_with(kMissionNeedle));
static_assert(kSelectedArmy.find(kArmyNeedle) != npos);
static_assert(kStateLine.find(kStateNeedle) != npos);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The seconds of a clock text of the log, read by the log's clock rule.
std::int32_t SecondsOf(string_view clock) { return ClockToSeconds(clock); }

// The text of the line up to its last " at " (the position), or the whole text.
string_view BeforePosition(string_view text) {
    const std::size_t at = text.rfind(kAt);
    return at == npos ? text : text.substr(0, at);
}

// Whether the text starts with `start`; made inline, so a constant start is compared in place
// rather than by a call.
[[gnu::always_inline]] inline bool StartsWith(string_view text, string_view start) {
    return text.size() >= start.size() && std::memcmp(text.data(), start.data(), start.size()) == 0;
}
[[gnu::always_inline]] inline bool EndsWith(string_view text, string_view end) {
    return text.size() >= end.size() &&
           std::memcmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

// The first place of `token` in `text` at or after `from`, or npos, found by its byte at
// `rare`, a byte seldom met in log lines: a search that stops at every blank or every "s"
// spends most of a line's time there.
[[gnu::always_inline]] inline std::size_t FindBy(string_view text, string_view token,
                                                 std::size_t rare, std::size_t from = 0) {
    const char byte = token[rare];
    for (std::size_t at = from + rare; at < text.size();) {
        const void* hit = std::memchr(text.data() + at, byte, text.size() - at);
        if (!hit) return npos;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        const std::size_t start = at - rare;
        if (StartsWith(text.substr(start), token)) return start;
        ++at;
    }
    return npos;
}

// The first " by " in `text` at or after `from`, or npos: where the processor has SSE2, the
// places of "by" sixteen at a time, and the blanks around the few found looked at one by one.
std::size_t FindByWord(string_view text, std::size_t from) {
#if defined(__SSE2__)
    static_assert(kBy == " by ");
    const char* const data = text.data();
    const std::size_t size = text.size();
    // The place of the "b" of a " by " at `b`, or npos: it lies from `from + 1` to
    // `size - 3`, and those found with a "y" after them are few.
    const auto found = [&](std::size_t at, unsigned bs) {
        for (; bs != 0; bs &= bs - 1) {
            const std::size_t b = at + static_cast<std::size_t>(std::countr_zero(bs));
            if (b + 3 <= size && data[b - 1] == ' ' && data[b + 2] == ' ') return b;
        }
        return npos;
    };
    // The places from `at` on, sixteen, of a "b" with a "y" after it: the bytes read lie
    // within the text while `at + 17 <= size`.
    const auto by = [&](std::size_t at) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(here, _mm_set1_epi8('b')), _mm_cmpeq_epi8(next, _mm_set1_epi8('y')))));
    };
    std::size_t at = from + 1;
    for (; at + 17 <= size; at += 16) {
        if (const unsigned bs = by(at); bs != 0) {
            if (const std::size_t b = found(at, bs); b != npos) return b - 1;
        }
    }
    if (at + 3 > size) return npos;
    if (size >= 17) {
        // The last places, sixteen ending at the text's end, those before `at` left out.
        const std::size_t last = size - 17;
        const std::size_t b = found(last, by(last) & (~0u << (at - last)));
        return b == npos ? npos : b - 1;
    }
    for (; at + 3 <= size; ++at) {
        if (data[at] == 'b' && data[at + 1] == 'y' && data[at - 1] == ' ' && data[at + 2] == ' ') {
            return at - 1;
        }
    }
    return npos;
#else
    return FindBy(text, kBy, 2, from);
#endif
}

// The first blank or "(" at or after `from`, or npos: eight bytes at a time, where a byte equal
// to the one looked for leaves a zero byte in the word's exclusive or with it (the lowest one
// flagged is always a true one).
[[gnu::always_inline]] inline std::size_t ActorEnd(string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time while there are, which holds most actors whole.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('(')));
        if (const int mask = _mm_movemask_epi8(stops)) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t blank = word ^ (kOnes * ' ');
        const std::uint64_t paren = word ^ (kOnes * '(');
        const std::uint64_t hit = ((blank - kOnes) & ~blank) | ((paren - kOnes) & ~paren);
        if (const std::uint64_t flagged = hit & kHighs) {
            if constexpr (std::endian::native == std::endian::little) {
                return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            }
            break;
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '(') return i;
    }
    return npos;
}

constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;

// The high bit of each byte of `word` that is `c`, and no other bit.
std::uint64_t BytesEqual(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (0x0101010101010101u * static_cast<unsigned char>(c));
    return ~(((x & kLows) + kLows) | x | kLows);
}

// The index of the highest byte flagged, its flag taken off.
std::size_t TakeHighest(std::uint64_t& flags) {
    const int bit = 63 - std::countl_zero(flags);
    flags &= ~(std::uint64_t{1} << bit);
    return static_cast<std::size_t>(bit / 8);
}

// The "]" of a stamp among the sixteen bytes after the line's "[", and the last two blanks
// before it (counted inside the brackets), eight bytes at a time; false when the line is too
// short, the "]" further, or the words' bytes not in the order this reads.
bool StampAtStart(string_view line, std::size_t& close, std::size_t& last, std::size_t& before) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (line.size() < 17) return false;
    std::uint64_t words[2];
    std::memcpy(words, line.data() + 1, sizeof words);
    std::uint64_t blanks[2] = {BytesEqual(words[0], ' '), BytesEqual(words[1], ' ')};
    std::size_t word = 0;
    std::uint64_t closes = BytesEqual(words[0], ']');
    if (closes == 0) {
        word = 1;
        closes = BytesEqual(words[1], ']');
        if (closes == 0) return false;
    }
    const std::uint64_t lowest = closes & (~closes + 1);
    blanks[word] &= lowest - 1;
    if (word == 0) blanks[1] = 0;
    close = 1 + word * 8 + static_cast<std::size_t>(std::countr_zero(closes)) / 8;
    std::size_t* const found[2] = {&last, &before};
    for (std::size_t* const at : found) {
        if (blanks[1] != 0) {
            *at = 8 + TakeHighest(blanks[1]);
        } else if (blanks[0] != 0) {
            *at = TakeHighest(blanks[0]);
        }
    }
    return true;
}

// The text after a line's clock stamp starts a mission.
bool StartsMission(string_view text) {
    return StartsWith(text, kAnyFolderMissionKey) && IsAnyFolderMissionStart(text);
}

// The pilot a victim names: a human victim is "Name:Aircraft" (an aircraft's name holds no
// colon); an AI slot, even one a human took, names none.
std::optional<string_view> PilotOfVictim(string_view victim) {
    const std::size_t colon = victim.rfind(':');
    if (colon == npos) return std::nullopt;
    return victim.substr(0, colon);
}

bool IsFriendly(Army shooter, Army victim) {
    return (shooter == Army::Red || shooter == Army::Blue) && victim == shooter;
}

// Values kept in chunks of a fixed size: growing never moves or copies them, so a million
// pilots flying at once cost their values once, and a cleared store keeps a few chunks for the
// next mission.
template <class T>
class Chunks {
  public:
    T& operator[](std::uint32_t i) { return chunks_[i >> kShift][i & kMask]; }
    std::uint32_t size() const { return size_; }
    // A new value at the end, as made by default.
    T& push_back() {
        if ((size_ >> kShift) == chunks_.size()) chunks_.push_back(std::make_unique<T[]>(kSize));
        T& value = (*this)[size_++];
        value = T{};
        return value;
    }
    void clear() {
        size_ = 0;
        if (chunks_.size() > kKept) chunks_.resize(kKept);
    }

  private:
    static constexpr std::uint32_t kShift = 10;
    static constexpr std::uint32_t kSize = std::uint32_t{1} << kShift;
    static constexpr std::uint32_t kMask = kSize - 1;
    static constexpr std::size_t kKept = 4;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::uint32_t size_ = 0;
};

}  // namespace

bool IsSortieMissionStart(string_view piece) { return StartsMission(SplitStamp(piece).text); }

void ResolveArmiesBeforeCut(Sortie& sortie,
                            const std::function<Army(std::string_view name)>& armyBefore) {
    if (sortie.armyBeforeCut) {
        sortie.army = armyBefore(sortie.pilot);
        sortie.armyBeforeCut = false;
    }
    for (Victory& v : sortie.victories) {
        if (!v.shooterArmyBeforeCut && !v.victimArmyBeforeCut) continue;
        if (v.shooterArmyBeforeCut) v.shooterArmy = armyBefore(sortie.pilot);
        if (v.victimArmyBeforeCut) v.victimArmy = armyBefore(PilotOfVictim(v.victim).value_or(""));
        v.shooterArmyBeforeCut = false;
        v.victimArmyBeforeCut = false;
        v.friendly = IsFriendly(v.shooterArmy, v.victimArmy);
    }
}

namespace {

template <class To, class From>
void CopyClock(const From& from, To& to) {
    to.known = from.known;
    to.text = from.text;
    to.seconds = from.seconds;
}

// Every field but the victories, from a sortie to one whose texts are of another kind.
template <class To, class From>
void CopyFields(const From& from, To& to) {
    to.pilot = from.pilot;
    to.date = from.date;
    to.mission = from.mission;
    to.coop = from.coop;
    to.aircraft = from.aircraft;
    to.army = from.army;
    to.armyBeforeCut = from.armyBeforeCut;
    CopyClock(from.seat, to.seat);
    CopyClock(from.takeoff, to.takeoff);
    CopyClock(from.end, to.end);
    to.airborneSeconds = from.airborneSeconds;
    to.aircraftFate = from.aircraftFate;
    to.pilotFate = from.pilotFate;
    to.shotDownBy = from.shotDownBy;
    to.hasState = from.hasState;
    to.state = from.state;
}

}  // namespace

SortieView ViewOf(const Sortie& sortie) {
    SortieView view;
    CopyFields(sortie, view);
    view.victories = sortie.victories;
    return view;
}

void CopyInto(const SortieView& sortie, Sortie& to) {
    CopyFields(sortie, to);
    to.victories.assign(sortie.victories.begin(), sortie.victories.end());
}

// The line without its line end, CR LF or LF.
[[gnu::always_inline]] inline string_view WithoutLineEnd(string_view line) {
    line = WithoutLineFeed(line);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The stamps most lines carry, "[20:15:30]" or "[8:15:30 PM]", read in place: the first "]"
// among the sixteen bytes after the "[", and no blank before it but the one of " AM" or " PM".
// False, `out` untouched, for any other line. Inline, so the scan's lines need no call.
[[gnu::always_inline]] inline bool CommonStamp(string_view line, StampedLine& out) {
#if defined(__SSE2__)
    if (line.size() < 17 || line[0] != '[') return false;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + 1));
    const auto closes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(']'))));
    if (closes == 0) return false;
    const auto close = static_cast<std::size_t>(std::countr_zero(closes));
    const unsigned blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) &
        ((1u << close) - 1);
    const char* const inner = line.data() + 1;
    if (blanks != 0 && (close < 3 || blanks != 1u << (close - 3) || inner[close - 1] != 'M' ||
                        (inner[close - 2] != 'A' && inner[close - 2] != 'P'))) {
        return false;
    }
    // Past the "]" and the blank after it, if any.
    const std::size_t text = close + 2 + (close + 2 < line.size() && line[close + 2] == ' ');
    out.date = {};
    out.clock = string_view(inner, close);
    out.text = string_view(line.data() + text, line.size() - text);
    return true;
#else
    (void)line;
    (void)out;
    return false;
#endif
}

// The seconds of the clock CommonStamp gives, read in place: the "[" stands before it, and a
// blank in it is that of " AM" or " PM". None for a clock of another length.
[[gnu::always_inline]] inline std::optional<std::int32_t> StampClockSeconds(string_view clock) {
    if constexpr (std::endian::native != std::endian::little) return CommonClockSeconds(clock);
    std::size_t plain = clock.size();
    bool am = false, pm = false;
    if (plain >= 10 && clock[plain - 3] == ' ') {
        am = clock[plain - 2] == 'A';
        pm = !am;
        plain -= 3;
    }
    if (plain != 7 && plain != 8) return std::nullopt;
    // The eight bytes that end with the plain clock; for "h:mm:ss", the "[" before it made "0".
    std::uint64_t word;
    std::memcpy(&word, clock.data() + plain - 8, sizeof word);
    if (plain == 7) word = (word & ~std::uint64_t{0xFF}) | '0';
    return PlainClockWordSeconds(word, am, pm);
}

StampedLine SplitStamp(string_view line) {
    line = WithoutLineEnd(line);
    StampedLine out;
    if (CommonStamp(line, out)) return out;
    out.text = line;
    if (line.empty()) return out;
    if (line[0] == '[') {
        // The stamp most lines carry, "[20:15:30]" or "[8:15:30]": no blank and no other "]"
        // inside.
        if (std::endian::native == std::endian::little && line.size() >= 10) {
            std::uint64_t word;
            std::memcpy(&word, line.data() + 1, sizeof word);
            const std::uint64_t stops = BytesEqual(word, ' ') | BytesEqual(word, ']');
            const std::size_t close = stops == 0 && line[9] == ']'                        ? 9
                                      : stops == std::uint64_t{1} << 63 && line[8] == ']' ? 8
                                                                                          : 0;
            if (close != 0) {
                out.clock = line.substr(1, close - 1);
                out.text = line.substr(close + 1);
                if (!out.text.empty() && out.text[0] == ' ') out.text.remove_prefix(1);
                return out;
            }
        }
        std::size_t close = npos;
        std::size_t last = npos;    // the last blank inside, from the "["
        std::size_t before = npos;  // the one before it
        if (!StampAtStart(line, close, last, before)) {
            close = line.find(']');
            if (close == npos) return out;
            const string_view inner = line.substr(1, close - 1);
            last = inner.rfind(' ');
            before = last == npos || last == 0 ? npos : inner.rfind(' ', last - 1);
        }
        string_view inner = line.substr(1, close - 1);
        string_view text = line.substr(close + 1);
        if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
        std::size_t clockStart = last;
        if (clockStart != npos && (EndsWith(inner, " AM") || EndsWith(inner, " PM"))) {
            clockStart = before;
        }
        if (clockStart == npos) {
            out.clock = inner;
        } else {
            out.clock = inner.substr(clockStart + 1);
            out.date = inner.substr(0, clockStart);
        }
        out.text = text;
        return out;
    }
    if (IsDigit(line[0])) {
        // A coop mission's lines, "20:15:30 text": eight digits and colons, then a blank.
        if (line.size() >= 9 && line[8] == ' ' && line[2] == ':' && line[5] == ':' &&
            IsDigit(line[1]) && IsDigit(line[3]) && IsDigit(line[4]) && IsDigit(line[6]) &&
            IsDigit(line[7])) {
            out.clock = line.substr(0, 8);
            out.text = line.substr(9);
            return out;
        }
        const std::size_t blank = std::min(line.find(' '), line.size());
        const string_view token = line.substr(0, blank);
        const bool clockLike =
            token.find(':') != npos &&
            std::all_of(token.begin(), token.end(), [](char c) { return IsDigit(c) || c == ':'; });
        if (clockLike) {
            out.clock = token;
            out.text = line.substr(std::min(blank + 1, line.size()));
        }
    }
    return out;
}

bool IsGroundVictim(string_view victim) {
    if (!victim.empty() && victim[0] == ' ') victim.remove_prefix(1);
    const auto digitsFrom = [&](std::size_t from) {
        return from < victim.size() &&
               std::all_of(victim.begin() + from, victim.end(), [](char c) { return IsDigit(c); });
    };
    if (StartsWith(victim, "Bridge")) return digitsFrom(6);
    std::size_t i = 0;
    while (i < victim.size() && IsDigit(victim[i])) ++i;
    if (i == 0) return false;
    const string_view unit = victim.substr(i);
    if (unit == "_Static" || unit == "_Chief") return true;
    return StartsWith(unit, "_Chief") && digitsFrom(i + 6);
}

struct SortieScan::State {
    struct Person {
        Army army = Army::Unknown;
        bool armyBeforeCut = false;  // the army is the one chosen before the scan's cut
        bool tracked = false;
        std::uint32_t open = kNone;  // the open sortie of the mission
        std::uint32_t last = kNone;  // the last sortie of the mission
    };
    enum class Ending : std::uint8_t { Open, Left, MissionEnd, LogEnd };
    enum Which : std::uint8_t { kSeat, kTakeoff, kEnd };
    // A clock's text is kept in the sortie when it is short, as clocks are.
    static constexpr std::size_t kShortClock = 11;
    static constexpr std::uint8_t kUnknownClock = 0xFF;
    static constexpr std::uint8_t kLongClock = 0xFE;
    // An open or ended sortie of the mission, in a few bytes: a million pilots flying at once
    // cost a hundred megabytes, and what few sorties have (a loss, victories, a coop State, a
    // clock written at length) is kept beside them.
    struct Entry {
        std::int64_t seconds[3] = {};
        // The sortie's latest clock and the end of its flight, counted from its seat line.
        std::int64_t latest = 0;
        std::int64_t flightEnd = 0;
        char clocks[3][kShortClock] = {};
        std::uint8_t clockSizes[3] = {kUnknownClock, kUnknownClock, kUnknownClock};
        // The sortie's own day count: its clocks are told from its seat line on.
        std::int32_t day = 0;
        std::uint32_t person = kNone;
        std::uint32_t actor = kNone;  // in the mission's actors
        std::uint32_t rare = kNone;   // in the mission's rare values
        std::uint16_t crew = 0;
        Ending ending = Ending::Open;
        bool flightEnded = false;
        AircraftFate aircraftFate = AircraftFate::NotFlown;
        PilotFate pilotFate = PilotFate::Unhurt;
        Army army = Army::Unknown;
        bool armyBeforeCut = false;
        bool hasState = false;

        bool Known(Which w) const { return clockSizes[w] != kUnknownClock; }
    };
    struct Rare {
        std::string shotDownBy;
        std::vector<Victory> victories;
        std::string state;
        std::string clocks[3];  // the clocks too long to keep in the entry
    };
    struct Actor {
        // The sorties that flew it, the last of each person: the first, then the others.
        std::uint32_t first = kNone;
        std::uint32_t more = kNone;  // in actorMore
    };

    SortieKinds kinds;
    SortieSink& sink;
    bool single = false;
    bool atCut = false;
    std::string pilot;
    SortieScanFacts facts;

    NameStore personNames;
    NameIndex personIndex{personNames};
    std::vector<Person> people;

    bool inMission = false;
    bool missionWanted = false;
    bool missionCoop = false;
    std::string missionPath;
    std::string missionDate;
    Chunks<Entry> entries;
    // The mission's rare values and lists of sorties, kept for the next mission once used.
    std::vector<Rare> rares;
    std::uint32_t raresUsed = 0;
    std::vector<std::vector<std::uint32_t>> actorMore;
    std::uint32_t actorMoreUsed = 0;
    NameStore actorNames;
    NameIndex actorIndex{actorNames};
    std::vector<Actor> actors;
    // The lengths of the actors' names, one bit each (the last for 63 and more): most texts
    // looked up are of no actor's length.
    std::uint64_t actorLengths = 0;
    // Whether an actor's name holds a blank or "(": only then may a line's actor run past the
    // line's first blank or "(".
    bool actorsSpaced = false;
    // The lengths of those actors' first words, up to their first blank or "(", one bit each
    // as actorLengths: a line's actor that runs past its first word starts with a word as long.
    std::uint64_t spacedFirstLengths = 0;
    // The aircraft the pilot took in this mission whose names do not hold the pilot's.
    std::vector<std::string> slots;
    std::string pendingName;
    bool hasPendingName = false;

    std::vector<std::string_view> needles;
    // The last clock read and its seconds: the lines of one second come one after another.
    // A short clock's bytes are kept in place; a longer one in a string.
    char lastClockBytes[kShortClock] = {};
    std::size_t lastClockSize = 0;  // kLongClock for a longer one
    std::string lastLongClock;
    std::int32_t lastSeconds = SecondsOf({});
    // The clock of the line being read, in place in the line, once Seconds has read it, and
    // its seconds.
    string_view lineClockRead;
    std::int32_t lineSeconds = 0;
    // The line's clock when its stamp is a common one ("[20:15:30]", "[8:15:30 PM]"), else
    // empty; whether Seconds read it in place, where its bytes are then kept from.
    string_view stampClock;
    bool clockInPlace = false;
    // The sortie given to the sink: views of the mission's words and of the entry's.
    SortieView given;

    State(SortieKinds k, SortieSink& s) : kinds(k), sink(s) {}

    [[gnu::always_inline]] std::int32_t Seconds(string_view clock) {
        // A line that tells of several sorties reads its clock once.
        if (clock.data() == lineClockRead.data() && clock.size() == lineClockRead.size()) {
            return lineSeconds;
        }
        lineClockRead = clock;
        clockInPlace = false;
        if (clock.data() == stampClock.data() && clock.size() == stampClock.size()) {
            if (const auto seconds = StampClockSeconds(clock)) {
                clockInPlace = true;
                lineSeconds = *seconds;
                return lineSeconds;
            }
        }
        lineSeconds = ReadSeconds(clock);
        return lineSeconds;
    }

    // The seconds of a clock read at length, its bytes kept: the lines of one second come one
    // after another.
    std::int32_t ReadSeconds(string_view clock) {
        if (clock.size() <= kShortClock) {
            if (clock.size() == lastClockSize &&
                SameClock(clock, string_view(lastClockBytes, lastClockSize))) {
                return lastSeconds;
            }
            CopyShortClock(clock);
            lastClockSize = clock.size();
        } else {
            if (lastClockSize == kLongClock && clock == lastLongClock) return lastSeconds;
            lastLongClock.assign(clock);
            lastClockSize = kLongClock;
        }
        lastSeconds = SecondsOf(clock);
        return lastSeconds;
    }

    // Keeps the bytes of a clock of at most kShortClock bytes, in two copies of a fixed size
    // that may overlap; the bytes after them are left as they were.
    void CopyShortClock(string_view clock) {
        const char* const from = clock.data();
        const std::size_t n = clock.size();
        if (n >= 8) {
            std::memcpy(lastClockBytes, from, 8);
            std::memcpy(lastClockBytes + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(lastClockBytes, from, 4);
            std::memcpy(lastClockBytes + n - 4, from + n - 4, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) lastClockBytes[i] = from[i];
        }
    }

    // Whether two clocks are the same text; the common lengths compared in place.
    static bool SameClock(string_view a, string_view b) {
        if (a.size() != b.size()) return false;
        switch (a.size()) {
            case 8:
                return std::memcmp(a.data(), b.data(), 8) == 0;
            case 10:
                return std::memcmp(a.data(), b.data(), 10) == 0;
            case 11:
                return std::memcmp(a.data(), b.data(), 11) == 0;
            default:
                return a == b;
        }
    }

    void BuildNeedles() {
        needles.clear();
        if (!single) {
            needles.emplace_back();
            return;
        }
        // The pilot's own seat lines hold the name; no other seat line changes its sorties.
        for (string_view n :
             {string_view(pilot), kMissionNeedle, kArmyNeedle, kNameLine, kStateNeedle}) {
            needles.push_back(n);
        }
        for (const std::string& slot : slots) needles.push_back(slot);
    }

    std::uint32_t PersonOf(string_view name) {
        const std::uint32_t found = personIndex.IndexOf(name);
        if (found != kNone) return found;
        const auto index = static_cast<std::uint32_t>(people.size());
        Person& person = people.emplace_back();
        person.tracked = !single || name == pilot;
        person.armyBeforeCut = atCut;
        personNames.push_back(name);
        personIndex.Add(index);
        return index;
    }

    Person* FindPerson(string_view name) {
        const std::uint32_t found = personIndex.IndexOf(name);
        return found == kNone ? nullptr : &people[found];
    }

    Rare& RareOf(Entry& entry) {
        if (entry.rare != kNone) return rares[entry.rare];
        entry.rare = raresUsed++;
        if (entry.rare == rares.size()) return rares.emplace_back();
        Rare& rare = rares[entry.rare];
        rare.shotDownBy.clear();
        rare.victories.clear();
        rare.state.clear();
        for (std::string& clock : rare.clocks) clock.clear();
        return rare;
    }

    string_view ClockText(const Entry& entry, Which w) const {
        const std::uint8_t size = entry.clockSizes[w];
        if (size == kUnknownClock) return {};
        if (size == kLongClock) return rares[entry.rare].clocks[w];
        return string_view(entry.clocks[w], size);
    }

    // Keeps the clock's text; the clock is the last one read (by Seconds), its bytes at hand:
    // in the line, whose common stamp holds more than kShortClock bytes from the clock on, or
    // kept.
    [[gnu::always_inline]] void SetClockText(Entry& entry, Which w, string_view clock) {
        if (clock.size() <= kShortClock) {
            std::memcpy(entry.clocks[w], clockInPlace ? clock.data() : lastClockBytes, kShortClock);
            entry.clockSizes[w] = static_cast<std::uint8_t>(clock.size());
        } else {
            RareOf(entry).clocks[w].assign(clock);
            entry.clockSizes[w] = kLongClock;
        }
    }

    // Places the clock among the sortie's own, on the day that puts it nearest the latest
    // so far: a step back of less than half a day is a line out of order, a greater one a
    // day passing (and a step on of more than half a day a line out of order from before
    // midnight).
    [[gnu::always_inline]] std::int64_t Place(Entry& entry, std::int32_t seconds) {
        std::int64_t t = std::int64_t{entry.day} * kSecondsPerDay + seconds;
        if (t + kHalfDay <= entry.latest) {
            t += kSecondsPerDay;
        } else if (t - kHalfDay > entry.latest) {
            t -= kSecondsPerDay;
        }
        entry.latest = std::max(entry.latest, t);
        entry.day = static_cast<std::int32_t>(entry.latest / kSecondsPerDay);
        return t;
    }

    [[gnu::always_inline]] void SetClock(Entry& entry, Which w, string_view clock) {
        if (clock.empty()) return;
        const std::int32_t seconds = Seconds(clock);
        SetClockText(entry, w, clock);
        entry.seconds[w] = Place(entry, seconds);
    }

    void Close(std::uint32_t index, Ending ending, string_view clock) {
        Entry& entry = entries[index];
        if (entry.ending != Ending::Open) return;
        entry.ending = ending;
        if (!clock.empty()) SetClock(entry, kEnd, clock);
        people[entry.person].open = kNone;
    }

    void CloseAll(Ending ending, string_view clock) {
        for (std::uint32_t i = 0; i < entries.size(); ++i) Close(i, ending, clock);
    }

    // The aircraft word of a sortie: the actor after the pilot's name and its colon, else after
    // its last colon, else the whole actor (an AI slot).
    static string_view AircraftOf(string_view actor, string_view name) {
        if (StartsWith(actor, name) && actor.size() > name.size() && actor[name.size()] == ':') {
            return actor.substr(name.size() + 1);
        }
        const std::size_t colon = actor.rfind(':');
        return colon == npos ? actor : actor.substr(colon + 1);
    }

    // Gives the sortie as a view of the bytes the scan holds until the mission's end.
    void Give(Entry& entry) {
        SortieView& s = given;
        const string_view name = personNames[entry.person];
        s.pilot = name;
        s.aircraft = AircraftOf(actorNames[entry.actor], name);
        s.army = entry.army;
        s.armyBeforeCut = entry.armyBeforeCut;
        BasicSortieClock<string_view>* const clocks[3] = {&s.seat, &s.takeoff, &s.end};
        for (const Which w : {kSeat, kTakeoff, kEnd}) {
            BasicSortieClock<string_view>& clock = *clocks[w];
            clock.known = entry.Known(w);
            clock.text = ClockText(entry, w);
            clock.seconds = entry.seconds[w];
        }
        s.aircraftFate = entry.aircraftFate;
        if (s.aircraftFate == AircraftFate::NotFlown && s.takeoff.known) {
            s.aircraftFate = entry.ending == Ending::LogEnd ? AircraftFate::InFlightAtLogEnd
                             : entry.ending == Ending::MissionEnd
                                 ? AircraftFate::InFlightAtMissionEnd
                                 : AircraftFate::LeftInFlight;
        }
        s.airborneSeconds = 0;
        if (s.takeoff.known) {
            const std::int64_t until = entry.flightEnded ? entry.flightEnd : s.end.seconds;
            s.airborneSeconds = std::max<std::int64_t>(0, until - s.takeoff.seconds);
        }
        s.pilotFate = entry.pilotFate;
        s.hasState = entry.hasState;
        if (entry.rare != kNone) {
            const Rare& rare = rares[entry.rare];
            s.shotDownBy = rare.shotDownBy;
            s.victories = rare.victories;
            s.state = rare.state;
        } else {
            s.shotDownBy = {};
            s.victories = {};
            s.state = {};
        }
        facts.sortieGiven = true;
        sink.OnSortieView(s);
    }

    void Flush() {
        // The mission's words, the same for all its sorties.
        if (entries.size() != 0) {
            given.date = missionDate;
            given.mission = missionPath;
            given.coop = missionCoop;
        }
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            Entry& entry = entries[i];
            Give(entry);
            people[entry.person].open = kNone;
            people[entry.person].last = kNone;
        }
        entries.clear();
        raresUsed = 0;
        actorMoreUsed = 0;
        actors.clear();
        actorNames.clear();
        actorIndex.clear();
        actorLengths = 0;
        actorsSpaced = false;
        spacedFirstLengths = 0;
        if (!slots.empty()) {
            slots.clear();
            BuildNeedles();
        }
        hasPendingName = false;
    }

    void StartMission(const StampedLine& line) {
        CloseAll(Ending::MissionEnd, line.clock);
        Flush();
        const string_view path = ExtractAnyFolderMissionName(line.text);
        inMission = true;
        missionPath.assign(path);
        missionPath += kMissionFileEnd;
        missionDate.assign(line.date);
        missionCoop = HasCoopFolder(path);
        missionWanted = missionCoop ? kinds.coop : kinds.dogfight;
        facts.missionStarted = true;
        facts.wantedMissionStarted = facts.wantedMissionStarted || missionWanted;
    }

    template <class Visit>
    void ForEachFlown(const Actor& actor, Visit visit) {
        if (actor.first != kNone) visit(actor.first);
        if (actor.more == kNone) return;
        for (const std::uint32_t e : actorMore[actor.more]) visit(e);
    }

    // Makes the sortie the one the person flies the actor in: it takes the place of the
    // person's earlier one, or comes after the others'.
    void Flown(Actor& actor, std::uint32_t who, std::uint32_t index) {
        if (actor.first == kNone || entries[actor.first].person == who) {
            actor.first = index;
            return;
        }
        if (actor.more == kNone) {
            actor.more = actorMoreUsed++;
            if (actor.more == actorMore.size()) {
                actorMore.emplace_back();
            } else {
                actorMore[actor.more].clear();
            }
        }
        std::vector<std::uint32_t>& more = actorMore[actor.more];
        const auto same = std::find_if(more.begin(), more.end(),
                                       [&](std::uint32_t e) { return entries[e].person == who; });
        if (same == more.end()) {
            more.push_back(index);
        } else {
            *same = index;
        }
    }

    void OnSeat(const StampedLine& line, std::size_t token) {
        // The first seat token of the line ends with the first " by " after one.
        const string_view name = SeatedNameAt(line.text, token);
        if (name.empty()) return;
        string_view actorText = line.text.substr(0, token);
        if (actorText.ends_with(' ')) actorText.remove_suffix(1);
        int crew = 0;
        if (actorText.ends_with(')')) {
            const std::size_t open = actorText.rfind('(');
            if (open != npos) {
                crew = 0;
                for (char c : actorText.substr(open + 1, actorText.size() - open - 2)) {
                    if (IsDigit(c)) crew = std::min(crew * 10 + (c - '0'), 1000);
                }
                actorText = actorText.substr(0, open);
            }
        }
        if (actorText.empty()) return;
        const std::uint32_t who = PersonOf(name);
        if (people[who].tracked) facts.seated = true;
        if (!inMission) return;
        Person& person = people[who];
        if (!person.tracked || !missionWanted) return;
        std::uint32_t actor = ActorIndexOf(actorText);
        if (person.open != kNone && actor != kNone && entries[person.open].actor == actor) {
            entries[person.open].crew = static_cast<std::uint16_t>(crew);  // a change of crew
            return;
        }
        if (person.open != kNone) Close(person.open, Ending::Left, line.clock);
        if (actor == kNone) {
            actor = static_cast<std::uint32_t>(actors.size());
            actors.emplace_back();
            actorNames.push_back(actorText);
            actorIndex.Add(actor);
            actorLengths |= LengthBit(actorText.size());
            if (const std::size_t firstEnd = ActorEnd(actorText, 0); firstEnd != npos) {
                actorsSpaced = true;
                spacedFirstLengths |= LengthBit(firstEnd);
            }
        }
        const std::uint32_t index = entries.size();
        Entry& entry = entries.push_back();
        entry.person = who;
        entry.actor = actor;
        entry.crew = static_cast<std::uint16_t>(crew);
        entry.army = person.army;
        entry.armyBeforeCut = person.armyBeforeCut;
        if (!line.clock.empty()) {
            entry.latest = Seconds(line.clock);
            SetClockText(entry, kSeat, line.clock);
            entry.seconds[kSeat] = entry.latest;
            entry.seconds[kEnd] = entry.latest;
            if (entry.clockSizes[kSeat] == kLongClock) {
                Rare& rare = rares[entry.rare];
                rare.clocks[kEnd] = rare.clocks[kSeat];
            } else {
                std::memcpy(entry.clocks[kEnd], entry.clocks[kSeat], kShortClock);
            }
            entry.clockSizes[kEnd] = entry.clockSizes[kSeat];
        }
        person.open = index;
        person.last = index;
        Flown(actors[actor], who, index);
        // Lines about an aircraft whose name does not hold the pilot's (an AI slot, a gunner's
        // seat in another's aircraft) are found by the aircraft's name.
        if (single && actorText.find(pilot) == npos &&
            std::find(slots.begin(), slots.end(), actorText) == slots.end()) {
            slots.emplace_back(actorText);
            BuildNeedles();
        }
    }

    // A line about the sortie's aircraft: what follows the actor and its blank.
    void OnAircraftEvent(Entry& entry, string_view event, string_view clock) {
        const bool open = entry.ending == Ending::Open;
        if (open && !clock.empty()) SetClock(entry, kEnd, clock);
        AircraftFate fate = AircraftFate::NotFlown;
        string_view by;
        // Most lines about an aircraft tell none of these: their first letters are looked at
        // before their words.
        const char first = event.empty() ? '\0' : event[0];
        if (first == 'i' && StartsWith(event, "in flight at")) {
            if (!entry.Known(kTakeoff) && !entry.flightEnded) SetClock(entry, kTakeoff, clock);
            return;
        }
        static_assert(kShotDownBy[1] == 's');
        if (first == 'l' && StartsWith(event, "landed at")) {
            fate = AircraftFate::Landed;
        } else if (first == 'c' && StartsWith(event, "crashed at")) {
            fate = AircraftFate::Crashed;
        } else if (first == 's' && StartsWith(event, kShotDownBy.substr(1))) {
            by = BeforePosition(event.substr(kShotDownBy.size() - 1));
            fate = by == "landscape" ? AircraftFate::Crashed : AircraftFate::ShotDown;
        } else {
            return;
        }
        if (!entry.flightEnded && !clock.empty()) {
            entry.flightEnded = true;
            entry.flightEnd = Place(entry, Seconds(clock));
            // An aircraft its pilot had left (bailed out, back to the refly menu, in another
            // seat) flew on without him: his time airborne ends where his sortie did.
            if (!open) entry.flightEnd = std::min(entry.flightEnd, entry.seconds[kEnd]);
        }
        if (fate == AircraftFate::ShotDown && entry.aircraftFate != AircraftFate::ShotDown) {
            RareOf(entry).shotDownBy.assign(by);
        }
        entry.aircraftFate = std::max(entry.aircraftFate, fate);
    }

    // A line about a crew position of the sortie's aircraft: what follows "(n) ".
    void OnPersonEvent(Entry& entry, string_view event, string_view clock) {
        if (entry.ending == Ending::Open && !clock.empty()) SetClock(entry, kEnd, clock);
        PilotFate fate = PilotFate::Unhurt;
        if (StartsWith(event, "bailed out") || StartsWith(event, "successfully bailed out")) {
            fate = PilotFate::BailedOut;
        } else if (StartsWith(event, "was captured")) {
            fate = PilotFate::Captured;
        } else if (StartsWith(event, "was heavily wounded")) {
            fate = PilotFate::HeavilyWounded;
        } else if (StartsWith(event, "was wounded")) {
            fate = PilotFate::Wounded;
        } else if (StartsWith(event, "was killed") || StartsWith(event, "has chute destroyed")) {
            fate = PilotFate::Killed;
        }
        entry.pilotFate = std::max(entry.pilotFate, fate);
    }

    static std::uint64_t LengthBit(std::size_t length) {
        return std::uint64_t{1} << std::min<std::size_t>(length, 63);
    }

    // The index of the actor of that name, or kNone.
    std::uint32_t ActorIndexOf(string_view name) const {
        if ((actorLengths & LengthBit(name.size())) == 0) return kNone;
        return actorIndex.IndexOf(name);
    }

    const Actor* FindActor(string_view name) const {
        const std::uint32_t found = ActorIndexOf(name);
        return found == kNone ? nullptr : &actors[found];
    }

    // The actor the text starts with, the whole of it followed by a blank or "(": an AI slot,
    // or a "Name:Aircraft" cut at one of its colons.
    // `firstEnd` is the text's first blank or "(" (ActorEnd from its start).
    [[gnu::always_inline]] const Actor* ActorAtStart(string_view text, std::size_t firstEnd,
                                                     std::size_t& length) {
        if (actors.empty()) return nullptr;
        std::size_t end = firstEnd;
        if (end != npos) {
            if (const Actor* found = FindActor(text.substr(0, end))) {
                length = end;
                return found;
            }
        }
        if (!actorsSpaced || end == npos || (spacedFirstLengths & LengthBit(end)) == 0) {
            return nullptr;
        }
        for (std::size_t colon = text.find(':'); colon != npos && colon < text.size();
             colon = text.find(':', colon + 1)) {
            end = ActorEnd(text, colon + 1);
            if (end == npos) return nullptr;
            if (const Actor* found = FindActor(text.substr(0, end))) {
                length = end;
                return found;
            }
        }
        return nullptr;
    }

    void OnActorLine(const Actor& actor, string_view rest, string_view clock) {
        if (rest.empty()) return;
        if (rest[0] == '(') {
            const std::size_t close = rest.find(')');
            if (close == npos || close + 1 >= rest.size() || rest[close + 1] != ' ') return;
            int crew = 0;
            for (char c : rest.substr(1, close - 1)) {
                if (!IsDigit(c)) return;
                crew = std::min(crew * 10 + (c - '0'), 1000);
            }
            const string_view event = rest.substr(close + 2);
            ForEachFlown(actor, [&](std::uint32_t e) {
                if (entries[e].crew == crew) OnPersonEvent(entries[e], event, clock);
            });
            return;
        }
        if (rest[0] != ' ') return;
        ForEachFlown(actor,
                     [&](std::uint32_t e) { OnAircraftEvent(entries[e], rest.substr(1), clock); });
    }

    // The army of a victim, and whether it is the one chosen before the scan's cut; a pilot
    // not met in a scan started at a cut may have chosen one before it.
    std::pair<Army, bool> ArmyOfVictim(string_view victim) {
        const std::optional<string_view> name = PilotOfVictim(victim);
        if (!name) return {Army::Unknown, false};
        const Person* person = FindPerson(*name);
        if (!person) return {Army::Unknown, atCut};
        return {person->army, person->armyBeforeCut};
    }

    void Credit(string_view shooter, string_view victim, VictoryKind kind, string_view clock) {
        if (shooter == victim) return;
        const Actor* found = FindActor(shooter);
        if (!found) return;
        // Two values, not a structured binding: clang's lambdas cannot take a binding.
        const std::pair<Army, bool> victimArmyOf =
            kind == VictoryKind::Ground ? std::pair(Army::Unknown, false) : ArmyOfVictim(victim);
        const Army victimArmy = victimArmyOf.first;
        const bool victimBeforeCut = victimArmyOf.second;
        ForEachFlown(*found, [&](std::uint32_t e) {
            Entry& entry = entries[e];
            if (entry.ending == Ending::Open && !clock.empty()) SetClock(entry, kEnd, clock);
            Victory& v = RareOf(entry).victories.emplace_back();
            v.kind = kind;
            v.victim.assign(victim);
            v.shooterArmy = entry.army;
            v.shooterArmyBeforeCut = entry.armyBeforeCut;
            v.victimArmy = victimArmy;
            v.victimArmyBeforeCut = victimBeforeCut;
            v.friendly = IsFriendly(entry.army, victimArmy);
        });
    }

    // "<victim> shot down by <shooters> at" or "<victim> destroyed by <shooters> at".
    void OnVictoryLine(string_view text, std::size_t token, std::size_t tokenSize, bool ground,
                       string_view clock) {
        if (actors.empty()) return;
        const string_view victim = text.substr(0, token);
        if (ground && !IsGroundVictim(victim)) return;
        const string_view shooters = BeforePosition(text.substr(token + tokenSize));
        const VictoryKind alone = ground ? VictoryKind::Ground : VictoryKind::Air;
        const VictoryKind shared = ground ? VictoryKind::Ground : VictoryKind::SharedAir;
        Credit(shooters, victim, alone, clock);
        for (std::size_t cut = shooters.find(kAnd); cut != npos;
             cut = shooters.find(kAnd, cut + 1)) {
            Credit(shooters.substr(0, cut), victim, shared, clock);
            Credit(shooters.substr(cut + kAnd.size()), victim, shared, clock);
        }
    }

    void OnArmy(string_view name, string_view rest) {
        Person& person = people[PersonOf(name)];
        const string_view word = rest.substr(0, rest.find(' '));
        person.army = word == "Red"    ? Army::Red
                      : word == "Blue" ? Army::Blue
                      : word == "None" ? Army::None
                                       : Army::Unknown;
        person.armyBeforeCut = false;
        if (person.open != kNone) {
            entries[person.open].army = person.army;
            entries[person.open].armyBeforeCut = false;
        }
    }

    void OnLine(string_view piece) {
        lineClockRead = {};
        StampedLine line;
        if (CommonStamp(WithoutLineEnd(piece), line)) {
            stampClock = line.clock;
        } else {
            line = SplitStamp(piece);
            stampClock = {};
        }
        const string_view text = line.text;
        if (text.empty()) return;
        // The mission's lines and a result's: "Mission...", "Name:", "State:".
        static_assert(kAnyFolderMissionKey[0] == 'M' && kMissionEnd[0] == 'M' &&
                      kNameLine[0] == 'N' && kStateLine[0] == 'S');
        if (text[0] == 'M' || text[0] == 'N' || text[0] == 'S') {
            if (StartsMission(text)) {
                StartMission(line);
                return;
            }
            if (StartsWith(text, kMissionEnd)) {
                CloseAll(Ending::MissionEnd, line.clock);
                return;
            }
            if (StartsWith(text, kNameLine)) {
                string_view name = text.substr(kNameLine.size());
                while (!name.empty() && (name[0] == ' ' || name[0] == '\t')) name.remove_prefix(1);
                pendingName.assign(name);
                hasPendingName = true;
                return;
            }
            if (StartsWith(text, kStateLine)) {
                if (!hasPendingName) return;
                hasPendingName = false;
                Person* person = FindPerson(pendingName);
                if (!person || person->last == kNone) return;
                string_view state = text.substr(kStateLine.size());
                while (!state.empty() && (state[0] == ' ' || state[0] == '\t'))
                    state.remove_prefix(1);
                Entry& entry = entries[person->last];
                entry.hasState = true;
                RareOf(entry).state.assign(state);
                return;
            }
        }
        // One search for " by " finds the seat lines, which end their token with one, and both
        // kinds of victory line; it starts at the first blank, which is where it could.
        const std::size_t firstEnd = ActorEnd(text, 0);
        // The first " by " a victory's words end at, found on the way: the seat lines go first.
        std::size_t victoryBy = npos;
        bool ground = false;
        for (std::size_t by = firstEnd == npos ? npos : FindByWord(text, firstEnd); by != npos;
             by = FindByWord(text, by + 1)) {
            if (by >= kSeatByAt && StartsWith(text.substr(by - kSeatByAt), kSeatToken)) {
                OnSeat(line, by - kSeatByAt);
                return;
            }
            if (victoryBy != npos) continue;
            const string_view before = text.substr(0, by + 1);
            if (EndsWith(before, kShotDownBy.substr(0, kShotDownBy.size() - 3))) {
                victoryBy = by;
            } else if (EndsWith(before, kDestroyedBy.substr(0, kDestroyedBy.size() - 3))) {
                victoryBy = by;
                ground = true;
            }
        }
        std::size_t length = 0;
        const Actor* actor = ActorAtStart(text, firstEnd, length);
        if (actor) OnActorLine(*actor, text.substr(length), line.clock);
        if (victoryBy != npos) {
            const string_view token = ground ? kDestroyedBy : kShotDownBy;
            OnVictoryLine(text, victoryBy + 1 - (token.size() - 3), token.size(), ground,
                          line.clock);
            return;
        }
        if (actor) return;
        // A human's session: "<name> entered refly menu", "<name> has disconnected".
        const bool refly = EndsWith(text, kRefly);
        if (refly || EndsWith(text, kDisconnected)) {
            const string_view name =
                text.substr(0, text.size() - (refly ? kRefly : kDisconnected).size());
            if (Person* p = FindPerson(name); p && p->open != kNone) {
                Close(p->open, Ending::Left, line.clock);
            }
        } else if (const std::size_t army = FindBy(text, kSelectedArmy, kSelectedArmy.find('m'));
                   army != npos) {
            OnArmy(text.substr(0, army), text.substr(army + kSelectedArmy.size()));
        }
    }
};

SortieScan::SortieScan(SortieKinds kinds, SortieSink& sink)
    : state_(std::make_unique<State>(kinds, sink)) {
    state_->BuildNeedles();
}

SortieScan::SortieScan(string_view pilot, SortieKinds kinds, SortieSink& sink)
    : state_(std::make_unique<State>(kinds, sink)) {
    state_->single = true;
    state_->pilot.assign(pilot);
    state_->BuildNeedles();
}

SortieScan::~SortieScan() = default;

void SortieScan::OnPiece(string_view piece) { state_->OnLine(piece); }

void SortieScan::OnEnd() {
    State& s = *state_;
    // An open sortie ends at its own last line.
    s.CloseAll(State::Ending::LogEnd, {});
    s.Flush();
}

std::span<const std::string_view> SortieScan::Needles() const { return state_->needles; }

SortieScanFacts SortieScan::Facts() const { return state_->facts; }

void SortieScan::StartAtCut() { state_->atCut = true; }

void SortieScan::ForEachArmyChosen(
    const std::function<void(std::string_view name, Army army)>& f) const {
    const State& s = *state_;
    for (std::size_t i = 0; i < s.people.size(); ++i) {
        if (!s.people[i].armyBeforeCut) f(s.personNames[i], s.people[i].army);
    }
}

}  // namespace sortiebook
