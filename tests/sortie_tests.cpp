// The combat record's scan: what each line shape of the log does to a sortie, and whole logs
// for each rule (where a sortie starts and ends, late lines, the precedence of fates, clocks
// out of order, victories), each with names inside names. Every log is also scanned for each
// of its pilots alone, through the reader's needles, and must give exactly that pilot's rows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryFile.h"
#include "TestSupport.h"
#include "log/Clock.h"
#include "log/LogReader.h"
#include "scan/NameStore.h"
#include "scan/SortieScan.h"

namespace sortiebook::testing {
namespace {

// Each sortie arrives by const reference and is copied here, so the tests can read it after the
// scan and its reader are gone. The vector keeps the order of the OnSortie calls, and the tests
// rely on it: they compare whole lists of rows and pick rows by index.
struct Collect final : SortieSink {
    std::vector<Sortie> sorties;
    void OnSortie(const Sortie& sortie) override { sorties.push_back(sortie); }
};

// Indexed by the number of the aircraft's fate, so the texts must stand in the order of the
// enumerators, with one for each. A fate added to the enumeration without a text here would be
// read past the end of the array.
const char* const kAircraftFates[] = {"not flown",
                                      "in flight at log end",
                                      "in flight at mission end",
                                      "left in flight",
                                      "landed",
                                      "crashed",
                                      "shot down"};
// Indexed by the number of the pilot's fate, under the same rule as the table above.
const char* const kPilotFates[] = {"unhurt",          "bailed out", "wounded",
                                   "heavily wounded", "captured",   "killed"};
// Describe skips Army::Unknown before it looks here, so a pilot who chose no army shows nothing,
// while one who chose the army None shows the word "None". The tests tell these two apart.
const char* const kArmies[] = {"", "Red", "Blue", "None"};

// A sortie in one line: pilot, aircraft, army, clocks, airborne time, fates, victims and state.
std::string Describe(const Sortie& s) {
    // The row is built from fixed separators so that tests can compare it whole and cut it at
    // known marks. EachLineShape looks for "] " after the clocks and "s " after the airborne time,
    // so a change to either mark must be made there too.
    std::string out = s.pilot + " " + s.aircraft;
    if (s.army != Army::Unknown) out += std::string(" ") + kArmies[static_cast<int>(s.army)];
    // The blanks between the clocks are written even when a clock is empty. A sortie that did not
    // take off therefore shows two blanks in a row, as in "[8:01:00 PM  8:03:00 PM] 0s", and the
    // expected rows must hold both.
    out += " [" + s.seat.text + " " + s.takeoff.text + " " + s.end.text + "] " +
           std::to_string(s.airborneSeconds) + "s ";
    out += kAircraftFates[static_cast<int>(s.aircraftFate)];
    // The shooter is printed whenever one is set, whatever the fate. A shooter wrongly kept on a
    // landed or crashed sortie would thus show up as a difference. An aircraft shot down by
    // landscape is expected to read plain "crashed", with no "by".
    if (!s.shotDownBy.empty()) out += " by " + s.shotDownBy;
    out += std::string(", ") + kPilotFates[static_cast<int>(s.pilotFate)];
    for (const Victory& v : s.victories) {
        // Victories come out in the order the sortie holds them, so the expected rows fix that
        // order as well. A kind other than Air and SharedAir is printed as ground, so a new kind
        // would need a branch of its own here.
        out += v.kind == VictoryKind::Air         ? " +air "
               : v.kind == VictoryKind::SharedAir ? " +shared "
                                                  : " +ground ";
        out += v.victim;
        if (v.friendly) out += " (friendly)";
    }
    // The flag decides, not the text: a result block that gave an empty state would still leave
    // the word "State" in the row, while a sortie without a result shows nothing.
    if (s.hasState) out += " State " + s.state;
    return out;
}

// Gives the scan each line the reader finds, with no choice by pilot, which makes its result the
// reference for the one-pilot scans. The kinds default to whatever SortieKinds holds when nothing
// is set.
std::vector<Sortie> ScanAll(std::string_view log, SortieKinds kinds = {}) {
    MemoryFile file(log);
    LogReader reader(file);
    Collect sink;
    SortieScan scan(kinds, sink);
    std::string_view piece;
    while (reader.ReadLogLine(piece)) scan.OnPiece(piece);
    // No line says that the log is over, so the scan has to be told. Rows such as "in flight at
    // log end" are expected only after this call.
    scan.OnEnd();
    return sink.sorties;
}

// Scans for one pilot the way a search for a single name reads a log: the reader hands over only
// pieces that hold one of the scan's needles. A needle missing from that set loses a line that
// ScanAll sees, and the comparison in Scan then fails.
std::vector<std::string> ScanPilot(std::string_view log, std::string_view pilot,
                                   SortieKinds kinds = {}) {
    MemoryFile file(log);
    LogReader reader(file);
    Collect sink;
    SortieScan scan(pilot, kinds, sink);
    // The needles are asked for again before each read, after the piece before it was handled. If
    // the scan changes what it looks for, as when its pilot takes another aircraft, the next read
    // already uses the new set.
    std::string_view piece;
    while (reader.NextPieceWith(scan.Needles(), piece)) scan.OnPiece(piece);
    scan.OnEnd();
    std::vector<std::string> rows;
    for (const Sortie& s : sink.sorties) rows.push_back(Describe(s));
    return rows;
}

// Every pilot's sorties, checked against each pilot's own scan.
std::vector<std::string> Scan(std::string_view log, SortieKinds kinds = {}) {
    // Kinds go to both scans alike, otherwise a mission left out of one and kept in the other
    // would look like a fault of the needles.
    const std::vector<Sortie> all = ScanAll(log, kinds);
    // The set holds each name once, so a pilot with several sorties is scanned alone once. Only
    // pilots with at least one sortie get here; a log that gives none, such as a seat before any
    // mission, runs no scan of its own.
    std::set<std::string> pilots;
    for (const Sortie& s : all) pilots.insert(s.pilot);
    for (const std::string& pilot : pilots) {
        std::vector<std::string> own;
        // Picking the pilot's rows out of the full list keeps their order, so the comparison also
        // checks that the pilot's own scan gives the sorties in the same order. Names are compared
        // whole: Ada's rows do not include those of Ada_2 or =X=Ada.
        for (const Sortie& s : all) {
            if (s.pilot == pilot) own.push_back(Describe(s));
        }
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns rows. A failed comparison therefore names its pilot and lets the test go on.
        EXPECT_EQ(ScanPilot(log, pilot, kinds), own) << "pilot " << pilot;
    }
    std::vector<std::string> rows;
    for (const Sortie& s : all) rows.push_back(Describe(s));
    return rows;
}

// Each row gives a raw line with its line end, then the date, clock and text expected from it.
// Where a line has no stamp, date and clock are empty and the text is the whole line without its
// end.
TEST(SplitStamp, EveryClockLayout) {
    struct Case {
        std::string_view line, date, clock, text;
    };
    // The rows follow from a few rules. A bracketed stamp ends at the first "]", and one blank
    // after it is dropped. Inside, the clock is the last word, or the last two when the last is AM
    // or PM, and the rest is the date: "[8:33 05 PM]" gives "8:33" and "05 PM", but "[8:33:05 QM]"
    // gives "8:33:05" and "QM". Without brackets the first word must be made of digits and colons,
    // so "14:5:016" is a clock while "14:50:1x" stays in the text.
    const Case cases[] = {
        {"[8:33:05 PM] Ada:Pe-8 in flight at 1 2\n", "", "8:33:05 PM", "Ada:Pe-8 in flight at 1 2"},
        {"[Sep 15, 2013 8:33:05 PM] Mission: net/x.mis is Playing\n", "Sep 15, 2013", "8:33:05 PM",
         "Mission: net/x.mis is Playing"},
        {"[15:20:01] Ada has connected\n", "", "15:20:01", "Ada has connected"},
        {"[5:20:01] Ada has connected\n", "", "5:20:01", "Ada has connected"},
        {"[15:20:01]Ada\n", "", "15:20:01", "Ada"},
        {"[5:20:01]]\n", "", "5:20:01", "]"},
        {"[5 20:01] Ada\n", "5", "20:01", "Ada"},
        {"[15:20:01\n", "", "", "[15:20:01"},
        // Twelve-hour clocks long and short, and stamps that only look like one.
        {"[12:33:05 AM] Ada\n", "", "12:33:05 AM", "Ada"},
        {"[8:33:05 PM] A\n", "", "8:33:05 PM", "A"},
        {"[8:33:05 PM]] Ada has connected\n", "", "8:33:05 PM", "] Ada has connected"},
        {"[8:33 05 PM] Ada has connected\n", "8:33", "05 PM", "Ada has connected"},
        {"[8:33:05 QM] Ada has connected\n", "8:33:05", "QM", "Ada has connected"},
        {"[8:33:05 AMX] Ada has connected\n", "8:33:05", "AMX", "Ada has connected"},
        {"[ AM] Ada has connected\n", "", " AM", "Ada has connected"},
        {"[] Ada has connected\n", "", "", "Ada has connected"},
        {"[a:b:c:d:e:f:g:h]\n", "", "a:b:c:d:e:f:g:h", ""},
        {"[a:b:c:d:e:f:g:h] \n", "", "a:b:c:d:e:f:g:h", ""},
        {"[a:b:c:d:e:f:gh]x\n", "", "a:b:c:d:e:f:gh", "x"},
        {"[Sep 15, 2013 8:33:05 AM] Ada has connected\n", "Sep 15, 2013", "8:33:05 AM",
         "Ada has connected"},
        {"[22.3.2009 19:56:26] Mission BEGIN\n", "22.3.2009", "19:56:26", "Mission BEGIN"},
        {"14:50:16 Ada:Pe-8 landed at 1 2\n", "", "14:50:16", "Ada:Pe-8 landed at 1 2"},
        {"14:50:16\n", "", "14:50:16", ""},
        {"14:5:016 Ada\n", "", "14:5:016", "Ada"},
        {"14:50:1x Ada\n", "", "", "14:50:1x Ada"},
        // A bridge keeps its leading blank; a line end written as CR LF loses both.
        {"[8:33:05 PM]  Bridge0 destroyed by Ada:Pe-8 at 1 2\r\n", "", "8:33:05 PM",
         " Bridge0 destroyed by Ada:Pe-8 at 1 2"},
        // Console text and result lines without a stamp.
        {"Name: \tAda\n", "", "", "Name: \tAda"},
        {"3 targets generated\n", "", "", "3 targets generated"},
        {"[no close\n", "", "", "[no close"},
    };
    // The three parts are checked separately and each failure prints the line, so one wrong split
    // shows which part went wrong and does not hide the rows after it.
    for (const Case& c : cases) {
        const StampedLine split = SplitStamp(c.line);
        EXPECT_EQ(split.date, c.date) << c.line;
        EXPECT_EQ(split.clock, c.clock) << c.line;
        EXPECT_EQ(split.text, c.text) << c.line;
    }
}

// Names of every length up to 40 bytes, and each with one byte changed at each place: the
// index finds every name it holds, and none of the others.
TEST(NameIndex, EveryLengthAndEveryPlace) {
    // The index is built over the store, so a name has to be in the store before its position is
    // added to the index. Both start empty and one name is added for each length, which makes a
    // name's position equal to its length.
    NameStore names;
    NameIndex index(names);
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string name;
        // The first letter moves on with the length, so no stored name is the start of the next:
        // length 2 gives "cd" and length 3 gives "def". Past "z" the letters start again at "a".
        // Length 0 gives the empty name, which must be found too, at position 0.
        for (std::size_t k = 0; k < n; ++k) name += static_cast<char>('a' + (n + k) % 26);
        names.push_back(name);
        index.Add(names.size() - 1);
    }
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string name(names[n]);
        EXPECT_EQ(index.IndexOf(name), n);
        // "#" is not among the letters used, so the changed name equals no stored one, yet it has
        // the length of a stored name and differs from it in one byte. A lookup that skipped any
        // byte of a name, at its end or between two blocks, would find it wrongly.
        for (std::size_t k = 0; k < n; ++k) {
            std::string other = name;
            other[k] = '#';
            EXPECT_EQ(index.IndexOf(other), NameIndex::kNone) << other;
        }
        // One byte more gives the length of the next stored name, so the lookup cannot refuse it
        // by length alone, except after the 40-byte name, where no stored name is that long.
        EXPECT_EQ(index.IndexOf(name + "#"), NameIndex::kNone);
    }
}

TEST(GroundVictim, UnitsMembersAndBridgesButNotBuildingsOrTrees) {
    // A static unit is a number, "_Static" and nothing more. A chief may stand alone or carry a
    // member number, so both "0_Chief" and "3_Chief12" count. A bridge needs its number, with or
    // without the leading blank.
    for (std::string_view victim :
         {"0_Static", "12_Static", "0_Chief", "0_Chief0", "3_Chief12", " Bridge0", "Bridge17"}) {
        EXPECT_TRUE(IsGroundVictim(victim)) << victim;
    }
    // Most of these are one step away from a name that counts: "_Static" lacks the number before
    // it, "0_Static1" has one after it, "0_Chiefs" has a letter where only digits may follow, and
    // " Bridge" has no number. The chute text must not pass for a ground victim either.
    for (std::string_view victim :
         {"3do/Buildings/Finland/CenterHouse1_w/live.sim", "3do/Tree/Line_W/live.sim", "r01000",
          "Ada:Pe-8", "_Static", "0_Static1", "0_Chiefs", " Bridge", "Ada:Pe-8(0) has chute"}) {
        EXPECT_FALSE(IsGroundVictim(victim)) << victim;
    }
}

// Ada (Red) flies a Pe-8; Bob (Blue) a Yak-3, Cid (Red) a La-5; Ada_2 and =X=Ada, whose names
// hold Ada's, fly too. Then one line, then the log ends.
const std::string kPrologue =
    "[Sep 15, 2013 8:33:05 PM] Mission: net/dogfight/Place/Name.mis is Playing\n"
    "[8:33:06 PM] Mission BEGIN\n"
    "[8:33:10 PM] Ada selected army Red at 1.0 2.0\n"
    "[8:33:11 PM] Bob selected army Blue at 1.0 2.0\n"
    "[8:33:12 PM] Cid selected army Red at 1.0 2.0\n"
    "[8:34:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1.0 2.0\n"
    "[8:34:01 PM] Bob:Yak-3(0) seat occupied by Bob at 1.0 2.0\n"
    "[8:34:02 PM] Cid:La-5(0) seat occupied by Cid at 1.0 2.0\n"
    "[8:34:03 PM] Ada_2:Pe-8(0) seat occupied by Ada_2 at 1.0 2.0\n"
    "[8:34:04 PM] =X=Ada:Pe-8(0) seat occupied by =X=Ada at 1.0 2.0\n"
    "[8:35:00 PM] Ada:Pe-8 in flight at 1.0 2.0\n";

// What one line of each shape makes of Ada's sortie (the first row), and of the others'
// when it touches them.
TEST(SortieScan, EachLineShape) {
    struct Case {
        std::string line;
        std::string ada;     // Ada's sortie from its fate on
        std::string others;  // the other sorties' fates and victories, when touched
    };
    // Ada's sortie is still up when the log ends: it ends at its own last line.
    const std::string up = "300s in flight at log end, unhurt";
    // Ada's takeoff is at 8:35:00 and the tested line at 8:40:00. A line that counts as hers moves
    // her last clock to 8:40:00, which makes 300 s; one that does not leaves it at the takeoff,
    // which makes 0 s. The time alone thus tells whether a line was taken as hers, even when it
    // changes no fate.
    const std::string idle = "0s in flight at log end, unhurt";
    // Some rows look alike but must differ. Damage to her aircraft moves her clock, while a
    // gunner's death or a destroyed building does not, although her aircraft is named. "Mission:
    // RED WON" has the prefix of a mission start but ends nothing, while a line with a mission
    // file ends all five sorties. A victim is marked friendly only for the shooter of the same
    // army, so one shared loss reads differently for Bob and for Cid.
    const Case cases[] = {
        // What happens to the aircraft.
        {"Ada:Pe-8 landed at 1.0 2.0", "300s landed, unhurt", ""},
        {"Ada:Pe-8 crashed at 1.0 2.0", "300s crashed, unhurt", ""},
        {"Ada:Pe-8 damaged on the ground at 1.0 2.0", up, ""},
        {"Ada:Pe-8 damaged by Bob:Yak-3 at 1.0 2.0", up, ""},
        {"Ada:Pe-8 damaged by r01000 at 1.0 2.0", up, ""},
        {"Ada:Pe-8 damaged by 0_Static at 1.0 2.0", up, ""},
        {"Ada:Pe-8 damaged by 0_Chief0 at 1.0 2.0", up, ""},
        {"Ada:Pe-8 damaged by landscape at 1.0 2.0", up, ""},
        {"Ada:Pe-8 turned landing lights off at 1.0 2.0", up, ""},
        {"Ada:Pe-8 turned wingtip smokes on at 1.0 2.0", up, ""},
        {"Ada:Pe-8 loaded weapons '40fab100' fuel 40%", up, ""},
        {"Ada:Pe-8 shot down by Bob:Yak-3 at 1.0 2.0", "300s shot down by Bob:Yak-3, unhurt",
         "Bob:+air Ada:Pe-8"},
        {"Ada:Pe-8 shot down by r01000 at 1.0 2.0", "300s shot down by r01000, unhurt", ""},
        {"Ada:Pe-8 shot down by 0_Static at 1.0 2.0", "300s shot down by 0_Static, unhurt", ""},
        {"Ada:Pe-8 shot down by 0_Chief at 1.0 2.0", "300s shot down by 0_Chief, unhurt", ""},
        {"Ada:Pe-8 shot down by landscape at 1.0 2.0", "300s crashed, unhurt", ""},
        {"Ada:Pe-8 shot down by Bob:Yak-3 and Cid:La-5 at 1.0 2.0",
         "300s shot down by Bob:Yak-3 and Cid:La-5, unhurt",
         "Bob:+shared Ada:Pe-8 Cid:+shared Ada:Pe-8 (friendly)"},
        {"Ada:Pe-8 shot down by Bob:Yak-3 and r01000 at 1.0 2.0",
         "300s shot down by Bob:Yak-3 and r01000, unhurt", "Bob:+shared Ada:Pe-8"},
        // What happens to a person; crew position 1 is a gunner, not Ada.
        {"Ada:Pe-8(0) bailed out at 1.0 2.0", "300s in flight at log end, bailed out", ""},
        {"Ada:Pe-8(0) successfully bailed out at 1.0 2.0", "300s in flight at log end, bailed out",
         ""},
        {"Ada:Pe-8(0) was captured at 1.0 2.0", "300s in flight at log end, captured", ""},
        {"Ada:Pe-8(0) was wounded at 1.0 2.0", "300s in flight at log end, wounded", ""},
        {"Ada:Pe-8(0) was heavily wounded at 1.0 2.0", "300s in flight at log end, heavily wounded",
         ""},
        {"Ada:Pe-8(0) was killed at 1.0 2.0", "300s in flight at log end, killed", ""},
        {"Ada:Pe-8(0) was killed by Bob:Yak-3 at 1.0 2.0", "300s in flight at log end, killed", ""},
        {"Ada:Pe-8(0) was killed by 0_Chief0 at 1.0 2.0", "300s in flight at log end, killed", ""},
        {"Ada:Pe-8(0) was killed in his chute by Bob:Yak-3 at 1.0 2.0",
         "300s in flight at log end, killed", ""},
        {"Ada:Pe-8(0) has chute destroyed by Bob:Yak-3 at 1.0 2.0",
         "300s in flight at log end, killed", ""},
        {"Ada:Pe-8(1) was killed at 1.0 2.0", idle, ""},
        // What Ada's aircraft destroys; Cid is of her army, Bob of the other.
        {"r01000 shot down by Ada:Pe-8 at 1.0 2.0", up + " +air r01000", ""},
        {"Bob:Yak-3 shot down by Ada:Pe-8 at 1.0 2.0", up + " +air Bob:Yak-3",
         "Bob:shot down by Ada:Pe-8"},
        {"Cid:La-5 shot down by Ada:Pe-8 at 1.0 2.0", up + " +air Cid:La-5 (friendly)",
         "Cid:shot down by Ada:Pe-8"},
        {"r01000 shot down by Ada:Pe-8 and Bob:Yak-3 at 1.0 2.0", up + " +shared r01000",
         "Bob:+shared r01000"},
        {"r01000 shot down by r01001 and Ada:Pe-8 at 1.0 2.0", up + " +shared r01000", ""},
        {"0_Static destroyed by Ada:Pe-8 at 1.0 2.0", up + " +ground 0_Static", ""},
        {"0_Chief destroyed by Ada:Pe-8 at 1.0 2.0", up + " +ground 0_Chief", ""},
        {"0_Chief0 destroyed by Ada:Pe-8 at 1.0 2.0", up + " +ground 0_Chief0", ""},
        {" Bridge0 destroyed by Ada:Pe-8 at 1.0 2.0", up + " +ground  Bridge0", ""},
        {"3do/Buildings/Finland/CenterHouse1_w/live.sim destroyed by Ada:Pe-8 at 1.0 2.0", idle,
         ""},
        {"3do/Tree/Line_W/live.sim destroyed by Ada:Pe-8 at 1.0 2.0", idle, ""},
        // Lines about names that hold Ada's, and AI among themselves.
        {"Ada_2:Pe-8 shot down by Bob:Yak-3 at 1.0 2.0", idle,
         "Bob:+air Ada_2:Pe-8 Ada_2:shot down by Bob:Yak-3"},
        {"=X=Ada:Pe-8(0) was killed at 1.0 2.0", idle, "=X=Ada:killed"},
        {"r01000 shot down by Ada_2:Pe-8 at 1.0 2.0", idle, "Ada_2:+air r01000"},
        {"r01000 shot down by =X=Ada:Pe-8 and Ada_2:Pe-8 at 1.0 2.0", idle,
         "Ada_2:+shared r01000 =X=Ada:+shared r01000"},
        {"r01000 landed at 1.0 2.0", idle, ""},
        {"r01000 removed at 1.0 2.0", idle, ""},
        {"0_Static destroyed by r01001 at 1.0 2.0", idle, ""},
        // A human's session.
        {"Ada has connected", idle, ""},
        {"Ada is trying to occupy seat r01000(0)", idle, ""},
        {"Ada entered refly menu", "300s left in flight, unhurt", ""},
        {"Ada has disconnected", "300s left in flight, unhurt", ""},
        {"Ada_2 entered refly menu", idle, ""},
        // Mission lines.
        {"Mission END", "300s in flight at mission end, unhurt", ""},
        {"Mission: RED WON", idle, ""},
        {"Target 3 Complete", idle, ""},
        {"Mission: net/coop/Other/Place.mis is Playing", "300s in flight at mission end, unhurt",
         ""},
    };
    for (const Case& c : cases) {
        // Scan also runs each of the five pilots alone over this log, so every line shape is
        // tested both by the full scan and through the needles.
        const std::string log = kPrologue + "[8:40:00 PM] " + c.line + "\n";
        const std::vector<std::string> rows = Scan(log);
        // No tested line seats anyone, so the five seats of the prologue give five rows each time,
        // even when the line starts another mission. The check must stop the test on failure, as
        // the rows are indexed below.
        ASSERT_EQ(rows.size(), 5u) << c.line;
        const std::string& ada = rows[0];
        // Ada sits down first, so hers is the first row. The first "] " closes her clocks; cutting
        // after it drops name, aircraft, army and clocks, and "300s landed, unhurt" is left to
        // compare.
        EXPECT_EQ(ada.substr(ada.find("] ") + 2), c.ada) << c.line;
        // What the other sorties show beyond "not flown, unhurt" and the seat's clock.
        std::string others;
        // The other rows are shortened to what the tested line changed. Bob's "Bob Yak-3 Blue
        // [8:34:01 PM  8:40:00 PM] 0s not flown, unhurt +air Ada:Pe-8" becomes "Bob:+air
        // Ada:Pe-8", and a row with nothing new is left out, so most cases expect an empty text.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const std::string& row = rows[i];
            // The name is taken up to the first blank, which works because no name in the prologue
            // holds one.
            const std::string pilot = row.substr(0, row.find(' '));
            // The search for "s " starts only at the end of the clocks, so an "s" in a name or an
            // aircraft cannot be taken for the end of the airborne time.
            std::string rest = row.substr(row.find("s ", row.find("] ")) + 2);
            const std::string plain[] = {"not flown, unhurt", "in flight at log end, unhurt"};
            if (rest == plain[0] || rest == plain[1]) continue;
            // The numbers here and below are the lengths of the prefixes just tested: 18, 29 and
            // 11 characters. The longer "not flown, unhurt " has to be tried before "not flown, ",
            // or a victory would come out as "unhurt +air" and match no case. The short one then
            // serves rows with another fate, turning "not flown, killed" into "killed".
            if (rest.starts_with("not flown, unhurt ")) rest = rest.substr(18);
            if (rest.starts_with("in flight at log end, unhurt ")) rest = rest.substr(29);
            if (rest.starts_with("not flown, ")) rest = rest.substr(11);
            if (rest.starts_with("left in flight")) rest = "left";
            // Cutting at the comma leaves the shooter and drops the pilot's fate, so Bob's loss
            // reads "shot down by Ada:Pe-8".
            if (rest.starts_with("shot down by ")) rest = rest.substr(0, rest.find(','));
            if (!others.empty()) others += " ";
            others += pilot + ":" + rest;
        }
        EXPECT_EQ(others, c.others) << c.line;
    }
}

// A whole log and the rows it must give, in the order of their seats. The name says which rule the
// case stands for and is printed when the rows differ.
struct LogCase {
    const char* name;
    std::string log;
    std::vector<std::string> rows;
};

void CheckCases(const std::vector<LogCase>& cases) {
    // A case that fails does not stop the ones after it. Since Scan does the reading, each log
    // here is also read once more for each of its pilots.
    for (const LogCase& c : cases) EXPECT_EQ(Scan(c.log), c.rows) << c.name;
}

// Logs begin with this line because a seat taken before any mission starts gives no sortie. It
// also carries the date and an evening clock, which the lines after it continue without a date.
const std::string kStart =
    "[Sep 15, 2013 8:00:00 PM] Mission: net/dogfight/Place/Name.mis is Playing\n";

// A clock in each layout a line's stamp takes, in brackets and bare, and texts that only look
// like a common one, read as the log's clock rule reads them: the seat's as it is, the
// takeoff's on the day the sortie's clocks put it (a clock past 24 hours moves it).
TEST(SortieScan, ClocksReadAsTheClockRuleReadsThem) {
    // The list mixes clocks of both kinds, with and without a leading zero, with hours, minutes or
    // seconds out of range, with letters among the digits, with too many digits, and with PM
    // joined to the seconds.
    for (const std::string clock :
         {"20:15:30", "8:15:30", "08:15:30", "9:05:07 AM", "12:00:05 AM", "12:30:00 PM",
          "11:59:59 PM", "0:00:00 AM", "13:00:00 PM", "99:99:99", "1x:00:00", "8:15:3x PM",
          "2:15830 PM", "20800:00", "123:00:00", "8:15:30PM"}) {
        for (const bool bracketed : {true, false}) {
            const std::string stamp = bracketed ? "[" + clock + "] " : clock + " ";
            // Seat and takeoff carry the same stamp, so whatever the clock means, both must come
            // from the same reading of it. In the bare form a following "AM" or "PM" is no longer
            // part of the clock and stands before the aircraft's name; one sortie is still
            // expected.
            const std::vector<Sortie> sorties =
                ScanAll(kStart + stamp + "Ada:Pe-8(0) seat occupied by Ada at 1 2\n" + stamp +
                        "Ada:Pe-8 in flight at 1 2\n");
            ASSERT_EQ(sorties.size(), 1u) << stamp;
            // A bare clock is its digits and colons alone; a bare text that is no clock has
            // none.
            const SortieClock& seat = sorties[0].seat;
            // In brackets the text is kept as written even when it is no clock, as with
            // "1x:00:00". For the bare form the text is not checked here.
            if (bracketed) {
                EXPECT_EQ(seat.text, clock);
            }
            // Without a known clock there are no seconds to compare. The sortie itself was already
            // required above, so an unreadable stamp must not lose it.
            if (!seat.known) continue;
            EXPECT_EQ(seat.seconds, ClockToSeconds(seat.text)) << stamp;
            // The takeoff may be placed on another day than the seat, but only whole days apart,
            // so the remainder after dividing by a day must be 0. Comparing the seconds directly
            // would fail for clocks that run past a day.
            EXPECT_EQ((sorties[0].takeoff.seconds - ClockToSeconds(seat.text)) % kSecondsPerDay, 0)
                << stamp;
        }
    }
}

TEST(SortieScan, WhereSortiesStartAndEnd) {
    // Rows come in the order of the seats, not of the ends: Ada's first sortie ends at 8:03, after
    // Ada_2's at 8:02, yet stands before it. A sortie cut off by the next mission's start runs to
    // that start, 8:02 to 9:00 being 3480 s. One cut off by the log's end runs only to its own
    // last line: Ada gets 60 s up to 9:04, although the log goes on to 9:05. Old Moose stays
    // landed after 180 s, as the crashes belong to other names.
    CheckCases({
        {"a seat in the same aircraft is a change of crew position",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:30:00 PM] Ada:Pe-8 landed at 1 2\n"
                  "[8:31:00 PM] Ada:Pe-8(1) seat occupied by Ada at 1 2\n"
                  "[8:32:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:33:00 PM] Ada entered refly menu\n",
         {"Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:33:00 PM] 1680s landed, unhurt"}},
        {"a seat in another aircraft, a disconnect, Mission END; Ada_2's lines end none of them",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:01:30 PM] Ada_2:Pe-8(0) seat occupied by Ada_2 at 1 2\n"
                  "[8:02:00 PM] Ada_2 entered refly menu\n"
                  "[8:03:00 PM] Ada:Yak-3(0) seat occupied by Ada at 1 2\n"
                  "[8:04:00 PM] Ada:Yak-3 in flight at 1 2\n"
                  "[8:05:00 PM] Ada_2 has disconnected\n"
                  "[8:06:00 PM] Ada has disconnected\n"
                  "[8:07:00 PM] Ada:La-5(0) seat occupied by Ada at 1 2\n"
                  "[8:08:00 PM] Ada:La-5 in flight at 1 2\n"
                  "[8:09:00 PM] Mission END\n",
         {"Ada Pe-8 [8:01:00 PM  8:03:00 PM] 0s not flown, unhurt",
          "Ada_2 Pe-8 [8:01:30 PM  8:02:00 PM] 0s not flown, unhurt",
          "Ada Yak-3 [8:03:00 PM 8:04:00 PM 8:06:00 PM] 120s left in flight, unhurt",
          "Ada La-5 [8:07:00 PM 8:08:00 PM 8:09:00 PM] 60s in flight at mission end, unhurt"}},
        {"the next mission's start, and the log's end with one sortie up and one on the ground",
         kStart +
             "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
             "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n" +
             "[Sep 15, 2013 9:00:00 PM] Mission: net/dogfight/Place/Next.mis is Playing\n"
             "[9:01:00 PM] =X=Ada:Pe-8(0) seat occupied by =X=Ada at 1 2\n"
             "[9:02:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
             "[9:03:00 PM] Ada:Pe-8 in flight at 1 2\n"
             "[9:04:00 PM] Ada:Pe-8 damaged by r01000 at 1 2\n"
             "[9:05:00 PM] =X=Ada:Pe-8 in flight at 1 2\n",
         {"Ada Pe-8 [8:01:00 PM 8:02:00 PM 9:00:00 PM] 3480s in flight at mission end, unhurt",
          "=X=Ada Pe-8 [9:01:00 PM 9:05:00 PM 9:05:00 PM] 0s in flight at log end, unhurt",
          "Ada Pe-8 [9:02:00 PM 9:03:00 PM 9:04:00 PM] 60s in flight at log end, unhurt"}},
        {"names with blanks, beside lines whose first word is as long as theirs",
         kStart + "[8:01:00 PM] Old Moose:Pe-8(0) seat occupied by Old Moose at 1 2\n"
                  "[8:01:10 PM] Old Hand:Yak-3(0) seat occupied by Old Hand at 1 2\n"
                  "[8:02:00 PM] Old Moose:Pe-8 in flight at 1 2\n"
                  "[8:03:00 PM] Olx Moose:Pe-8 crashed at 1 2\n"
                  "[8:03:30 PM] Old Moose:Pe-8(0) was wounded at 1 2\n"
                  "[8:04:00 PM] Moose:Pe-8 crashed at 1 2\n"
                  "[8:05:00 PM] Old Moose:Pe-8 landed at 1 2\n"
                  "[8:06:00 PM] Old Moose entered refly menu\n",
         {"Old Moose Pe-8 [8:01:00 PM 8:02:00 PM 8:06:00 PM] 180s landed, wounded",
          "Old Hand Yak-3 [8:01:10 PM  8:01:10 PM] 0s not flown, unhurt"}},
        {"a seat held when the log ends, never flown, is still listed",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n",
         {"Ada Pe-8 [8:01:00 PM  8:01:00 PM] 0s not flown, unhurt"}},
        {"a seat before any mission starts belongs to none",
         "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n",
         {}},
    });
}

// Thousands of pilots seated at once (their sorties kept past the first thousand), a clock too
// long to keep with the sortie's own, and a second mission whose sorties must carry nothing of
// the first's victories, losses and crews.
TEST(SortieScan, ACrowdedMissionLongClocksAndTheNextMission) {
    // Read only with ScanAll, as Scan would go through this log once more for each of the 2500
    // pilots.
    constexpr int kPilots = 2500;
    std::string log = "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/a/B.mis is Playing\n";
    for (int i = 0; i < kPilots; ++i) {
        const std::string name = "P" + std::to_string(i);
        log += "[8:00:00 PM] " + name + ":Hawk(0) seat occupied by " + name + " at 1 2\n";
    }
    // P10 leaves his own aircraft for a crew seat in P9's, which must close his first sortie and
    // open a second. The stamp of P9's exit has no blank in it, so all of it is the clock. In the
    // second mission P8, shot down in the first, flies again under the same aircraft name, and P7
    // takes a crew seat in an aircraft whose pilot has no seat there.
    log +=
        "[8:00:30 PM] P9:Hawk(1) seat occupied by P10 at 1 2\n"
        "[8:01:00 PM] P7:Hawk in flight at 1 2\n"
        "[8:02:00 PM] P8:Hawk shot down by P7:Hawk at 1 2\n"
        "[2020-01-01T20:03:00.125] P9 entered refly menu\n"
        "[8:04:00 PM] Mission END\n"
        "[Jan 1, 2020 9:00:00 PM] Mission: net/dogfight/a/C.mis is Playing\n"
        "[9:00:00 PM] P8:Hawk(0) seat occupied by P8 at 1 2\n"
        "[9:00:01 PM] P9:Hawk(1) seat occupied by P7 at 1 2\n"
        "[9:01:00 PM] P8:Hawk in flight at 1 2\n"
        "[9:01:30 PM] r02000 shot down by P8:Hawk at 1 2\n"
        "[9:02:00 PM] P8:Hawk landed at 1 2\n";
    const std::vector<Sortie> sorties = ScanAll(log);
    // The three beyond one for each pilot are P10's second seat and the seats of P8 and P7 in the
    // second mission. The test has to stop if the count is wrong, since fixed positions are read
    // below.
    ASSERT_EQ(sorties.size(), std::size_t{kPilots} + 3);
    for (int i = 0; i < kPilots; ++i) {
        // All these seats have the same clock, so their order can come only from the order of the
        // lines, not from sorting by time.
        ASSERT_EQ(sorties[i].pilot, "P" + std::to_string(i)) << "in seat order";
        // The mission is its path alone, without "is Playing", and the date comes from the
        // mission's stamp, as the seat lines have none. Both must hold for the sorties past the
        // first thousand too.
        EXPECT_EQ(sorties[i].mission, "net/dogfight/a/B.mis");
        EXPECT_EQ(sorties[i].date, "Jan 1, 2020");
    }
    EXPECT_EQ(Describe(sorties[7]),
              "P7 Hawk [8:00:00 PM 8:01:00 PM 8:04:00 PM] 180s in flight at mission end, unhurt "
              "+air P8:Hawk");
    // P8 was lost without an "in flight" line, so he has no takeoff clock and no airborne time,
    // yet the loss and its shooter count. He did not leave his seat, so the sortie ends with the
    // mission at 8:04.
    EXPECT_EQ(Describe(sorties[8]),
              "P8 Hawk [8:00:00 PM  8:04:00 PM] 0s shot down by P7:Hawk, unhurt");
    // The long clock must come back whole, though it is far longer than the usual ones.
    EXPECT_EQ(Describe(sorties[9]),
              "P9 Hawk [8:00:00 PM  2020-01-01T20:03:00.125] 0s not flown, unhurt");
    // His change of aircraft at 8:00:30 ends this sortie; the crew seat he took then is the row at
    // position 2500, after all the first seats.
    EXPECT_EQ(Describe(sorties[10]), "P10 Hawk [8:00:00 PM  8:00:30 PM] 0s not flown, unhurt");
    EXPECT_EQ(Describe(sorties[kPilots - 1]),
              "P2499 Hawk [8:00:00 PM  8:04:00 PM] 0s not flown, unhurt");
    EXPECT_EQ(Describe(sorties[kPilots]), "P10 Hawk [8:00:30 PM  8:04:00 PM] 0s not flown, unhurt");
    // Airborne from 9:01 to 9:02, with the victory of 9:01:30. A loss or a shooter in this row
    // would have been carried over from the first mission.
    EXPECT_EQ(Describe(sorties[kPilots + 1]),
              "P8 Hawk [9:00:00 PM 9:01:00 PM 9:02:00 PM] 60s landed, unhurt +air r02000");
    EXPECT_EQ(sorties[kPilots + 1].mission, "net/dogfight/a/C.mis");
    // In the first mission P7 had a takeoff and a victory; neither may appear here. With no
    // Mission END and no later line about him or P9's aircraft, he ends at his own seat line.
    EXPECT_EQ(Describe(sorties[kPilots + 2]),
              "P7 Hawk [9:00:01 PM  9:00:01 PM] 0s not flown, unhurt");
}

TEST(SortieScan, LateLinesCountForTheSortieThatFlewTheAircraft) {
    // A late line is matched by the aircraft it names, so Ada's capture at 8:13:30 goes to the
    // Pe-8 she left at 8:11 and not to the Yak-3 she sits in. Airborne time stops at the loss or
    // at her leaving, whichever has the earlier clock: a crash at 8:16 after leaving at 8:11 gives
    // 540 s from 8:02, while a loss stamped 8:10:30 but written after the 8:11 line gives 510 s.
    CheckCases({
        {"a parachute landing and a capture after the pilot took a new aircraft",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:10:00 PM] Ada:Pe-8 shot down by Bob:Yak-3 at 1 2\n"
                  "[8:10:05 PM] Ada:Pe-8(0) bailed out at 1 2\n"
                  "[8:11:00 PM] Ada entered refly menu\n"
                  "[8:12:00 PM] Ada:Yak-3(0) seat occupied by Ada at 1 2\n"
                  "[8:13:00 PM] Ada:Pe-8(0) successfully bailed out at 1 2\n"
                  "[8:13:30 PM] Ada:Pe-8(0) was captured at 1 2\n"
                  "[8:14:00 PM] Ada:Yak-3 in flight at 1 2\n"
                  "[8:20:00 PM] Mission END\n",
         {"Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:11:00 PM] 480s shot down by Bob:Yak-3, captured",
          "Ada Yak-3 [8:12:00 PM 8:14:00 PM 8:20:00 PM] 360s in flight at mission end, unhurt"}},
        {"a kill credited after the shooter was lost and its pilot flies again",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:10:00 PM] Ada:Pe-8 crashed at 1 2\n"
                  "[8:11:00 PM] Ada:La-5(0) seat occupied by Ada at 1 2\n"
                  "[8:12:00 PM] r01000 shot down by Ada:Pe-8 at 1 2\n"
                  "[8:13:00 PM] r01001 shot down by Ada:La-5 at 1 2\n"
                  "[8:14:00 PM] r01002 shot down by Ada_2:La-5 at 1 2\n",
         {"Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:11:00 PM] 480s crashed, unhurt +air r01000",
          "Ada La-5 [8:11:00 PM  8:13:00 PM] 0s not flown, unhurt +air r01001"}},
        {"an aircraft lost after its pilot left it: airborne until he left, not twice",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:02:30 PM] =X=Ada:Pe-8(0) seat occupied by =X=Ada at 1 2\n"
                  "[8:03:00 PM] =X=Ada:Pe-8 in flight at 1 2\n"
                  "[8:10:00 PM] Ada:Pe-8(0) bailed out at 1 2\n"
                  "[8:11:00 PM] Ada entered refly menu\n"
                  "[8:12:00 PM] Ada:Yak-3(0) seat occupied by Ada at 1 2\n"
                  "[8:14:00 PM] Ada:Yak-3 in flight at 1 2\n"
                  "[8:15:00 PM] =X=Ada:Pe-8 landed at 1 2\n"
                  "[8:16:00 PM] Ada:Pe-8 crashed at 1 2\n"
                  "[8:20:00 PM] Mission END\n",
         {"Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:11:00 PM] 540s crashed, bailed out",
          "=X=Ada Pe-8 [8:02:30 PM 8:03:00 PM 8:20:00 PM] 720s landed, unhurt",
          "Ada Yak-3 [8:12:00 PM 8:14:00 PM 8:20:00 PM] 360s in flight at mission end, unhurt"}},
        {"a loss written out of order after the pilot left: airborne until the loss",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:11:00 PM] Ada entered refly menu\n"
                  "[8:10:30 PM] Ada:Pe-8 shot down by Bob:Yak-3 at 1 2\n"
                  "[8:20:00 PM] Mission END\n",
         {"Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:11:00 PM] 510s shot down by Bob:Yak-3, unhurt"}},
    });
}

// The cases the lines leave open, decided as a squadron's logbook would have them.
TEST(SortieScan, FatesByPrecedence) {
    // Each case starts with the same seat and a takeoff at 8:02:00, so its airborne time can be
    // checked by hand: up to 8:10 is 480 s, up to 8:20 is 1080 s and up to 8:30 is 1680 s.
    const std::string seat = kStart +
                             "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                             "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n";
    // Ada leaves at 8:30:00 in each case, so the cases differ only in airborne time and fates,
    // which are added to this beginning.
    const std::string head = "Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:30:00 PM] ";
    // For the aircraft, a named shooter outranks a landing, a crash and the landscape, and the
    // first named shooter stays. The time is fixed by the first event that ends the flight, so a
    // loss at 8:25 after a landing at 8:20 changes the fate but leaves 1080 s. For the pilot, the
    // graver fate stays whatever the order of the lines. A bail-out, capture or death does not end
    // the aircraft's flight, hence 1680 s and "left in flight" in those cases.
    CheckCases({
        {"landed, then damaged on the ground in the same second: landed",
         seat + "[8:20:00 PM] Ada:Pe-8 landed at 1 2\n"
                "[8:20:00 PM] Ada:Pe-8 damaged on the ground at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "1080s landed, unhurt"}},
        {"landed, then shot up on the ground: shot down, airborne until the touchdown",
         seat + "[8:20:00 PM] Ada:Pe-8 landed at 1 2\n"
                "[8:25:00 PM] Ada:Pe-8 shot down by Bob:Yak-3 at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "1080s shot down by Bob:Yak-3, unhurt"}},
        {"shot down, then the wreck crashes and is shot again: the first shooter keeps it",
         seat + "[8:10:00 PM] Ada:Pe-8 shot down by Bob:Yak-3 at 1 2\n"
                "[8:10:30 PM] Ada:Pe-8 shot down by Cid:La-5 at 1 2\n"
                "[8:11:00 PM] Ada:Pe-8 crashed at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "480s shot down by Bob:Yak-3, unhurt"}},
        {"crashed, then a shooter credited: shot down",
         seat + "[8:10:00 PM] Ada:Pe-8 crashed at 1 2\n"
                "[8:10:30 PM] Ada:Pe-8 shot down by Bob:Yak-3 at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "480s shot down by Bob:Yak-3, unhurt"}},
        {"shot down by the ground, then by a pilot: shot down by the pilot",
         seat + "[8:10:00 PM] Ada:Pe-8 shot down by landscape at 1 2\n"
                "[8:10:01 PM] Ada:Pe-8 shot down by Bob:Yak-3 at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "480s shot down by Bob:Yak-3, unhurt"}},
        {"bailed out, then captured: captured",
         seat + "[8:10:00 PM] Ada:Pe-8(0) bailed out at 1 2\n"
                "[8:12:00 PM] Ada:Pe-8(0) was captured at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "1680s left in flight, captured"}},
        {"killed, then a late parachute line: killed",
         seat + "[8:10:00 PM] Ada:Pe-8(0) was killed at 1 2\n"
                "[8:12:00 PM] Ada:Pe-8(0) successfully bailed out at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "1680s left in flight, killed"}},
        {"wounded, then heavily wounded, then wounded again: heavily wounded",
         seat + "[8:10:00 PM] Ada:Pe-8(0) was wounded at 1 2\n"
                "[8:11:00 PM] Ada:Pe-8(0) was heavily wounded at 1 2\n"
                "[8:12:00 PM] Ada:Pe-8(0) was wounded at 1 2\n"
                "[8:20:00 PM] Ada:Pe-8 landed at 1 2\n"
                "[8:30:00 PM] Ada entered refly menu\n",
         {head + "1080s landed, heavily wounded"}},
    });
}

TEST(SortieScan, ClocksOutOfOrderAndPastMidnight) {
    // A clock that steps back a little is a line out of order, not a new day. A landing two
    // seconds before the takeoff must give 0 s, not a day less two seconds. Across midnight the
    // clock does pass to the next day: 11:59:58 PM to 12:20:00 AM is 1202 s, and the 11:59:59 PM
    // line written after 12:05 AM must not add a second day. Lines without a stamp leave the
    // clocks alone, so 23:56 to 00:10 stays 840 s.
    CheckCases({
        {"a landing written before the takeoff: no negative time, no day added",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:05:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:04:58 PM] Ada:Pe-8 landed at 1 2\n"
                  "[8:06:00 PM] Ada entered refly menu\n",
         {"Ada Pe-8 [8:01:00 PM 8:05:00 PM 8:06:00 PM] 0s landed, unhurt"}},
        {"lines a few minutes back, then on: the flight ends at the landing",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:05:00 PM] Ada:Pe-8 in flight at 1 2\n"
                  "[8:09:00 PM] r01000 shot down by Ada:Pe-8 at 1 2\n"
                  "[8:07:00 PM] Ada:Pe-8 landed at 1 2\n"
                  "[8:08:00 PM] Ada entered refly menu\n",
         {"Ada Pe-8 [8:01:00 PM 8:05:00 PM 8:08:00 PM] 120s landed, unhurt +air r01000"}},
        {"a flight past midnight, with a line out of order across it",
         "[Sep 15, 2013 11:50:00 PM] Mission: net/dogfight/Place/Name.mis is Playing\n"
         "[11:55:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
         "[11:59:58 PM] Ada:Pe-8 in flight at 1 2\n"
         "[12:00:03 AM] Ada_2:Pe-8(0) seat occupied by Ada_2 at 1 2\n"
         "[12:05:00 AM] r01000 shot down by Ada:Pe-8 at 1 2\n"
         "[11:59:59 PM] r01001 shot down by Ada:Pe-8 at 1 2\n"
         "[12:20:00 AM] Ada:Pe-8 landed at 1 2\n"
         "[12:21:00 AM] Mission END\n",
         {"Ada Pe-8 [11:55:00 PM 11:59:58 PM 12:21:00 AM] 1202s landed, unhurt +air r01000 +air "
          "r01001",
          "Ada_2 Pe-8 [12:00:03 AM  12:21:00 AM] 0s not flown, unhurt"}},
        {"24-hour clocks without brackets and console text between",
         "[Sep 15, 2013 23:50:00] Mission: net/dogfight/Place/Name.mis is Playing\n"
         "23:55:00 Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
         "Campaign generator: 4 flights\n  written\n"
         "23:56:00 Ada:Pe-8 in flight at 1 2\n"
         "00:10:00 Ada:Pe-8 landed at 1 2\n",
         {"Ada Pe-8 [23:55:00 23:56:00 00:10:00] 840s landed, unhurt"}},
    });
}

TEST(SortieScan, VictoriesAndArmies) {
    // Ada and =X=Ada are Red, Ada_2 is Blue and Eve chooses nothing, so one shooter can meet a
    // victim of the other army, of the same one and of an unknown one. Nobody gets an "in flight"
    // line, which keeps the airborne time at 0 s in each row.
    const std::string seats = kStart +
                              "[8:00:10 PM] Ada selected army Red at 1 2\n"
                              "[8:00:11 PM] Ada_2 selected army Blue at 1 2\n"
                              "[8:00:12 PM] =X=Ada selected army Red at 1 2\n"
                              "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                              "[8:01:01 PM] Ada_2:Yak-3(0) seat occupied by Ada_2 at 1 2\n"
                              "[8:01:02 PM] =X=Ada:Yak-3(0) seat occupied by =X=Ada at 1 2\n"
                              "[8:01:03 PM] Eve:Yak-3(0) seat occupied by Eve at 1 2\n";
    // A victory is friendly only when both sides have the same real army. Eve's is unknown, so her
    // loss is not friendly to anyone, and in the second case both pilots chose None, which also
    // does not make them comrades. There the army is chosen after the seat was taken, and the row
    // must show the later choice.
    CheckCases({
        {"humans of the other army, of the same and of none known; shared with a name that "
         "holds the shooter's",
         seats + "[8:05:00 PM] Ada_2:Yak-3 shot down by Ada:Pe-8 at 1 2\n"
                 "[8:06:00 PM] =X=Ada:Yak-3 shot down by Ada:Pe-8 at 1 2\n"
                 "[8:07:00 PM] Eve:Yak-3 shot down by Ada:Pe-8 and Ada_2:Yak-3 at 1 2\n"
                 "[8:08:00 PM] 0_Chief3 destroyed by =X=Ada:Yak-3 at 1 2\n"
                 "[8:09:00 PM] Mission END\n",
         {"Ada Pe-8 Red [8:01:00 PM  8:09:00 PM] 0s not flown, unhurt +air Ada_2:Yak-3 +air "
          "=X=Ada:Yak-3 (friendly) +shared Eve:Yak-3",
          "Ada_2 Yak-3 Blue [8:01:01 PM  8:09:00 PM] 0s shot down by Ada:Pe-8, unhurt +shared "
          "Eve:Yak-3",
          "=X=Ada Yak-3 Red [8:01:02 PM  8:09:00 PM] 0s shot down by Ada:Pe-8, unhurt +ground "
          "0_Chief3",
          "Eve Yak-3 [8:01:03 PM  8:09:00 PM] 0s shot down by Ada:Pe-8 and Ada_2:Yak-3, unhurt"}},
        {"an army chosen during the sortie counts from then on; None is no army",
         kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                  "[8:01:01 PM] Bob:Yak-3(0) seat occupied by Bob at 1 2\n"
                  "[8:02:00 PM] Bob selected army None at 1 2\n"
                  "[8:03:00 PM] Ada selected army None at 1 2\n"
                  "[8:04:00 PM] Bob:Yak-3 shot down by Ada:Pe-8 at 1 2\n",
         {"Ada Pe-8 None [8:01:00 PM  8:04:00 PM] 0s not flown, unhurt +air Bob:Yak-3",
          "Bob Yak-3 None [8:01:01 PM  8:04:00 PM] 0s shot down by Ada:Pe-8, unhurt"}},
    });
}

TEST(SortieScan, CooperativeSlotsResultsAndKinds) {
    // Cooperative seats name a slot without a pilot, so only the seat line ties I_KG1000 to Ada.
    // The loss of I_KG10001 must not touch her, although its name begins with hers. The results
    // follow Mission END, in another order than the seats and with and without stamps, and must
    // still reach the finished sorties by name. In the next mission I_KG1000 is only a victim: its
    // loss belongs to Ada's new sortie and leaves her old one landed.
    const std::string log =
        "[Sep 15, 2013 8:00:00 PM] Mission: net/coop/Ashfall/Day1.mis is Playing\n"
        "[8:01:00 PM] I_KG1000(0) seat occupied by Ada at 1 2\n"
        "[8:01:01 PM] I_KG1001(0) seat occupied by Ada_2 at 1 2\n"
        "[8:02:00 PM] I_KG1000 in flight at 1 2\n"
        "[8:03:00 PM] r01000 shot down by I_KG1000 at 1 2\n"
        "[8:04:00 PM] I_KG10001 shot down by r01000 at 1 2\n"
        "[8:05:00 PM] I_KG1000 landed at 1 2\n"
        "[8:06:00 PM] Mission END\n"
        "Name: \tAda_2\n"
        "State: \tKIA\n"
        "[8:06:01 PM] Name: Ada\n"
        "[8:06:01 PM] State: Landed at Airfield\n"
        "[Sep 15, 2013 9:00:00 PM] Mission: MyMissions/dogfight/Cup.mis is Playing\n"
        "[9:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
        "[9:02:00 PM] I_KG1000 shot down by Ada:Pe-8 at 1 2\n";
    EXPECT_EQ(Scan(log),
              (std::vector<std::string>{
                  "Ada I_KG1000 [8:01:00 PM 8:02:00 PM 8:06:00 PM] 180s landed, unhurt +air "
                  "r01000 State Landed at Airfield",
                  "Ada_2 I_KG1001 [8:01:01 PM  8:06:00 PM] 0s not flown, unhurt State KIA",
                  "Ada Pe-8 [9:01:00 PM  9:02:00 PM] 0s not flown, unhurt +air I_KG1000"}));
    // The first flag alone keeps the two cooperative sorties, the second alone the one from the
    // dogfight mission, whose folder is not under "net". Leaving a mission out must not disturb
    // the rows of the one that is kept.
    EXPECT_EQ(Scan(log, {true, false}).size(), 2u);
    EXPECT_EQ(Scan(log, {false, true}),
              (std::vector<std::string>{
                  "Ada Pe-8 [9:01:00 PM  9:02:00 PM] 0s not flown, unhurt +air I_KG1000"}));
}

// A gunner in another pilot's aircraft: the lines about it name the aircraft, not the gunner.
TEST(SortieScan, AGunnerInAnotherPilotsAircraft) {
    // What happens to the aircraft counts for both: each is airborne from 8:02 to 8:08, 360 s,
    // with the crash and the victory. What happens to a person goes by the crew position, so Bob
    // is wounded and Ada bails out. No line after Bob's seat holds his name, so his own scan
    // matches only if its needles also reach the lines about Ada's aircraft.
    EXPECT_EQ(
        Scan(kStart + "[8:01:00 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
                      "[8:01:10 PM] Ada:Pe-8(1) seat occupied by Bob at 1 2\n"
                      "[8:02:00 PM] Ada:Pe-8 in flight at 1 2\n"
                      "[8:05:00 PM] r01000 shot down by Ada:Pe-8 at 1 2\n"
                      "[8:06:00 PM] Ada:Pe-8(1) was wounded at 1 2\n"
                      "[8:07:00 PM] Ada:Pe-8(0) bailed out at 1 2\n"
                      "[8:08:00 PM] Ada:Pe-8 crashed at 1 2\n"),
        (std::vector<std::string>{
            "Ada Pe-8 [8:01:00 PM 8:02:00 PM 8:08:00 PM] 360s crashed, bailed out +air r01000",
            "Bob Pe-8 [8:01:10 PM 8:02:00 PM 8:08:00 PM] 360s crashed, wounded +air "
            "r01000"}));
}

// Every pilot of a real-looking log (names equal but for case, names inside names, crews,
// AI slots, results, midnight) scanned alone gives that pilot's rows of the scan of all.
TEST(SortieScan, EachPilotOfTheSampleAlone) {
    // The path comes from a macro set outside this code. A log that could not be read, or an empty
    // one, must stop the test, as it would give no rows and leave nothing to compare.
    const std::string log = ReadBytes(SORTIEBOOK_SAMPLE);
    ASSERT_FALSE(log.empty());
    // The comparison of each pilot's own scan with the full one happens inside Scan; the rows are
    // returned only to be counted.
    const std::vector<std::string> rows = Scan(log);
    // Guards against a check that passes on almost nothing: with few or no sorties found, the
    // comparisons in Scan would have little to disagree about.
    EXPECT_GT(rows.size(), 100u);
}

}  // namespace
}  // namespace sortiebook::testing
