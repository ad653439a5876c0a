// The report of one pilot, end to end: a log on disk, the dialog on the fake window layer,
// the pilot chosen and the toggles pressed, and the whole report lines compared; the same
// lines from every other way the program reports a pilot.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "DialogFixture.h"
#include "EveryScan.h"
#include "report/ReportLine.h"

namespace sortiebook::testing {
namespace {

// Compares whole reports with a table of logs, pilots, pressed toggles and expected lines. For
// each case WholeReports starts a fresh dialog on the written log, chooses the pilot, presses the
// toggles and compares the lines. Pressed then works out the same toggle state without the dialog,
// so that ExpectEveryScanGives can be held to the same lines. The other tests cover what the table
// can't: a lost selection, a log deleted after the roster was read, and a log that grows between
// two reports.
const std::string S = "    ";  // the separator after each column on screen

// The coop outcome comes from the block after Mission END, from the State that follows the pilot's
// own Name. For Cendic that is "Landed at Airfield", neither the earlier "shot down" line nor
// Wingman's KIA, and the text is kept whole, including its " at ". The sortie runs from the seat
// at 09:45:00 to Mission END at 10:15:30, so 00:30:30.
const char* const kCoopLog =
    "[Sep 15, 2013 8:33:05 PM] Mission: net/coop/Kuban/Day1.mis is Playing\r\n"
    "09:45:00 I_KG1000(0) seat occupied by Cendic at 16530.281 42632.727\r\n"
    "09:45:10 I_KG1000(1) seat occupied by Wingman at 16530.281 42632.727\r\n"
    "10:01:00 Cendic:I_KG1000(0) shot down by Flak at 1 2\r\n"
    "10:15:30 Mission END\r\n"
    "----------------------------\r\n"
    "Name: \tWingman\r\n"
    "State: \tKIA\r\n"
    "----------------------------\r\n"
    "Name: \tCendic\r\n"
    "State: \tLanded at Airfield\r\n";

// For Ace the seat at 8:47:27 opens the sortie, and lines holding "Ace:Bf-109G-6" keep it going,
// even the 8:55:00 one that is about Bob. "Ace has left" names him without that aircraft and ends
// it, so the end time and outcome are those of the 9:01:15 landing: 00:13:48 and "landed", cut
// before " at ". The later Fw-190A-5 seat adds no line. Alex never leaves, so his sortie closes at
// Mission END, 9:10:00, after 00:22:00 and with no Status.
const char* const kDogfightLog =
    "[Sep 15, 2013 8:33:05 PM] Mission: net/dogfight\\DCG\\Stalingrad.mis is Playing\r\n"
    "[8:47:27 PM] Ace:Bf-109G-6 seat occupied by Ace at 100 200\r\n"
    "[8:48:00 PM] Alex:Yak-3 seat occupied by Alex at 100 200\r\n"
    "[8:50:00 PM] Ace:Bf-109G-6 damaged Bob:Yak-3 at 1 2\r\n"
    "[8:55:00 PM] Bob:Yak-3 shot down by Ace:Bf-109G-6 at 1 2\r\n"
    "[9:01:15 PM] Ace:Bf-109G-6 landed at 3 4\r\n"
    "[9:02:00 PM] Ace has left the game\r\n"
    "[9:03:00 PM] Ace:Fw-190A-5 seat occupied by Ace at 100 200\r\n"
    "[9:09:00 PM] Alex:Yak-3 in flight at 1 2\r\n"
    "[9:10:00 PM] Mission END\r\n";

// One row of the table. The log holds the raw bytes of the file, in a single-byte code page, while
// the lines are compared as UTF-8, so the byte 0xFC in a log is expected back as the letter
// U+00FC.
struct ScanCase {
    const char* name;
    std::string log;
    const char* pilot;
    std::vector<int> clicks;  // toggles pressed after the pilot is chosen
    // An empty vector means no line at all; a vector with one empty string means a mission was
    // listed with no column text.
    std::vector<std::string> lines;
};

// All toggles start off, so one press of each turns on both mission kinds and all six columns.
const std::vector<int> kEverything = {IDC_OPT_COOP,     IDC_OPT_DOGFIGHT, IDC_OPT_DATE,
                                      IDC_OPT_MISSION,  IDC_OPT_TIME,     IDC_OPT_ELAPSED,
                                      IDC_OPT_AIRCRAFT, IDC_OPT_STATUS};

// Each column that is on writes its text and then the separator, the last one too. A column with
// empty text still writes its separator: a sortie with no sighting gives "[8:00:00 PM->]" followed
// by two separators, the second for the empty elapsed time. When a mission has no Status at all,
// neither text nor separator is written for it, which is why some expected lines end one separator
// earlier than others.
std::vector<ScanCase> Cases() {
    const std::string date = "[Sep 15, 2013 8:33:05 PM]";
    // Many rows turn on how a sortie ends. In a dogfight a line with the pilot's name but not the
    // name with his aircraft closes it, so "Alex:P-39" ends Al's sortie at 8:01:00 and his crash
    // at 8:03:00 is ignored. If the next Mission line comes without a Mission END, the last time
    // before it counts: One ends at 8:06:00, from Bob's line. A log that stops in flight gives no
    // line, while a coop mission past its Mission END is still written. An end earlier than the
    // start is past midnight: 23:50:00 to 0:10:00 is 00:20:00.
    return {
        {"coop with its result block",
         kCoopLog,
         "Cendic",
         kEverything,
         {date + S + "/coop/Kuban/Day1" + S + "[09:45:00->10:15:30]" + S + "00:30:30" + S +
          "I_KG1000" + S + "Landed at Airfield" + S}},
        {"dogfight: the last sighting ends the sortie, later sorties are passed over",
         kDogfightLog,
         "Ace",
         kEverything,
         {date + S + "/dogfight\\DCG\\Stalingrad" + S + "[8:47:27 PM->9:01:15 PM]" + S +
          "00:13:48" + S + "Bf-109G-6" + S + "landed" + S}},
        {"dogfight: a line about a pilot whose name contains the pilot's ends the sortie",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[8:01:00 PM] Al:Yak-3 turns at 1 2\n"
         "[8:02:00 PM] Alex:P-39 seat occupied by Alex at 1 2\n"
         "[8:03:00 PM] Al:Yak-3 crashed at 1 2\n",
         "Al",
         {IDC_OPT_DOGFIGHT, IDC_OPT_TIME, IDC_OPT_STATUS},
         {"[8:00:00 PM->8:01:00 PM]" + S + "turns" + S}},
        {"dogfight: open at Mission END, no Status column",
         kDogfightLog,
         "Alex",
         kEverything,
         {date + S + "/dogfight\\DCG\\Stalingrad" + S + "[8:48:00 PM->9:10:00 PM]" + S +
          "00:22:00" + S + "Yak-3" + S}},
        {"Status the only column, the line written without it: an empty line",
         kDogfightLog,
         "Alex",
         {IDC_OPT_DOGFIGHT, IDC_OPT_STATUS},
         {""}},
        {"coop: the pilot's Name but no State before the next mission: no Status",
         "[d1] Mission: net/coop/x/One.mis\n"
         "09:45:00 I(0) seat occupied by Cendic at 1 2\n"
         "10:15:30 Mission END\n"
         "Name: \tCendic\n"
         "Score: \t12\n"
         "[d2] Mission: net/coop/x/Two.mis\n"
         "State: \tKIA\n",
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_TIME, IDC_OPT_STATUS},
         {"[d1]" + S + "[09:45:00->10:15:30]" + S}},
        {"coop: the log ends right after the pilot's Name: no Status",
         "[d1] Mission: net/coop/x/One.mis\n"
         "09:45:00 I(0) seat occupied by Cendic at 1 2\n"
         "10:15:30 Mission END\n"
         "Name: \tCendic\n",
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_TIME, IDC_OPT_STATUS},
         {"[d1]" + S + "[09:45:00->10:15:30]" + S}},
        {"both kinds off: nothing",
         kCoopLog,
         "Cendic",
         {IDC_OPT_DATE, IDC_OPT_MISSION, IDC_OPT_STATUS},
         {}},
        {"coop off: the coop mission is not listed",
         kCoopLog,
         "Cendic",
         {IDC_OPT_DOGFIGHT, IDC_OPT_DATE},
         {}},
        {"no column on: an empty line per mission", kCoopLog, "Cendic", {IDC_OPT_COOP}, {""}},
        {"date and aircraft only",
         kCoopLog,
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_AIRCRAFT},
         {date + S + "I_KG1000" + S}},
        {"a toggle pressed twice gives back the report",
         kCoopLog,
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_AIRCRAFT, IDC_OPT_DATE, IDC_OPT_DATE},
         {"I_KG1000" + S}},
        {"sortie ended with no sighting",
         "[d] Mission: net/dogfight/x/Arena.mis\n"
         "[8:00:00 PM] Ace:P-51D seat occupied by Ace at 1 2\n"
         "[8:00:01 PM] Ace has left\n",
         "Ace",
         kEverything,
         {"[d]" + S + "/dogfight/x/Arena" + S + "[8:00:00 PM->]" + S + S + "P-51D" + S + S}},
        {"crew position in the outcome",
         "[d] Mission: net/dogfight/x/Arena.mis\n"
         "[8:00:00 PM] Seraphim:Bf-110G-2(0) seat occupied by Seraphim at 1 2\n"
         "[8:20:00 PM] Seraphim:Bf-110G-2(0) was captured at 1 2\n"
         "[8:20:01 PM] Seraphim has left\n",
         "Seraphim",
         {IDC_OPT_DOGFIGHT, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS},
         {"Bf-110G-2" + S + "was captured" + S}},
        {"Mission END before the seat: no line, the next mission scanned afresh",
         "[d1] Mission: net/coop/x/One.mis\n"
         "10:00:00 Mission END\n"
         "10:00:01 A(0) seat occupied by Cendic at 1 2\n"
         "[d2] Mission: net/coop/x/Two.mis\n"
         "11:00:00 B(0) seat occupied by Cendic at 1 2\n"
         "11:30:00 Mission END\n"
         "Name: \tCendic\n"
         "State: \tBailed out\n",
         "Cendic",
         kEverything,
         {"[d2]" + S + "/coop/x/Two" + S + "[11:00:00->11:30:00]" + S + "00:30:00" + S + "B" + S +
          "Bailed out" + S}},
        {"missing Mission END: each mission keeps its own line",
         "[d1] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Ace:Yak-3 seat occupied by Ace at 1 2\n"
         "[8:05:00 PM] Ace:Yak-3 turns at 1 2\n"
         "[8:06:00 PM] Bob:Yak-9 chats\n"
         "[d2] Mission: net/dogfight/x/Two.mis\n"
         "[9:00:00 PM] Ace:Yak-9 seat occupied by Ace at 1 2\n"
         "[9:30:00 PM] Mission END\n",
         "Ace",
         kEverything,
         {"[d1]" + S + "/dogfight/x/One" + S + "[8:00:00 PM->8:06:00 PM]" + S + "00:06:00" + S +
              "Yak-3" + S,
          "[d2]" + S + "/dogfight/x/Two" + S + "[9:00:00 PM->9:30:00 PM]" + S + "00:30:00" + S +
              "Yak-9" + S}},
        {"missing Mission END, pilot seated only in the second mission",
         "[d1] Mission: net/coop/x/One.mis\n"
         "10:00:00 A(0) seat occupied by Other at 1 2\n"
         "[d2] Mission: net/coop/x/Two.mis\n"
         "11:00:00 B(0) seat occupied by Cendic at 1 2\n"
         "11:30:00 Mission END\n"
         "Name: \tCendic\n"
         "State: \tLanded\n",
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_MISSION, IDC_OPT_STATUS},
         {"[d2]" + S + "/coop/x/Two" + S + "Landed" + S}},
        {"pilot missing from the result block: the next mission closes it without Status",
         std::string(kCoopLog).replace(std::string(kCoopLog).find("Name: \tCendic"), 13,
                                       "Name: \tOther") +
             "[d2] Mission: net/coop/x/Two.mis\n"
             "11:00:00 B(0) seat occupied by Cendic at 1 2\n"
             "11:30:00 Mission END\n"
             "Name: \tCendic\n"
             "State: \tLanded\n",
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_MISSION, IDC_OPT_TIME, IDC_OPT_STATUS},
         {"/coop/Kuban/Day1" + S + "[09:45:00->10:15:30]" + S,
          "/coop/x/Two" + S + "[11:00:00->11:30:00]" + S + "Landed" + S}},
        {"pilot in no later result block: written at the end without Status",
         "[d] Mission: net/coop/x/One.mis\n"
         "10:00:00 A(0) seat occupied by Cendic at 1 2\n"
         "10:30:00 Mission END\n"
         "Name: \tOther\n",
         "Cendic",
         {IDC_OPT_COOP, IDC_OPT_TIME, IDC_OPT_STATUS},
         {"[10:00:00->10:30:00]" + S}},
        {"the log ends while flying: no line",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Ace:Yak-3 seat occupied by Ace at 1 2\n"
         "[8:05:00 PM] Ace:Yak-3 turns at 1 2\n",
         "Ace",
         kEverything,
         {}},
        {"a name that merely begins with the pilot's is another pilot",
         "09:00:00 A(0) seat occupied by Bob at 1 2\n"
         "[d] Mission: net/coop/x/One.mis\n"
         "10:00:00 A(0) seat occupied by Bobby at 1 2\n"
         "10:00:00 A(0) seat occupied by bob at 1 2\n"
         "10:30:00 Mission END\n",
         "Bob",
         kEverything,
         {}},
        {"a later seat in the same aircraft is a sighting, in another it ends the sortie",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] Ace:Yak-3 seat occupied by Ace at 1 2\n"
         "[8:10:00 PM] Ace:Yak-3 seat occupied by Ace at 1 2\n"
         "[8:20:00 PM] Ace:Yak-9 seat occupied by Ace at 1 2\n",
         "Ace",
         {IDC_OPT_DOGFIGHT, IDC_OPT_TIME, IDC_OPT_STATUS},
         {"[8:00:00 PM->8:10:00 PM]" + S + "seat occupied by Ace" + S}},
        {"24-hour stamps past midnight",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[23:50:00] Ace:Yak-3 seat occupied by Ace at 1 2\n"
         "[0:10:00] Ace:Yak-3 landed at 1 2\n"
         "[0:11:00] Ace left\n",
         "Ace",
         {IDC_OPT_DOGFIGHT, IDC_OPT_TIME, IDC_OPT_ELAPSED},
         {"[23:50:00->0:10:00]" + S + "00:20:00" + S}},
        {"names with blanks and bytes above 0x7F",
         "[d] Mission: net/dogfight/x/One.mis\n"
         "[8:00:00 PM] =J\xFCrgen K=:Bf-109F-4 seat occupied by =J\xFCrgen K= at 1 2\n"
         "[8:01:00 PM] =J\xFCrgen K=:Bf-109F-4 shot down by \x80nemy at 1 2\n"
         "[8:02:00 PM] =J\xFCrgen K= left\n",
         "=J\u00FCrgen K=",
         {IDC_OPT_DOGFIGHT, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS},
         {"Bf-109F-4" + S + "shot down by \u20ACnemy" + S}},
    };
}

// The kinds and the columns the toggles leave on: each press flips one, all start off.
struct Toggles {
    bool coop = false, dogfight = false;
    bool date = false, mission = false, time = false, elapsed = false, aircraft = false,
         status = false;

    MissionKinds Kinds() const { return {coop, dogfight}; }
    // Filled by position, and all are bool: a changed member order in ColumnOptions would still
    // compile and put toggles on the wrong columns.
    ColumnOptions Columns() const { return {date, mission, time, elapsed, aircraft, status}; }
};
// Replays the presses without the dialog, so the other scans get the settings that the same
// presses stand for. A second press undoes the first: coop, aircraft, date, date leaves only coop
// and aircraft on.
Toggles Pressed(const std::vector<int>& clicks) {
    static constexpr std::pair<int, bool Toggles::*> kFlags[] = {
        {IDC_OPT_COOP, &Toggles::coop},         {IDC_OPT_DOGFIGHT, &Toggles::dogfight},
        {IDC_OPT_DATE, &Toggles::date},         {IDC_OPT_MISSION, &Toggles::mission},
        {IDC_OPT_TIME, &Toggles::time},         {IDC_OPT_ELAPSED, &Toggles::elapsed},
        {IDC_OPT_AIRCRAFT, &Toggles::aircraft}, {IDC_OPT_STATUS, &Toggles::status}};
    Toggles on;
    for (const int id : clicks) {
        const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                        [&](const auto& f) { return f.first == id; });
        EXPECT_NE(flag, std::end(kFlags)) << "a toggle";
        // EXPECT_NE records a failure but goes on, so an unknown id must be kept from
        // dereferencing the end of the table.
        if (flag != std::end(kFlags)) on.*(flag->second) = !(on.*(flag->second));
    }
    return on;
}

using Scan = DialogTest;

TEST_F(Scan, WholeReports) {
    for (const ScanCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DialogDriver d;
        ASSERT_TRUE(d.Start(dir.Write("case.lst", c.log)));
        d.Choose(c.pilot);
        // The roster takes names from seats outside any mission too: in one row Bob is seated only
        // before the first Mission line, so he can be chosen and yet has an empty report.
        ASSERT_GE(d.ops.selectedPilot, 0) << "the pilot is in the roster";
        for (const int id : c.clicks) d.Click(id);
        EXPECT_EQ(d.Lines(), c.lines);
        EXPECT_TRUE(d.ops.messages.empty());

        const Toggles on = Pressed(c.clicks);
        const ColumnOptions columns = on.Columns();
        ExpectEveryScanGives(
            c.lines, c.log, c.pilot, on.Kinds(), {},
            [&](const MissionRecord& m) {
                return ToUtf8(ComposeReportLine(m, columns, kBlankSeparator));
            },
            DefaultCodePage());
    }
}

TEST_F(Scan, ListIsEmptiedBeforeEachRebuildAndNoSelectionStopsQuietly) {
    StartWithLog(kCoopLog);
    Choose("Cendic");
    Click(IDC_OPT_COOP);
    EXPECT_EQ(Lines().size(), 1u);
    ops.selectedPilot = -1;
    // This press reruns the report. With nothing selected the old line still has to go, so the
    // list must be emptied before a missing selection ends the run.
    Click(IDC_USE_TABS);
    EXPECT_TRUE(ops.reportLines.empty());
    EXPECT_TRUE(ops.messages.empty());
}

TEST_F(Scan, LogThatNoLongerOpensIsReported) {
    StartWithLog(kCoopLog);
    // Removed only after the start has read the roster, so Cendic can still be chosen and it is
    // the report that fails to open the log.
    std::filesystem::remove(logFile);
    Choose("Cendic");
    // No mission kind is switched on yet, and the failure is still reported, so the log is opened
    // even when nothing could be listed.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error opening '" + logFile.string() +
                                                    "' for data search"}));
    EXPECT_TRUE(ops.reportLines.empty());
}

TEST_F(Scan, UseTabsRerunsWithBlanksOnScreen) {
    StartWithLog(kCoopLog);
    Choose("Cendic");
    for (const int id : {IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_AIRCRAFT}) Click(id);
    const auto before = Lines();
    std::filesystem::path grown = logFile;
    // The stream is a temporary, closed at the end of this statement, so the new lines are in the
    // file before the rerun. kCoopLog ends with a line end, so they start on a line of their own.
    std::ofstream(grown, std::ios::app) << "[d2] Mission: net/coop/x/Two.mis\n"
                                           "11:00:00 B(0) seat occupied by Cendic at 1 2\n"
                                           "11:30:00 Mission END\n";
    Click(IDC_USE_TABS);
    ASSERT_EQ(Lines().size(), 2u) << "the rerun picks up what the log gained";
    EXPECT_EQ(Lines()[0], before[0]);
    // The added mission has no result block, so it is written when the log ends, and its aircraft
    // "B(0)" is shown without the crew position.
    EXPECT_EQ(Lines()[1], "[d2]" + S + "B" + S);
}

}  // namespace
}  // namespace sortiebook::testing
