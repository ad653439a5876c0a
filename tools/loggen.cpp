// sortiebook-loggen: writes a made-up server event log of a given size; the same seed gives the
// same bytes on every machine. Every pilot, aircraft, mission and place in it is invented.
//
// The log has the shapes servers really write: dogfight lines stamped "[8:47:27 PM]" or
// "[19:56:26]", mission lines stamped with a date, cooperative missions stamped with a bare
// 24-hour game clock and followed by a result block ("Name: \t...", "State: \t..." after a
// line of dashes, some seated pilots missing), several sorties and crew positions per pilot,
// kills naming the pilot as the killer, midnight crossings, missing "Mission END" lines,
// Windows folder separators in mission paths, and CR LF line ends. As real servers do, some
// missions are kept in folders of their own (no folder, "Ezh/...", "Net/Coop/...",
// "net/ngen/..."), a pilot flies several sorties in one mission, some seats end at once in
// the refly menu, and a mission may announce its winner ("Mission: RED WON"). Names are 8-bit text
// in code page 1252: some are prefixes of others, some equal but for case, some hold blanks,
// brackets or letters above 0x7F.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "log/Clock.h"

namespace {

using sortiebook::kSecondsPerDay;

constexpr char kUsage[] =
    "Usage: sortiebook-loggen --seed N --size BYTES [--output FILE] [--combat]\n"
    "\n"
    "Writes a made-up event log of at most BYTES bytes (a suffix K, M or G counts in\n"
    "units of 1024, 1024^2 or 1024^3) to FILE, or to standard output. The same seed\n"
    "and size give the same bytes. The log ends at the last whole line that fits.\n"
    "--combat adds takeoffs, armies chosen, shared kills, the refly menu after each\n"
    "sortie, parachute landings after the next seat and kills credited late with\n"
    "clocks out of order.\n";

// splitmix64: small, fast and the same everywhere (the standard distributions are not).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n.
    int Below(int n) {
        return static_cast<int>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
    }
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    // Small values far more often than large ones.
    int Skewed(int n) { return std::min({Below(n), Below(n), Below(n)}); }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }

  private:
    std::uint64_t state_;
};

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// A map coordinate such as "16530.281".
void AppendCoordinate(std::string& out, Random& random) {
    AppendNumber(out, random.Range(1000, 240000));
    out.push_back('.');
    const int fraction = random.Below(1000);
    out.push_back(static_cast<char>('0' + fraction / 100));
    AppendTwoDigits(out, fraction % 100);
}

void AppendPosition(std::string& out, Random& random) {
    AppendCoordinate(out, random);
    out.push_back(' ');
    AppendCoordinate(out, random);
}

// "h:mm:ss AM" or "hh:mm:ss"; `seconds` may run past midnight.
void AppendClock(std::string& out, long long seconds, bool twelveHour) {
    const int s = static_cast<int>(seconds % kSecondsPerDay);
    const int hour = s / 3600;
    if (twelveHour) {
        AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12);
    } else {
        AppendTwoDigits(out, hour);
    }
    out.push_back(':');
    AppendTwoDigits(out, s / 60 % 60);
    out.push_back(':');
    AppendTwoDigits(out, s % 60);
    if (twelveHour) out.append(hour < 12 ? " AM" : " PM");
}

// "Sep 15, 2013" for a count of days since 1970-01-01.
void AppendDate(std::string& out, long long days) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Civil date from a day count (proleptic Gregorian, eras of 400 years).
    days += 719468;
    const long long era = days / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.append(kMonths[month - 1]);
    out.push_back(' ');
    AppendNumber(out, day);
    out.append(", ");
    AppendNumber(out, year);
}

// The log being written: whole lines, each ended by CR LF, up to the size limit.
class LogOutput {
  public:
    LogOutput(std::FILE* file, std::uint64_t limit) : file_(file), limit_(limit) {
        buffer_.reserve(kFlushSize + 4096);
    }
    // Writes the line and its line end, unless that would pass the limit: then the log is full
    // and nothing more is written.
    void Emit(std::string_view line) {
        if (full_) return;
        if (written_ + line.size() + 2 > limit_) {
            full_ = true;
            return;
        }
        buffer_.append(line).append("\r\n");
        written_ += line.size() + 2;
        if (buffer_.size() >= kFlushSize) Flush();
    }
    bool Full() const { return full_; }
    // False when a write failed.
    bool Finish() {
        Flush();
        return !failed_ && std::fflush(file_) == 0;
    }

  private:
    static constexpr std::size_t kFlushSize = 1 << 20;
    void Flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            failed_ = true;
        }
        buffer_.clear();
    }

    std::FILE* file_;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
    std::string buffer_;
    bool full_ = false;
    bool failed_ = false;
};

struct Aircraft {
    std::string name;
    int crew;  // seats, numbered (0) to (crew - 1)
};

const std::vector<Aircraft> kAircraft = {
    {"Kestrel-2", 1}, {"Kestrel-4B", 1}, {"Swiftlet-3", 1}, {"Gannet-F", 1}, {"Vireo-9", 1},
    {"Shrike-A5", 2}, {"Corvid-7", 1},   {"Falconet-D", 1}, {"Lynx-1C", 1},  {"Tern-12", 2},
    {"Heron-8", 8},   {"Pelican-4", 4},  {"Stork-B2", 5},
};
const std::vector<std::string> kLoadouts = {"default",   "4xHE50",   "2xAP250",
                                            "rockets12", "droptank", "empty"};
const std::vector<std::string> kTargets = {"Depot_17", "Convoy_3", "Bridge_K",
                                           "Flak_2",   "Tank_11",  "Barge_5"};
const std::vector<std::string> kFolders = {"Frontier",  "Coastline", "Islands", "Steppe",
                                           "Highlands", "Tundra",    "Valley"};
const std::vector<std::string> kMaps = {"Ridge_Run",  "Harbor_Raid", "Twin_Rivers", "Dust_Bowl",
                                        "Cold_Front", "Iron_Bridge", "Lighthouse",  "Long_Haul",
                                        "Saltmarsh",  "Red_Quarry"};
const std::vector<std::string> kCampaigns = {"Ashfall", "Northwind", "Bluewater", "Lantern"};
const std::vector<std::string> kFlights = {"Sq_Ember", "Sq_Gale",   "Sq_Talon",
                                           "Sq_Frost", "Sq_Cinder", "Sq_Reed"};
const std::vector<std::string> kStates = {"Landed at Airfield",
                                          "Landed at Airfield",
                                          "Landed at Airfield",
                                          "In Flight",
                                          "Crashed",
                                          "Bailed Out",
                                          "Captured",
                                          "KIA",
                                          "Ditched"};
const std::vector<std::string> kChat = {
    "gg", "nice one", "rtb", "anyone on comms?", "o7", "bandits high, 12 o'clock"};

// Hundreds of invented pilot names, the busiest first.
std::vector<std::string> MakePilots(Random& random, int count) {
    std::vector<std::string> names = {"Marlow",
                                      "Old Moose",
                                      "Vasska",
                                      "Tinman",
                                      "Kite",
                                      "Kite_II",
                                      "kite",
                                      "Bosco",
                                      "J\xF6rg Falke",
                                      "Ren\xE9"
                                      "e",
                                      "[7Sq]Harrow",
                                      "=WLF=Rannoch"};
    static const char* const kSyllables[] = {
        "ka", "ro", "vi",  "ten", "mar", "gol", "bri", "sa", "dor", "fel", "quin", "zed",
        "lo", "an", "tus", "mir", "ek",  "ha",  "ul",  "os", "ber", "nik", "val",  "yen"};
    static const char* const kAccented[] = {"\xE4", "\xF6", "\xFC", "\xE9", "\xF1", "\xF8"};
    auto word = [&] {
        std::string w;
        const int parts = random.Range(2, 3);
        for (int i = 0; i < parts; ++i) w += kSyllables[random.Below(24)];
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
        return w;
    };
    auto known = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    while (static_cast<int>(names.size()) < count) {
        std::string name = word();
        switch (random.Below(20)) {
            case 0:  // a blank inside
                name += " " + word();
                break;
            case 1: {  // a letter above 0x7F
                const auto vowel = name.find_first_of("aeiou", 1);
                if (vowel != std::string::npos) name.replace(vowel, 1, kAccented[random.Below(6)]);
                break;
            }
            case 2:
                name = "=" + word().substr(0, 3) + "=" + name;
                break;
            case 3:
                name += "_" + std::to_string(random.Range(1, 99));
                break;
            default:
                break;
        }
        if (known(name)) continue;
        names.push_back(name);
        if (random.Chance(6) && !known(name + "_jr")) {
            names.push_back(name + "_jr");  // a name that another one begins with
        } else if (random.Chance(4)) {
            std::string lower = name;
            for (char& c : lower) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            if (!known(lower)) names.push_back(lower);  // equal but for case
        }
    }
    return names;
}

// The lines of one mission, stamped and ordered by time once they are all made.
class MissionLines {
  public:
    // Starts a line at `time`; the caller appends its text to Text().
    std::string& Add(long long time) { return Add(time, time); }
    // The same, stamped with another time: a line written out of order.
    std::string& Add(long long time, long long shown) {
        if (!events_.empty()) Close();
        events_.push_back({time, shown, text_.size(), 0});
        return text_;
    }
    // Writes the lines in order of time (lines of the same time in order of making), each
    // after its time stamp.
    template <class Stamp>
    void WriteTo(LogOutput& out, Stamp&& stamp) {
        if (!events_.empty()) Close();
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        std::string line;
        for (const Event& e : events_) {
            line.clear();
            stamp(line, e.shown);
            line.append(text_, e.offset, e.length);
            out.Emit(line);
        }
        events_.clear();
        text_.clear();
    }
    long long LastTime() const {
        long long last = 0;
        for (const Event& e : events_) last = std::max(last, e.time);
        return last;
    }

  private:
    struct Event {
        long long time;
        long long shown;
        std::size_t offset;
        std::size_t length;
    };
    void Close() {
        Event& last = events_.back();
        last.length = text_.size() - last.offset;
    }
    std::vector<Event> events_;
    std::string text_;
};

class Generator {
  public:
    Generator(std::uint64_t seed, LogOutput& out, bool combat)
        : random_(seed), out_(out), pilots_(MakePilots(random_, 320)), combat_(combat) {
        day_ = 15000 + random_.Below(2000);  // a day in 2011 to 2016
    }

    void Run() {
        while (!out_.Full()) Session();
    }

  private:
    // A run of the server: several missions in one clock format, starting in the evening.
    void Session() {
        twelveHour_ = random_.Chance(70);
        time_ = random_.Range(17 * 3600, 23 * 3600 + 1800);
        const int missions = random_.Range(2, 12);
        for (int i = 0; i < missions && !out_.Full(); ++i) {
            if (random_.Chance(30)) {
                Coop();
            } else {
                Dogfight();
            }
            time_ += random_.Range(30, 900);
        }
        // The server rests for hours or days.
        time_ += random_.Range(6 * 3600, 3 * kSecondsPerDay);
        Normalise();
    }

    void Normalise() {
        day_ += time_ / kSecondsPerDay;
        time_ %= kSecondsPerDay;
    }

    void Stamp(std::string& line, long long time) const {
        line.push_back('[');
        AppendClock(line, time, twelveHour_);
        line.append("] ");
    }

    void MissionStart(std::string_view kind, const std::string& path) {
        Normalise();
        std::string line = "[";
        AppendDate(line, day_);
        line.push_back(' ');
        AppendClock(line, time_, twelveHour_);
        const std::string folder = MissionFolder(kind);
        line.append("] Mission: ").append(folder);
        // A mission file kept in the missions' root: the map alone.
        line.append(folder.empty() ? path.substr(path.find_last_of("/\\") + 1) : path);
        line.append(".mis is Playing");
        out_.Emit(line);
    }

    // Mostly "net/coop" or "net/dogfight"; now and then a folder of the server's own.
    std::string MissionFolder(std::string_view kind) {
        const bool coop = kind == "coop";
        switch (random_.Below(10)) {
            case 0:
                return coop ? "Net/Coop" : "Net/Dogfight/1";
            case 1:
                return coop ? "Ezh/coop" : "Ezh";
            case 2:
                return coop ? "net/ngen/COOP" : "net/ngen/custom1";
            case 3:
                return coop ? "net/coop" : "";
            default:
                return "net/" + std::string(kind);
        }
    }

    // Pilots for one mission: the first dozen are regulars who fly most missions, the
    // rest the busy ones more often.
    std::vector<int> Participants(int count) {
        std::vector<int> chosen;
        for (int regular = 0; regular < 12; ++regular) {
            if (random_.Chance(70 - 5 * regular)) chosen.push_back(regular);
        }
        count = std::max(count, static_cast<int>(chosen.size()));
        while (static_cast<int>(chosen.size()) < count) {
            const int pilot = random_.Skewed(static_cast<int>(pilots_.size()));
            if (std::find(chosen.begin(), chosen.end(), pilot) == chosen.end()) {
                chosen.push_back(pilot);
            }
        }
        return chosen;
    }

    std::string MissionPath(bool coop) {
        const char separator = random_.Chance(70) ? '\\' : '/';
        std::string path(1, separator);
        if (coop) {
            const std::string& campaign = random_.Pick(kCampaigns);
            path += campaign + separator + campaign + "_";
            AppendTwoDigits(path, random_.Range(1, 24));
        } else {
            path += random_.Pick(kFolders) + separator + random_.Pick(kMaps);
        }
        return path;
    }

    // "Name:Aircraft" of another pilot of the mission, in the aircraft that pilot mostly flies.
    void AppendOther(std::string& line, std::size_t self) {
        std::size_t other = self;
        while (other == self)
            other = static_cast<std::size_t>(random_.Below(static_cast<int>(mainAircraft_.size())));
        line.append(pilots_[static_cast<std::size_t>(missionPilots_[other])]).push_back(':');
        line.append(kAircraft[mainAircraft_[other]].name);
    }

    void Dogfight() {
        MissionStart("dogfight", MissionPath(false));
        const long long start = time_;
        missionPilots_ = Participants(2 + random_.Skewed(28));
        mainAircraft_.clear();
        for (std::size_t i = 0; i < missionPilots_.size(); ++i) {
            mainAircraft_.push_back(
                static_cast<std::size_t>(random_.Below(static_cast<int>(kAircraft.size()))));
        }
        MissionLines lines;
        lines.Add(start) += "Mission BEGIN";
        for (std::size_t i = 0; i < missionPilots_.size(); ++i) {
            const std::string& pilot = pilots_[static_cast<std::size_t>(missionPilots_[i])];
            long long t = start + random_.Range(1, 600);
            lines.Add(t) += pilot + " has connected";
            if (combat_ && random_.Chance(40)) {
                // An army chosen holds for the missions after this one too.
                std::string& army = lines.Add(t += random_.Range(1, 20));
                army.append(pilot).append(random_.Chance(50) ? " selected army Red at "
                                                             : " selected army Blue at ");
                AppendPosition(army, random_);
            }
            const int sorties = 1 + random_.Skewed(4);
            for (int s = 0; s < sorties; ++s) {
                t = Sortie(lines, i, t + random_.Range(5, 240));
            }
            if (random_.Chance(60)) lines.Add(t + random_.Range(5, 300)) += pilot + " has left";
        }
        time_ = lines.LastTime() + random_.Range(10, 400);
        if (random_.Chance(20))
            lines.Add(time_) += random_.Chance(50) ? "Mission: RED WON" : "Mission: BLUE WON";
        // Servers often start the next mission without closing this one.
        if (random_.Chance(85)) lines.Add(time_) += "Mission END";
        lines.WriteTo(out_, [this](std::string& line, long long t) { Stamp(line, t); });
    }

    // One sortie of a pilot; returns the time of its last line.
    long long Sortie(MissionLines& lines, std::size_t self, long long t) {
        const std::string& pilot = pilots_[static_cast<std::size_t>(missionPilots_[self])];
        const Aircraft& aircraft =
            random_.Chance(75) ? kAircraft[mainAircraft_[self]] : random_.Pick(kAircraft);
        const std::string tag = pilot + ":" + aircraft.name;
        int seat = aircraft.crew > 1 && random_.Chance(20) ? random_.Below(aircraft.crew) : 0;
        auto appendSeat = [&](std::string& line) {
            line.append(tag).push_back('(');
            AppendNumber(line, seat);
            line.append(") seat occupied by ").append(pilot).append(" at ");
            AppendPosition(line, random_);
        };
        if (random_.Chance(8)) {
            // A seat left at once for the refly menu, before the real flight.
            const Aircraft& first = random_.Pick(kAircraft);
            std::string& seatLine = lines.Add(t);
            seatLine.append(pilot).append(":").append(first.name);
            seatLine.append("(0) seat occupied by ").append(pilot).append(" at ");
            AppendPosition(seatLine, random_);
            lines.Add(t += random_.Range(1, 5)) += pilot + " entered refly menu";
            t += random_.Range(5, 30);
        }
        lines.Add(t) += pilot + " is trying to occupy seat " + aircraft.name;
        appendSeat(lines.Add(t));
        std::string& load = lines.Add(t += random_.Range(1, 20));
        load.append(tag).append(" loaded weapons '").append(random_.Pick(kLoadouts));
        load.append("' fuel ");
        AppendNumber(load, random_.Range(2, 10) * 10);
        load.append("%");
        if (combat_) {
            std::string& up = lines.Add(t += random_.Range(20, 120));
            up.append(tag).append(" in flight at ");
            AppendPosition(up, random_);
        }

        const int events = random_.Skewed(12);
        for (int e = 0; e < events; ++e) {
            t += random_.Range(20, 420);
            std::string& line = lines.Add(t);
            switch (random_.Below(10)) {
                case 0:
                case 1:
                    line.append(tag).append(" damaged by ");
                    AppendOther(line, self);
                    break;
                case 2:
                case 3:  // a kill names the pilot as the killer
                    AppendOther(line, self);
                    line.append(" shot down by ").append(tag);
                    if (combat_ && random_.Chance(25)) {  // shared with another
                        line.append(" and ");
                        AppendOther(line, self);
                    }
                    break;
                case 4:
                    line.append(random_.Pick(kTargets)).append(" destroyed by ").append(tag);
                    break;
                case 5:
                    line.append(tag).push_back('(');
                    AppendNumber(line, seat);
                    line.append(") was wounded");
                    break;
                case 6:
                    if (aircraft.crew > 1) {  // a move to another crew position
                        seat = (seat + 1 + random_.Below(aircraft.crew - 1)) % aircraft.crew;
                        appendSeat(line);
                        continue;
                    }
                    line.append(tag).append(" turned landing lights on");
                    break;
                case 7:
                    if (random_.Chance(25)) {  // chat names the pilot without the aircraft
                        line.append("Chat: ").append(pilot).append(": ").append(
                            random_.Pick(kChat));
                        continue;
                    }
                    line.append(tag).append(" turned wingtip smokes on");
                    break;
                default:
                    line.append(tag).append(" fired at ");
                    AppendOther(line, self);
                    continue;
            }
            line.append(" at ");
            AppendPosition(line, random_);
        }

        t += random_.Range(30, 600);
        std::string& end = lines.Add(t);
        auto crew = [&] {
            end.append(tag).push_back('(');
            AppendNumber(end, seat);
            end.push_back(')');
        };
        long long bailed = t;
        switch (random_.Below(6)) {
            case 0:
            case 1:
                end.append(tag).append(" landed");
                break;
            case 2:
                end.append(tag).append(" crashed");
                break;
            case 3:
                end.append(tag).append(" shot down by ");
                AppendOther(end, self);
                break;
            case 4:
                crew();
                end.append(" bailed out at ");
                AppendPosition(end, random_);
                bailed = t;
                {
                    std::string& after = lines.Add(t += random_.Range(20, 200));
                    after.append(tag).push_back('(');
                    AppendNumber(after, seat);
                    after.append(random_.Chance(70) ? ") successfully bailed out"
                                                    : ") was captured");
                    after.append(" at ");
                    AppendPosition(after, random_);
                }
                if (combat_) {
                    // Back to the refly menu while still under the canopy: the landing
                    // comes after the pilot has taken the next aircraft.
                    const long long refly = bailed + random_.Range(1, 19);
                    lines.Add(refly) += pilot + " entered refly menu";
                    if (random_.Chance(50)) return refly;
                }
                return t;
            default:
                crew();
                end.append(" was killed");
                break;
        }
        end.append(" at ");
        AppendPosition(end, random_);
        if (combat_) {
            if (random_.Chance(20)) {
                // A kill credited late, stamped a little before the lines around it.
                const long long late = t + random_.Range(1, 30);
                std::string& kill = lines.Add(late, late - random_.Range(1, 120));
                AppendOther(kill, self);
                kill.append(" shot down by ").append(tag).append(" at ");
                AppendPosition(kill, random_);
            }
            lines.Add(t += random_.Range(1, 30)) +=
                pilot + (random_.Chance(85) ? " entered refly menu" : " has disconnected");
        }
        return t;
    }

    void Coop() {
        MissionStart("coop", MissionPath(true));
        // Game time, on a 24-hour clock of its own; now and then a night mission.
        const long long start = random_.Chance(10) ? random_.Range(22 * 3600, 23 * 3600 + 3000)
                                                   : random_.Range(5 * 3600, 15 * 3600);
        const std::vector<int> pilots = Participants(2 + random_.Skewed(14));
        MissionLines lines;
        std::vector<std::string> objects;
        for (const int index : pilots) {
            const std::string& pilot = pilots_[static_cast<std::size_t>(index)];
            std::string object = random_.Pick(kFlights);
            AppendNumber(object, random_.Below(4));
            objects.push_back(object);
            std::string& line = lines.Add(start + random_.Range(0, 90));
            line.append(object).push_back('(');
            AppendNumber(line, random_.Below(3));
            line.append(") seat occupied by ").append(pilot).append(" at ");
            AppendPosition(line, random_);
        }
        const long long end = start + random_.Range(20 * 60, 150 * 60);
        const int events = static_cast<int>(pilots.size()) * random_.Range(1, 5);
        for (int e = 0; e < events; ++e) {
            std::string& line =
                lines.Add(random_.Range(static_cast<int>(start) + 100, static_cast<int>(end) - 10));
            const std::string& object = random_.Pick(objects);
            switch (random_.Below(4)) {
                case 0:
                    line.append(object).append(" damaged by ").append(random_.Pick(kFlights));
                    break;
                case 1:
                    line.append(random_.Pick(kTargets)).append(" destroyed by ").append(object);
                    break;
                case 2:
                    line.append(object).append("(0) was wounded");
                    break;
                default:
                    line.append(object).append(" landed");
                    break;
            }
            line.append(" at ");
            AppendPosition(line, random_);
        }
        const bool ended = random_.Chance(90);
        if (ended) lines.Add(end) += "Mission END";
        lines.WriteTo(out_, [](std::string& line, long long t) {
            AppendClock(line, t, false);
            line.push_back(' ');
        });
        time_ += end - start + random_.Range(60, 600);
        if (!ended) return;

        // The result block, one entry per pilot; some seated pilots are missing from it.
        for (const int index : pilots) {
            if (random_.Chance(15)) continue;
            out_.Emit("--------------------------------------------------------------");
            std::string line = "Name: \t" + pilots_[static_cast<std::size_t>(index)];
            out_.Emit(line);
            line = "Score: \t";
            AppendNumber(line, random_.Range(-50, 900));
            out_.Emit(line);
            out_.Emit("State: \t" + random_.Pick(kStates));
            line = "Air victories: \t";
            AppendNumber(line, random_.Skewed(6));
            out_.Emit(line);
            line = "Ground victories: \t";
            AppendNumber(line, random_.Skewed(8));
            out_.Emit(line);
        }
        out_.Emit("--------------------------------------------------------------");
    }

    Random random_;
    LogOutput& out_;
    std::vector<std::string> pilots_;
    // The pilots of the open dogfight mission and the aircraft each mostly flies.
    std::vector<int> missionPilots_;
    std::vector<std::size_t> mainAircraft_;
    long long day_ = 0;
    long long time_ = 0;  // seconds since the start of day_
    bool twelveHour_ = true;
    // Takeoffs, shared kills, refly lines, late and out-of-order lines (off: the bytes of
    // earlier versions).
    bool combat_ = false;
};

bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "1000", "64K", "1G".
bool ParseSize(std::string_view text, std::uint64_t& bytes) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                unit = 1ull << 10;
                break;
            case 'M':
            case 'm':
                unit = 1ull << 20;
                break;
            case 'G':
            case 'g':
                unit = 1ull << 30;
                break;
            default:
                break;
        }
        if (unit != 1) text.remove_suffix(1);
    }
    std::uint64_t count = 0;
    if (!ParseUnsigned(text, count) || count > UINT64_MAX / unit) return false;
    bytes = count * unit;
    return true;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "sortiebook-loggen: %s\nTry 'sortiebook-loggen --help'.\n",
                 message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 0;
    std::uint64_t size = 0;
    bool haveSeed = false;
    bool haveSize = false;
    bool combat = false;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--combat") {
            combat = true;
            continue;
        }
        if (arg != "--seed" && arg != "--size" && arg != "--output") {
            return UsageError("unknown argument '" + std::string(arg) + "'");
        }
        if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "--seed") {
            if (!ParseUnsigned(value, seed))
                return UsageError("bad seed '" + std::string(value) + "'");
            haveSeed = true;
        } else if (arg == "--size") {
            if (!ParseSize(value, size)) return UsageError("bad size '" + std::string(value) + "'");
            haveSize = true;
        } else {
            output = argv[i];
        }
    }
    if (!haveSeed || !haveSize) return UsageError("--seed and --size are required");

    std::FILE* file = stdout;
    if (output) {
        file = std::fopen(output, "wb");
        if (!file) {
            std::fprintf(stderr, "sortiebook-loggen: cannot create '%s': %s\n", output,
                         std::strerror(errno));
            return 1;
        }
    }
    LogOutput out(file, size);
    Generator(seed, out, combat).Run();
    bool written = out.Finish();
    if (output && std::fclose(file) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "sortiebook-loggen: error writing '%s'\n",
                     output ? output : "standard output");
        return 1;
    }
    return 0;
}
