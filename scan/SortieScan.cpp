#include "scan/SortieScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "log/Clock.h"
#include "log/LogRules.h"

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

// A hash of the short names of a log, eight bytes at a time.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(string_view text) const {
        std::uint64_t h = 0x9E3779B97F4A7C15u ^ text.size();
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDu;
            h ^= h >> 32;
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, text.data() + i, text.size() - i);
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53u;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The seconds of a clock text of the log, read by the log's clock rule.
std::int32_t SecondsOf(string_view clock) { return ClockToSeconds(clock); }

// The text of the line up to its last " at " (the position), or the whole text.
string_view BeforePosition(string_view text) {
    const std::size_t at = text.rfind(kAt);
    return at == npos ? text : text.substr(0, at);
}

// The first place of `token` in `text` at or after `from`, or npos, found by its byte at
// `rare`, a byte seldom met in log lines: a search that stops at every blank or every "s"
// spends most of a line's time there.
std::size_t FindBy(string_view text, string_view token, std::size_t rare, std::size_t from = 0) {
    const char byte = token[rare];
    for (std::size_t at = from + rare; at < text.size();) {
        const void* hit = std::memchr(text.data() + at, byte, text.size() - at);
        if (!hit) return npos;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        const std::size_t start = at - rare;
        if (text.substr(start, token.size()) == token) return start;
        ++at;
    }
    return npos;
}

// The first blank or "(" at or after `from`, or npos: eight bytes at a time, where a byte equal
// to the one looked for leaves a zero byte in the word's exclusive or with it (the lowest one
// flagged is always a true one).
std::size_t ActorEnd(string_view text, std::size_t from) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t i = from;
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

bool StartsWith(string_view text, string_view start) { return text.starts_with(start); }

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

StampedLine SplitStamp(string_view line) {
    line = WithoutLineFeed(line);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    StampedLine out;
    out.text = line;
    if (line.empty()) return out;
    if (line[0] == '[') {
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
        if (clockStart != npos && (inner.ends_with(" AM") || inner.ends_with(" PM"))) {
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
        std::string name;
        Army army = Army::Unknown;
        bool armyBeforeCut = false;  // the army is the one chosen before the scan's cut
        bool tracked = false;
        std::uint32_t open = kNone;  // the open sortie of the mission
        std::uint32_t last = kNone;  // the last sortie of the mission
    };
    enum class Ending : std::uint8_t { Open, Left, MissionEnd, LogEnd };
    struct Entry {
        Sortie sortie;
        std::uint32_t person = kNone;
        std::string actor;
        int crew = 0;
        Ending ending = Ending::Open;
        // The sortie's own day count: its clocks are told from its seat line on.
        std::int64_t day = 0;
        std::int64_t latest = 0;
        bool flightEnded = false;
        std::int64_t flightEnd = 0;
    };
    struct Actor {
        std::vector<std::uint32_t> entries;  // the sorties that flew it, the last of each person
    };

    SortieKinds kinds;
    SortieSink& sink;
    bool single = false;
    bool atCut = false;
    std::string pilot;
    bool seated = false;

    TextMap<std::uint32_t> personIndex;
    std::vector<Person> people;

    bool inMission = false;
    bool missionWanted = false;
    bool missionCoop = false;
    std::string missionPath;
    std::string missionDate;
    std::vector<Entry> entries;
    TextMap<Actor> actors;
    // The lengths of the actors' names, one bit each (the last for 63 and more): most texts
    // looked up are of no actor's length.
    std::uint64_t actorLengths = 0;
    // The aircraft the pilot took in this mission whose names do not hold the pilot's.
    std::vector<std::string> slots;
    std::string pendingName;
    bool hasPendingName = false;

    std::vector<std::string_view> needles;
    // The last clock read and its seconds: the lines of one second come one after another.
    std::string lastClock;
    std::int32_t lastSeconds = SecondsOf({});

    State(SortieKinds k, SortieSink& s) : kinds(k), sink(s) {}

    std::int32_t Seconds(string_view clock) {
        if (clock != lastClock) {
            lastClock.assign(clock);
            lastSeconds = SecondsOf(clock);
        }
        return lastSeconds;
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
        const auto found = personIndex.find(name);
        if (found != personIndex.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(people.size());
        Person person;
        person.name = name;
        person.tracked = !single || name == pilot;
        person.armyBeforeCut = atCut;
        people.push_back(std::move(person));
        personIndex.emplace(std::string(name), index);
        return index;
    }

    Person* FindPerson(string_view name) {
        const auto found = personIndex.find(name);
        return found == personIndex.end() ? nullptr : &people[found->second];
    }

    // Places the clock among the sortie's own, on the day that puts it nearest the latest
    // so far: a step back of less than half a day is a line out of order, a greater one a
    // day passing (and a step on of more than half a day a line out of order from before
    // midnight).
    std::int64_t Place(Entry& entry, string_view clock) {
        std::int64_t t = entry.day * kSecondsPerDay + Seconds(clock);
        if (t + kHalfDay <= entry.latest) {
            t += kSecondsPerDay;
        } else if (t - kHalfDay > entry.latest) {
            t -= kSecondsPerDay;
        }
        entry.latest = std::max(entry.latest, t);
        entry.day = entry.latest / kSecondsPerDay;
        return t;
    }

    void SetClock(Entry& entry, SortieClock& at, string_view clock) {
        if (clock.empty()) return;
        at.known = true;
        at.text.assign(clock);
        at.seconds = Place(entry, clock);
    }

    void Close(std::uint32_t index, Ending ending, string_view clock) {
        Entry& entry = entries[index];
        if (entry.ending != Ending::Open) return;
        entry.ending = ending;
        if (!clock.empty()) SetClock(entry, entry.sortie.end, clock);
        people[entry.person].open = kNone;
    }

    void CloseAll(Ending ending, string_view clock) {
        for (std::uint32_t i = 0; i < entries.size(); ++i) Close(i, ending, clock);
    }

    void Flush() {
        for (Entry& entry : entries) {
            Sortie& s = entry.sortie;
            if (s.aircraftFate == AircraftFate::NotFlown && s.takeoff.known) {
                s.aircraftFate = entry.ending == Ending::LogEnd ? AircraftFate::InFlightAtLogEnd
                                 : entry.ending == Ending::MissionEnd
                                     ? AircraftFate::InFlightAtMissionEnd
                                     : AircraftFate::LeftInFlight;
            }
            if (s.takeoff.known) {
                const std::int64_t until = entry.flightEnded ? entry.flightEnd : s.end.seconds;
                s.airborneSeconds = std::max<std::int64_t>(0, until - s.takeoff.seconds);
            }
            sink.OnSortie(s);
        }
        for (const Entry& entry : entries) {
            people[entry.person].open = kNone;
            people[entry.person].last = kNone;
        }
        entries.clear();
        actors.clear();
        actorLengths = 0;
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
    }

    void OnSeat(const StampedLine& line, std::size_t token) {
        const auto name = ExtractSeatedName(line.text);
        if (!name || name->empty()) return;
        string_view actor = line.text.substr(0, token);
        if (actor.ends_with(' ')) actor.remove_suffix(1);
        int crew = 0;
        if (actor.ends_with(')')) {
            const std::size_t open = actor.rfind('(');
            if (open != npos) {
                crew = 0;
                for (char c : actor.substr(open + 1, actor.size() - open - 2)) {
                    if (IsDigit(c)) crew = std::min(crew * 10 + (c - '0'), 1000);
                }
                actor = actor.substr(0, open);
            }
        }
        if (actor.empty()) return;
        const std::uint32_t who = PersonOf(*name);
        if (people[who].tracked) seated = true;
        if (!inMission) return;
        Person& person = people[who];
        if (!person.tracked || !missionWanted) return;
        if (person.open != kNone && entries[person.open].actor == actor) {
            entries[person.open].crew = crew;  // a change of crew position
            return;
        }
        if (person.open != kNone) Close(person.open, Ending::Left, line.clock);
        const auto index = static_cast<std::uint32_t>(entries.size());
        Entry& entry = entries.emplace_back();
        entry.person = who;
        entry.actor.assign(actor);
        entry.crew = crew;
        Sortie& s = entry.sortie;
        s.pilot = person.name;
        s.date = missionDate;
        s.mission = missionPath;
        s.coop = missionCoop;
        const std::size_t colon = actor.rfind(':');
        if (StartsWith(actor, person.name) && actor.size() > person.name.size() &&
            actor[person.name.size()] == ':') {
            s.aircraft.assign(actor.substr(person.name.size() + 1));
        } else {
            s.aircraft.assign(colon == npos ? actor : actor.substr(colon + 1));
        }
        s.army = person.army;
        s.armyBeforeCut = person.armyBeforeCut;
        if (!line.clock.empty()) {
            s.seat.known = true;
            s.seat.text.assign(line.clock);
            entry.latest = entry.day * kSecondsPerDay + Seconds(line.clock);
            s.seat.seconds = entry.latest;
            s.end = s.seat;
        }
        person.open = index;
        person.last = index;
        auto it = actors.find(actor);
        if (it == actors.end()) {
            it = actors.emplace(std::string(actor), Actor{}).first;
            actorLengths |= LengthBit(actor.size());
        }
        std::vector<std::uint32_t>& flown = it->second.entries;
        const auto same = std::find_if(flown.begin(), flown.end(),
                                       [&](std::uint32_t e) { return entries[e].person == who; });
        if (same == flown.end()) {
            flown.push_back(index);
        } else {
            *same = index;
        }
        // Lines about an aircraft whose name does not hold the pilot's (an AI slot, a gunner's
        // seat in another's aircraft) are found by the aircraft's name.
        if (single && actor.find(pilot) == npos &&
            std::find(slots.begin(), slots.end(), actor) == slots.end()) {
            slots.emplace_back(actor);
            BuildNeedles();
        }
    }

    // A line about the sortie's aircraft: what follows the actor and its blank.
    void OnAircraftEvent(Entry& entry, string_view event, string_view clock) {
        Sortie& s = entry.sortie;
        const bool open = entry.ending == Ending::Open;
        if (open && !clock.empty()) SetClock(entry, s.end, clock);
        AircraftFate fate = AircraftFate::NotFlown;
        string_view by;
        if (StartsWith(event, "in flight at")) {
            if (!s.takeoff.known && !entry.flightEnded) SetClock(entry, s.takeoff, clock);
            return;
        }
        if (StartsWith(event, "landed at")) {
            fate = AircraftFate::Landed;
        } else if (StartsWith(event, "crashed at")) {
            fate = AircraftFate::Crashed;
        } else if (StartsWith(event, kShotDownBy.substr(1))) {
            by = BeforePosition(event.substr(kShotDownBy.size() - 1));
            fate = by == "landscape" ? AircraftFate::Crashed : AircraftFate::ShotDown;
        } else {
            return;
        }
        if (!entry.flightEnded && !clock.empty()) {
            entry.flightEnded = true;
            entry.flightEnd = Place(entry, clock);
        }
        if (fate == AircraftFate::ShotDown && s.aircraftFate != AircraftFate::ShotDown) {
            s.shotDownBy.assign(by);
        }
        s.aircraftFate = std::max(s.aircraftFate, fate);
    }

    // A line about a crew position of the sortie's aircraft: what follows "(n) ".
    void OnPersonEvent(Entry& entry, string_view event, string_view clock) {
        Sortie& s = entry.sortie;
        if (entry.ending == Ending::Open && !clock.empty()) SetClock(entry, s.end, clock);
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
        s.pilotFate = std::max(s.pilotFate, fate);
    }

    static std::uint64_t LengthBit(std::size_t length) {
        return std::uint64_t{1} << std::min<std::size_t>(length, 63);
    }

    const Actor* FindActor(string_view name) const {
        if ((actorLengths & LengthBit(name.size())) == 0) return nullptr;
        const auto found = actors.find(name);
        return found == actors.end() ? nullptr : &found->second;
    }

    // The actor the text starts with, the whole of it followed by a blank or "(": an AI slot,
    // or a "Name:Aircraft" cut at one of its colons.
    const Actor* ActorAtStart(string_view text, std::size_t& length) {
        if (actors.empty()) return nullptr;
        std::size_t end = ActorEnd(text, 0);
        if (end != npos) {
            if (const Actor* found = FindActor(text.substr(0, end))) {
                length = end;
                return found;
            }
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
            for (std::uint32_t e : actor.entries) {
                if (entries[e].crew == crew) OnPersonEvent(entries[e], event, clock);
            }
            return;
        }
        if (rest[0] != ' ') return;
        for (std::uint32_t e : actor.entries) OnAircraftEvent(entries[e], rest.substr(1), clock);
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
        const auto [victimArmy, victimBeforeCut] =
            kind == VictoryKind::Ground ? std::pair(Army::Unknown, false) : ArmyOfVictim(victim);
        for (std::uint32_t e : found->entries) {
            Entry& entry = entries[e];
            if (entry.ending == Ending::Open && !clock.empty())
                SetClock(entry, entry.sortie.end, clock);
            Sortie& s = entry.sortie;
            Victory& v = s.victories.emplace_back();
            v.kind = kind;
            v.victim.assign(victim);
            v.shooterArmy = s.army;
            v.shooterArmyBeforeCut = s.armyBeforeCut;
            v.victimArmy = victimArmy;
            v.victimArmyBeforeCut = victimBeforeCut;
            v.friendly = IsFriendly(s.army, victimArmy);
        }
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
            entries[person.open].sortie.army = person.army;
            entries[person.open].sortie.armyBeforeCut = false;
        }
    }

    void OnLine(string_view piece) {
        const StampedLine line = SplitStamp(piece);
        const string_view text = line.text;
        if (text.empty()) return;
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
            while (!state.empty() && (state[0] == ' ' || state[0] == '\t')) state.remove_prefix(1);
            Sortie& s = entries[person->last].sortie;
            s.hasState = true;
            s.state.assign(state);
            return;
        }
        // One search for " by " finds the seat lines, which end their token with one, and both
        // kinds of victory line.
        const std::size_t firstBy = FindBy(text, kBy, 2);
        for (std::size_t by = firstBy; by != npos; by = FindBy(text, kBy, 2, by + 1)) {
            if (by >= kSeatByAt && text.substr(by - kSeatByAt).starts_with(kSeatToken)) {
                OnSeat(line, by - kSeatByAt);
                return;
            }
        }
        std::size_t length = 0;
        const Actor* actor = ActorAtStart(text, length);
        if (actor) OnActorLine(*actor, text.substr(length), line.clock);
        for (std::size_t by = firstBy; by != npos; by = FindBy(text, kBy, 2, by + 1)) {
            const string_view before = text.substr(0, by + 1);
            if (before.ends_with(kShotDownBy.substr(0, kShotDownBy.size() - 3))) {
                OnVictoryLine(text, by + 1 - (kShotDownBy.size() - 3), kShotDownBy.size(), false,
                              line.clock);
                return;
            }
            if (before.ends_with(kDestroyedBy.substr(0, kDestroyedBy.size() - 3))) {
                OnVictoryLine(text, by + 1 - (kDestroyedBy.size() - 3), kDestroyedBy.size(), true,
                              line.clock);
                return;
            }
        }
        if (actor) return;
        // A human's session: "<name> entered refly menu", "<name> has disconnected".
        const bool refly = text.ends_with(kRefly);
        if (refly || text.ends_with(kDisconnected)) {
            const string_view name =
                text.substr(0, text.size() - (refly ? kRefly : kDisconnected).size());
            if (Person* p = FindPerson(name); p && p->open != kNone) {
                Close(p->open, Ending::Left, line.clock);
            }
        } else if (const std::size_t army = FindBy(text, kSelectedArmy, kSelectedArmy.find('y'));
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

bool SortieScan::Seated() const { return state_->seated; }

void SortieScan::StartAtCut() { state_->atCut = true; }

void SortieScan::ForEachArmyChosen(
    const std::function<void(std::string_view name, Army army)>& f) const {
    for (const State::Person& person : state_->people) {
        if (!person.armyBeforeCut) f(person.name, person.army);
    }
}

}  // namespace sortiebook
