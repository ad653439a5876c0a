// Throughput of the reader, the roster and the scan on a log held in memory, so the numbers
// are those of the code and not of the disk. Bytes per second are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "MemoryFile.h"
#include "log/LogReader.h"
#include "log/Roster.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"

namespace sortiebook {
namespace {

using testing::MemoryFile;

// A log of about `megabytes` MiB: dogfight missions of 300 pilots with many events each,
// and cooperative missions with their result blocks.
const std::string& SyntheticLog(int megabytes) {
    // One slot per size, filled on the first call and handed out by reference afterwards, so the
    // benchmarks of one size share a single text. The size is the index and must stay within 0 to
    // 63. An empty slot means the text is not built yet.
    static std::string logs[64];
    std::string& log = logs[megabytes];
    if (!log.empty()) return log;
    const std::size_t target = static_cast<std::size_t>(megabytes) << 20;
    // The fixed seed gives the same text in every run, so figures from two runs can be compared.
    unsigned state = 12345;
    // The comma operator steps the state first, then yields a number from 0 to 299. The shift
    // drops the low bits, which repeat after few steps in a generator of this form.
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) % 300; };
    // The size is checked between missions, so the last mission is whole and the log ends somewhat
    // above the target.
    for (int mission = 0; log.size() < target; ++mission) {
        const bool coop = mission % 3 == 0;
        log += "[Sep 15, 2013 8:33:05 PM] Mission: net/" +
               std::string(coop ? "coop/Kuban/Day" : "dogfight\\DCG\\Arena") +
               std::to_string(mission % 17) + ".mis is Playing\r\n";
        for (int line = 0; line < 2000; ++line) {
            const std::string pilot = "Pilot" + std::to_string(next());
            // Of every 20 lines one takes a seat, one leaves and 18 are shot down: 100, 100 and
            // 1800 of the 2000. Each line draws its own pilot, so a departure need not match an
            // earlier seat.
            switch (line % 20) {
                case 0:
                    log += "[8:47:27 PM] " + pilot + ":Bf-109G-6 seat occupied by " + pilot +
                           " at 16530.281 42632.727\r\n";
                    break;
                case 1:
                    log += "[8:49:27 PM] " + pilot + ":Bf-109G-6 has left\r\n";
                    break;
                default:
                    log += "[8:48:27 PM] " + pilot + ":Bf-109G-6 shot down by Pilot" +
                           std::to_string(next()) + ":Yak-3 at 16530.281 42632.727\r\n";
            }
        }
        log += "[9:10:00 PM] Mission END\r\n";
        if (coop) {
            for (int p = 0; p < 20; ++p) {
                log += "----------------------------\r\nName: \tPilot" + std::to_string(p) +
                       "\r\nState: \tLanded at Airfield\r\n";
            }
        }
    }
    return log;
}

void ReadEveryPiece(benchmark::State& state) {
    const std::string& log = SyntheticLog(static_cast<int>(state.range(0)));
    // The log is built before this loop and so is not timed. File and reader are made anew in each
    // pass, so each starts at the log's beginning.
    for (auto _ : state) {
        MemoryFile file(log);
        LogReader reader(file);
        std::string_view piece;
        std::size_t pieces = 0;
        while (reader.ReadLogLine(piece)) ++pieces;
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

void Roster(benchmark::State& state) {
    const std::string& log = SyntheticLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MemoryFile file(log);
        LogReader reader(file);
        benchmark::DoNotOptimize(CollectPilotNames(reader));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

// Composes the full text line of each mission, so the scan's figure includes formatting, and sums
// the lengths so that the work has a result.
struct Count : MissionSink {
    std::size_t lines = 0;
    void OnMission(const MissionRecord& m) override {
        lines += ComposeReportLine(m, ColumnOptions::All(), u"    ").size();
    }
};

void Scan(benchmark::State& state) {
    const std::string& log = SyntheticLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MemoryFile file(log);
        LogReader reader(file);
        Count sink;
        // The name is among the 300 drawn for events and the 20 of each result block.
        ScanPilotHistory(reader, "Pilot7", {true, true}, *BuiltInCodePage(1252), sink);
        benchmark::DoNotOptimize(sink.lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

BENCHMARK(ReadEveryPiece)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(Roster)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(Scan)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sortiebook

BENCHMARK_MAIN();
