// sortiebook-cli as a whole program: each command run on a small log, its output and exit
// status compared whole, and its report file compared byte for byte with the dialog's export.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "Process.h"
#include "TestSupport.h"
#include "log/LogParts.h"
#include "report/LogbookPage.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"
#include "ui/HangarDlg.h"
#include "ui/resource.h"

namespace sortiebook::testing {
namespace {

// A log in code page 1252 with CR LF line ends: a cooperative mission with its result block,
// a dogfight mission whose name holds a comma and quotes, one whose "Mission END" is missing
// and that crosses midnight, and a cooperative mission the log ends in before its result.
// Bob and bob differ only in case; names with blanks, brackets, a colon and the empty name
// take seats.
const std::string kLogHead =
    "[Sep 15, 2013 8:33:05 PM] Mission: net/coop/Ashfall/Day1.mis is Playing\r\n"
    "09:45:00 Sq_Ember1(0) seat occupied by J\xE9r\xF4me at 16530.281 42632.727\r\n"
    "09:46:10 Sq_Gale2(0) seat occupied by Bob at 100.5 200.5\r\n"
    "10:15:30 Mission END\r\n"
    "--------------------------------------------------------------\r\n"
    "Name: \tJ\xE9r\xF4me\r\n"
    "Score: \t120\r\n"
    "State: \tLanded at Airfield\r\n"
    "--------------------------------------------------------------\r\n"
    "[Sep 15, 2013 9:02:00 PM] Mission: net/dogfight\\Cup\\Say \"hi\", all.mis is Playing\r\n"
    "[9:03:00 PM] J\xE9r\xF4me:Heron-8(0) seat occupied by J\xE9r\xF4me at 1.5 2.5\r\n"
    "[9:04:00 PM] bob:Kestrel-2(0) seat occupied by bob at 3.5 4.5\r\n"
    "[9:05:00 PM] [7Sq]Ha:rrow:Tern-12(0) seat occupied by [7Sq]Ha:rrow at 1.5 2.5\r\n"
    "[9:06:00 PM] :Tern-12(0) seat occupied by  at 1.5 2.5\r\n"
    "[9:10:00 PM] Bob_jr:Kestrel-2 shot down by J\xE9r\xF4me:Heron-8 at 5.5 6.5\r\n"
    "[9:12:30 PM] J\xE9r\xF4me:Heron-8(0) was wounded at 7.5 8.5\r\n"
    "[9:13:00 PM] J\xE9r\xF4me has left\r\n"
    "[9:20:00 PM] Mission END\r\n"
    "[Sep 16, 2013 11:50:00 PM] Mission: net/dogfight/Cup/Nuit d'\xE9t\xE9.mis is Playing\r\n"
    "[11:55:00 PM] J\xE9r\xF4me:Kestrel-2(0) seat occupied by J\xE9r\xF4me at 1.5 2.5\r\n"
    "[11:56:00 PM] Old Moose:Vireo-9(0) seat occupied by Old Moose at 5.5 6.5\r\n"
    "[12:20:00 AM] J\xE9r\xF4me:Kestrel-2 landed at 3.5 4.5";
const std::string kLogTail =
    "[Sep 17, 2013 8:00:00 PM] Mission: net/coop/Ashfall/Day2.mis is Playing\r\n"
    "08:00:00 Sq_Ember1(0) seat occupied by J\xE9r\xF4me at 1.5 2.5\r\n"
    "09:00:00 Mission END\r\n";
const std::string kLog = kLogHead + "\r\n" + kLogTail;

// "Jérôme" as typed on a UTF-8 terminal.
const std::string kJerome = "J\xC3\xA9r\xC3\xB4me";

class Cli : public ::testing::Test {
  protected:
    void SetUp() override { log = dir.Write("server.lst", kLog).string(); }

    // Runs the program with the arguments; standard output goes to `outFile` when given.
    ProgramRun Start(const std::vector<std::string>& args, const std::string& outFile = "",
                     const char* program = SORTIEBOOK_CLI, const char* workingFolder = nullptr) {
        return RunProgram(program, args, dir.path(), outFile, workingFolder);
    }

    // The bytes the dialog's "Save to File" writes for the pilot and options.
    std::string DialogExport(std::string_view pilot, const std::vector<int>& toggles, bool tabs) {
        DialogDriver d(NativeFileSystem(), *BuiltInCodePage(1252));
        EXPECT_TRUE(d.Start(log));
        d.Choose(pilot);
        for (const int id : toggles) d.Click(id);
        d.ops.useTabsChecked = tabs;
        const auto file = dir / "dialog-report.txt";
        std::filesystem::remove(file);
        d.SaveTo(file);
        EXPECT_TRUE(d.ops.messages.empty());
        return ReadBytes(file);
    }

    TempDir dir;
    std::string log;
};

const char kJeromeAll[] =
    "[Sep 15, 2013 8:33:05 PM]    /coop/Ashfall/Day1    [09:45:00->10:15:30]    00:30:30    "
    "Sq_Ember1    Landed at Airfield    \n"
    "[Sep 15, 2013 9:02:00 PM]    /dogfight\\Cup\\Say \"hi\", all    [9:03:00 PM->9:12:30 PM]    "
    "00:09:30    Heron-8    was wounded    \n"
    "[Sep 16, 2013 11:50:00 PM]    /dogfight/Cup/Nuit d'\xC3\xA9t\xC3\xA9    "
    "[11:55:00 PM->12:20:00 AM]    00:25:00    Kestrel-2    \n"
    "[Sep 17, 2013 8:00:00 PM]    /coop/Ashfall/Day2    [08:00:00->09:00:00]    01:00:00    "
    "Sq_Ember1    \n";

TEST_F(Cli, PilotsInThePilotListsOrder) {
    const ProgramRun run = Start({"pilots", log});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "\n[7Sq]Ha:rrow\nBob\nbob\n" + kJerome + "\nOld Moose\n");

    // The Windows dialog's list holds the same names in the same order, but that it puts a
    // name in front of one equal to it but for case.
    DialogDriver d(NativeFileSystem(), *BuiltInCodePage(1252));
    EXPECT_TRUE(d.Start(log));
    std::string listed;
    for (const std::string& name : d.Pilots()) listed += name + "\n";
    EXPECT_EQ(listed, "\n[7Sq]Ha:rrow\nbob\nBob\n" + kJerome + "\nOld Moose\n");

    // The same bytes read in code page 1251.
    EXPECT_EQ(Start({"pilots", "--codepage", "1251", log}).out,
              "\n[7Sq]Ha:rrow\nBob\nbob\nJ\xD0\xB9r\xD1\x84me\nOld Moose\n");
}

TEST_F(Cli, TextReports) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {"every column, both kinds", {"--pilot", kJerome}, kJeromeAll},
        {"coop, three columns, tabs",
         {"--pilot=" + kJerome, "--coop", "--columns", "date,aircraft,status", "--tabs"},
         "[Sep 15, 2013 8:33:05 PM]\tSq_Ember1\tLanded at Airfield\t\n"
         "[Sep 17, 2013 8:00:00 PM]\tSq_Ember1\t\n"},
        {"columns in their fixed order",
         {"--pilot", kJerome, "--dogfight", "--columns", "status,time"},
         "[9:03:00 PM->9:12:30 PM]    was wounded    \n[11:55:00 PM->12:20:00 AM]    \n"},
        {"no column: one empty line a mission",
         {"--pilot", kJerome, "--columns", "none"},
         "\n\n\n\n"},
        {"a name with brackets and a colon",
         {"--pilot", "[7Sq]Ha:rrow", "--columns", "time,elapsed,aircraft,status"},
         "[9:05:00 PM->9:20:00 PM]    00:15:00    Tern-12    \n"},
        {"the empty name: a sortie ended with no sighting",
         {"--pilot", "", "--columns", "time,elapsed,aircraft,status"},
         "[9:06:00 PM->]        Tern-12        \n"},
        {"case matters",
         {"--pilot", "bob", "--columns", "mission,time"},
         "/dogfight\\Cup\\Say \"hi\", all    [9:04:00 PM->9:20:00 PM]    \n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report", log};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Start(args);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.out, c.out) << c.name;
    }
}

TEST_F(Cli, MissionsInAnyFolderAndEverySortie) {
    const std::string modesLog = dir.Write("modes.lst",
                                           "[d1] Mission: Ezh/targets.mis is Playing\r\n"
                                           "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\r\n"
                                           "[1:05:00] Al:Yak-3 shot down by Bo:P-39 at 1 2\r\n"
                                           "[1:06:00] Al:La-5 seat occupied by Al at 1 2\r\n"
                                           "[1:20:00] Al:La-5 landed at 1 2\r\n"
                                           "[1:21:00] Al left\r\n")
                                     .string();
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {{"--missions", "any"},
         "[d1]    Ezh/targets    [1:00:00->1:05:00]    shot down by Bo:P-39    \n"},
        {{"--missions=any", "--every-sortie", "--dogfight"},
         "[d1]    Ezh/targets    [1:00:00->1:05:00]    shot down by Bo:P-39    \n"
         "[d1]    Ezh/targets    [1:06:00->1:20:00]    landed    \n"},
        {{"--missions", "any", "--coop"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report", modesLog,    "--pilot",
                                         "Al",     "--columns", "date,mission,time,status"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Start(args);
        EXPECT_EQ(run.status, 0) << c.options[0];
        EXPECT_EQ(run.out, c.out) << c.options[0];
    }
    const ProgramRun summary =
        Start({"summary", modesLog, "--pilot", "Al", "--missions", "any", "--every-sortie"});
    EXPECT_EQ(summary.status, 0);
    EXPECT_TRUE(summary.out.starts_with(
        "Pilot:       Al\nSorties:     2\nTime flown:  00:19:00\nSeat changes: 0\n"))
        << summary.out;
}

// Missions in other folders, one flown by a pilot, and a pilot seated after the last.
constexpr char kOtherFoldersLog[] =
    "[d] Mission: PH.mis is Playing\n"
    "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
    "[1:05:00] Mission END\n"
    "[d] Mission: Ezh/coop/x.mis\n"
    "[d] Mission: net/dogfight/y.mis\n"
    "[d] Mission END\n"
    "[2:00:00] Bo:Yak-3 seat occupied by Bo at 1 2\n";

// A report without a line is no failure, but a note on standard error names the likely cause;
// an unknown pilot's message names the code page the log may be written in.
TEST_F(Cli, NotesOnEmptyReportsAndCodePageHints) {
    const std::string otherFolders = dir.Write("other.lst", kOtherFoldersLog).string();
    // "\xC6\xEE\xF0\xE0" is "Жора" in code page 1251.
    const std::string cyrillic =
        dir.Write("cyrillic.lst",
                  "[d] Mission: net/dogfight/x.mis\n"
                  "[1:00:00] \xC6\xEE\xF0\xE0:Yak-3 seat occupied by \xC6\xEE\xF0\xE0 at 1 2\n")
            .string();
    const std::string note = "sortiebook-cli: ";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"report", otherFolders, "--pilot", "Al"},
         0,
         note + "'Al' flies only in missions outside net/coop and net/dogfight (2 missions start "
                "in other folders): try --missions any\n"},
        {{"summary", otherFolders, "--pilot", "Al", "--missions", "any", "--coop"},
         0,
         note + "'Al' flies only in dogfight missions, a kind not asked for: try without --coop\n"},
        {{"report", log, "--pilot", "Old Moose", "--coop"},
         0,
         note + "'Old Moose' flies only in dogfight missions, a kind not asked for: try without "
                "--coop\n"},
        {{"report", otherFolders, "--pilot", "Bo", "--missions", "any"},
         0,
         note + "'Bo' takes no seat while a mission of the kinds asked for is open\n"},
        {{"report", cyrillic, "--pilot", "\xD0\x96\xD0\xBE\xD1\x80\xD0\xB0", "--codepage", "1251"},
         0,
         note + "'\xD0\x96\xD0\xBE\xD1\x80\xD0\xB0' is still flying when the log ends, and a "
                "sortie the log does not end is not reported\n"},
        {{"report", cyrillic, "--pilot", "\xD0\x96\xD0\xBE\xD1\x80\xD0\xB0"},
         1,
         note + "no pilot '\xD0\x96\xD0\xBE\xD1\x80\xD0\xB0' takes a seat in the log read in code "
                "page 1252; read in code page 1251 the pilot takes a seat: try --codepage 1251\n"},
        {{"report", cyrillic, "--pilot", "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F"},
         1,
         note + "no pilot '\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F' takes a seat in the log; code page "
                "1252 cannot hold the name: try --codepage 1251\n"},
        {{"report", log, "--pilot", "\xC3\x86\xC3\xA0", "--codepage", "1251"},
         1,
         note + "no pilot '\xC3\x86\xC3\xA0' takes a seat in the log; code page 1251 cannot hold "
                "the name: try --codepage 1252\n"},
        {{"pilots", dir.Write("seatless.lst", "[d] Mission: net/coop/x.mis\n").string()},
         0,
         note + "no seat line in the log\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Start(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_EQ(run.err, c.err) << c.args[3];
    }
    const std::string noMission =
        dir.Write("nomission.lst", "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n").string();
    EXPECT_EQ(Start({"report", noMission, "--pilot", "Al"}).err,
              note + "no mission opens before the log ends\n");
    const std::string elsewhere = dir.Write("elsewhere.lst",
                                            "[d] Mission: Ezh/x.mis\n[1:00:00] Al:Yak-3 seat "
                                            "occupied by Al at 1 2\n[d] Mission: Ezh/y.mis\n")
                                      .string();
    EXPECT_EQ(Start({"report", elsewhere, "--pilot", "Al"}).err,
              note +
                  "no mission under net/coop or net/dogfight in the log; 2 missions start in "
                  "other folders: try --missions any\n");
}

TEST_F(Cli, DashIsStandardInputAndAFileNamedDashIsReadAsDotSlashDash) {
    // "-" is standard input, after "--" too; a file of that name is "./-".
    dir.Write("-", kLogHead + "\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"report", "./-", "-", "--pilot", kJerome},
          {"report", "--pilot", kJerome, "--", "./-", "-"}}) {
        const ProgramRun run =
            RunProgram(SORTIEBOOK_CLI, args, dir.path(), "", dir.path().c_str(), {"", kLogTail});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, kJeromeAll);
    }
}

TEST_F(Cli, SeveralFilesAreReadAsOneLog) {
    // The first file ends without a line end; the mission it leaves open is closed by the
    // second file's first line, at the clock of the first file's last line.
    const std::string head = dir.Write("part1.lst", kLogHead).string();
    const std::string tail = dir.Write("part2.lst", kLogTail).string();
    const ProgramRun run = Start({"report", head, tail, "--pilot", kJerome});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kJeromeAll);
    EXPECT_EQ(Start({"pilots", tail, head}).out,
              "\n[7Sq]Ha:rrow\nBob\nbob\n" + kJerome + "\nOld Moose\n");
}

TEST_F(Cli, CsvAndJsonHoldEveryField) {
    const std::string csv =
        "date,mission,start,end,elapsed,aircraft,status\r\n"
        "\"[Sep 15, 2013 8:33:05 PM]\",/coop/Ashfall/Day1,09:45:00,10:15:30,00:30:30,Sq_Ember1,"
        "Landed at Airfield\r\n"
        "\"[Sep 15, 2013 9:02:00 PM]\",\"/dogfight\\Cup\\Say \"\"hi\"\", all\",9:03:00 PM,"
        "9:12:30 PM,00:09:30,Heron-8,was wounded\r\n"
        "\"[Sep 16, 2013 11:50:00 PM]\",/dogfight/Cup/Nuit d'\xC3\xA9t\xC3\xA9,11:55:00 PM,"
        "12:20:00 AM,00:25:00,Kestrel-2,\r\n"
        "\"[Sep 17, 2013 8:00:00 PM]\",/coop/Ashfall/Day2,08:00:00,09:00:00,01:00:00,Sq_Ember1,"
        "\r\n";
    // --columns and --tabs shape text reports only.
    EXPECT_EQ(
        Start({"report", log, "--pilot", kJerome, "--format", "csv", "--columns", "date", "--tabs"})
            .out,
        csv);
    const auto csvFile = dir / "report.csv";
    EXPECT_EQ(
        Start({"report", log, "--pilot", kJerome, "--format=csv", "--output", csvFile.string()})
            .status,
        0);
    EXPECT_EQ(ReadBytes(csvFile), csv) << "a csv file holds what the terminal shows";

    // A lone CR is a line end to a csv reader: the field is quoted.
    const std::string crLog = dir.Write("cr.lst",
                                        "[d] Mission: net/dogfight/a\rb.mis\n"
                                        "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
                                        "[1:00:00] Al:Yak-3 landed at 1 2\n"
                                        "[1:00:00] Al left\n")
                                  .string();
    EXPECT_EQ(Start({"report", crLog, "--pilot", "Al", "--format", "csv"}).out,
              "date,mission,start,end,elapsed,aircraft,status\r\n"
              "[d],\"/dogfight/a\rb\",1:00:00,1:00:00,00:00:00,Yak-3,landed\r\n");
    // A mission line without "]" has an empty date, which keeps its place in the record.
    const std::string undated = dir.Write("undated.lst",
                                          "Mission: net/dogfight/a.mis\n"
                                          "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
                                          "[1:00:05] Al:Yak-3 landed at 1 2\n"
                                          "[1:00:09] Al left\n")
                                    .string();
    EXPECT_EQ(Start({"report", undated, "--pilot", "Al", "--format", "csv"}).out,
              "date,mission,start,end,elapsed,aircraft,status\r\n"
              ",/dogfight/a,1:00:00,1:00:05,00:00:05,Yak-3,landed\r\n");
    EXPECT_EQ(Start({"report", undated, "--all-pilots", "--format", "csv"}).out,
              "pilot,date,mission,start,end,elapsed,aircraft,status\r\n"
              "Al,,/dogfight/a,1:00:00,1:00:05,00:00:05,Yak-3,landed\r\n");
    // A sortie whose end clock equals its start lasts no time, not a day.
    EXPECT_TRUE(Start({"summary", crLog, "--pilot", "Al"})
                    .out.starts_with("Pilot:       Al\nMissions:    1\nTime flown:  00:00:00\n"));

    EXPECT_EQ(
        Start({"report", log, "--pilot", kJerome, "--format", "json"}).out,
        "[\n"
        "  {\"date\": \"[Sep 15, 2013 8:33:05 PM]\", \"mission\": \"/coop/Ashfall/Day1\", "
        "\"start\": \"09:45:00\", \"end\": \"10:15:30\", \"elapsed\": \"00:30:30\", "
        "\"aircraft\": \"Sq_Ember1\", \"status\": \"Landed at Airfield\"},\n"
        "  {\"date\": \"[Sep 15, 2013 9:02:00 PM]\", "
        "\"mission\": \"/dogfight\\\\Cup\\\\Say \\\"hi\\\", all\", \"start\": \"9:03:00 PM\", "
        "\"end\": \"9:12:30 PM\", \"elapsed\": \"00:09:30\", \"aircraft\": \"Heron-8\", "
        "\"status\": \"was wounded\"},\n"
        "  {\"date\": \"[Sep 16, 2013 11:50:00 PM]\", "
        "\"mission\": \"/dogfight/Cup/Nuit d'\xC3\xA9t\xC3\xA9\", \"start\": \"11:55:00 PM\", "
        "\"end\": \"12:20:00 AM\", \"elapsed\": \"00:25:00\", \"aircraft\": \"Kestrel-2\", "
        "\"status\": null},\n"
        "  {\"date\": \"[Sep 17, 2013 8:00:00 PM]\", \"mission\": \"/coop/Ashfall/Day2\", "
        "\"start\": \"08:00:00\", \"end\": \"09:00:00\", \"elapsed\": \"01:00:00\", "
        "\"aircraft\": \"Sq_Ember1\", \"status\": null}\n"
        "]\n");
    EXPECT_EQ(Start({"report", log, "--pilot", "Old Moose", "--coop", "--format", "json"}).out,
              "[]\n");
    EXPECT_EQ(Start({"report", log, "--pilot", "Old Moose", "--coop", "--format", "csv"}).out,
              "date,mission,start,end,elapsed,aircraft,status\r\n");
}

TEST_F(Cli, Summary) {
    const ProgramRun run = Start({"summary", log, "--pilot", kJerome});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Pilot:       " + kJerome +
                           "\n"
                           "Missions:    4\n"
                           "Time flown:  02:05:00\n"
                           "\n"
                           "Aircraft   Missions  Time flown\n"
                           "Sq_Ember1         2    01:30:30\n"
                           "Kestrel-2         1    00:25:00\n"
                           "Heron-8           1    00:09:30\n");
    // A line without both clocks counts as a mission but adds no time.
    EXPECT_EQ(Start({"summary", log, "--pilot", "", "--dogfight"}).out,
              "Pilot:       \n"
              "Missions:    1\n"
              "Time flown:  00:00:00\n"
              "\n"
              "Aircraft  Missions  Time flown\n"
              "Tern-12          1    00:00:00\n");
}

TEST_F(Cli, OutputFileIsTheDialogsExport) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<int> toggles;
        bool tabs;
    };
    const std::vector<int> allColumns = {IDC_OPT_DATE,    IDC_OPT_MISSION,  IDC_OPT_TIME,
                                         IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS};
    std::vector<int> everything = {IDC_OPT_COOP, IDC_OPT_DOGFIGHT};
    everything.insert(everything.end(), allColumns.begin(), allColumns.end());
    const Case cases[] = {
        {"every column, tabs", {"--tabs"}, everything, true},
        {"every column, blanks", {}, everything, false},
        {"coop, three columns",
         {"--coop", "--columns", "date,time,status"},
         {IDC_OPT_COOP, IDC_OPT_STATUS, IDC_OPT_DATE, IDC_OPT_TIME},
         false},
        {"dogfight, no column",
         {"--dogfight", "--columns", "none", "--tabs"},
         {IDC_OPT_DOGFIGHT},
         true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report", log,        "--pilot",
                                         kJerome,  "--output", (dir / "cli-report.txt").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Start(args);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(ReadBytes(dir / "cli-report.txt"), DialogExport("Jérôme", c.toggles, c.tabs))
            << c.name;
    }
    // In the log's code page, with CR LF line ends.
    EXPECT_EQ(ReadBytes(dir / "cli-report.txt"), "\r\n\r\n");
    Start({"report", log, "--pilot", kJerome, "--output", (dir / "cli-report.txt").string(),
           "--dogfight", "--columns", "mission"});
    EXPECT_EQ(ReadBytes(dir / "cli-report.txt"),
              "/dogfight\\Cup\\Say \"hi\", all    \r\n/dogfight/Cup/Nuit d'\xE9t\xE9    \r\n");
}

TEST_F(Cli, FailuresAndUsageErrors) {
    const std::string missing = (dir / "missing.lst").string();
    const std::string sameLog = (dir / "." / "server.lst").string();
    const std::string usage = "\nTry 'sortiebook-cli --help'.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"report", log, missing, "--pilot", "Bob"},
         1,
         "sortiebook-cli: cannot open '" + missing + "': No such file or directory\n"},
        {{"pilots", dir.path().string()},
         1,
         "sortiebook-cli: cannot open '" + dir.path().string() + "': Is a directory\n"},
        {{"report", log, "--pilot", "BOB"},
         1,
         "sortiebook-cli: no pilot 'BOB' takes a seat in the log; pilots differing only in case: "
         "'Bob', 'bob'\n"},
        {{"summary", log, "--pilot", "Bob_jr"},
         1,
         "sortiebook-cli: no pilot 'Bob_jr' takes a seat in the log\n"},
        {{"report", log, "--pilot", "Bob", "--output", sameLog},
         1,
         "sortiebook-cli: refusing to write the report over '" + log + "', a log being read\n"},
        {{"sorties", log, "--all-pilots", "--output", sameLog},
         1,
         "sortiebook-cli: refusing to write the report over '" + log + "', a log being read\n"},
        {{"report", log, "--pilot", "Bob", "--output", "/dev/full"},
         1,
         "sortiebook-cli: error writing '/dev/full': No space left on device\n"},
        {{"report", log, "--pilot", "Bob", "--frob"},
         2,
         "sortiebook-cli: unknown option '--frob'" + usage},
        {{"summary", log, "--pilot", "Bob", "--tabs"},
         2,
         "sortiebook-cli: option '--tabs' does not apply to 'summary'" + usage},
        {{"report", log}, 2, "sortiebook-cli: --pilot NAME or --all-pilots is required" + usage},
        {{"report", "--pilot", "Bob"}, 2, "sortiebook-cli: no log given" + usage},
        {{"report", log, "--pilot"}, 2, "sortiebook-cli: option '--pilot' needs a value" + usage},
        {{"report", log, "--pilot", "Bob", "--pilot", "Bob"},
         2,
         "sortiebook-cli: option '--pilot' given twice" + usage},
        {{"pilots", log, "--codepage", "437"},
         2,
         "sortiebook-cli: unsupported code page '437' (use 1250, 1251 or 1252)" + usage},
        {{"report", log, "--pilot", "Bob", "--columns", "date,wind"},
         2,
         "sortiebook-cli: unknown column 'wind' (use date, mission, time, elapsed, aircraft, "
         "status, all or none)" +
             usage},
        {{"report", log, "--pilot", "Bob", "--missions", "all"},
         2,
         "sortiebook-cli: unknown mission folders 'all' (use net or any)" + usage},
        {{"report", log, "--pilot", "Bob", "--all-pilots"},
         2,
         "sortiebook-cli: --pilot and --all-pilots exclude each other" + usage},
        {{"summary", log, "--all-pilots", "--columns", "date"},
         2,
         "sortiebook-cli: option '--columns' does not apply to 'summary'" + usage},
        {{"pilots", log, "--all-pilots"},
         2,
         "sortiebook-cli: option '--all-pilots' does not apply to 'pilots'" + usage},
        {{"report", log, "--all-pilots", "--output", sameLog},
         1,
         "sortiebook-cli: refusing to write the report over '" + log + "', a log being read\n"},
        {{"summary", log, "--all-pilots", "--output", "/dev/full"},
         1,
         "sortiebook-cli: error writing '/dev/full': No space left on device\n"},
        {{"pilots", log, "--every-sortie"},
         2,
         "sortiebook-cli: option '--every-sortie' does not apply to 'pilots'" + usage},
        {{"report", log, "--pilot", "Bob", "--format", "xml"},
         2,
         "sortiebook-cli: unknown format 'xml' (use text, csv or json)" + usage},
        {{"roster", log},
         2,
         "sortiebook-cli: unknown command 'roster' (use pilots, report, summary or sorties)" +
             usage},
        {{}, 2, "sortiebook-cli: no command given" + usage},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) command += " " + arg;
        const ProgramRun run = Start(c.args);
        EXPECT_EQ(run.status, c.status) << command;
        EXPECT_EQ(run.err, c.err) << command;
        EXPECT_EQ(run.out, "") << command;
    }
    EXPECT_EQ(ReadBytes(log), kLog) << "the log is never written";

    // A mistyped name leaves an earlier report file as it was; a folder that does not exist
    // is named once the pilot is found.
    const auto earlier = dir.Write("earlier.txt", "the report of yesterday\r\n");
    const ProgramRun typo = Start({"report", log, "--pilot", "Bobb", "--output", earlier.string()});
    EXPECT_EQ(typo.status, 1);
    EXPECT_EQ(ReadBytes(earlier), "the report of yesterday\r\n");
    const std::string nowhere = (dir / "missing" / "r.txt").string();
    const ProgramRun noFolder = Start({"report", log, "--pilot", "Bob", "--output", nowhere});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.err,
              "sortiebook-cli: cannot create '" + nowhere + "': No such file or directory\n");

    const ProgramRun full = Start({"pilots", log}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "sortiebook-cli: error writing standard output: No space left on device\n");

    const ProgramRun version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sortiebook-cli 1.3.0\n");
    const ProgramRun help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: sortiebook-cli pilots LOG..."));
}

TEST_F(Cli, ShortOptionsAndEachCommandsHelp) {
    // A short option is its long one: the same output, the same messages.
    const std::string usage = "\nTry 'sortiebook-cli --help'.\n";
    const std::string csv = (dir / "bob.csv").string();
    const ProgramRun longForm =
        Start({"report", log, "--pilot", "Bob", "--format", "csv", "--output", csv});
    const std::string longFile = ReadBytes(csv);
    std::filesystem::remove(csv);
    const ProgramRun shortForm = Start({"report", log, "-p", "Bob", "-f", "csv", "-o", csv});
    EXPECT_EQ(shortForm.status, 0);
    EXPECT_EQ(shortForm.err, longForm.err);
    EXPECT_EQ(ReadBytes(csv), longFile);
    EXPECT_NE(longFile, "");
    EXPECT_EQ(Start({"-V"}).out, Start({"--version"}).out);
    EXPECT_EQ(Start({"-h"}).out, Start({"--help"}).out);

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"report", log, "-p", "Bob", "--pilot", "Bob"},
         "sortiebook-cli: option '--pilot' given twice" + usage},
        {{"report", log, "-pBob"}, "sortiebook-cli: unknown option '-pBob'" + usage},
        {{"report", log, "-p=Bob"}, "sortiebook-cli: unknown option '-p=Bob'" + usage},
        {{"report", log, "-p"}, "sortiebook-cli: option '--pilot' needs a value" + usage},
        {{"pilots", log, "-p", "Bob"},
         "sortiebook-cli: option '--pilot' does not apply to 'pilots'" + usage},
        {{"report", log, "-p", "Bob", "-x"}, "sortiebook-cli: unknown option '-x'" + usage},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Start(c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
    }

    // COMMAND --help: that command's usage and only the options that apply to it, wherever
    // --help stands. The whole program's help holds every option.
    const std::string whole = Start({"--help"}).out;
    struct Help {
        std::string command;
        std::vector<std::string> holds;
        std::vector<std::string> lacks;
    };
    const Help helps[] = {
        {"pilots",
         {"--codepage"},
         {"--pilot", "--format", "--output", "--columns", "report LOG", "SORTIEBOOK_THREADS"}},
        {"report",
         {"-p, --pilot", "--columns", "--tabs", "-o, --output", "SORTIEBOOK_THREADS"},
         {"html]", "summary LOG", "pilots LOG"}},
        {"summary",
         {"--all-pilots", "-f, --format", "text|csv|json|html"},
         {"--columns", "--tabs", "report LOG"}},
    };
    for (const Help& h : helps) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{h.command, "--help"},
              {h.command, log, "--codepage", "1250", "-h"}}) {
            const ProgramRun run = Start(args);
            EXPECT_EQ(run.status, 0) << h.command;
            EXPECT_TRUE(run.out.starts_with("Usage: sortiebook-cli " + h.command + " LOG..."))
                << run.out;
            for (const std::string& text : h.holds) {
                EXPECT_NE(run.out.find(text), std::string::npos) << h.command << ": " << text;
                EXPECT_NE(whole.find(text), std::string::npos) << text;
            }
            for (const std::string& text : h.lacks) {
                EXPECT_EQ(run.out.find(text), std::string::npos) << h.command << ": " << text;
                EXPECT_NE(whole.find(text), std::string::npos) << text;
            }
        }
    }
}

// The bytes gzip makes of them, as a server's log rotation compresses a log.
std::string Gzip(const TempDir& dir, std::string_view bytes) {
    const auto plain = dir.Write("to-compress", bytes);
    const auto packed = dir / "compressed";
    EXPECT_EQ(RunProgram("/bin/gzip", {"-c", plain.string()}, dir.path(), packed.string()).status,
              0);
    return ReadBytes(packed);
}

// The page's heading names its logs; one read from elsewhere gives the same page but for it.
std::string WithoutPageSource(std::string page) {
    const std::string source = "<p class=\"source\">";
    const std::size_t from = page.find(source);
    if (from == std::string::npos) return page;
    const std::size_t to = page.find(" &middot;", from);
    return page.erase(from + source.size(), to - from - source.size());
}

TEST_F(Cli, LogsFromStandardInputAndGzipReadAsTheLogItself) {
    // A log larger than the block that tells what a log holds and than zlib's buffers, and
    // the small one in two gzip members, as two rotated logs put together.
    std::string big;
    while (big.size() < 300 * 1024) big += kLog + "\r\n";
    const std::string bigLog = dir.Write("big.lst", big).string();
    const std::string twoMembers = Gzip(dir, kLogHead + "\r\n") + Gzip(dir, kLogTail);
    const std::vector<std::vector<std::string>> commands = {
        {"pilots"},
        {"report", "--pilot", kJerome},
        {"summary", "-p", kJerome, "--format", "json"},
        {"report", "--all-pilots"},
        {"summary", "--all-pilots"},
        {"summary", "--all-pilots", "-f", "html"},
        {"summary", "-p", kJerome, "-f", "html"},
    };
    const std::string bigGzipped = Gzip(dir, big);
    for (const std::string& logFile : {log, bigLog}) {
        const bool small = logFile == log;
        const std::string& gzipped = small ? twoMembers : bigGzipped;
        const std::string bytes = ReadBytes(logFile);
        // Told by its first bytes, not by its name.
        const std::string withExtension = dir.Write("log.gz", gzipped).string();
        const std::string withoutOne = dir.Write("log.1", gzipped).string();
        for (const auto& command : commands) {
            // The large log's bytes cross every buffer with one command of each kind.
            if (!small && command.size() != 1 && command[1] != "--all-pilots") continue;
            std::string name = logFile;
            for (const std::string& arg : command) name += " " + arg;
            auto run = [&](const std::string& logArg, const ProgramInput& input = {}) {
                std::vector<std::string> args = command;
                args.insert(args.begin() + 1, logArg);
                const ProgramRun result =
                    RunProgram(SORTIEBOOK_CLI, args, dir.path(), "", nullptr, input);
                return std::to_string(result.status) + "\n" + result.err + "\n" +
                       WithoutPageSource(result.out);
            };
            const std::string expected = run(logFile);
            EXPECT_TRUE(expected.starts_with("0\n\n")) << name << ": " << expected;
            EXPECT_EQ(run(withExtension), expected) << name;
            EXPECT_EQ(run(withoutOne), expected) << name;
            EXPECT_EQ(run("-", {"", bytes}), expected) << name << " from a pipe";
            EXPECT_EQ(run("-", {"", gzipped}), expected) << name << " gzip from a pipe";
            EXPECT_EQ(run("-", {logFile, std::nullopt}), expected) << name << " from a file";
        }
    }

    // The page names its logs by their file names alone; standard input as such.
    const std::string page = Start({"summary", log, "-p", "Bob", "-f", "html"}).out;
    EXPECT_NE(page.find("<p class=\"source\">server.lst &middot;"), std::string::npos);
    EXPECT_EQ(page.find(dir.path().string()), std::string::npos);
    const std::string both =
        RunProgram(SORTIEBOOK_CLI, {"summary", log, "-", "--all-pilots", "-f", "html"}, dir.path(),
                   "", nullptr, {"", kLogTail})
            .out;
    EXPECT_NE(both.find("<p class=\"source\">server.lst, standard input &middot;"),
              std::string::npos);

    // A report is never written over the file standard input reads.
    const ProgramRun over = RunProgram(SORTIEBOOK_CLI, {"report", "-", "-p", "Bob", "-o", log},
                                       dir.path(), "", nullptr, {log, std::nullopt});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err,
              "sortiebook-cli: refusing to write the report over '-', a log being read\n");
    EXPECT_EQ(ReadBytes(log), kLog);

    // A log large enough to be read in parts is read in one from a pipe, to the same output.
    const std::string generated = (dir / "generated.lst").string();
    ASSERT_EQ(
        Start({"--seed", "7", "--size", "9M", "--output", generated}, "", SORTIEBOOK_LOGGEN).status,
        0);
    setenv("SORTIEBOOK_THREADS", "2", 1);
    const ProgramRun inParts = Start({"summary", generated, "--all-pilots", "-f", "csv"});
    const ProgramRun piped =
        RunProgram(SORTIEBOOK_CLI, {"summary", "-", "--all-pilots", "-f", "csv"}, dir.path(), "",
                   nullptr, {"", ReadBytes(generated)});
    unsetenv("SORTIEBOOK_THREADS");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, inParts.out);
}

TEST_F(Cli, LogsThatHoldNoTextAreRefused) {
    std::string utf16;
    for (const char c : kLog) utf16 += std::string{c, '\0'};
    const std::string gzipped = Gzip(dir, kLog);
    std::string damaged = gzipped;
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 2; ++i) damaged[i] ^= 0x5a;
    const std::string notSupported = ", which is not supported (decompress it first)\n";
    struct Case {
        std::string file;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"log.xz",
         std::string("\xfd"
                     "7zXZ\0\0\x04",
                     8) +
             kLog,
         "compressed with xz" + notSupported},
        {"log.zst", "\x28\xb5\x2f\xfd\x04" + kLog, "compressed with zstd" + notSupported},
        {"log.bz2", "BZh91AY&SY" + kLog, "compressed with bzip2" + notSupported},
        {"logs.zip", "PK\x03\x04" + kLog,
         "a zip archive, not a log (extract the log from it first)\n"},
        {"logs.7z", "7z\xbc\xaf\x27\x1c" + kLog,
         "a 7z archive, not a log (extract the log from it first)\n"},
        {"utf16.lst", utf16, "not a text log (binary data)\n"},
        {"utf16.gz", Gzip(dir, utf16), "not a text log (binary data)\n"},
        {"cut.gz", gzipped.substr(0, gzipped.size() / 2), "the gzip data is cut short\n"},
        {"damaged.gz", damaged, "the gzip data is damaged\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.file, c.bytes).string();
        const bool readError = c.file.ends_with(".gz") && !c.file.starts_with("utf16");
        const std::string err = std::string("sortiebook-cli: ") +
                                (readError ? "error reading '" : "cannot read '") + path +
                                "': " + c.reason;
        // Refused before any output, after a good log too.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"pilots", path}, {"report", log, path, "-p", "Bob"}}) {
            const ProgramRun run = Start(args);
            EXPECT_EQ(run.status, 1) << c.file;
            EXPECT_EQ(run.err, err) << c.file;
            EXPECT_EQ(run.out, "") << c.file;
        }
    }

    // A few stray zero bytes and runs of them, as a writer that grew the file past its end
    // leaves, are no binary data: the log reads as it always has.
    std::string holes = std::string(1023 * 6, '\0') + kLog;
    holes.insert(holes.find("Score: \t120") + 11, std::string(3, '\0'));
    holes.insert(holes.find("9:13:00 PM] J") + 12, std::string(1, '\0'));
    const std::string withHoles = dir.Write("holes.lst", holes).string();
    EXPECT_EQ(Start({"pilots", withHoles}).out, Start({"pilots", log}).out);
    EXPECT_EQ(Start({"pilots", withHoles}).status, 0);
}

TEST_F(Cli, ALogGivenTwiceIsNamed) {
    const std::string sameLog = (dir / "." / "server.lst").string();
    const std::string linked = (dir / "linked.lst").string();
    std::filesystem::create_hard_link(log, linked);
    const std::string gzipped = dir.Write("server.lst.gz", Gzip(dir, kLog)).string();
    const std::string stdinLog = "'-' (standard input)";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        ProgramInput input;
    };
    const Case cases[] = {
        {{"pilots", log, log}, "log '" + log + "' given twice", {}},
        {{"report", log, sameLog, "-p", "Bob"},
         "log '" + sameLog + "' given twice: it is the same file as '" + log + "'",
         {}},
        {{"summary", linked, gzipped, log, "--all-pilots"},
         "log '" + log + "' given twice: it is the same file as '" + linked + "'",
         {}},
        {{"pilots", gzipped, gzipped}, "log '" + gzipped + "' given twice", {}},
        {{"pilots", "-", log, "-"}, "log " + stdinLog + " given twice", {"", kLog}},
        {{"pilots", log, "-"},
         "log " + stdinLog + " given twice: it is the same file as '" + log + "'",
         {log, std::nullopt}},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(SORTIEBOOK_CLI, c.args, dir.path(), "", nullptr, c.input);
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_EQ(run.err, "sortiebook-cli: " + c.err + "\n");
        EXPECT_EQ(run.out, "") << c.err;
    }
}

TEST_F(Cli, APilotNotFoundIsToldOfNamesDifferingInBlanksAtTheEnds) {
    const std::string blanks =
        dir.Write("blanks.lst",
                  "[Sep 15, 2013 8:33:05 PM] Mission: net/coop/A/B.mis is Playing\r\n"
                  "09:45:00 Sq_Ember1(0) seat occupied by  The User  at 1.5 2.5\r\n"
                  "09:46:00 Sq_Ember2(0) seat occupied by The user at 1.5 2.5\r\n"
                  "09:47:00 Sq_Ember3(0) seat occupied by  The User  at 1.5 2.5\r\n"
                  "09:48:00 Sq_Ember4(0) seat occupied by The User   at 1.5 2.5\r\n"
                  "10:15:30 Mission END\r\n")
            .string();
    const std::string both = "' The User ', 'The User  '\n";
    const std::pair<std::string, std::string> cases[] = {
        {"The User",
         "; pilots differing only in case: 'The user'; pilots differing only in "
         "blanks at the ends of the name: " +
             both},
        {" The User", "; pilots differing only in blanks at the ends of the name: " + both},
        {"The user ", "; a pilot differing only in blanks at the ends of the name: 'The user'\n"},
    };
    for (const auto& [pilot, err] : cases) {
        const ProgramRun run = Start({"report", blanks, "--pilot", pilot});
        EXPECT_EQ(run.status, 1) << pilot;
        EXPECT_EQ(run.err,
                  "sortiebook-cli: no pilot '" + pilot + "' takes a seat in the log" + err);
    }
    EXPECT_EQ(Start({"report", blanks, "--pilot", " The User "}).status, 0);
}

// Splits output into its lines, each without its line end (none after the last).
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t to = text.find(end, from);
        lines.push_back(text.substr(from, to - from));
        if (to == std::string::npos) break;
        from = to + end.size();
    }
    return lines;
}

TEST_F(Cli, AllPilotsIsEveryPilotsReportInListOrder) {
    const std::string modesLog =
        dir.Write("modes.lst", kLog +
                                   "[d1] Mission: Ezh/targets.mis is Playing\r\n"
                                   "[1:00:00] Bob:Yak-3 seat occupied by Bob at 1 2\r\n"
                                   "[1:05:00] Bob:Yak-3 shot down by bob:P-39 at 1 2\r\n"
                                   "[1:06:00] Bob:La-5 seat occupied by Bob at 1 2\r\n"
                                   "[1:20:00] Bob:La-5 landed at 1 2\r\n"
                                   "[1:21:00] Bob left\r\n")
            .string();
    const std::vector<std::string> pilots = Lines(Start({"pilots", modesLog}).out);
    ASSERT_EQ(pilots.size(), 6u);  // the empty name included
    const CodePage& page = *BuiltInCodePage(1252);
    const std::vector<std::vector<std::string>> optionSets = {
        {},
        {"--coop", "--columns", "date,time,status", "--tabs"},
        {"--dogfight", "--missions", "any", "--every-sortie", "--columns", "none"},
    };
    for (const auto& options : optionSets) {
        std::string name;
        for (const std::string& option : options) name += " " + option;
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"report", modesLog});
            args.insert(args.end(), options.begin(), options.end());
            const ProgramRun result = Start(args);
            EXPECT_EQ(result.status, 0) << name;
            // Nothing, or the one note on a pilot's empty report.
            if (!result.err.empty()) {
                EXPECT_TRUE(result.err.starts_with("sortiebook-cli: ")) << name;
                EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << name;
            }
            return result.out;
        };
        const std::string separator =
            std::find(options.begin(), options.end(), "--tabs") != options.end() ? "\t" : "    ";
        std::string text, csv = "pilot,date,mission,start,end,elapsed,aircraft,status\r\n";
        std::string file, json;
        for (const std::string& pilot : pilots) {
            for (const std::string& line : Lines(run({"--pilot", pilot}))) {
                text += pilot + separator + line + "\n";
            }
            const auto csvLines = Lines(run({"--pilot", pilot, "--format", "csv"}), "\r\n");
            for (std::size_t i = 1; i < csvLines.size(); ++i) {
                csv += pilot + "," + csvLines[i] + "\r\n";
            }
            for (std::string line : Lines(run({"--pilot", pilot, "--format", "json"}))) {
                if (!line.starts_with("  {")) continue;
                if (line.ends_with(",")) line.pop_back();
                json += (json.empty() ? "[\n" : ",\n") + ("  {\"pilot\": \"" + pilot + "\", ") +
                        line.substr(3);
            }
            const std::string pilotFile = (dir / "pilot.txt").string();
            run({"--pilot", pilot, "--output", pilotFile});
            for (const std::string& line : Lines(ReadBytes(pilotFile), "\r\n")) {
                file += *page.Encode(W(pilot)) + separator + line + "\r\n";
            }
        }
        json = json.empty() ? "[]\n" : json + "\n]\n";
        EXPECT_EQ(run({"--all-pilots"}), text) << name;
        EXPECT_EQ(run({"--all-pilots", "--format", "csv"}), csv) << name;
        EXPECT_EQ(run({"--all-pilots", "--format=json"}), json) << name;
        const std::string allFile = (dir / "all.txt").string();
        EXPECT_EQ(run({"--output", allFile, "--all-pilots"}), "") << name;
        EXPECT_EQ(ReadBytes(allFile), file) << name;
    }
}

TEST_F(Cli, ServerRecordsPastTheirBudgetGoThroughAScratchFile) {
    // A log whose csv report (4.5 MiB and more) is larger than the records' memory budget.
    const std::string generated = (dir / "big.lst").string();
    ASSERT_EQ(Start({"--seed", "3", "--size", "48M", "--output", generated}, "", SORTIEBOOK_LOGGEN)
                  .status,
              0);
    const std::vector<std::string> args = {"report", generated, "--all-pilots", "--format", "csv"};
    auto run = [&](const char* threads) {
        setenv("SORTIEBOOK_THREADS", threads, 1);
        const ProgramRun result = Start(args);
        unsetenv("SORTIEBOOK_THREADS");
        return result;
    };
    const ProgramRun whole = run("1");
    ASSERT_EQ(whole.status, 0);
    EXPECT_GT(whole.out.size(), std::size_t{9} << 19);
    // Cut in two parts, the records spill in other blocks.
    EXPECT_EQ(run("2").out, whole.out);
    // The first, a middle and the last pilot of the list: each one's lines together, in order.
    const std::string text = Start({"report", generated, "--all-pilots"}).out;
    const std::vector<std::string> pilots = Lines(Start({"pilots", generated}).out);
    ASSERT_GT(pilots.size(), 100u);
    std::size_t after = 0;
    for (const std::string& pilot : {pilots.front(), pilots[pilots.size() / 2], pilots.back()}) {
        std::string lines;
        for (const std::string& line : Lines(Start({"report", generated, "--pilot", pilot}).out)) {
            lines += pilot + "    " + line + "\n";
        }
        ASSERT_GT(lines.size(), 0u) << pilot;
        const std::size_t at = text.find(lines, after);
        ASSERT_NE(at, std::string::npos) << pilot;
        EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << pilot;
        after = at + lines.size();
    }
    EXPECT_EQ(after, text.size());

    // Files may not grow past 1 MiB: the scratch file fails, and nothing is written.
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {rlim_t{1} << 20, limit.rlim_max};
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProgramRun failed = Start(args);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signal);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    const char* tmpdir = std::getenv("TMPDIR");
    EXPECT_EQ(failed.err, "sortiebook-cli: cannot keep the report's records in a scratch file in " +
                              std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") +
                              ": File too large\n");
}

TEST_F(Cli, LogsReadInPartsSideBySideGiveWhatOneReadGives) {
    // A log large enough to be cut in two parts, and the same log in two files.
    const std::string generated = (dir / "big.lst").string();
    ASSERT_EQ(
        Start({"--seed", "5", "--size", "9M", "--output", generated}, "", SORTIEBOOK_LOGGEN).status,
        0);
    const std::string bytes = ReadBytes(generated);
    const std::string first = dir.Write("first.lst", bytes.substr(0, bytes.size() / 3)).string();
    const std::string second = dir.Write("second.lst", bytes.substr(bytes.size() / 3)).string();
    {
        auto file = NativeFileSystem().OpenForReading(generated, nullptr);
        ASSERT_TRUE(file);
        InputFile* const files[] = {file.get()};
        const ScanModes modes;
        EXPECT_EQ(FindCuts(files, 2, std::uint64_t{4} << 20, MissionStartKey(modes),
                           [&](std::string_view p) { return IsMissionStartUnder(p, modes); })
                      .size(),
                  1u);
    }
    const std::string outFile = (dir / "all.txt").string();
    // Everything a run gives: its status, its outputs and the file it writes.
    auto run = [&](const char* threads, const std::vector<std::string>& args) {
        std::filesystem::remove(outFile);
        setenv("SORTIEBOOK_THREADS", threads, 1);
        const ProgramRun result = Start(args);
        unsetenv("SORTIEBOOK_THREADS");
        return std::to_string(result.status) + "\n" + result.out + "\n" + result.err + "\n" +
               (std::filesystem::exists(outFile) ? ReadBytes(outFile) : "no file");
    };
    std::vector<std::vector<std::string>> commands = {
        {"report", "--all-pilots", "--format", "json"},
        {"report", "--all-pilots", "--output", outFile},
        {"summary", "--all-pilots", "--format", "csv"}};
    // A few pilots of the log, and a name that takes no seat.
    std::vector<std::string> pilots = Lines(Start({"pilots", generated}).out);
    pilots.resize(2);
    pilots.push_back("Nobody");
    for (const std::string& pilot : pilots) {
        commands.push_back({"report", "--pilot", pilot, "--output", outFile});
        commands.push_back({"summary", "--pilot", pilot, "--format", "json"});
    }
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--coop", "--missions", "any", "--every-sortie"}};
    for (const auto& logs : std::vector<std::vector<std::string>>{{generated}, {first, second}}) {
        for (const auto& options : optionSets) {
            for (std::vector<std::string> args : commands) {
                args.insert(args.begin() + 1, logs.begin(), logs.end());
                args.insert(args.end(), options.begin(), options.end());
                std::string name;
                for (const std::string& arg : args) name += " " + arg;
                const std::string once = run("1", args);
                EXPECT_GT(once.size(), 40u) << name;
                EXPECT_EQ(run("2", args), once) << name;
            }
        }
    }
}

TEST_F(Cli, ServerSummary) {
    const ProgramRun table = Start({"summary", log, "--all-pilots"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.err, "");
    EXPECT_EQ(
        table.out,
        "Pilot         Aircraft   Missions  Time flown  First mission               Last mission\n"
        "                                1    00:00:00  [Sep 15, 2013 9:02:00 PM]   "
        "[Sep 15, 2013 9:02:00 PM]\n"
        "              Tern-12           1    00:00:00\n"
        "[7Sq]Ha:rrow                    1    00:15:00  [Sep 15, 2013 9:02:00 PM]   "
        "[Sep 15, 2013 9:02:00 PM]\n"
        "[7Sq]Ha:rrow  Tern-12           1    00:15:00\n"
        "Bob                             1    00:29:20  [Sep 15, 2013 8:33:05 PM]   "
        "[Sep 15, 2013 8:33:05 PM]\n"
        "Bob           Sq_Gale2          1    00:29:20\n"
        "bob                             1    00:16:00  [Sep 15, 2013 9:02:00 PM]   "
        "[Sep 15, 2013 9:02:00 PM]\n"
        "bob           Kestrel-2         1    00:16:00\n" +
            kJerome +
            "                          4    02:05:00  [Sep 15, 2013 8:33:05 PM]   "
            "[Sep 17, 2013 8:00:00 PM]\n" +
            kJerome + "        Sq_Ember1         2    01:30:30\n" + kJerome +
            "        Kestrel-2         1    00:25:00\n" + kJerome +
            "        Heron-8           1    00:09:30\n"
            "Old Moose                       1    00:24:00  [Sep 16, 2013 11:50:00 PM]  "
            "[Sep 16, 2013 11:50:00 PM]\n"
            "Old Moose     Vireo-9           1    00:24:00\n");

    // A pilot's rows are its own summary's, whatever the format.
    const std::string csv = Start({"summary", log, "--all-pilots", "--format", "csv"}).out;
    std::string concatenated = "pilot,aircraft,missions,time_flown,seconds\r\n";
    for (const std::string& pilot : Lines(Start({"pilots", log}).out)) {
        const std::string own = Start({"summary", log, "--pilot", pilot, "--format=csv"}).out;
        concatenated += own.substr(own.find("\r\n") + 2);
    }
    EXPECT_EQ(csv, concatenated);
    // A pilot with no mission of the kinds asked for has a total of nothing.
    const std::string none =
        "\"missions\": 0, \"time_flown\": \"00:00:00\", \"seconds\": 0, "
        "\"first_date\": null, \"last_date\": null, \"aircraft\": []}";
    EXPECT_EQ(
        Start({"summary", log, "--all-pilots", "--format", "json", "--coop"}).out,
        "[\n  {\"pilot\": \"\", " + none + ",\n  {\"pilot\": \"[7Sq]Ha:rrow\", " + none +
            ",\n  {\"pilot\": \"Bob\", \"missions\": 1, \"time_flown\": \"00:29:20\", "
            "\"seconds\": 1760, \"first_date\": \"[Sep 15, 2013 8:33:05 PM]\", "
            "\"last_date\": \"[Sep 15, 2013 8:33:05 PM]\", \"aircraft\": [{\"aircraft\": "
            "\"Sq_Gale2\", \"missions\": 1, \"time_flown\": \"00:29:20\", \"seconds\": 1760}]},"
            "\n  {\"pilot\": \"bob\", " +
            none + ",\n  {\"pilot\": \"" + kJerome +
            "\", \"missions\": 2, \"time_flown\": \"01:30:30\", \"seconds\": 5430, "
            "\"first_date\": \"[Sep 15, 2013 8:33:05 PM]\", "
            "\"last_date\": \"[Sep 17, 2013 8:00:00 PM]\", \"aircraft\": [{\"aircraft\": "
            "\"Sq_Ember1\", \"missions\": 2, \"time_flown\": \"01:30:30\", \"seconds\": "
            "5430}]},\n  {\"pilot\": \"Old Moose\", " +
            none + "\n]\n");
    EXPECT_EQ(Start({"summary", log, "--all-pilots", "--format", "json", "--coop", "--missions",
                     "any", "--pilot", "x"})
                  .status,
              2);
    const auto file = dir / "summary.csv";
    EXPECT_EQ(Start({"summary", log, "--all-pilots", "--format", "csv", "--output", file.string()})
                  .status,
              0);
    EXPECT_EQ(ReadBytes(file), csv);
}

// A json string's value at `key` in a line of a summary, unescaped; "null" for null.
std::string JsonValueAt(const std::string& line, const std::string& key) {
    const std::size_t at = line.find("\"" + key + "\": ");
    if (at == std::string::npos) return {};
    std::size_t pos = at + key.size() + 4;
    if (line[pos] != '"') return line.substr(pos, line.find_first_of(",}", pos) - pos);
    std::string value;
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] == '\\') ++pos;
        value.push_back(line[pos]);
    }
    return value;
}

// The text of a page between `from` and the next `to`, both left out.
std::string PagePart(const std::string& page, const std::string& from, const std::string& to,
                     std::size_t start = 0) {
    const std::size_t begin = page.find(from, start);
    if (begin == std::string::npos) return "(no " + from + ")";
    const std::size_t end = page.find(to, begin + from.size());
    return page.substr(begin + from.size(), end - begin - from.size());
}

// A total of the page's cards: "<dt>Missions</dt><dd>8</dd>".
std::string PageStat(const std::string& page, const std::string& name, std::size_t start = 0) {
    const std::string value = PagePart(page, "<dt>" + name + "</dt><dd", "</dd>", start);
    return value.substr(value.find('>') + 1);
}

// A date stamp as the page shows it: without its brackets, an em dash for none.
std::string PageDate(const std::string& stamp) {
    if (stamp == "null") return "\xE2\x80\x94";
    return EscapeHtml(stamp.size() >= 2 && stamp.front() == '[' ? stamp.substr(1, stamp.size() - 2)
                                                                : stamp);
}

TEST_F(Cli, LogbookPagesHoldTheReportAndTheSummary) {
    const std::string generated = (dir / "generated.lst").string();
    ASSERT_EQ(
        Start({"--seed", "11", "--size", "120K", "--output", generated}, "", SORTIEBOOK_LOGGEN)
            .status,
        0);
    const std::string page = (dir / "page.html").string();
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--coop"}, {"--dogfight", "--missions", "any", "--every-sortie"}};
    for (const std::string& logFile : {log, generated}) {
        for (const auto& options : optionSets) {
            std::string name = logFile;
            for (const std::string& option : options) name += " " + option;
            // With every sortie reported, the page counts sorties and names them so.
            const std::string counted =
                std::find(options.begin(), options.end(), "--every-sortie") != options.end()
                    ? "Sorties"
                    : "Missions";
            auto run = [&](std::vector<std::string> args) {
                args.insert(args.begin() + 1, logFile);
                args.insert(args.end(), options.begin(), options.end());
                const ProgramRun result = Start(args);
                EXPECT_EQ(result.status, 0) << name;
                return result.out;
            };
            const std::vector<std::string> summaries =
                Lines(run({"summary", "--all-pilots", "--format", "json"}));

            // The server's page: a row for each pilot who flew, with the summary's totals;
            // the others named under the table.
            EXPECT_EQ(run({"summary", "--all-pilots", "--format", "html", "--output", page}), "");
            const std::string server = ReadBytes(page);
            const std::string table = PagePart(server, "<table id=\"pilots\"", "</table>");
            std::size_t flew = 0;
            long long missions = 0;
            std::vector<std::string> pilots;  // a few who flew, for their own pages
            for (const std::string& line : summaries) {
                if (!line.starts_with("  {")) continue;
                const std::string pilot = JsonValueAt(line, "pilot");
                const std::string count = JsonValueAt(line, "missions");
                missions += std::stoll(count);
                if (count == "0") {
                    EXPECT_NE(PagePart(server, "<p class=\"note\" id=\"idle\">", "</p>")
                                  .find(EscapeHtml(pilot)),
                              std::string::npos)
                        << name << ": " << pilot;
                    continue;
                }
                ++flew;
                if (pilots.size() < 4) pilots.push_back(pilot);
                const std::string row =
                    PagePart(table, "\">" + EscapeHtml(pilot) + "</a></th>", "</tr>");
                EXPECT_TRUE(row.starts_with("<td class=\"num\" data-v=\"" + count + "\">" + count +
                                            "</td><td class=\"num\" data-v=\"" +
                                            JsonValueAt(line, "seconds") + "\">" +
                                            JsonValueAt(line, "time_flown") + "</td>"))
                    << name << ": " << pilot << ": " << row;
                EXPECT_TRUE(row.ends_with("\">" + PageDate(JsonValueAt(line, "first_date")) +
                                          "</td><td class=\"nowrap\" data-v=\"" +
                                          row.substr(row.rfind("data-v=\"") + 8)))
                    << name << ": " << pilot << ": " << row;
                EXPECT_TRUE(row.ends_with(">" + PageDate(JsonValueAt(line, "last_date")) + "</td>"))
                    << name << ": " << pilot << ": " << row;
            }
            EXPECT_EQ(Lines(table, "<tr>").size() - 2, flew) << name;  // less the header's
            EXPECT_EQ(PageStat(server, counted), std::to_string(missions)) << name;

            // A pilot's page: every line of the pilot's report a row, and the totals of the
            // pilot's summary.
            for (const std::string& pilot : pilots) {
                EXPECT_EQ(run({"summary", "--pilot", pilot, "--format", "html", "--output", page}),
                          "");
                const std::string own = ReadBytes(page);
                const std::string rows = PagePart(
                    PagePart(own, "<table id=\"missions\"", "</table>"), "<tbody>", "</tbody>");
                const std::size_t lines = Lines(run({"report", "--pilot", pilot})).size();
                EXPECT_EQ(Lines(rows, "<tr>").size() - 1, lines) << name << ": " << pilot;
                const std::string summary =
                    Lines(run({"summary", "--pilot", pilot, "--format", "json"}))[1];
                EXPECT_EQ(PageStat(own, counted), JsonValueAt(summary, "missions")) << name;
                EXPECT_EQ(PageStat(own, "Time flown"), JsonValueAt(summary, "time_flown")) << name;
                EXPECT_EQ(PageStat(own, "First mission"),
                          PageDate(JsonValueAt(summary, "first_date")))
                    << name;
                EXPECT_EQ(PageStat(own, "Last mission"),
                          PageDate(JsonValueAt(summary, "last_date")))
                    << name;
            }
        }
    }

    // Names and missions that need escaping, and html as a format of summary only.
    const std::string harrow =
        Start({"summary", log, "--pilot", "[7Sq]Ha:rrow", "--format", "html"}).out;
    EXPECT_NE(harrow.find("<title>Logbook of [7Sq]Ha:rrow</title>"), std::string::npos);
    const std::string jerome = Start({"summary", log, "--pilot", kJerome, "--format", "html"}).out;
    EXPECT_NE(jerome.find("<td>/dogfight\\Cup\\Say &quot;hi&quot;, all</td>"), std::string::npos);
    EXPECT_NE(jerome.find("<td>/dogfight/Cup/Nuit d&#39;\xC3\xA9t\xC3\xA9</td>"),
              std::string::npos);
    EXPECT_EQ(Start({"report", log, "--pilot", "Bob", "--format", "html"}).status, 2);
    EXPECT_EQ(
        Start({"summary", log, "--pilot", "Nobody", "--format", "html", "--output", page}).status,
        1);
}

TEST_F(Cli, GeneratorWritesTheSampleLogAgain) {
    // The seed and size examples/README.md gives for the sample.
    const auto file = dir / "generated.lst";
    const ProgramRun run =
        Start({"--seed", "5", "--size", "192K", "--output", file.string()}, "", SORTIEBOOK_LOGGEN);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string sample = ReadBytes(SORTIEBOOK_SAMPLE);
    ASSERT_EQ(ReadBytes(file), sample);
    EXPECT_LE(sample.size(), 192u * 1024u);
    EXPECT_GT(sample.size(), 192u * 1024u - 200u) << "it stops at the last whole line that fits";
    EXPECT_TRUE(sample.ends_with("\r\n"));

    // A smaller size with the same seed gives the start of the same log.
    const std::string small = Start({"--seed", "5", "--size", "5000"}, "", SORTIEBOOK_LOGGEN).out;
    EXPECT_TRUE(sample.starts_with(small));
    EXPECT_TRUE(small.ends_with("\r\n"));
    EXPECT_NE(Start({"--seed", "6", "--size", "5000"}, "", SORTIEBOOK_LOGGEN).out, small);
}

// The files of a folder, by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadBytes(entry.path()) : "(not a file)";
    }
    return files;
}

// The environment variable set to `value` while an object lives, then as it was.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (was_) {
            setenv(name_, was_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> was_;
};

TEST_F(Cli, AnOutputFileTakesTheEarlierOnesPlaceOnlyWhenWrittenWhole) {
    const auto folder = dir / "reports";
    std::filesystem::create_directory(folder);
    const std::string target = (folder / "report.txt").string();
    const std::string earlier = "the report of yesterday\r\n";
    const std::map<std::string, std::string> untouched = {{"report.txt", earlier}};
    const std::vector<std::string> jerome = {"report", log, "--pilot", kJerome, "--output", target};

    // Written whole: the report, as a new file's permissions, and nothing else in the folder.
    const std::string fresh = (dir / "fresh.txt").string();
    ASSERT_EQ(Start({"report", log, "--pilot", kJerome, "--output", fresh}).status, 0);
    const std::string report = ReadBytes(fresh);
    ASSERT_GT(report.size(), 300u);
    dir.Write("reports/report.txt", earlier);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    const mode_t mask = ::umask(027);
    const ProgramRun whole = Start(jerome);
    ::umask(mask);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(FolderFiles(folder), (std::map<std::string, std::string>{{"report.txt", report}}));
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    // A write that fails (files may not grow past 300 bytes: the message has room, the report
    // has not) leaves the earlier file.
    dir.Write("reports/report.txt", earlier);
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {300, limit.rlim_max};
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProgramRun failed = Start(jerome);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signal);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "sortiebook-cli: error writing '" + target + "': File too large\n");
    EXPECT_EQ(FolderFiles(folder), untouched);

    // A symbolic link and a device are written into as they are.
    const std::string linked = (dir / "linked.txt").string();
    const auto link = dir / "link.txt";
    std::filesystem::create_symlink(linked, link);
    EXPECT_EQ(Start({"report", log, "--pilot", kJerome, "--output", link.string()}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(linked), report);
    const ProgramRun device = Start({"report", log, "--pilot", kJerome, "--output", "/dev/stdout"});
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.out, report);

    // "-" is standard output, as if no file were named.
    const ProgramRun dash = Start({"report", log, "--pilot", kJerome, "--output", "-"});
    EXPECT_EQ(dash.status, 0);
    EXPECT_EQ(dash.err, "");
    EXPECT_EQ(dash.out, Start({"report", log, "--pilot", kJerome}).out);
    EXPECT_EQ(Start({"summary", log, "--all-pilots", "--output=-"}).out,
              Start({"summary", log, "--all-pilots"}).out);
}

TEST_F(Cli, AnOutputInterruptedBySignalLeavesTheEarlierFileAndNothingElse) {
    // A large log: the report file is written from the pilot's first seat to the log's end.
    const std::string generated = (dir / "big.lst").string();
    ASSERT_EQ(Start({"--seed", "3", "--size", "16M", "--output", generated}, "", SORTIEBOOK_LOGGEN)
                  .status,
              0);
    const std::string bytes = ReadBytes(generated);
    const std::size_t seat = bytes.find(" seat occupied by ");
    ASSERT_NE(seat, std::string::npos);
    const std::size_t name = seat + std::strlen(" seat occupied by ");
    const std::string pilot = bytes.substr(name, bytes.find(" at ", name) - name);

    const auto folder = dir / "reports";
    std::filesystem::create_directory(folder);
    const std::string target = (folder / "report.txt").string();
    const std::string earlier = "the report of yesterday\r\n";
    const std::vector<std::string> args = {"report", generated,  "--pilot",
                                           pilot,    "--output", target};
    const std::map<std::string, std::string> untouched = {{"report.txt", earlier}};
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        dir.Write("reports/report.txt", earlier);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> argv = {const_cast<char*>(SORTIEBOOK_CLI)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, SORTIEBOOK_CLI, nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        // Interrupted once the report is being written.
        int status = 0;
        bool sent = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (!sent &&
                (FolderFiles(folder) != untouched || std::chrono::steady_clock::now() > deadline)) {
                kill(pid, signal);
                sent = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was interrupted";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(FolderFiles(folder), untouched);
    }
}

TEST_F(Cli, ScratchFilesAreMadeInTheFolderTmpdirNames) {
    // A log whose records pass their memory budget.
    const std::string generated = (dir / "big.lst").string();
    ASSERT_EQ(Start({"--seed", "3", "--size", "48M", "--output", generated}, "", SORTIEBOOK_LOGGEN)
                  .status,
              0);
    const auto folder = dir / "reports";
    std::filesystem::create_directory(folder);
    const std::string target = (folder / "report.csv").string();
    const std::string earlier = "the report of yesterday\r\n";
    const std::vector<std::string> args = {"report", generated, "--all-pilots", "--format", "csv"};
    std::vector<std::string> toFile = args;
    toFile.insert(toFile.end(), {"--output", target});

    const std::string scratch = (dir / "scratch").string();
    std::filesystem::create_directory(scratch);
    const std::string whole = Start(args).out;
    ASSERT_GT(whole.size(), std::size_t{9} << 19);
    {
        const ScopedEnv tmpdir("TMPDIR", scratch);
        const ProgramRun run = Start(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, whole);
        EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "no scratch file left behind";
    }

    // A folder that is not there, or not a folder: the records are not lost without a word,
    // and an earlier report file stays as it was.
    const std::string missing = (dir / "missing").string();
    const std::string file = dir.Write("file", "").string();
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {{missing, "No such file or directory"}, {file, "Not a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const ScopedEnv tmpdir("TMPDIR", c.folder);
        const std::string err =
            "sortiebook-cli: cannot keep the report's records in a scratch "
            "file in " +
            c.folder + ": " + c.reason + "\n";
        const ProgramRun out = Start(args);
        EXPECT_EQ(out.status, 1);
        EXPECT_EQ(out.out, "");
        EXPECT_EQ(out.err, err);
        dir.Write("reports/report.csv", earlier);
        const ProgramRun written = Start(toFile);
        EXPECT_EQ(written.status, 1);
        EXPECT_EQ(written.err, err);
        EXPECT_EQ(FolderFiles(folder),
                  (std::map<std::string, std::string>{{"report.csv", earlier}}));
    }
}

// A clock that steps back a little is lines out of order: no time flown, and counted apart
// where the totals are shown. Midnight passing still counts. The report's columns stay.
TEST_F(Cli, TotalsLeaveOutClocksOutOfOrder) {
    const std::string clocks =
        dir.Write("clocks.lst",
                  "[Sep 15, 2013 11:40:00 PM] Mission: net/dogfight/a.mis is Playing\r\n"
                  "[11:50:00 PM] Al:Yak-3 seat occupied by Al at 1 2\r\n"
                  "[12:10:00 AM] Al:Yak-3 landed at 1 2\r\n"
                  "[12:11:00 AM] Al left\r\n"
                  "[Sep 16, 2013 9:00:00 PM] Mission: net/dogfight/b.mis is Playing\r\n"
                  "[9:10:00 PM] Al:La-5 seat occupied by Al at 1 2\r\n"
                  "[9:05:00 PM] Al:La-5 landed at 1 2\r\n"
                  "[9:20:00 PM] Al left\r\n"
                  "[9:21:00 PM] Bo:La-5 seat occupied by Bo at 1 2\r\n"
                  "[9:21:00 PM] Bo:Yak-3 seat occupied by Bo at 1 2\r\n"
                  "[9:30:00 PM] Bo:Yak-3 landed at 1 2\r\n"
                  "[9:31:00 PM] Bo left\r\n")
            .string();
    EXPECT_EQ(Start({"report", clocks, "--pilot", "Al", "--columns", "time,elapsed"}).out,
              "[11:50:00 PM->12:10:00 AM]    00:20:00    \n"
              "[9:10:00 PM->9:05:00 PM]    23:55:00    \n");
    EXPECT_EQ(Start({"summary", clocks, "--pilot", "Al"}).out,
              "Pilot:       Al\nMissions:    2\nTime flown:  00:20:00\nClock out of order: 1\n\n"
              "Aircraft  Missions  Time flown\n"
              "Yak-3            1    00:20:00\n"
              "La-5             1    00:00:00\n");
    EXPECT_EQ(Start({"summary", clocks, "--all-pilots"}).out,
              "Pilot  Aircraft  Missions  Time flown  Clock out of order  First mission        "
              "       Last mission\n"
              "Al                      2    00:20:00                   1  [Sep 15, 2013 "
              "11:40:00 PM]  [Sep 16, 2013 9:00:00 PM]\n"
              "Al     Yak-3            1    00:20:00\n"
              "Al     La-5             1    00:00:00\n"
              "Bo                      1    00:00:00                   0  [Sep 16, 2013 9:00:00 "
              "PM]   [Sep 16, 2013 9:00:00 PM]\n"
              "Bo     La-5             1    00:00:00\n");
    EXPECT_EQ(Start({"summary", clocks, "--all-pilots", "--format", "csv"}).out,
              "pilot,aircraft,missions,time_flown,seconds,clock_out_of_order\r\n"
              "Al,,2,00:20:00,1200,1\r\nAl,Yak-3,1,00:20:00,1200,\r\nAl,La-5,1,00:00:00,0,\r\n"
              "Bo,,1,00:00:00,0,0\r\nBo,La-5,1,00:00:00,0,\r\n");
    const std::string json = Start({"summary", clocks, "--all-pilots", "--format", "json"}).out;
    EXPECT_NE(json.find("\"pilot\": \"Al\", \"missions\": 2, \"time_flown\": \"00:20:00\", "
                        "\"seconds\": 1200, \"clock_out_of_order\": 1, \"first_date\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"pilot\": \"Bo\", \"missions\": 1, \"time_flown\": \"00:00:00\", "
                        "\"seconds\": 0, \"first_date\""),
              std::string::npos)
        << json;

    // With every sortie: sorties, and a seat left at once counted apart.
    EXPECT_EQ(Start({"summary", clocks, "--pilot", "Bo", "--every-sortie"}).out,
              "Pilot:       Bo\nSorties:     1\nTime flown:  00:09:00\nSeat changes: 1\n\n"
              "Aircraft  Sorties  Time flown\n"
              "Yak-3           1    00:09:00\n");
    EXPECT_EQ(Start({"summary", clocks, "--all-pilots", "--every-sortie", "--format", "csv"}).out,
              "pilot,aircraft,missions,time_flown,seconds,seat_changes,clock_out_of_order\r\n"
              "Al,,2,00:20:00,1200,0,1\r\nAl,Yak-3,1,00:20:00,1200,,\r\n"
              "Al,La-5,1,00:00:00,0,,\r\nBo,,1,00:09:00,540,1,0\r\nBo,Yak-3,1,00:09:00,540,,\r\n");

    // The pages: the same time flown, and the mission out of order listed under the tables.
    const std::string page = (dir / "clocks.html").string();
    for (const std::vector<std::string>& which :
         {std::vector<std::string>{"--all-pilots"}, std::vector<std::string>{"--pilot", "Al"}}) {
        std::vector<std::string> args = {"summary", clocks, "--format", "html", "--output", page};
        args.insert(args.end(), which.begin(), which.end());
        ASSERT_EQ(Start(args).status, 0) << which[0];
        const std::string html = ReadBytes(page);
        EXPECT_EQ(PageStat(html, "Time flown"), "00:20:00") << which[0];
        const std::string listed =
            PagePart(html, "<h2>Clock out of order</h2>", "</section>", html.find("</table>"));
        EXPECT_NE(listed.find("1 mission ends at a clock earlier than its start"),
                  std::string::npos)
            << which[0] << listed;
        EXPECT_NE(listed.find("<td class=\"nowrap\">9:10:00 PM</td><td class=\"nowrap\">9:05:00 "
                              "PM</td><td class=\"num\">23:55:00</td><td>La-5</td>"),
                  std::string::npos)
            << which[0] << listed;
        EXPECT_EQ(listed.find("Yak-3"), std::string::npos) << which[0];
    }
    // A log whose clocks keep their order lists nothing.
    ASSERT_EQ(Start({"summary", log, "--all-pilots", "--format", "html", "--output", page}).status,
              0);
    EXPECT_EQ(ReadBytes(page).find("Clock out of order"), std::string::npos);
}

// --since and --until keep the missions of those days, in every layout of the date stamp; a
// stamp that cannot be read is left out once a date is asked for. Several --pilot and
// --squadron show the pilots chosen as --all-pilots shows every pilot.
TEST_F(Cli, DatesAndPilotsChosen) {
    const std::string dated =
        dir.Write("dated.lst",
                  "[Sep 15, 2013 8:00:00 PM] Mission: net/dogfight/a.mis is Playing\n"
                  "[8:10:00 PM] =JG52=Al:Yak-3 seat occupied by =JG52=Al at 1 2\n"
                  "[8:20:00 PM] =JG52=Al:Yak-3 landed at 1 2\n"
                  "[8:21:00 PM] =JG52=Al left\n"
                  "[16.9.2013 20:00:00] Mission: net/dogfight/b.mis is Playing\n"
                  "[20:10:00] =JG52=Al:La-5 seat occupied by =JG52=Al at 1 2\n"
                  "[20:40:00] =JG52=Al:La-5 landed at 1 2\n"
                  "[20:41:00] Cy:La-5 seat occupied by Cy at 1 2\n"
                  "[20:45:00] Cy:La-5 landed at 1 2\n"
                  "[d] Mission: net/dogfight/c.mis is Playing\n"
                  "[21:10:00] =JG52=Bo:La-5 seat occupied by =JG52=Bo at 1 2\n"
                  "[21:40:00] =JG52=Bo:La-5 landed at 1 2\n"
                  "[Sep 17, 2013 20:00:00] Mission: net/dogfight/d.mis is Playing\n"
                  "[20:10:00] Cy:Il-2 seat occupied by Cy at 1 2\n"
                  "[20:40:00] Cy:Il-2 landed at 1 2\n"
                  "[20:41:00] Mission END\n")
            .string();
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {{"--all-pilots"},
         "=JG52=Al    [Sep 15, 2013 8:00:00 PM]    \n=JG52=Al    [16.9.2013 20:00:00]    \n"
         "=JG52=Bo    [d]    \nCy    [16.9.2013 20:00:00]    \nCy    [Sep 17, 2013 20:00:00]    "
         "\n"},
        {{"--all-pilots", "--since", "2013-09-16", "--until=2013-09-16"},
         "=JG52=Al    [16.9.2013 20:00:00]    \nCy    [16.9.2013 20:00:00]    \n"},
        {{"--pilot", "Cy", "--since", "2013-09-16"},
         "[16.9.2013 20:00:00]    \n[Sep 17, 2013 20:00:00]    \n"},
        {{"--pilot", "=JG52=Al", "--until", "2013-09-15"}, "[Sep 15, 2013 8:00:00 PM]    \n"},
        {{"--pilot", "Cy", "--pilot", "=JG52=Bo"},
         "=JG52=Bo    [d]    \nCy    [16.9.2013 20:00:00]    \nCy    [Sep 17, 2013 20:00:00]    "
         "\n"},
        {{"--squadron", "=JG52=", "--since", "2013-09-16"},
         "=JG52=Al    [16.9.2013 20:00:00]    \n"},
        {{"--squadron", "=JG52=", "--pilot", "Cy", "--until", "2013-09-16"},
         "=JG52=Al    [Sep 15, 2013 8:00:00 PM]    \n=JG52=Al    [16.9.2013 20:00:00]    \n"
         "Cy    [16.9.2013 20:00:00]    \n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report", dated, "--columns", "date"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Start(args);
        EXPECT_EQ(run.status, 0) << c.options[1];
        EXPECT_EQ(run.err, "") << c.options[1];
        EXPECT_EQ(run.out, c.out) << c.options[1];
    }
    EXPECT_EQ(Start({"summary", dated, "--squadron", "=JG52=", "--since", "2013-09-16"}).out,
              "Pilot     Aircraft  Missions  Time flown  First mission         Last mission\n"
              "=JG52=Al                   1    00:35:00  [16.9.2013 20:00:00]  [16.9.2013 "
              "20:00:00]\n"
              "=JG52=Al  La-5             1    00:35:00\n"
              "=JG52=Bo                   0    00:00:00\n");
    EXPECT_EQ(
        Start({"summary", dated, "--pilot", "Cy", "--since", "2013-09-17", "--format", "csv"}).out,
        "pilot,aircraft,missions,time_flown,seconds\r\nCy,,1,00:31:00,1860\r\n"
        "Cy,Il-2,1,00:31:00,1860\r\n");
    const std::string page = (dir / "dated.html").string();
    ASSERT_EQ(Start({"summary", dated, "--squadron", "=JG52=", "--until", "2013-09-16", "--format",
                     "html", "--output", page})
                  .status,
              0);
    const std::string html = ReadBytes(page);
    EXPECT_EQ(PageStat(html, "Pilots"), "2");
    EXPECT_EQ(PageStat(html, "Missions"), "2");
    EXPECT_EQ(html.find(">Cy<"), std::string::npos);
    EXPECT_NE(html.find(", to 2013-09-16; pilots whose name holds =JG52=</p>"), std::string::npos)
        << PagePart(html, "<header>", "</header>");

    const std::string note = "sortiebook-cli: ";
    const std::string usage = "\nTry 'sortiebook-cli --help'.\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } failures[] = {
        {{"report", dated, "--pilot", "Cy", "--since", "2013-09-18"},
         0,
         note + "'Cy' flies 2 missions of the kinds asked for, none between the dates asked for "
                "(--since, --until)\n"},
        {{"summary", dated, "--all-pilots", "--until", "2013-09-14"},
         0,
         note + "the pilots fly 5 missions of the kinds asked for, none between the dates asked "
                "for (--since, --until)\n"},
        {{"report", dated, "--pilot", "Cy", "--pilot", "Nobody"},
         1,
         note + "no pilot 'Nobody' takes a seat in the log\n"},
        {{"summary", dated, "--squadron", "[7Sq]"},
         1,
         note + "no pilot whose name holds '[7Sq]' takes a seat in the log\n"},
        {{"report", dated, "--pilot", "Cy", "--since", "2013-9-16"},
         2,
         note + "option '--since' needs a date as YYYY-MM-DD, not '2013-9-16'" + usage},
        {{"report", dated, "--all-pilots", "--until", "2013-02-29"},
         2,
         note + "option '--until' needs a date as YYYY-MM-DD, not '2013-02-29'" + usage},
        {{"report", dated, "--pilot", "Cy", "--since", "2013-09-17", "--until", "2013-09-16"},
         2,
         note + "--since comes after --until" + usage},
        {{"report", dated, "--squadron", "=JG52=", "--all-pilots"},
         2,
         note + "--squadron and --all-pilots exclude each other" + usage},
        {{"pilots", dated, "--since", "2013-09-16"},
         2,
         note + "option '--since' does not apply to 'pilots'" + usage},
    };
    for (const auto& c : failures) {
        const ProgramRun run = Start(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_EQ(run.err, c.err) << c.args[3];
        if (c.status != 0) {
            EXPECT_EQ(run.out, "") << c.args[3];
        }
    }
}

// Every pilot's report, summary and page say why they hold nothing, as one pilot's do, and the
// same whether the log is read in one part or in two side by side.
TEST_F(Cli, ServerNotesOnEmptyReports) {
    const std::string otherFolders = dir.Write("other.lst", kOtherFoldersLog).string();
    const std::string elsewhere = dir.Write("elsewhere.lst",
                                            "[d] Mission: Ezh/x.mis\n[1:00:00] Al:Yak-3 seat "
                                            "occupied by Al at 1 2\n[d] Mission: Ezh/y.mis\n")
                                      .string();
    const std::string flyingOther = dir.Write("flying-other.lst",
                                              "[d] Mission: Ezh/y.mis is Playing\n"
                                              "[0:59:00] Al:Yak-3 seat occupied by Al at 1 2\n"
                                              "[0:59:30] Mission END\n"
                                              "[d] Mission: net/dogfight/x.mis is Playing\n"
                                              "[1:00:00] Bo:Yak-3 seat occupied by Bo at 1 2\n")
                                        .string();
    const std::string note = "sortiebook-cli: ";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"report", elsewhere, "--all-pilots"},
         "no mission under net/coop or net/dogfight in the log; 2 missions start in other "
         "folders: try --missions any"},
        {{"summary", otherFolders, "--all-pilots"},
         "the pilots fly only in missions outside net/coop and net/dogfight (2 missions start in "
         "other folders): try --missions any"},
        {{"report", otherFolders, "--all-pilots", "--missions", "any", "--coop", "--format", "csv"},
         "the pilots fly only in dogfight missions, a kind not asked for: try without --coop"},
        {{"report", otherFolders, "--squadron", "B", "--missions", "any"},
         "none of the pilots asked for takes a seat while a mission of the kinds asked for is "
         "open"},
        {{"summary",
          dir.Write("flying.lst",
                    "[d] Mission: net/dogfight/x.mis\n"
                    "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n")
              .string(),
          "--all-pilots", "--format", "json"},
         "every sortie of the pilots is still flying when the log ends, and a sortie the log "
         "does not end is not reported"},
        // A pilot not asked for still flying says nothing of those asked for.
        {{"summary", flyingOther, "--squadron", "Al", "--format", "html"},
         "the pilots asked for fly only in missions outside net/coop and net/dogfight (1 mission "
         "starts in other folders): try --missions any"},
        {{"report", flyingOther, "--squadron", "Bo"},
         "every sortie of the pilots asked for is still flying when the log ends, and a sortie "
         "the log does not end is not reported"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Start(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1];
        EXPECT_EQ(run.err, note + c.err + "\n") << c.args[1];
    }

    // The missions of pilots not asked for count as missions found beside the report: in a
    // net/ mission the report goes through itself, when it ends as the report's does, and when
    // a mission in another folder cuts it short.
    const std::string seatedFirst = "[0:59:00] Bo:Yak-3 seat occupied by Bo at 1 2\n";
    const struct {
        std::string log;
        std::string err;
    } unasked[] = {
        {"[d] Mission: net/dogfight/x.mis is Playing\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:10:00] Mission END\n",
         "0 missions start"},
        {"[d] Mission: net/coop/x.mis is Playing\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[1:10:00] Mission END\n[1:10:00] Name: Al\n[1:10:00] State: Landed\n"
         "[d] Mission: net/coop/x.mis is Playing\n",
         "0 missions start"},
        {"[d] Mission: net/dogfight/x.mis is Playing\n"
         "[1:00:00] Al:Yak-3 seat occupied by Al at 1 2\n"
         "[d] Mission: Ezh/y.mis is Playing\n[1:10:00] Mission END\n",
         "1 mission starts"},
    };
    for (const auto& c : unasked) {
        const std::string unaskedLog = dir.Write("unasked.lst", seatedFirst + c.log).string();
        EXPECT_EQ(Start({"report", unaskedLog, "--squadron", "B"}).err,
                  note +
                      "the pilots asked for fly only in missions outside net/coop and "
                      "net/dogfight (" +
                      c.err + " in other folders): try --missions any\n")
            << c.log;
        EXPECT_EQ(Start({"report", unaskedLog, "--squadron", "B", "--coop"}).err,
                  note +
                      "the pilots asked for fly only in dogfight missions, a kind not asked "
                      "for: try without --coop\n")
            << c.log;
    }

    // A report with a line has no note.
    EXPECT_EQ(Start({"report", log, "--all-pilots"}).err, "");

    // The page says it under its title.
    const std::string page = (dir / "empty.html").string();
    const ProgramRun run =
        Start({"summary", otherFolders, "--all-pilots", "--format", "html", "--output", page});
    EXPECT_EQ(run.status, 0);
    const std::string html = ReadBytes(page);
    EXPECT_NE(html.find("</p>\n<p class=\"note\" id=\"empty-note\">the pilots fly only in missions "
                        "outside net/coop and net/dogfight (2 missions start in other folders): "
                        "try --missions any</p>\n</header>"),
              std::string::npos)
        << html;
    ASSERT_EQ(Start({"summary", log, "--all-pilots", "--format", "html", "--output", page}).status,
              0);
    EXPECT_EQ(ReadBytes(page).find("empty-note"), std::string::npos);

    // A log of 9 MiB and more is read in two parts: the missions in other folders between
    // net/ missions nobody flies, counted once each whatever part they fall in.
    std::string big;
    std::size_t blocks = 0;
    while (big.size() < (std::size_t{9} << 20)) {
        big +=
            "[Sep 15, 2013 8:00:00 PM] Mission: net/dogfight/a.mis is Playing\r\n"
            "[8:00:30 PM] Mission END\r\n"
            "[Sep 15, 2013 8:01:00 PM] Mission: Ezh/b.mis is Playing\r\n"
            "[8:02:00 PM] Al:Yak-3 seat occupied by Al at 1 2\r\n"
            "[8:05:00 PM] Al:Yak-3 landed at 1 2\r\n"
            "[8:06:00 PM] Al left\r\n";
        ++blocks;
    }
    const std::string bigLog = dir.Write("big-elsewhere.lst", big).string();
    const std::string expected =
        note + "the pilots fly only in missions outside net/coop and net/dogfight (" +
        std::to_string(blocks) + " missions start in other folders): try --missions any\n";
    for (const char* threads : {"1", "2"}) {
        setenv("SORTIEBOOK_THREADS", threads, 1);
        const ProgramRun report = Start({"report", bigLog, "--all-pilots"});
        const ProgramRun summary = Start({"summary", bigLog, "--all-pilots", "--format", "csv"});
        unsetenv("SORTIEBOOK_THREADS");
        EXPECT_EQ(report.out, "") << threads;
        EXPECT_EQ(report.err, expected) << threads;
        EXPECT_EQ(summary.err, expected) << threads;
    }
}

// A server with thousands of pilots: their summaries past those held in memory are added up
// from what was set aside, each pilot's the same as its own summary; the page gives the pilots
// who flew the most a section each and says how many have none, and every pilot a row.
TEST_F(Cli, ManyPilots) {
    constexpr int kFillers = 9000;
    std::string bytes;
    auto mission = [&](const std::string& date, const std::string& clock) {
        bytes += "[" + date + " " + clock + "] Mission: net/dogfight/a/B.mis is Playing\r\n";
    };
    auto seat = [&](const std::string& clock, const std::string& pilot,
                    const std::string& aircraft) {
        bytes += "[" + clock + "] " + pilot + ":" + aircraft + "(0) seat occupied by " + pilot +
                 " at 1.5 2.5\r\n";
    };
    mission("Jan 1, 2020", "8:00:00 PM");
    seat("8:00:00 PM", "Ace", "Heron");
    seat("8:00:00 PM", "ace", "Kestrel-2");
    for (int i = 0; i < kFillers; ++i) seat("8:00:01 PM", "Filler_" + std::to_string(i), "Heron");
    seat("8:05:00 PM", "Bob", "Heron");
    bytes += "[8:30:00 PM] Mission END\r\n";
    mission("Jan 2, 2020", "9:00:00 PM");
    seat("9:00:00 PM", "Ace", "Kestrel-2");
    seat("9:10:00 PM", "Bob", "Heron");
    bytes += "[10:30:00 PM] Mission END\r\n";
    mission("Jan 3, 2020", "9:00:00 PM");
    seat("9:00:00 PM", "Ace", "Heron");
    bytes += "[9:30:00 PM] Mission END\r\n";
    const std::string many = dir.Write("many.lst", bytes).string();

    const ProgramRun all = Start({"summary", many, "--all-pilots", "--format", "csv"});
    ASSERT_EQ(all.status, 0);
    std::size_t totals = 0;
    for (const std::string& line : Lines(all.out)) totals += line.find(",,") != std::string::npos;
    EXPECT_EQ(totals, std::size_t{kFillers} + 3);
    for (const std::string pilot : {"Ace", "ace", "Bob"}) {
        const ProgramRun own = Start({"summary", many, "--pilot", pilot, "--format", "csv"});
        ASSERT_EQ(own.status, 0);
        const std::string rows = own.out.substr(own.out.find('\n') + 1);
        EXPECT_NE(all.out.find("\n" + rows), std::string::npos) << pilot << ":\n" << rows;
    }

    const std::string page = (dir / "many.html").string();
    ASSERT_EQ(Start({"summary", many, "--all-pilots", "--format", "html", "--output", page}).status,
              0);
    const std::string server = ReadBytes(page);
    EXPECT_EQ(PagePart(server, "<p class=\"note\" id=\"sections\">", "</p>"),
              "The 300 pilots who flew the most have a section each; " +
                  std::to_string(kFillers + 3 - 300) + " more have none.");
    EXPECT_EQ(Lines(server, "<section class=\"pilot\"").size() - 1, 300u);
    const std::string table = PagePart(server, "<table id=\"pilots\"", "</table>");
    EXPECT_EQ(Lines(table, "<tr>").size() - 2, std::size_t{kFillers} + 3);
    // The pilots who flew the most lead, and have their sections.
    EXPECT_LT(table.find("\">Ace</a>"), table.find("\">Bob</a>"));
    EXPECT_NE(server.find("<h3>ace</h3>"), std::string::npos);
    EXPECT_EQ(server.find("id=\"untabled\""), std::string::npos);
}

// Summaries set aside on a server with thousands of pilots keep every count: a mission whose
// clock steps back and the seat changes of every sortie are added up as each pilot's own
// summary counts them, in the table, csv and json.
TEST_F(Cli, ManyPilotsKeepCountsApart) {
    constexpr int kFillers = 9000;
    std::string bytes;
    auto line = [&](const std::string& clock, const std::string& text) {
        bytes += "[" + clock + "] " + text + "\r\n";
    };
    auto seat = [&](const std::string& clock, const std::string& pilot,
                    const std::string& aircraft) {
        line(clock, pilot + ":" + aircraft + " seat occupied by " + pilot + " at 1 2");
    };
    // Al's and Bo's first summaries are set aside with the first of the fillers'.
    line("Jan 1, 2020 8:00:00 PM", "Mission: net/dogfight/a/B.mis is Playing");
    seat("8:10:00 PM", "Al", "La-5");
    line("8:05:00 PM", "Al:La-5 landed at 1 2");
    line("8:06:00 PM", "Al left");
    seat("8:10:00 PM", "Bo", "La-5");
    seat("8:10:00 PM", "Bo", "Yak-3");
    line("8:20:00 PM", "Bo:Yak-3 landed at 1 2");
    line("8:21:00 PM", "Bo left");
    for (int i = 0; i < kFillers; ++i) {
        seat("8:00:01 PM", "Filler_" + std::to_string(i), "Heron(0)");
    }
    line("8:30:00 PM", "Mission END");
    line("Jan 2, 2020 9:00:00 PM", "Mission: net/dogfight/a/B.mis is Playing");
    seat("9:00:00 PM", "Al", "Yak-3");
    line("9:30:00 PM", "Al:Yak-3 landed at 1 2");
    line("9:31:00 PM", "Al left");
    seat("9:10:00 PM", "Bo", "La-5");
    seat("9:10:00 PM", "Bo", "Yak-3");
    line("9:40:00 PM", "Bo:Yak-3 landed at 1 2");
    line("9:41:00 PM", "Bo left");
    line("10:00:00 PM", "Mission END");
    const std::string many = dir.Write("many.lst", bytes).string();

    for (const bool everySortie : {false, true}) {
        std::vector<std::string> args = {"summary", many, "--all-pilots", "--format", "json"};
        if (everySortie) args.push_back("--every-sortie");
        const ProgramRun all = Start(args);
        ASSERT_EQ(all.status, 0) << all.err;
        for (const std::string pilot : {"Al", "Bo", "Filler_0"}) {
            std::vector<std::string> own = {"summary", many, "--pilot", pilot, "--format", "json"};
            if (everySortie) own.push_back("--every-sortie");
            const ProgramRun one = Start(own);
            ASSERT_EQ(one.status, 0) << pilot;
            ASSERT_TRUE(one.out.starts_with("[\n  {") && one.out.ends_with("}\n]\n")) << one.out;
            const std::string object = one.out.substr(4, one.out.size() - 7);
            EXPECT_NE(all.out.find(object), std::string::npos) << everySortie << " " << object;
        }
    }
    const std::string al =
        "\"pilot\": \"Al\", \"missions\": 2, \"time_flown\": \"00:30:00\", "
        "\"seconds\": 1800, ";
    EXPECT_NE(Start({"summary", many, "--pilot", "Al", "--format", "json", "--every-sortie"})
                  .out.find(al + "\"seat_changes\": 0, \"clock_out_of_order\": 1, "),
              std::string::npos);
    EXPECT_NE(Start({"summary", many, "--pilot", "Bo", "--format", "json", "--every-sortie"})
                  .out.find("\"seat_changes\": 2, \"first_date\""),
              std::string::npos);

    const ProgramRun csv =
        Start({"summary", many, "--all-pilots", "--format", "csv", "--every-sortie"});
    ASSERT_EQ(csv.status, 0);
    EXPECT_TRUE(csv.out.starts_with(
        "pilot,aircraft,missions,time_flown,seconds,seat_changes,clock_out_of_order\r\n"
        "Al,,2,00:30:00,1800,0,1\r\n"))
        << csv.out.substr(0, 300);
    EXPECT_NE(csv.out.find("\r\nBo,,2,00:40:00,2400,2,0\r\n"), std::string::npos);

    const ProgramRun table = Start({"summary", many, "--all-pilots", "--every-sortie"});
    ASSERT_EQ(table.status, 0);
    const std::vector<std::string> rows = Lines(table.out);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_TRUE(rows[0].starts_with("Pilot")) << rows[0];
    EXPECT_NE(rows[0].find("Sorties  Time flown  Seat changes  Clock out of order  First mission"),
              std::string::npos)
        << rows[0];
    EXPECT_TRUE(rows[1].starts_with("Al ")) << rows[1];
    EXPECT_NE(rows[1].find("2    00:30:00             0                   1  [Jan 1, 2020"),
              std::string::npos)
        << rows[1];
}

// A server's page made from the missions kept as records, past the logbooks held in memory,
// is the page made from logbooks alone, whatever is asked: the pilots who flew the most have a
// section, the others a row that names the aircraft they flew most, a mission whose clock steps
// back is listed, and the pilots chosen by a tag are the same.
TEST_F(Cli, PageFromRecordsIsThePageFromLogbooks) {
    constexpr int kPilots = 320;
    std::string bytes;
    auto line = [&](const std::string& clock, const std::string& text) {
        bytes += "[" + clock + "] " + text + "\r\n";
    };
    auto seat = [&](const std::string& clock, const std::string& pilot,
                    const std::string& aircraft) {
        line(clock, pilot + ":" + aircraft + "(0) seat occupied by " + pilot + " at 1.5 2.5");
    };
    auto name = [](int i) { return (i % 3 == 0 ? "=JG5=P" : "P") + std::to_string(i); };
    line("Jan 1, 2020 8:00:00 PM", "Mission: net/dogfight/a/B.mis is Playing");
    auto flies = [&](const std::string& seated, const std::string& seen, const std::string& pilot,
                     const std::string& aircraft) {
        seat(seated, pilot, aircraft);
        line(seen, pilot + ":" + aircraft + " in flight at 1 2");
    };
    for (int i = 0; i < kPilots; ++i) {
        flies("8:00:00 PM", "8:01:00 PM", name(i), i % 2 ? "Heron" : "Kestrel-2");
    }
    line("8:30:00 PM", "P1:Heron shot down by P2:Kestrel-2 at 1 2");
    line("9:00:00 PM", "Mission END");
    // The next day some fly again, longer, in another aircraft; Back flies only a mission whose
    // clock steps back, and has no section.
    line("Feb 2, 2020 9:00:00 PM", "Mission: net/dogfight/a/C.mis is Playing");
    for (int i = 0; i < kPilots; i += 7) flies("9:00:00 PM", "9:03:00 PM", name(i), "Yak-3");
    seat("9:10:00 PM", "Back", "La-5");
    line("9:05:00 PM", "Back:La-5 landed at 1 2");
    line("9:06:00 PM", "Back left");
    line("10:30:00 PM", "Mission END");
    // Low flies least, without a section: a Heron first, then longer a Yak-3.
    line("Feb 3, 2020 9:00:00 PM", "Mission: net/dogfight/a/C.mis is Playing");
    flies("9:00:00 PM", "9:00:05 PM", "Low", "Heron");
    line("9:00:10 PM", "Mission END");
    line("Feb 4, 2020 9:00:00 PM", "Mission: net/dogfight/a/C.mis is Playing");
    flies("9:00:00 PM", "9:00:10 PM", "Low", "Yak-3");
    line("9:00:20 PM", "Mission END");
    // One takes a seat only in a mission outside net/.
    line("Feb 5, 2020 9:00:00 PM", "Mission: a/D.mis is Playing");
    seat("9:00:00 PM", "Idle", "Heron");
    line("9:30:00 PM", "Mission END");
    const std::string records = dir.Write("records.lst", bytes).string();
    const std::string page = (dir / "records.html").string();

    const auto pageOf = [&](const std::vector<std::string>& extra, const char* held) {
        std::optional<ScopedEnv> logbooks;
        if (held) logbooks.emplace("SORTIEBOOK_PAGE_LOGBOOKS", held);
        std::vector<std::string> args = {"summary", records, "--format", "html", "--output", page};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = Start(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadBytes(page);
    };
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{"--all-pilots"},
                                               {"--all-pilots", "--every-sortie"},
                                               {"--all-pilots", "--missions", "any"},
                                               {"--all-pilots", "--combat"},
                                               {"--squadron", "=JG5="}}) {
        const std::string whole = pageOf(extra, nullptr);
        for (const char* held : {"1", "40"}) {
            const std::string fromRecords = pageOf(extra, held);
            EXPECT_EQ(fromRecords, whole) << extra.back() << ", " << held << " logbooks held";
        }
    }

    const std::string server = pageOf({"--all-pilots"}, "1");
    EXPECT_EQ(PagePart(server, "<p class=\"note\" id=\"sections\">", "</p>"),
              "The 300 pilots who flew the most have a section each; " +
                  std::to_string(kPilots + 2 - 300) + " more have none.");
    EXPECT_EQ(Lines(server, "<section class=\"pilot\"").size() - 1, 300u);
    const std::string table = PagePart(server, "<table id=\"pilots\"", "</table>");
    EXPECT_EQ(Lines(table, "<tr>").size() - 2, std::size_t{kPilots} + 2);
    const std::string low = PagePart(table, "<th scope=\"row\">Low</th>", "</tr>");
    EXPECT_NE(low.find("<td>Yak-3</td>"), std::string::npos) << low;
    // P7 flew longest in a Yak-3.
    EXPECT_NE(table.find(">P7</a></th><td class=\"num\" data-v=\"2\">2</td>"), std::string::npos);
    EXPECT_NE(PagePart(table, ">P7</a>", "</tr>").find("<td>Yak-3</td>"), std::string::npos);
    EXPECT_NE(PagePart(server, "<table id=\"clock-out-of-order-missions\"", "</table>")
                  .find("<td>Back</td>"),
              std::string::npos);
    EXPECT_NE(PagePart(server, "<p class=\"note\" id=\"idle\">", "</p>").find("Idle"),
              std::string::npos);
}

}  // namespace
}  // namespace sortiebook::testing
