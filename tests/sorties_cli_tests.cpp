// sortiebook-cli sorties as a whole program: its rows in text, csv and json on a small log,
// each pilot's own rows against the rows of every pilot on real-looking and generated logs,
// and the options and errors of the command.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Process.h"
#include "TestSupport.h"

namespace sortiebook::testing {
namespace {

// Code page 1252, CR LF line ends. A coop mission with AI slots and a result block, then a
// dogfight in which Jérôme shoots down Ada_2 (of the other army), shares an AI with Ada and
// destroys a column member; Ada bails out, lands in her chute after she has taken a new
// aircraft, and is captured; the log ends with Jérôme in flight.
const std::string kLog =
    "[Sep 15, 2013 8:33:05 PM] Mission: net/coop/Ashfall/Day1.mis is Playing\r\n"
    "09:45:00 I_KG1000(0) seat occupied by J\xE9r\xF4me at 16530.281 42632.727\r\n"
    "09:46:10 I_KG1001(0) seat occupied by Ada at 100.5 200.5\r\n"
    "09:50:00 I_KG1000 in flight at 1.5 2.5\r\n"
    "09:51:00 I_KG1001 in flight at 1.5 2.5\r\n"
    "10:05:00 I_KG1001 landed at 1.5 2.5\r\n"
    "10:15:30 Mission END\r\n"
    "--------------------------------------------------------------\r\n"
    "Name: \tJ\xE9r\xF4me\r\n"
    "Score: \t120\r\n"
    "State: \tIn Flight\r\n"
    "--------------------------------------------------------------\r\n"
    "Name: \tAda\r\n"
    "State: \tLanded at Airfield\r\n"
    "[Sep 15, 2013 9:02:00 PM] Mission: net/dogfight/Cup/Say, all.mis is Playing\r\n"
    "[9:02:10 PM] J\xE9r\xF4me selected army Red at 1.5 2.5\r\n"
    "[9:02:11 PM] Ada selected army Red at 1.5 2.5\r\n"
    "[9:02:12 PM] Ada_2 selected army Blue at 1.5 2.5\r\n"
    "[9:03:00 PM] J\xE9r\xF4me:Bf-109G-2(0) seat occupied by J\xE9r\xF4me at 1.5 2.5\r\n"
    "[9:03:10 PM] Ada:Pe-8(0) seat occupied by Ada at 1.5 2.5\r\n"
    "[9:03:20 PM] Ada_2:Yak-3(0) seat occupied by Ada_2 at 1.5 2.5\r\n"
    "[9:04:00 PM] J\xE9r\xF4me:Bf-109G-2 in flight at 1.5 2.5\r\n"
    "[9:04:30 PM] Ada:Pe-8 in flight at 1.5 2.5\r\n"
    "[9:05:00 PM] Ada_2:Yak-3 in flight at 1.5 2.5\r\n"
    "[9:10:00 PM] Ada_2:Yak-3 shot down by J\xE9r\xF4me:Bf-109G-2 at 5.5 6.5\r\n"
    "[9:09:58 PM] r01000 shot down by Ada:Pe-8 and J\xE9r\xF4me:Bf-109G-2 at 5.5 6.5\r\n"
    "[9:11:00 PM] 0_Chief3 destroyed by J\xE9r\xF4me:Bf-109G-2 at 5.5 6.5\r\n"
    "[9:12:00 PM] 3do/Buildings/Finland/CenterHouse1_w/live.sim destroyed by "
    "J\xE9r\xF4me:Bf-109G-2 at 5.5 6.5\r\n"
    "[9:14:00 PM] Ada:Pe-8 shot down by r01001 at 1.5 2.5\r\n"
    "[9:14:05 PM] Ada:Pe-8(0) bailed out at 1.5 2.5\r\n"
    "[9:15:00 PM] Ada entered refly menu\r\n"
    "[9:16:00 PM] Ada:La-5(0) seat occupied by Ada at 1.5 2.5\r\n"
    "[9:17:00 PM] Ada:Pe-8(0) successfully bailed out at 1.5 2.5\r\n"
    "[9:17:30 PM] Ada:Pe-8(0) was captured at 1.5 2.5\r\n"
    "[9:18:00 PM] Ada has disconnected\r\n"
    "[9:20:00 PM] J\xE9r\xF4me:Bf-109G-2 damaged by r01001 at 1.5 2.5\r\n";

// The name as UTF-8, the form in which the tests pass it as an argument and expect it in the
// output. The log holds it in code page 1252, where é is the one byte E9 and ô is F4; here they
// are C3 A9 and C3 B4. Output that equals this string therefore also shows that the log's bytes
// were decoded and encoded anew.
const std::string kJerome = "J\xC3\xA9r\xC3\xB4me";

// Gives each test its own directory with a fresh copy of the small log, so a test may write files
// beside it without touching what another test reads.
class Sorties : public ::testing::Test {
  protected:
    void SetUp() override { log = dir.Write("server.lst", kLog).string(); }

    // Runs the command line program unless another is named; the log generator is started through
    // the same helper by passing its path as `program`.
    ProgramRun Start(const std::vector<std::string>& args, const char* program = SORTIEBOOK_CLI) {
        return RunProgram(program, args, dir.path());
    }

    TempDir dir;
    std::string log;
};

TEST_F(Sorties, TextCsvAndJson) {
    // Rows come in the order the seats were taken, pilots mixed, with no header. A missing value
    // is "-", but a missing state at the end of a row is left out, as in the dogfight rows, which
    // have no result block.
    ProgramRun run = Start({"sorties", log, "--all-pilots"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Airborne time stops at the landing or the loss, not at the end clock. Ada's Pe-8 flies from
    // 9:04:30 to 9:14:00, which is 00:09:30, though her row ends at 9:15:00 with the refly menu.
    // Her capture at 9:17:30 still belongs to the Pe-8, not to the La-5 she sat in from 9:16:00.
    // Jérôme's 1/1/1 is one air, one shared and one ground victory; the building he destroys
    // counts in none of them.
    EXPECT_EQ(run.out,
              kJerome +
                  "    Sep 15, 2013    net/coop/Ashfall/Day1.mis    I_KG1000    -    09:45:00    "
                  "09:50:00    "
                  "10:15:30    00:25:30    in flight at mission end    unhurt    0/0/0    In "
                  "Flight\n"
                  "Ada    Sep 15, 2013    net/coop/Ashfall/Day1.mis    I_KG1001    -    09:46:10   "
                  " 09:51:00    "
                  "10:15:30    00:14:00    landed    unhurt    0/0/0    Landed at Airfield\n" +
                  kJerome +
                  "    Sep 15, 2013    net/dogfight/Cup/Say, all.mis    Bf-109G-2    Red    "
                  "9:03:00 PM    9:04:00 PM    9:20:00 PM    00:16:00    in flight at log end    "
                  "unhurt    1/1/1\n"
                  "Ada    Sep 15, 2013    net/dogfight/Cup/Say, all.mis    Pe-8    Red    9:03:10 "
                  "PM    9:04:30 PM    9:15:00 PM    00:09:30    shot down by r01001    captured  "
                  "  0/1/0\n"
                  "Ada_2    Sep 15, 2013    net/dogfight/Cup/Say, all.mis    Yak-3    Blue    "
                  "9:03:20 PM    9:05:00 PM    9:10:00 PM    00:05:00    shot down by " +
                  kJerome +
                  ":Bf-109G-2    unhurt    0/0/0\n"
                  "Ada    Sep 15, 2013    net/dogfight/Cup/Say, all.mis    La-5    Red    9:16:00 "
                  "PM    -    9:18:00 PM    -    not flown    unhurt    0/0/0\n");

    // The name must match whole, so Ada_2's row stays out, and --dogfight drops Ada's coop row.
    // Date and mission hold commas and so are quoted. Missing values are empty fields, which is
    // why both rows end in a comma: they have no state. What text writes as "shot down by r01001"
    // is split here into the fate and the shot_down_by column.
    run = Start({"sorties", log, "--pilot", "Ada", "--format", "csv", "--dogfight"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "pilot,date,mission,kind,aircraft,army,seat,takeoff,end,airborne,aircraft_fate,"
              "pilot_fate,shot_down_by,air_victories,shared_victories,ground_victories,"
              "friendly_victories,state\r\n"
              "Ada,\"Sep 15, 2013\",\"net/dogfight/Cup/Say, all.mis\",dogfight,Pe-8,Red,9:03:10 "
              "PM,9:04:30 PM,9:15:00 PM,00:09:30,shot down,captured,r01001,0,1,0,0,\r\n"
              "Ada,\"Sep 15, 2013\",\"net/dogfight/Cup/Say, all.mis\",dogfight,La-5,Red,9:16:00 "
              "PM,,9:18:00 PM,,not flown,unhurt,,0,0,0,0,\r\n");

    // Times in the air are plain seconds here: 00:25:30 is 25 * 60 + 30 = 1530, and 00:16:00 is
    // 960. Missing values are null, not empty strings. The victories stand in the order of the
    // log's lines, not of its clocks: Ada_2 at 9:10:00 comes before r01000 at 9:09:58.
    run = Start({"sorties", log, "--pilot", kJerome, "--format", "json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "[\n"
              "{\"pilot\":\"" +
                  kJerome +
                  "\",\"date\":\"Sep 15, "
                  "2013\",\"mission\":\"net/coop/Ashfall/Day1.mis\",\"kind\":\"coop\","
                  "\"aircraft\":\"I_KG1000\",\"army\":null,\"seat\":\"09:45:00\",\"takeoff\":"
                  "\"09:50:00\",\"end\":\"10:15:30\",\"airborne_seconds\":1530,\"aircraft_fate\":"
                  "\"in flight at mission end\",\"pilot_fate\":\"unhurt\",\"shot_down_by\":null,"
                  "\"air_victories\":0,\"shared_victories\":0,\"ground_victories\":0,"
                  "\"victories\":[],\"state\":\"In Flight\"},\n"
                  "{\"pilot\":\"" +
                  kJerome +
                  "\",\"date\":\"Sep 15, 2013\",\"mission\":\"net/dogfight/Cup/Say, all.mis\","
                  "\"kind\":\"dogfight\",\"aircraft\":\"Bf-109G-2\",\"army\":\"Red\",\"seat\":"
                  "\"9:03:00 PM\",\"takeoff\":\"9:04:00 PM\",\"end\":\"9:20:00 PM\","
                  "\"airborne_seconds\":960,\"aircraft_fate\":\"in flight at log end\","
                  "\"pilot_fate\":\"unhurt\",\"shot_down_by\":null,\"air_victories\":1,"
                  "\"shared_victories\":1,\"ground_victories\":1,\"victories\":["
                  "{\"victim\":\"Ada_2:Yak-3\",\"kind\":\"air\",\"friendly\":false},"
                  "{\"victim\":\"r01000\",\"kind\":\"shared\",\"friendly\":false},"
                  "{\"victim\":\"0_Chief3\",\"kind\":\"ground\",\"friendly\":false}],"
                  "\"state\":null}\n"
                  "]\n");
}

// The csv rows, split at their line ends; the header first.
std::vector<std::string> Rows(const std::string& csv) {
    std::vector<std::string> rows;
    // Relies on a CR LF after each row, the last one included, and on no field holding one. With
    // "a\r\nb\r\n" the ends are found at 1 and 4, `from` moves to 3 and then to 6, the size, and
    // the loop stops with "a" and "b". Empty text gives no rows.
    for (std::size_t from = 0; from < csv.size();) {
        const std::size_t end = csv.find("\r\n", from);
        rows.push_back(csv.substr(from, end - from));
        from = end + 2;
    }
    return rows;
}

// The first field of a csv row, unquoted.
std::string FirstField(const std::string& row) {
    // Without a comma, find gives npos and substr takes the whole row; an empty row gives an empty
    // field.
    if (row.empty() || row[0] != '"') return row.substr(0, row.find(','));
    std::string out;
    for (std::size_t i = 1; i < row.size(); ++i) {
        // The doubled quote has to be tested before the single one, or the field would end at its
        // first inner quote. For "a""b",x the pair at 2 and 3 adds one quote, b follows, and the
        // quote at 5, with a comma after it, ends the field as a"b.
        if (row[i] == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            out += '"';
            ++i;
        } else if (row[i] == '"') {
            break;
        } else {
            out += row[i];
        }
    }
    return out;
}

// Every pilot of the small log, and the pilots of the others whose names hold another's or are
// held in another's; the scan's own tests check every pilot of the sample in one process.
TEST_F(Sorties, EachPilotAloneGivesItsRowsOfAllPilots) {
    const std::string generated = (dir / "generated.lst").string();
    // The fixed seed asks for the same log at each run. A failure here stops the test, since the
    // loop below reads the file.
    ASSERT_EQ(Start({"--seed", "7", "--size", "96K", "--combat", "--output", generated},
                    SORTIEBOOK_LOGGEN)
                  .status,
              0);
    for (const std::string& file : {log, generated, std::string(SORTIEBOOK_SAMPLE)}) {
        const ProgramRun all = Start({"sorties", file, "--all-pilots", "--format", "csv"});
        ASSERT_EQ(all.status, 0) << file << all.err;
        const std::vector<std::string> rows = Rows(all.out);
        // More than the header is needed, or the comparisons below would have no sorties to
        // compare.
        ASSERT_GT(rows.size(), 1u) << file;
        const ProgramRun pilots = Start({"pilots", file});
        std::set<std::string> names;
        for (std::size_t from = 0; from < pilots.out.size();) {
            const std::size_t end = pilots.out.find('\n', from);
            names.insert(pilots.out.substr(from, end - from));
            from = end + 1;
        }
        // It would also spoil the search below: an empty string is found in every name, so all the
        // names would count as nested.
        names.erase("");  // the empty name takes no sortie
        std::set<std::string> nested;
        for (const std::string& a : names) {
            for (const std::string& b : names) {
                // Both names of a pair are taken, as with Ada and Ada_2: a filter that matched by
                // part of a name would give one of them the other's rows. The test a != b is
                // needed because each name is found in itself.
                if (a != b && b.find(a) != std::string::npos) nested.insert({a, b});
            }
        }
        // The small log has few pilots, so all are run, Jérôme too, whose name neither holds
        // another's nor is held in one. For the larger logs only the nested names are, as each
        // name starts the program once more.
        if (file == log) nested = names;
        // With no nested name the loop below would pass without checking anything.
        EXPECT_FALSE(nested.empty()) << file;
        for (const std::string& name : nested) {
            const ProgramRun own = Start({"sorties", file, "--pilot", name, "--format", "csv"});
            // This also asks that each of these names takes a seat, since a pilot who takes none
            // ends the command with status 1.
            EXPECT_EQ(own.status, 0) << name << own.err;
            // The expected output is the header and then the pilot's rows in their order among all
            // rows, so a changed order fails as well as a missing or foreign row.
            std::vector<std::string> expected = {rows[0]};
            for (std::size_t i = 1; i < rows.size(); ++i) {
                if (FirstField(rows[i]) == name) expected.push_back(rows[i]);
            }
            EXPECT_EQ(Rows(own.out), expected) << file << ": " << name;
        }
        // Every row is of a pilot the roster lists.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_TRUE(names.count(FirstField(rows[i]))) << file << ": " << rows[i];
        }
    }
}

TEST_F(Sorties, OptionsAndErrors) {
    const std::string out = (dir / "sorties.csv").string();
    // The output file exists beforehand, to show that a run which fails on the pilot's name leaves
    // its contents as they were.
    dir.Write("sorties.csv", "kept");
    ProgramRun run = Start({"sorties", log, "--pilot", "Ad", "--output", out});
    EXPECT_EQ(run.status, 1);
    // "Ad" begins the name Ada, yet it is neither matched nor followed by a hint: only case,
    // blanks at the ends and the code page lead to one.
    EXPECT_EQ(run.err, "sortiebook-cli: no pilot 'Ad' takes a seat in the log\n");
    EXPECT_EQ(ReadBytes(out), "kept");
    // A pilot who takes no seat: what may have been meant, from the log read again (as the
    // report tells it); a log from standard input cannot be read again.
    for (const auto& [args, told] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"sorties", log, "--pilot", "ada"}, "; pilots differing only in case: 'Ada'"},
             {{"sorties", log, "--pilot", "Ada "},
              "; a pilot differing only in blanks at the ends of the name: 'Ada'"},
             {{"sorties", log, "--pilot", kJerome, "--codepage", "1251"},
              " read in code page 1251; read in code page 1250 the pilot takes a seat: try "
              "--codepage 1250"},
             {{"sorties", log, "--pilot", "\xD0\x96"},
              "; code page 1252 cannot hold the name: try --codepage 1251"},
         }) {
        // In page 1251 the bytes E9 and F4 are Cyrillic letters, so Jérôme is not found there,
        // while 1250 reads them as é and ô just as 1252 does. The bytes D0 96 are the Cyrillic
        // letter U+0416, which 1252 lacks and 1251 has.
        run = Start(args);
        EXPECT_EQ(run.status, 1) << told;
        // Index 3 is the pilot's name in each case above; a new case must keep --pilot and its
        // name in that place.
        EXPECT_EQ(run.err, "sortiebook-cli: no pilot '" + args[3] + "' takes a seat in the log" +
                               told + "\n");
    }
    // The same name as in the first case above, but with the log on standard input, so the message
    // ends without the hint about case.
    run = RunProgram(SORTIEBOOK_CLI, {"sorties", "-", "--pilot", "ada"}, dir.path(), "", nullptr,
                     {log, std::nullopt});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "sortiebook-cli: no pilot 'ada' takes a seat in the log\n");

    run = Start({"sorties", log, "--pilot", "Ada_2", "--format", "csv", "--output", out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // The header and Ada_2's one sortie, now in place of the text that the failed run had left
    // there.
    EXPECT_EQ(Rows(ReadBytes(out)).size(), 2u);

    // No sortie is no failure, but the note says why there is none.
    const std::string dogfightOnly =
        dir.Write("dogfight.lst", kLog.substr(kLog.find("[Sep 15, 2013 9:02"))).string();
    // A log that begins in the middle of a mission: a seat, a takeoff and an end, but no line that
    // opens a mission, so even Ada's seat makes no sortie.
    const std::string beforeAnyMission =
        dir.Write("rotated.lst",
                  "[9:03:10 PM] Ada:Pe-8(0) seat occupied by Ada at 1.5 2.5\r\n"
                  "[9:04:30 PM] Ada:Pe-8 in flight at 1.5 2.5\r\n"
                  "[9:10:00 PM] Mission END\r\n")
            .string();
    struct Empty {
        std::vector<std::string> args;
        std::string note;
    };
    // The note names the nearest cause. Ada_2 does take a seat in the log, only not in a coop
    // mission, so that is no unknown pilot and the status stays 0. The last case likewise tells of
    // the missing mission and does not call Ada unknown.
    for (const Empty& c : std::vector<Empty>{
             {{"sorties", log, "--pilot", "Ada_2", "--coop"},
              "'Ada_2' takes no seat while a mission of the kinds asked for is open"},
             {{"sorties", dogfightOnly, "--all-pilots", "--coop"},
              "no cooperative mission in the log, only dogfight-style ones: try without --coop"},
             {{"sorties", beforeAnyMission, "--all-pilots"},
              "no mission opens before the log ends"},
             {{"sorties", beforeAnyMission, "--pilot", "Ada"},
              "no mission opens before the log ends"},
         }) {
        run = Start(c.args);
        EXPECT_EQ(run.status, 0) << c.note;
        EXPECT_EQ(run.out, "") << c.note;
        EXPECT_EQ(run.err, "sortiebook-cli: " + c.note + "\n");
    }
    // As soon as there are rows, nothing goes to the error output. The two sorties are Ada's Pe-8
    // and her La-5, the one that never took off.
    run = Start({"sorties", dogfightOnly, "--pilot", "Ada", "--dogfight", "--format", "csv"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Rows(run.out).size(), 3u) << "the header and two sorties";

    // Arguments the command cannot accept give status 2, apart from the 1 of a pilot or file not
    // found. Exactly one of --pilot and --all-pilots is required, so neither and both are refused
    // alike.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"sorties", log, "--pilot", "Ada", "--columns", "all"},
             {"sorties", log, "--pilot", "Ada", "--every-sortie"},
             {"sorties", log, "--pilot", "Ada", "--missions", "any"},
             {"sorties", log, "--pilot", "Ada", "--format", "html"},
             {"sorties", log},
             {"sorties", log, "--pilot", "Ada", "--all-pilots"},
         }) {
        EXPECT_EQ(Start(args).status, 2) << args.back();
    }
    run = Start({"sorties", (dir / "missing.lst").string(), "--all-pilots"});
    EXPECT_EQ(run.status, 1);
    // Only the file's name is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(run.err.find("missing.lst"), std::string::npos);
}

}  // namespace
}  // namespace sortiebook::testing
