// Every mission counted once and under its own pilot, date and kind: pilots whose names differ
// only in case, a mission file played again, the folders that make a mission cooperative, the
// notes on an empty report, and the charts of the logbook page at the edge of their bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "TestSupport.h"
#include "report/LogbookPage.h"

namespace sortiebook::testing {
namespace {

// Runs the command-line program on small logs written to a temporary directory and compares its
// whole output, exit status or notes with text worked out by hand. Cli is the way into the program
// for those tests, and each passes it a log path that its own TempDir holds. The chart test starts
// no program: it builds records in memory with Flown, has the page writers append to a string,
// then cuts out one chart with Figure and counts its bars with Count.
ProgramRun Cli(const TempDir& dir, const std::vector<std::string>& args) {
    return RunProgram(SORTIEBOOK_CLI, args, dir.path());
}

// bob seats before Bob and BOB in the first mission, after them in the second; Al seats last.
TEST(AllPilots, NamesEqualButForCaseComeInTheOrderOfTheirFirstSeats) {
    TempDir dir;
    const std::string log = dir.Write("case.lst",
                                      "[d1] Mission: net/dogfight/a.mis is Playing\n"
                                      "[1:00:00] bob:Yak-3(0) seat occupied by bob at 1 2\n"
                                      "[1:01:00] Bob:La-5(0) seat occupied by Bob at 1 2\n"
                                      "[1:02:00] BOB:P-39(0) seat occupied by BOB at 1 2\n"
                                      "[1:10:00] Mission END\n"
                                      "[d2] Mission: net/dogfight/b.mis is Playing\n"
                                      "[2:00:00] BOB:P-39(0) seat occupied by BOB at 1 2\n"
                                      "[2:01:00] Bob:La-5(0) seat occupied by Bob at 1 2\n"
                                      "[2:02:00] bob:Yak-3(0) seat occupied by bob at 1 2\n"
                                      "[2:03:00] Al:I-16(0) seat occupied by Al at 1 2\n"
                                      "[2:10:00] Mission END\n")
                                .string();
    // Al comes first although he seats last, so names that differ by more than case are sorted,
    // and only bob, Bob and BOB fall back on their seats at 1:00, 1:01 and 1:02. A plain byte sort
    // would put BOB before bob, and going by the second mission would reverse the three.
    EXPECT_EQ(Cli(dir, {"pilots", log}).out, "Al\nbob\nBob\nBOB\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Nobody leaves a seat, so each sortie runs to its Mission END: bob has 1:00 to 1:10 and 2:02
    // to 2:10, which is 10 + 8 = 18 minutes or 1080 seconds. Bob's 9 + 9 and BOB's 8 + 10 give the
    // same total, so time flown cannot account for the order of the three.
    const Case cases[] = {
        {{"report", "--columns", "mission,aircraft"},
         "Al    /dogfight/b    I-16    \n"
         "bob    /dogfight/a    Yak-3    \nbob    /dogfight/b    Yak-3    \n"
         "Bob    /dogfight/a    La-5    \nBob    /dogfight/b    La-5    \n"
         "BOB    /dogfight/a    P-39    \nBOB    /dogfight/b    P-39    \n"},
        {{"report", "--format", "csv"},
         "pilot,date,mission,start,end,elapsed,aircraft,status\r\n"
         "Al,[d2],/dogfight/b,2:03:00,2:10:00,00:07:00,I-16,\r\n"
         "bob,[d1],/dogfight/a,1:00:00,1:10:00,00:10:00,Yak-3,\r\n"
         "bob,[d2],/dogfight/b,2:02:00,2:10:00,00:08:00,Yak-3,\r\n"
         "Bob,[d1],/dogfight/a,1:01:00,1:10:00,00:09:00,La-5,\r\n"
         "Bob,[d2],/dogfight/b,2:01:00,2:10:00,00:09:00,La-5,\r\n"
         "BOB,[d1],/dogfight/a,1:02:00,1:10:00,00:08:00,P-39,\r\n"
         "BOB,[d2],/dogfight/b,2:00:00,2:10:00,00:10:00,P-39,\r\n"},
        {{"summary"},
         "Pilot  Aircraft  Missions  Time flown  First mission  Last mission\n"
         "Al                      1    00:07:00  [d2]           [d2]\n"
         "Al     I-16             1    00:07:00\n"
         "bob                     2    00:18:00  [d1]           [d2]\n"
         "bob    Yak-3            2    00:18:00\n"
         "Bob                     2    00:18:00  [d1]           [d2]\n"
         "Bob    La-5             2    00:18:00\n"
         "BOB                     2    00:18:00  [d1]           [d2]\n"
         "BOB    P-39             2    00:18:00\n"},
        {{"summary", "--format", "csv"},
         "pilot,aircraft,missions,time_flown,seconds\r\n"
         "Al,,1,00:07:00,420\r\nAl,I-16,1,00:07:00,420\r\n"
         "bob,,2,00:18:00,1080\r\nbob,Yak-3,2,00:18:00,1080\r\n"
         "Bob,,2,00:18:00,1080\r\nBob,La-5,2,00:18:00,1080\r\n"
         "BOB,,2,00:18:00,1080\r\nBOB,P-39,2,00:18:00,1080\r\n"},
    };
    for (const Case& c : cases) {
        // The first entry of a case is the command and must be there; the log and --all-pilots go
        // between it and the remaining options. The plain summary case has no further options, so
        // the insert below adds nothing.
        std::vector<std::string> args = {c.args[0], log, "--all-pilots"};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const ProgramRun run = Cli(dir, args);
        EXPECT_EQ(run.status, 0) << c.args[0];
        // The full text is compared, so a changed order, a merged pilot or a different column
        // width fails here, not just a wrong figure.
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args.back();
    }
}

TEST(AllPilots, AMissionPlayedAgainOnAnotherDateKeepsEachPlaysDate) {
    TempDir dir;
    // The same file three times: on two dates, and again on the second date later that day.
    const std::string log = dir.Write("replay.lst",
                                      "[Sep 15, 2013 8:00:00 PM] Mission: net/dogfight/a.mis "
                                      "is Playing\n"
                                      "[8:01:00 PM] Al:Yak-3(0) seat occupied by Al at 1 2\n"
                                      "[8:02:00 PM] Bo:La-5(0) seat occupied by Bo at 1 2\n"
                                      "[8:30:00 PM] Mission END\n"
                                      "[Sep 16, 2013 8:00:00 PM] Mission: net/dogfight/a.mis "
                                      "is Playing\n"
                                      "[8:01:00 PM] Bo:La-5(0) seat occupied by Bo at 1 2\n"
                                      "[8:02:00 PM] Al:Yak-3(0) seat occupied by Al at 1 2\n"
                                      "[8:30:00 PM] Mission END\n"
                                      "[Sep 16, 2013 9:00:00 PM] Mission: net/dogfight/a.mis "
                                      "is Playing\n"
                                      "[9:01:00 PM] Al:Yak-3(0) seat occupied by Al at 1 2\n"
                                      "[9:30:00 PM] Mission END\n")
                                .string();
    const std::string header = "pilot,date,mission,start,end,elapsed,aircraft,status\r\n";
    // Rows follow the plays in the log. The seat times tell the plays apart: Al sits at 8:01 on
    // the first date and at 8:02 on the second, so a date attached to the wrong play would show
    // beside the wrong start and elapsed time. The dates hold a comma, hence the quotes around
    // them.
    const std::string al =
        "Al,\"[Sep 15, 2013 8:00:00 PM]\",/dogfight/a,8:01:00 PM,8:30:00 PM,00:29:00,Yak-3,\r\n"
        "Al,\"[Sep 16, 2013 8:00:00 PM]\",/dogfight/a,8:02:00 PM,8:30:00 PM,00:28:00,Yak-3,\r\n"
        "Al,\"[Sep 16, 2013 9:00:00 PM]\",/dogfight/a,9:01:00 PM,9:30:00 PM,00:29:00,Yak-3,\r\n";
    // Bo takes no seat in the third play, so he has two rows where Al has three. His seat times
    // are Al's swapped, 8:02 and then 8:01.
    const std::string bo =
        "Bo,\"[Sep 15, 2013 8:00:00 PM]\",/dogfight/a,8:02:00 PM,8:30:00 PM,00:28:00,La-5,\r\n"
        "Bo,\"[Sep 16, 2013 8:00:00 PM]\",/dogfight/a,8:01:00 PM,8:30:00 PM,00:29:00,La-5,\r\n";
    EXPECT_EQ(Cli(dir, {"report", log, "--all-pilots", "--format", "csv"}).out, header + al + bo);
    // Each pilot's own report gives the same records.
    for (const std::string& pilot : std::vector<std::string>{"Al", "Bo"}) {
        // With --pilot the CSV has no pilot column, so the expected text is derived from the rows
        // above by cutting off the name.
        const std::string own = Cli(dir, {"report", log, "--pilot", pilot, "--format", "csv"}).out;
        const std::string& all = pilot == "Al" ? al : bo;
        std::string expected = "date,mission,start,end,elapsed,aircraft,status\r\n";
        // Takes one row per turn. Each row must end in a carriage return and line feed: without
        // them find gives npos, the addition wraps round, and the loop would not move on properly.
        for (std::size_t from = 0; from < all.size();) {
            const std::size_t end = all.find("\r\n", from) + 2;
            // Skips the name and its comma, 3 characters for "Al,", and keeps the rest of the row
            // with its line ending. This works because neither pilot name is quoted in the CSV.
            expected += all.substr(from + pilot.size() + 1, end - from - pilot.size() - 1);
            from = end;
        }
        EXPECT_EQ(own, expected) << pilot;
    }
}

// With --missions any, only a folder named coop, in any case, makes a mission cooperative.
TEST(MissionsInAnyFolder, OnlyAFolderNamedCoopIsCooperative) {
    TempDir dir;
    struct Case {
        std::string file;
        bool coop;
    };
    // The false cases hold beginnings of the word, a longer word, the word split over two folders,
    // and "coop" as the mission file's own name with no folder at all. The true ones cover
    // backslashes, capitals and doubled slashes.
    const Case cases[] = {
        {"c/x", false},   {"co/x", false},      {"coo/x", false},     {"/x", false},
        {"//x", false},   {"coops/x", false},   {"a/coo/p/x", false}, {"coop", false},
        {"coop/x", true}, {"a\\COOP\\x", true}, {"/coop//x", true},
    };
    for (const Case& c : cases) {
        const std::string log = dir.Write("folder.lst", "[d] Mission: " + c.file +
                                                            ".mis is Playing\n"
                                                            "[1:00:00] Al:Yak-3(0) seat "
                                                            "occupied by Al at 1 2\n"
                                                            "[1:05:00] Mission END\n")
                                    .string();
        // The mission is printed as the log spells it, slashes and capitals included, with only
        // the .mis ending gone.
        const std::string line = "[d]    " + c.file + "    \n";
        const std::vector<std::string> report = {"report",     log,   "--pilot",   "Al",
                                                 "--missions", "any", "--columns", "date,mission"};
        auto withKind = [&](const char* kind) {
            // Works on a copy of the shared arguments, so that the kind asked for in one call does
            // not carry over into the next.
            std::vector<std::string> args = report;
            args.push_back(kind);
            return Cli(dir, args).out;
        };
        // The two checks are opposites: the mission must appear under one kind and leave the
        // output empty under the other, so it can be neither lost nor counted as both.
        EXPECT_EQ(withKind("--coop"), c.coop ? line : "") << c.file;
        EXPECT_EQ(withKind("--dogfight"), c.coop ? "" : line) << c.file;
    }
}

// The notes on an empty report that name a kind and a folder at once, or neither.
TEST(EmptyReportNotes, KindsAndFoldersTogether) {
    TempDir dir;
    // A net mission Al and Bo do not fly in; Al flies a dogfight-style mission elsewhere, Bo a
    // cooperative one; Cy takes a seat only before any mission starts.
    const std::string log = dir.Write("notes.lst",
                                      "[0:30:00] Cy:Yak-3(0) seat occupied by Cy at 1 2\n"
                                      "[d0] Mission: net/coop/a.mis is Playing\n"
                                      "[d0] Mission END\n"
                                      "[d1] Mission: Ezh/targets.mis is Playing\n"
                                      "[1:00:00] Al:Yak-3(0) seat occupied by Al at 1 2\n"
                                      "[1:05:00] Al:Yak-3 landed at 1 2\n"
                                      "[1:06:00] Al left\n"
                                      "[d2] Mission: Ezh/coop/b.mis is Playing\n"
                                      "[2:00:00] Bo:Yak-3(0) seat occupied by Bo at 1 2\n"
                                      "[2:05:00] Mission END\n")
                                .string();
    const std::string note = "sortiebook-cli: ";
    struct Case {
        std::vector<std::string> options;
        std::string err;
    };
    // Al and Bo are first shut out twice, by kind and by folder, so the note has to name both
    // changes; lifting one alone would still leave the report empty. Once --missions any has
    // opened the folders, only the kind is left to name. For Cy no option would help, so his note
    // suggests none.
    const Case cases[] = {
        {{"--pilot", "Al", "--coop"},
         note + "'Al' flies only in dogfight missions outside net/coop and net/dogfight: try "
                "--missions any without --coop\n"},
        {{"--pilot", "Bo", "--dogfight"},
         note + "'Bo' flies only in cooperative missions outside net/coop and net/dogfight: try "
                "--missions any without --dogfight\n"},
        {{"--pilot", "Al", "--coop", "--missions", "any"},
         note + "'Al' flies only in dogfight missions, a kind not asked for: try without --coop\n"},
        {{"--pilot", "Cy", "--missions", "any"},
         note + "'Cy' takes no seat while a mission of the kinds asked for is open\n"},
        {{"--pilot", "Cy", "--missions", "any", "--dogfight", "--every-sortie"},
         note + "'Cy' takes no seat while a mission of the kinds asked for is open\n"},
    };
    // Both commands must give the same notes.
    for (const std::string& command : {std::string("report"), std::string("summary")}) {
        for (const Case& c : cases) {
            std::vector<std::string> args = {command, log};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const ProgramRun run = Cli(dir, args);
            // An empty report is not a failure, so the status stays 0. The message prints the
            // second option, which is the pilot's name as long as each case begins with --pilot.
            EXPECT_EQ(run.status, 0) << command << " " << c.options[1];
            EXPECT_EQ(run.err, c.err) << command << " " << c.options[1];
        }
    }
}

MissionRecord Flown(const std::string& aircraft, int minutes, const std::string& status) {
    MissionRecord m;
    m.dateStamp = W("[May 3, 2014 19:13:24]");
    m.missionName = W("/dogfight/x");
    m.startClock = W("10:00:00");
    // Minutes must lie between 0 and 59, as the hour is fixed; a single digit is padded, so 7
    // gives 10:07:00. With the start at 10:00:00, the time flown equals the minutes passed in.
    m.endClock = W("10:" + std::string(minutes < 10 ? "0" : "") + std::to_string(minutes) + ":00");
    m.aircraft = W(aircraft);
    m.statusText = W(status);
    m.hasStatus = true;
    return m;
}

// The figure of the page whose caption is exactly `caption`.
std::string Figure(const std::string& page, const std::string& caption) {
    // The closing tag is part of the search, so "Time flown per aircraft" does not match the
    // caption that goes on with ", all pilots".
    const std::size_t at = page.find("-c\">" + caption + "</figcaption>");
    // This text holds no bars, so a missing chart fails the caller's bar count.
    if (at == std::string::npos) return "(no chart " + caption + ")";
    return page.substr(at, page.find("</figure>", at) - at);
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches would be
    // counted too.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A chart draws so many bars, and adds up the rest as one "other" bar; one item more than
// that is drawn as a bar of its own, not as an "other" of one.
TEST(LogbookCharts, OneItemPastTheBarsIsDrawnAsItself) {
    // The largest Outcomes case uses all ten entries; a case with more items needs more texts
    // here, since the loop below indexes this list by item.
    const std::vector<std::string> outcomes = {"landed",
                                               "crashed",
                                               "bailed out",
                                               "ditched",
                                               "was killed",
                                               "was captured",
                                               "KIA",
                                               "Hit the Silk",
                                               "shot down by Kite:Stork",
                                               "destroyed by Kite:Stork"};
    struct Case {
        const char* chart;
        std::size_t items;
        std::size_t bars;  // drawn as themselves
        bool other;
    };
    // Each chart is tried at its limit, one past it and two past it. With a limit of 10 aircraft,
    // 11 items still give 11 bars, while 12 give 10 bars and an "other" made of 2.
    const Case cases[] = {
        {"Time flown per aircraft", 10, 10, false},
        {"Time flown per aircraft", 11, 11, false},
        {"Time flown per aircraft", 12, 10, true},
        {"Time flown per aircraft, all pilots", 15, 15, false},
        {"Time flown per aircraft, all pilots", 16, 16, false},
        {"Time flown per aircraft, all pilots", 17, 15, true},
        {"Outcomes", 8, 8, false},
        {"Outcomes", 9, 9, false},
        {"Outcomes", 10, 8, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.chart) + ", " + std::to_string(c.items);
        const bool server = std::string(c.chart).ends_with("all pilots");
        const bool byOutcome = std::string(c.chart) == "Outcomes";
        // Each item flown less than the one before, the first far more than the rest, so the
        // rest added up is drawn rather than named under the chart.
        std::vector<PilotLogbook> pilots;
        for (std::size_t i = 0; i < c.items; ++i) {
            // The server's aircraft are flown by two pilots.
            if (pilots.empty() || (server && i == c.items / 2)) {
                // Every case starts with P0, and the server cases add P1 halfway: of 15 aircraft,
                // P0 flies the first 7 and P1 the other 8. The chart therefore has to gather its
                // bars from both logbooks.
                pilots.emplace_back("P" + std::to_string(pilots.size()), false);
            }
            const std::string aircraft = byOutcome ? "Yak-3" : "Plane-" + std::to_string(i);
            const std::string status = byOutcome ? outcomes[i] : "landed";
            // The weights run 50, 29, 28 and so on down to 14 for the seventeenth item, all
            // different and within the minutes Flown accepts. The items left over stay below the
            // first: 20 + 19 = 39 for 12 aircraft, 15 + 14 = 29 for 17, and 22 + 21 = 43 for 10
            // outcomes.
            const int weight = i == 0 ? 50 : 30 - static_cast<int>(i);
            // An aircraft gets one record lasting its weight in minutes. An outcome gets as many
            // records as its weight, so that outcomes differ in how often they occur and not only
            // in time.
            for (int k = 0; k < (byOutcome ? weight : 1); ++k) {
                pilots.back().Add(Flown(aircraft, weight, status));
            }
        }
        std::string page;
        // The writers hand over the page in pieces, which are joined here so that the checks can
        // search it as one string.
        const auto out = [&](std::string_view bytes) { page.append(bytes); };
        if (server) {
            WriteServerPage(pilots, {"server.lst", ""}, out);
        } else {
            WritePilotPage(pilots[0], {"server.lst", ""}, out);
        }
        const std::string figure = Figure(page, c.chart);
        EXPECT_EQ(Count(figure, "<rect class=\"bar\""), c.bars) << name;
        EXPECT_EQ(Count(figure, "<rect class=\"other\""), c.other ? 1u : 0u) << name;
        // No item may be left to a remark under the chart, as that would hide a missing bar.
        EXPECT_EQ(figure.find("Not drawn"), std::string::npos) << name;
        if (c.other) {
            // Both aircraft cases with an "other" bar leave 2 items over, so the figure must say
            // "2 other aircraft, ". That catches an "other" bar that is drawn but adds up the
            // wrong number of items.
            const std::size_t rest = c.items - c.bars;
            EXPECT_NE(figure.find(byOutcome ? ">other</text>" : ">other aircraft</text>"),
                      std::string::npos)
                << name;
            if (!byOutcome) {
                EXPECT_NE(figure.find(std::to_string(rest) + " other aircraft, "),
                          std::string::npos)
                    << name;
            }
        }
    }
}

}  // namespace
}  // namespace sortiebook::testing
