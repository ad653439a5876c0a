// The scan of every pilot at once must report for each pilot exactly what that pilot's own
// scan reports. Compared on random logs in which many pilots fly at once, names are parts of
// other names (and of aircraft tags), the empty name takes seats, lines run past a piece, and
// CR LF, 0x1A and zero bytes stand where the piece rules treat them specially.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "MissionLines.h"
#include "TestSupport.h"
#include "log/LogParts.h"
#include "log/LogReader.h"
#include "log/Roster.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "scan/ServerParts.h"
#include "scan/ServerScan.h"
#include "text/CodePage.h"

namespace sortiebook {
namespace {

using testing::MemoryFile;

const char* const kNames[] = {"Al", "Alex", "lex", "A", "Bob", "bob", "", "B b", "Al:Yak", "x"};

std::string RandomServerLog(std::mt19937& random) {
    auto pick = [&](auto& list) { return std::string(list[random() % std::size(list)]); };
    const char* const kStamps[] = {
        "[8:00:00 PM] ", "[23:59:10] ", "09:45:00 ", "", "[Sep 15, 2013 8:33:05 PM] ", "[1:0"};
    const char* const kEnds[] = {"\n", "\r\n", "\r\n", "\n", "\n", "", "\r"};
    const char* const kAircraft[] = {"Yak-3", "P-39", "Yak-3(1)", "La"};
    const char* const kStarts[] = {"Mission: net/coop/x/M", "Mission: net/dogfight\\y\\D",
                                   "Mission: PH",           "Mission: Ezh/COOP/T",
                                   "Mission: net/coop.mi",  "Mission: RED WON"};
    std::string log;
    auto add = [&](std::string line) { log += line + pick(kEnds); };
    // Missions of a few dozen lines, each with its pilots' events and often a result block,
    // among stray lines of every kind.
    const int missions = 1 + static_cast<int>(random() % 12);
    for (int m = 0; m < missions; ++m) {
        add(pick(kStamps) + pick(kStarts) + std::to_string(m) + ".mis is Playing");
        const int lines = static_cast<int>(random() % 60);
        for (int i = 0; i < lines; ++i) {
            std::string line = pick(kStamps);
            const std::string pilot = pick(kNames);
            const std::string aircraft = pick(kAircraft);
            switch (random() % 16) {
                case 0:
                case 1:
                case 2:
                    line += pilot + ":" + aircraft + " seat occupied by " + pilot + " at 1 2";
                    break;
                case 3:
                case 4:
                case 5:
                    line +=
                        pilot + ":" + aircraft + " shot down by " + pick(kNames) + ":P-39 at 1 2";
                    break;
                case 6:
                    line += pilot + " has left";
                    break;
                case 7:
                    line += std::string(800 + random() % 1500, 'x') + " seat occupied by " + pilot +
                            " at 3";
                    break;
                case 8:
                    line +=
                        std::string(random() % 40, '\0') + (random() % 2 ? "Mission END" : pilot);
                    break;
                case 9:
                    line +=
                        std::string(1000 + random() % 60, 'y') + pilot + ":" + aircraft + " landed";
                    break;
                case 10:
                    line += "Chat: " + pilot + ": gg";
                    break;
                case 11:
                    line = random() % 2 ? "Name: \t" + pilot : "State: \tCrashed";
                    break;
                case 12:
                    line += pick(kStarts) + "X.mis";
                    break;
                default:
                    line += "nothing " + std::to_string(random());
                    break;
            }
            add(line);
        }
        if (random() % 6 != 0) add(pick(kStamps) + "Mission END");
        const int results = static_cast<int>(random() % 6);
        for (int r = 0; r < results; ++r) {
            add("-------");
            add("Name: \t" + pick(kNames));
            if (random() % 5 != 0) add(random() % 2 ? "State: \tLanded at Airfield" : "State:");
        }
    }
    if (random() % 10 == 0) log.insert(random() % log.size(), "\x1A");
    return log;
}

using testing::PilotLines;
using testing::ServerLines;

TEST(ServerScan, EveryPilotGetsWhatItsOwnScanReports) {
    std::mt19937 random(1313);
    const CodePage& page = *BuiltInCodePage(1252);
    const MissionKinds kindsList[] = {{true, true}, {true, false}, {false, true}};
    for (int round = 0; round < 60; ++round) {
        const std::string log = RandomServerLog(random);
        const std::size_t chunk = std::vector<std::size_t>{7, 4096, 1 << 20}[random() % 3];
        const std::size_t bufferSize = random() % 2 ? 4096 : LogReader::kDefaultBufferSize;
        // A pilot who never takes a seat is asked for too; the others are learned by the scan
        // in the roster's order.
        std::vector<std::string> names = {"Nobody"};
        {
            MemoryFile file(log, chunk);
            LogReader reader(file, bufferSize);
            for (std::string& name : CollectPilotNames(reader)) {
                if (name != "Nobody") names.push_back(std::move(name));
            }
        }

        for (const MissionKinds kinds : kindsList) {
            for (const auto folders : {MissionFolders::Net, MissionFolders::Any}) {
                for (const bool everySortie : {false, true}) {
                    const ScanModes modes{folders, everySortie};
                    ServerLines actual(names.size());
                    {
                        MemoryFile file(log, chunk);
                        LogReader reader(file, bufferSize);
                        ServerScan scan(std::span<const std::string>(names).first(1), kinds, page,
                                        actual, modes);
                        FeedScan(reader, scan);
                        scan.OnEnd();
                        ASSERT_TRUE(std::ranges::equal(scan.Names(), names)) << "round " << round;
                    }
                    for (std::size_t p = 0; p < names.size(); ++p) {
                        PilotLines expected;
                        MemoryFile file(log, chunk);
                        LogReader reader(file, bufferSize);
                        ScanPilotHistory(reader, names[p], kinds, page, expected, modes);
                        ASSERT_EQ(actual.lines[p], expected.lines)
                            << "round " << round << ", pilot '" << names[p] << "', kinds "
                            << kinds.coop << kinds.dogfight << ", any folder "
                            << (folders == MissionFolders::Any) << ", every sortie " << everySortie;
                    }
                }
            }
        }
    }
}

// Every pilot's lines from a scan of each part of the log, the parts one after another, as
// the server's run reads them.
ServerLines ScanInParts(std::span<InputFile* const> files, std::vector<LogCut> cuts,
                        std::span<const std::string> names, MissionKinds kinds,
                        const ScanModes& modes, PartsRead& read) {
    const CodePage& page = *BuiltInCodePage(1252);
    std::vector<ServerLines> lines(cuts.size() + 1, ServerLines(names.size()));
    const ServerPartScans scans = ScanServerInParts(
        files, cuts,
        [&](std::size_t k) {
            return std::make_unique<ServerScan>(names, kinds, page, lines[k], modes);
        },
        [](std::size_t, LogReader& reader, ServerScan& scan) { FeedScan(reader, scan); },
        [&] { lines.assign(1, ServerLines(names.size())); });
    read = {};
    read.failedFile = scans.failedFile;
    ServerLines all(names.size());
    if (scans.failedFile) return all;
    read.parts = scans.scans.size();
    for (std::size_t k = 0; k < *read.parts; ++k) {
        for (std::size_t p = 0; p < names.size(); ++p) {
            all.lines[p].insert(all.lines[p].end(), lines[k].lines[p].begin(),
                                lines[k].lines[p].end());
        }
    }
    return all;
}

TEST(ServerScan, PartsReadSideBySideGiveWhatOneReadGives) {
    // Logs of one to three files, cut in up to five parts at mission starts, a 0x1A sometimes
    // ending a file before a cut.
    std::mt19937 random(2024);
    const std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    int cutRounds = 0;
    for (int round = 0; round < 150; ++round) {
        std::string log;
        for (int m = 0; m < 4; ++m) log += RandomServerLog(random);
        std::vector<std::string> pieces;
        const int fileCount = 1 + static_cast<int>(random() % 3);
        for (int f = 1; f < fileCount; ++f) {
            const std::size_t at = random() % (log.size() + 1);
            pieces.push_back(log.substr(0, at));
            log.erase(0, at);
        }
        pieces.push_back(log);
        std::vector<std::unique_ptr<MemoryFile>> memory;
        std::vector<InputFile*> files;
        for (const std::string& bytes : pieces) {
            memory.push_back(std::make_unique<MemoryFile>(bytes, 1 + random() % 5000));
            files.push_back(memory.back().get());
        }
        const MissionKinds kinds{random() % 3 != 0, random() % 3 != 1};
        const ScanModes modes{random() % 2 ? MissionFolders::Any : MissionFolders::Net,
                              random() % 2 == 0};
        const std::vector<LogCut> cuts = CutAtMissionStarts(files, 2 + random() % 4, 1, modes);
        cutRounds += !cuts.empty();

        PartsRead read;
        const ServerLines parted = ScanInParts(files, cuts, names, kinds, modes, read);
        ASSERT_TRUE(read.parts);
        ASSERT_FALSE(read.failedFile);
        PartsRead whole;
        const ServerLines expected = ScanInParts(files, {}, names, kinds, modes, whole);
        for (std::size_t p = 0; p < names.size(); ++p) {
            ASSERT_EQ(parted.lines[p], expected.lines[p])
                << "round " << round << ", " << cuts.size() << " cuts, pilot '" << names[p] << "'";
        }
    }
    EXPECT_GT(cutRounds, 100);
}

TEST(ServerScan, PartsThatDoNotJoinUp) {
    // A 0x1A before a cut ends the log there, in its last file; in another file it ends only
    // that file, and the log is read again as one part. A read error names its file.
    const std::string mission =
        "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/a/B.mis is Playing\n"
        "[8:00:01 PM] Al:P-39 seat occupied by Al at 1 2\n"
        "[8:00:09 PM] Al:P-39 landed at 1 2\n"
        "[8:00:20 PM] Mission END\n";
    const std::string early = mission + "\x1A" + mission + mission;
    const std::vector<std::string> names = {"Al"};
    const ScanModes modes;
    auto cutsOf = [&](std::span<InputFile* const> files) {
        return CutAtMissionStarts(files, 3, 1, modes);
    };
    {
        MemoryFile file(early);
        InputFile* const files[] = {&file};
        const auto cuts = cutsOf(files);
        ASSERT_FALSE(cuts.empty());
        PartsRead read;
        const ServerLines lines = ScanInParts(files, cuts, names, {true, true}, modes, read);
        EXPECT_EQ(read.parts, 1u);
        EXPECT_EQ(lines.lines[0].size(), 1u);
    }
    {
        MemoryFile first(early), second(mission);
        InputFile* const files[] = {&first, &second};
        const auto cuts = cutsOf(files);
        ASSERT_FALSE(cuts.empty());
        EXPECT_EQ(cuts.front().file, 0u);
        const PartsRead read = ReadInParts(files, cuts, [](std::size_t, LogReader& reader) {
            std::string_view piece;
            while (reader.ReadLogLine(piece)) {
            }
        });
        EXPECT_FALSE(read.parts);
        PartsRead again;
        const ServerLines lines = ScanInParts(files, cuts, names, {true, true}, modes, again);
        EXPECT_EQ(again.parts, 1u);
        EXPECT_EQ(lines.lines[0].size(), 2u);
    }
    {
        const std::string log = mission + mission + mission;
        MemoryFile first(log), second(log, SIZE_MAX, log.size() - 10);
        InputFile* const files[] = {&first, &second};
        const auto cuts = cutsOf(files);
        ASSERT_FALSE(cuts.empty());
        PartsRead read;
        ScanInParts(files, cuts, names, {true, true}, modes, read);
        EXPECT_EQ(read.failedFile, 1u);
    }
    {
        // A file that can only be read from start to end is not cut.
        MemoryFile file(early, SIZE_MAX, SIZE_MAX, false);
        InputFile* const files[] = {&file};
        EXPECT_TRUE(cutsOf(files).empty());
    }
}

TEST(LogParts, CutsPastLongLinesAndLongMissions) {
    // Share points that fall in lines longer than a first look at the bytes takes, tens of
    // KiB before the next mission start: each cut is still the first mission start at or
    // after the line start that follows its share point.
    std::string log;
    while (log.size() < 30000) log += "[8:00:00 PM] Server started\n";
    std::vector<std::uint64_t> starts;
    for (int m = 0; m < 6; ++m) {
        starts.push_back(log.size());
        log += "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/a/M" + std::to_string(m) +
               ".mis is Playing\n";
        for (int k = 0; k < 6; ++k) log += "[8:00:01 PM] Chat: " + std::string(9000, 'x') + "\n";
        for (int k = 0; k < 500; ++k) log += "[8:00:02 PM] Al:P-39 in flight at 1 2\n";
    }
    const auto accepts = [](std::string_view piece) { return piece.find(".mis") != piece.npos; };
    MemoryFile file(log);
    InputFile* const files[] = {&file};
    const std::vector<LogCut> cuts = FindCuts(files, 6, 1, "Mission: ", accepts);
    ASSERT_EQ(cuts.size(), 5u);
    const std::uint64_t share = log.size() / 6;
    int inLongLines = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::uint64_t at = share * (k + 1);
        const std::uint64_t lineStart = log.find('\n', at - 1) + 1;
        inLongLines += lineStart - at > 4096;
        const auto next = std::find_if(starts.begin(), starts.end(),
                                       [&](std::uint64_t start) { return start >= lineStart; });
        ASSERT_NE(next, starts.end());
        EXPECT_EQ(cuts[k].begin, *next) << "cut " << k;
        EXPECT_EQ(log.substr(cuts[k].begin, cuts[k].end - cuts[k].begin),
                  log.substr(*next, log.find('\n', *next) + 1 - *next))
            << "cut " << k;
    }
    EXPECT_GE(inLongLines, 1);
}

TEST(LogParts, FewerThreadsThanParts) {
    // Threads that take the parts in turn read each part once, each from its own reader, and
    // tell a read error in a later part by its file, as one thread a part does.
    std::string log;
    for (int m = 0; m < 8; ++m) {
        log += "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/a/M" + std::to_string(m) +
               ".mis is Playing\n[8:00:01 PM] Al:P-39 seat occupied by Al at 1 2\n";
    }
    const auto accepts = [](std::string_view piece) { return piece.find(".mis") != piece.npos; };
    for (const std::size_t failAfter : {SIZE_MAX, log.size() - 20}) {
        MemoryFile file(log, SIZE_MAX, failAfter);
        InputFile* const files[] = {&file};
        const std::vector<LogCut> cuts = FindCuts(files, 8, 1, "Mission: ", accepts);
        ASSERT_EQ(cuts.size(), 7u);
        for (const std::size_t threads : {0, 1, 2, 3}) {
            std::vector<std::string> read(cuts.size() + 1);
            std::vector<int> times(cuts.size() + 1);
            const PartsRead parts = ReadInParts(
                files, cuts,
                [&](std::size_t k, LogReader& reader) {
                    ++times[k];
                    std::string_view piece;
                    while (reader.ReadLogLine(piece)) read[k] += piece;
                },
                threads);
            for (std::size_t k = 0; k <= cuts.size(); ++k) {
                EXPECT_EQ(times[k], 1) << threads << " threads, part " << k;
            }
            if (failAfter != SIZE_MAX) {
                EXPECT_EQ(parts.failedFile, 0u) << threads;
                EXPECT_EQ(parts.parts, cuts.size() + 1) << threads;
                continue;
            }
            EXPECT_EQ(parts.parts, cuts.size() + 1) << threads;
            // Each part holds the mission its cut starts, and the cut's line once more.
            std::string joined = read[0];
            for (std::size_t k = 1; k < read.size(); ++k) {
                const std::size_t line = read[k].find('\n') + 1;
                ASSERT_EQ(read[k].find("Mission: "), 25u) << threads << " threads, part " << k;
                joined += read[k].substr(line);
            }
            EXPECT_EQ(joined, log) << threads;
        }
    }
}

// Flying names that share their first bytes are looked up by length once more than two fly;
// a pilot learned after them, of one of their lengths, is named by its own seat line but does
// not fly yet.
TEST(ServerScan, NamesSharingTheirFirstBytes) {
    const std::string log =
        "[d] Mission: net/dogfight/a.mis is Playing\n"
        "[1:00:00] Bob1:Yak seat occupied by Bob1 at 1 2\n"
        "[1:00:01] Bob22:Yak seat occupied by Bob22 at 1 2\n"
        "[1:00:01] Bob4:Yak seat occupied by Bob4 at 1 2\n"
        "[1:00:02] Bob33:La seat occupied by Bob33 at 1 2\n"
        "[1:00:03] Bob1:Yak shot down by Bob22:Yak at 1 2\n"
        "[1:00:04] Bob1 has left\n"
        "[1:00:05] Bob33:La landed at 1 2\n"
        "[1:00:06] Bob33 has left\n";
    const CodePage& page = *BuiltInCodePage(1252);
    ServerLines lines(0);
    MemoryFile file(log, 1 << 20);
    LogReader reader(file);
    ServerScan scan({}, {true, true}, page, lines, {});
    FeedScan(reader, scan);
    scan.OnEnd();
    ASSERT_TRUE(std::ranges::equal(scan.Names(),
                                   std::vector<std::string>{"Bob1", "Bob22", "Bob4", "Bob33"}));
    lines.lines.resize(4);
    for (std::size_t p = 0; p < 4; ++p) {
        PilotLines expected;
        MemoryFile own(log, 1 << 20);
        LogReader ownReader(own);
        ScanPilotHistory(ownReader, scan.Names()[p], {true, true}, page, expected, {});
        EXPECT_EQ(lines.lines[p], expected.lines) << scan.Names()[p];
    }
    EXPECT_EQ(lines.lines[0].size(), 1u);
    EXPECT_EQ(lines.lines[3].size(), 1u);
}

TEST(ServerScan, PhasesFollowEachPilotsOwnScan) {
    // Fed every piece, each pilot's phase after each piece is its own scan's.
    std::mt19937 random(77);
    const CodePage& page = *BuiltInCodePage(1252);
    for (int round = 0; round < 40; ++round) {
        const std::string log = RandomServerLog(random);
        MemoryFile file(log);
        LogReader reader(file);
        std::vector<std::string> pieces;
        std::string_view piece;
        while (reader.ReadLogLine(piece)) pieces.emplace_back(piece);
        const std::vector<std::string> names(std::begin(kNames), std::end(kNames));
        const ScanModes modes{MissionFolders::Net, round % 2 == 0};
        ServerLines server(names.size());
        ServerScan scan(names, {true, true}, page, server, modes);
        std::vector<PilotLines> sinks(names.size());
        std::vector<std::unique_ptr<HistoryScan>> own;
        for (std::size_t p = 0; p < names.size(); ++p) {
            own.push_back(std::make_unique<HistoryScan>(names[p], MissionKinds{true, true}, page,
                                                        sinks[p], modes));
        }
        std::string previous;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            scan.OnPiece(pieces[i], previous);
            for (std::size_t p = 0; p < names.size(); ++p) {
                own[p]->OnPiece(pieces[i], previous);
                ASSERT_EQ(scan.PhaseOf(p), own[p]->Phase())
                    << "round " << round << ", piece " << i << ", pilot '" << names[p] << "'";
            }
            previous = pieces[i].substr(0, LogReader::kPrefixLength);
        }
    }
}

}  // namespace
}  // namespace sortiebook
