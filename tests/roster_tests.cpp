#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "log/Roster.h"

namespace sortiebook::testing {
namespace {

using Roster = DialogTest;

TEST_F(Roster, DistinctNamesSortedWithTheFirstSelected) {
    StartWithLog(
        "[t] Mission: net/dogfight/a.mis\n"
        "[t] x:A seat occupied by Bob at 1\r\n"
        "[t] x:A seat occupied by bob at 1\n"
        "[t] x:A seat occupied by Bob  at 1\n"
        "[t] x:A seat occupied by Ace2 at 1\n"
        "[t] x:A seat occupied by Bob at 2\n"
        "[t] x:A seat occupied by Pat at home at 100 200\n"
        "[t] x at y seat occupied by Ace at 1\n"
        "[t] x:A seat occupied by  at 1\n"
        "[t] x:A seat occupied by  at 2\n"
        "[t] x:A seat occupied by Cut");
    // The list puts a name in front of one equal to it but for case: bob, seated later, first.
    EXPECT_EQ(Pilots(),
              (std::vector<std::string>{"", "Ace", "Ace2", "bob", "Bob", "Bob ", "Cut", "Pat"}));
    EXPECT_EQ(ops.selectedPilot, 0);
    EXPECT_TRUE(ops.messages.empty());
    EXPECT_TRUE(ops.reportLines.empty());
    EXPECT_EQ(ops.busyDepth, 0);
}

TEST_F(Roster, NamesEqualButForCaseAsTheWindowsListPlacesThem) {
    StartWithLog(
        "[t] x:A seat occupied by bob at 1\n"
        "[t] x:A seat occupied by Bob at 1\n"
        "[t] x:A seat occupied by BOB at 1\n");
    EXPECT_EQ(Pilots(), (std::vector<std::string>{"Bob", "BOB", "bob"}));
}

TEST_F(Roster, NamesAreDecodedWithTheLogsCodePage) {
    StartWithLog(
        "[t] x:A seat occupied by M\xFCller at 1\n[t] x:A seat occupied by \x80uro at 1\n");
    EXPECT_EQ(Pilots(), (std::vector<std::string>{"M\u00FCller", "\u20ACuro"}));
}

TEST_F(Roster, LogWithoutSeatsEmptiesBothLists) {
    ops.pilots = {u"Old"};
    ops.selectedPilot = 0;
    ops.reportLines = {u"old line"};
    StartWithLog("[t] Mission: net/coop/a.mis\n[t] Mission END\n");
    EXPECT_TRUE(ops.pilots.empty());
    EXPECT_EQ(ops.selectedPilot, -1);
    EXPECT_TRUE(ops.reportLines.empty());
}

TEST_F(Roster, LongLinesAreReadInPieces) {
    // The token split across two pieces is not found; one inside a later piece is, ended by
    // that piece's own " at ".
    const std::string split = std::string(1023 - 5, 'x') + "seat occupied by Lost at 1\n";
    const std::string inside = std::string(1023, 'y') + " seat occupied by Found at 1\n";
    StartWithLog(split + inside);
    EXPECT_EQ(Pilots(), (std::vector<std::string>{"Found"}));
}

TEST_F(Roster, NoPathMeansNothingAtAll) {
    ops.commandLine = u"\"C:\\Games\\Sortiebook.exe\"  \" ";
    ASSERT_TRUE(dialog.PrepareDialog());
    EXPECT_TRUE(dialog.m_logPath.empty());
    EXPECT_TRUE(ops.pilots.empty());
    EXPECT_TRUE(ops.messages.empty());
}

TEST_F(Roster, LogThatDoesNotOpenIsReportedAndTheListsStay) {
    StartWithLog("[t] x:A seat occupied by Ace at 1\n");
    Click(IDC_OPT_DOGFIGHT);
    ops.reportLines = {u"kept"};
    const auto missing = dir / "missing.lst";
    ReadFrom(missing);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Error opening '" + missing.string() + "' for name list"}));
    EXPECT_EQ(Pilots(), (std::vector<std::string>{"Ace"}));
    EXPECT_EQ(ops.selectedPilot, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(dialog.m_logPath, WidePath(missing));
    EXPECT_EQ(ops.title, u"Sortiebook ver 1.3 - " + WidePath(missing));

    // A report for a name of the old list now reads the new path, and says so.
    ops.messages.clear();
    dialog.OnCommand(IDC_PILOT_NAME, CBN_SELCHANGE);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error opening '" + missing.string() +
                                                    "' for data search"}));
    EXPECT_TRUE(ops.reportLines.empty());
}

// Many names, with near-twins that differ only in case, in a trailing blank or in a byte
// after the first eight; each counts as new exactly once, also after the table grows.
TEST(SeenNamesTable, EachDistinctNameIsNewOnce) {
    std::vector<std::string> distinct = {"", " ", "Bob", "bob", "Bob ", "\xE9"};
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        distinct.push_back("Pilot_" + n);
        distinct.push_back("pilot_" + n);
        distinct.push_back("LongerThanEight_" + n + "_x");
        distinct.push_back("LongerThanEight_" + n + "_y");
    }
    SeenNames seen;
    for (const std::string& name : distinct) EXPECT_TRUE(seen.Insert(name)) << name;
    for (const std::string& name : distinct) EXPECT_FALSE(seen.Insert(name)) << name;
    EXPECT_TRUE(seen.Insert("Pilot_5000"));
}

}  // namespace
}  // namespace sortiebook::testing
