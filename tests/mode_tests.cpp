// The two opt-in modes of the scan, as whole reports: missions in any folder, and every
// sortie of a dogfight-style mission. Each case is a small log, the modes and kinds, and
// every line the pilot's report gets (every column, "|" after each, "+" or "-" for a line
// written with or without its Status), from every way the program reports a pilot.
#include <gtest/gtest.h>

#include "EveryScan.h"
#include "MissionLines.h"
#include "log/LogRules.h"
#include "scan/HistoryScan.h"

namespace sortiebook {
namespace {

// The first flag lets in cooperative missions, the second dogfight-style ones. A mission of a kind
// that is switched off leaves no line in the report.
constexpr MissionKinds kBoth{true, true};
constexpr MissionKinds kCoop{true, false};
constexpr MissionKinds kDogfight{false, true};
// The default is what the cases call the specified rule: missions under net/ only, and of a
// dogfight-style mission only the pilot's first sortie.
constexpr ScanModes kNet{};
constexpr ScanModes kAny{MissionFolders::Any, false};
constexpr ScanModes kSorties{MissionFolders::Net, true};
// Both modes at once. The cases use it to show that the mission's name becomes the whole path,
// "net/dogfight/1/x" instead of "/dogfight/1/x", and that cooperative missions still give one
// line.
constexpr ScanModes kAnySorties{MissionFolders::Any, true};

// Three sorties of one pilot in one mission: shot down, a new seat in another aircraft that
// lands, then a third seat flying at the mission's end.
const char* const kThreeSorties =
    "[May 5, 2014 20:46:05] Mission: net/dogfight/1/x.mis is Playing\n"
    "[20:50:00] Kite:Yak-3 seat occupied by Kite at 1 2\n"
    "[20:55:00] Kite:Yak-3 shot down by Bosco:Bf-109 at 1 2\n"
    "[20:56:00] Kite entered refly menu\n"
    "[20:57:00] Kite:P-39 seat occupied by Kite at 1 2\n"
    "[21:10:00] Kite:P-39 landed at 3 4\n"
    "[21:11:00] Kite:La-5(0) seat occupied by Kite at 1 2\n"
    "[21:20:00] Kite:La-5 damaged Bosco:Bf-109 at 5 6\n"
    "[21:30:00] Mission END\n";

// One log and one pilot, read under one choice of kinds and modes. The same log may appear in
// several rows, so that only the kinds or modes differ and the change in the report comes from
// them alone.
struct ModeCase {
    const char* name;
    std::string log;
    const char* pilot;
    MissionKinds kinds;
    ScanModes modes;
    // The columns are stamp, mission, clocks, duration, aircraft and Status. A line ending in "-"
    // has no Status column at all, while "||+" is a Status that was written but is empty. An empty
    // list means that the pilot gets no line.
    std::vector<std::string> lines;
};

std::vector<ModeCase> Cases() {
    // The seat at 09:45:00 and Mission END at 10:15:30 make the expected 00:30:30. The Status does
    // not come from the flight but from the State line under the pilot's Name, after the mission
    // has ended. "I_KG1000(0)" loses its seat number in the report.
    const std::string coopAnywhere =
        "[d1] Mission: Ezh/COOP/targets.mis is Playing\n"
        "09:45:00 I_KG1000(0) seat occupied by Cendic at 1 2\n"
        "10:01:00 Cendic:I_KG1000(0) turned at 1 2\n"
        "10:15:30 Mission END\n"
        "Name: \tCendic\n"
        "State: \tLanded at Airfield\n";
    // The sortie ends at the landing, not at the later line where the pilot leaves, so the report
    // shows 8:05:00 PM and five minutes, not six.
    const std::string noFolder =
        "[d1] Mission: PH.mis is Playing\n"
        "[8:00:00 PM] Al:Yak-3 seat occupied by Al at 1 2\n"
        "[8:05:00 PM] Al:Yak-3 landed at 1 2\n"
        "[8:06:00 PM] Al left\n";
    // What ends a sortie decides its end clock and Status. A landing or a loss gives its own clock
    // and its outcome. Mission END gives its clock but no Status to a dogfight-style sortie. A new
    // mission start ends a flight at the line before it: in the a/One case that is the unrelated
    // line at 1:05:00, not the pilot's last one at 1:04:00. A refly straight after the seat leaves
    // end, duration and Status empty, yet the line is still written.
    return {
        {"a mission with no folder is dogfight-style",
         noFolder,
         "Al",
         kBoth,
         kAny,
         {"[d1]|PH|[8:00:00 PM->8:05:00 PM]|00:05:00|Yak-3|landed|+"}},
        {"a mission with no folder is not opened by the specified rule",
         noFolder,
         "Al",
         kBoth,
         kNet,
         {}},
        {"a mission with no folder is not cooperative", noFolder, "Al", kCoop, kAny, {}},
        {"a coop folder in capitals makes the mission cooperative",
         coopAnywhere,
         "Cendic",
         kCoop,
         kAny,
         {"[d1]|Ezh/COOP/targets|[09:45:00->10:15:30]|00:30:30|I_KG1000|Landed at Airfield|+"}},
        {"a coop mission is not dogfight-style", coopAnywhere, "Cendic", kDogfight, kAny, {}},
        {"coop as the file's own name is no folder",
         "[d1] Mission: net/coop.mis\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:05:00] Al:Yak-3 landed at 1 2\n"
         "[1:06:00] Al left\n",
         "Al",
         kBoth,
         kAny,
         {"[d1]|net/coop|[1:00:00->1:05:00]|00:05:00|Yak-3|landed|+"}},
        {"a folder only named like coop is no coop folder",
         "[d1] Mission: net/coops\\x.mis\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:06:00] Mission END\n",
         "Al",
         kCoop,
         kAny,
         {}},
        {"the name runs from the key to the first .mis, backslashes and all",
         "[d1] Mission: net/dogfight\\DCG\\Afrika_42194205120.mis.mis is Playing\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:06:00] Mission END\n",
         "Al",
         kBoth,
         kAny,
         {"[d1]|net/dogfight\\DCG\\Afrika_42194205120|[1:00:00->1:06:00]|00:06:00|Yak-3|-"}},
        {"a Mission: line without .mis neither opens nor closes a mission",
         "[d1] Mission: PH.mis is Playing\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:01:00] Mission: RED WON\n"
         "[1:06:00] Mission END\n",
         "Al",
         kBoth,
         kAny,
         {"[d1]|PH|[1:00:00->1:06:00]|00:06:00|Yak-3|-"}},
        {"a mission start while awaiting the seat closes the mission, nothing written",
         "[d1] Mission: a/One.mis\n"
         "[d2] Mission: b/Two.mis\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:06:00] Mission END\n",
         "Al",
         kBoth,
         kAny,
         {"[d2]|b/Two|[1:00:00->1:06:00]|00:06:00|Yak-3|-"}},
        {"a mission start while flying writes the sortie ended at the line before",
         "[d1] Mission: a/One.mis\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:04:00] Al:Yak-3 turns at 1 2\n"
         "[1:05:00] something else\n"
         "[d2] Mission: b/Two.mis\n",
         "Al",
         kBoth,
         kAny,
         {"[d1]|a/One|[1:00:00->1:05:00]|00:05:00|Yak-3|-"}},
        {"a mission start while seeking the result writes without Status",
         "[d1] Mission: x/coop/One.mis\n"
         "[1:00:00] I(0) seat occupied by Al at 1 2\n"
         "[1:06:00] Mission END\n"
         "[d2] Mission: PH.mis\n"
         "Name: \tAl\n"
         "State: \tLanded\n",
         "Al",
         kBoth,
         kAny,
         {"[d1]|x/coop/One|[1:00:00->1:06:00]|00:06:00|I|-"}},
        {"a mission start while awaiting the state writes without Status",
         "[d1] Mission: x/coop/One.mis\n"
         "[1:00:00] I(0) seat occupied by Al at 1 2\n"
         "[1:06:00] Mission END\n"
         "Name: \tAl\n"
         "[d2] Mission: PH.mis\n"
         "State: \tLanded\n",
         "Al",
         kBoth,
         kAny,
         {"[d1]|x/coop/One|[1:00:00->1:06:00]|00:06:00|I|-"}},
        {"the specified rule reports only the first sortie",
         kThreeSorties,
         "Kite",
         kBoth,
         kNet,
         {"[May 5, 2014 20:46:05]|/dogfight/1/x|[20:50:00->20:55:00]|00:05:00|Yak-3|shot "
          "down by Bosco:Bf-109|+"}},
        {"every sortie: shot down, a new seat that lands, a third in flight at Mission END",
         kThreeSorties,
         "Kite",
         kBoth,
         kSorties,
         {"[May 5, 2014 20:46:05]|/dogfight/1/x|[20:50:00->20:55:00]|00:05:00|Yak-3|shot "
          "down by Bosco:Bf-109|+",
          "[May 5, 2014 20:46:05]|/dogfight/1/x|[20:57:00->21:10:00]|00:13:00|P-39|landed|+",
          "[May 5, 2014 20:46:05]|/dogfight/1/x|[21:11:00->21:30:00]|00:19:00|La-5|-"}},
        {"every sortie with missions in any folder: the whole path is the mission",
         kThreeSorties,
         "Kite",
         kDogfight,
         kAnySorties,
         {"[May 5, 2014 20:46:05]|net/dogfight/1/x|[20:50:00->20:55:00]|00:05:00|Yak-3|shot "
          "down by Bosco:Bf-109|+",
          "[May 5, 2014 20:46:05]|net/dogfight/1/x|[20:57:00->21:10:00]|00:13:00|P-39|landed|+",
          "[May 5, 2014 20:46:05]|net/dogfight/1/x|[21:11:00->21:30:00]|00:19:00|La-5|-"}},
        {"a refly right after the seat does not hide the flight after it",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[8:00:05 PM] Al entered refly menu\n"
         "[8:01:00 PM] Al:P-39 seat occupied by Al at 1 2\n"
         "[8:09:00 PM] Al:P-39 landed at 1 2\n"
         "[8:10:00 PM] Al has left the game\n",
         "Al",
         kDogfight,
         kSorties,
         {"[d]|/dogfight/x/One|[8:00:00 PM->]||Yak-3||+",
          "[d]|/dogfight/x/One|[8:01:00 PM->8:09:00 PM]|00:08:00|P-39|landed|+"}},
        {"the seat line in another aircraft both ends a sortie and starts the next",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[8:02:00 PM] Al:Yak-3 landed at 1 2\n"
         "[8:03:00 PM] Al:P-39 seat occupied by Al at 1 2\n"
         "[8:05:00 PM] Mission END\n",
         "Al",
         kDogfight,
         kSorties,
         {"[d]|/dogfight/x/One|[8:00:00 PM->8:02:00 PM]|00:02:00|Yak-3|landed|+",
          "[d]|/dogfight/x/One|[8:03:00 PM->8:05:00 PM]|00:02:00|P-39|-"}},
        {"every sortie: Mission END while awaiting the next seat closes the mission",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[8:02:00 PM] Al:Yak-3 landed at 1 2\n"
         "[8:02:30 PM] Al left\n"
         "[8:05:00 PM] Mission END\n"
         "[8:06:00 PM] Al:P-39 seat occupied by Al at 1 2\n",
         "Al",
         kDogfight,
         kSorties,
         {"[d]|/dogfight/x/One|[8:00:00 PM->8:02:00 PM]|00:02:00|Yak-3|landed|+"}},
        {"every sortie leaves cooperative missions as they are",
         "[d1] Mission: net/coop/x/One.mis\n"
         "[1:00:00] I(0) seat occupied by Al at 1 2\n"
         "[1:03:00] Al:I(0) shot down by Flak at 1 2\n"
         "[1:04:00] I(0) seat occupied by Al at 1 2\n"
         "[1:06:00] Mission END\n"
         "Name: \tAl\n"
         "State: \tKIA\n",
         "Al",
         kBoth,
         kAnySorties,
         {"[d1]|net/coop/x/One|[1:00:00->1:06:00]|00:06:00|I|KIA|+"}},
    };
}

TEST(ScanModes, WholeReports) {
    // The vector returned by Cases lives until the loop ends, so the references to its rows stay
    // valid throughout.
    for (const ModeCase& c : Cases()) {
        // Many rows share a log and a pilot, so the row's name is what tells a failure in one from
        // a failure in another.
        SCOPED_TRACE(c.name);
        // One expected report serves all the ways of scanning, so a difference between two of them
        // cannot pass: at least one would miss the lines listed in the row.
        testing::ExpectEveryScanGives(c.lines, c.log, c.pilot, c.kinds, c.modes,
                                      testing::MissionLine);
    }
}

// Tests the three rules for missions in any folder on single lines, apart from the scan. When a
// whole report above goes wrong, this shows whether the reading of the Mission line is to blame.
TEST(ScanModes, AnyFolderRules) {
    struct Case {
        const char* line;
        bool start;
        // Empty both for a line that starts no mission and for "Mission: .mis", which does start
        // one. An empty name therefore cannot stand in for the start check.
        const char* name;
        bool coop;
    };
    // A start needs "Mission: " with its blank and a ".mis" somewhere behind it. "x.mis Mission:
    // RED WON" has the extension only before the key and "Mission:PH.mis" lacks the blank, so
    // neither counts. The coop folder is found in any letter case, after either kind of slash or
    // at the very beginning, but the name keeps its own spelling: "Net/Coop/1/x" comes back
    // unchanged.
    const Case kCases[] = {
        {"[d] Mission: PH.mis is Playing\n", true, "PH", false},
        {"Mission: Ezh/targets.mis", true, "Ezh/targets", false},
        {"Mission: net/ngen/customstalingrad1/NG(605)01.mis is Playing", true,
         "net/ngen/customstalingrad1/NG(605)01", false},
        {"Mission: Net/Coop/1/x.mis", true, "Net/Coop/1/x", true},
        {"Mission: coop\\x.mis", true, "coop\\x", true},
        {"Mission: .mis", true, "", false},
        {"x.mis Mission: RED WON\n", false, "", false},
        {"Mission:PH.mis", false, "", false},
        {"Mission END", false, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsAnyFolderMissionStart(c.line), c.start);
        // The name is asked for even where the line is no mission start, so the function must cope
        // with a missing key or extension and answer with an empty name.
        EXPECT_EQ(ExtractAnyFolderMissionName(c.line), c.name);
        // This takes the expected name from the row, not the one just extracted, so a fault in the
        // extraction does not show up here a second time.
        EXPECT_EQ(HasCoopFolder(c.name), c.coop);
    }
}

}  // namespace
}  // namespace sortiebook
