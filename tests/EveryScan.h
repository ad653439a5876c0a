// One pilot's report of a small log, run through every way the program reports a pilot: the
// pilot's own scan (fed in reads of a few bytes), the scan of every pilot at once, that scan
// in parts cut before every mission start, and the pilot's run read whole and in such parts.
// Each way must give the same lines, each line as the case writes it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryFile.h"
#include "log/LogReader.h"
#include "scan/HistoryScan.h"
#include "scan/PilotRun.h"
#include "scan/ServerParts.h"
#include "scan/ServerScan.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

namespace sortiebook::testing {

using LineOf = std::function<std::string(const MissionRecord&)>;

struct ScanWay {
    const char* name;
    std::vector<std::string> lines;
};

namespace every_scan {

struct Lines final : MissionSink {
    explicit Lines(const LineOf& line) : lineOf(line) {}
    void OnMission(const MissionRecord& m) override { lines.push_back(lineOf(m)); }
    const LineOf& lineOf;
    std::vector<std::string> lines;
};

// The lines of the first name the scan was given.
struct FirstPilotLines final : ServerSink {
    explicit FirstPilotLines(const LineOf& line) : lineOf(line) {}
    void OnMission(std::size_t pilot, const MissionRecord& m) override {
        if (pilot == 0) lines.push_back(lineOf(m));
    }
    const LineOf& lineOf;
    std::vector<std::string> lines;
};

// How many mission starts of the modes the log holds past its first byte: where the parts
// are cut.
inline std::size_t MissionStartsPastFirstByte(std::string_view log, const ScanModes& modes) {
    MemoryFile file(log);
    LogReader reader(file);
    std::size_t starts = 0;
    std::string_view piece;
    while (reader.ReadLogLine(piece)) {
        starts += reader.PieceStart() != 0 && IsMissionStartUnder(piece, modes);
    }
    return starts;
}

// Parts of at most the shortest line: every line start is where some part's search for a cut
// begins, so every mission start is a cut.
inline std::size_t PartsToCutAtEveryLine(std::string_view log) {
    std::size_t shortest = log.size();
    for (std::size_t from = 0; from < log.size();) {
        const std::size_t end = std::min(log.find('\n', from), log.size() - 1) + 1;
        shortest = std::min(shortest, end - from);
        from = end;
    }
    return std::max<std::size_t>(log.size() / std::max<std::size_t>(shortest, 2), 2);
}

}  // namespace every_scan

// The lines each way gives. `pilot` is UTF-8; the scans are given its bytes in `page`.
inline std::vector<ScanWay> ReportEveryWay(std::string_view log, std::string_view pilot,
                                           MissionKinds kinds, const ScanModes& modes,
                                           const LineOf& lineOf,
                                           const CodePage& page = *BuiltInCodePage(1252)) {
    using namespace every_scan;
    std::vector<ScanWay> ways;
    const std::optional<std::string> bytes = page.Encode(FromUtf8(pilot));
    if (!bytes) {
        ADD_FAILURE() << "the pilot's name is not in the code page";
        return ways;
    }
    const std::vector<std::string> names = {*bytes};
    const std::size_t manyParts = PartsToCutAtEveryLine(log);
    const std::size_t starts = MissionStartsPastFirstByte(log, modes);
    {
        Lines sink(lineOf);
        MemoryFile file(log, 5);
        LogReader reader(file, 4096);
        ScanPilotHistory(reader, *bytes, kinds, page, sink, modes);
        ways.push_back({"the pilot's own scan", std::move(sink.lines)});
    }
    {
        FirstPilotLines sink(lineOf);
        MemoryFile file(log);
        LogReader reader(file);
        ServerScan scan(names, kinds, page, sink, modes);
        FeedScan(reader, scan);
        scan.OnEnd();
        ways.push_back({"every pilot's scan", std::move(sink.lines)});
    }
    {
        MemoryFile file(log);
        InputFile* const files[] = {&file};
        std::vector<LogCut> cuts = CutAtMissionStarts(files, manyParts, 1, modes);
        EXPECT_EQ(cuts.size(), starts) << "a cut before every mission start";
        // A sink for each part, made before the parts are read side by side.
        std::vector<std::unique_ptr<FirstPilotLines>> sinks;
        const auto makeSinks = [&](std::size_t parts) {
            sinks.clear();
            for (std::size_t k = 0; k < parts; ++k) {
                sinks.push_back(std::make_unique<FirstPilotLines>(lineOf));
            }
        };
        makeSinks(cuts.size() + 1);
        const ServerPartScans scans = ScanServerInParts(
            files, cuts,
            [&](std::size_t k) {
                return std::make_unique<ServerScan>(names, kinds, page, *sinks[k], modes);
            },
            [](std::size_t, LogReader& reader, ServerScan& scan) { FeedScan(reader, scan); },
            [&] { makeSinks(1); });
        EXPECT_EQ(scans.scans.size(), cuts.size() + 1) << "the parts join up";
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < scans.scans.size(); ++k) {
            lines.insert(lines.end(), sinks[k]->lines.begin(), sinks[k]->lines.end());
        }
        ways.push_back({"every pilot's scan in parts", std::move(lines)});
    }
    for (const bool inParts : {false, true}) {
        PilotRunOptions options;
        options.kinds = kinds;
        options.modes = modes;
        options.parts = inParts ? manyParts : 1;
        options.minPartBytes = 1;
        Lines sink(lineOf);
        MemoryFile file(log);
        InputFile* const files[] = {&file};
        PilotRun run(FromUtf8(pilot), options, page, sink);
        EXPECT_TRUE(run.Read(files));
        ways.push_back(
            {inParts ? "the pilot's run in parts" : "the pilot's run", std::move(sink.lines)});
    }
    return ways;
}

// Every way gives the lines expected.
inline void ExpectEveryScanGives(const std::vector<std::string>& expected, std::string_view log,
                                 std::string_view pilot, MissionKinds kinds, const ScanModes& modes,
                                 const LineOf& lineOf,
                                 const CodePage& page = *BuiltInCodePage(1252)) {
    for (const ScanWay& way : ReportEveryWay(log, pilot, kinds, modes, lineOf, page)) {
        EXPECT_EQ(way.lines, expected) << way.name;
    }
}

}  // namespace sortiebook::testing
