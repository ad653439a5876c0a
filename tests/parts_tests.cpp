// Whole runs of sortiebook-cli on a log read in one go against the same log read in 2, 3 and 8
// parts side by side: logs of one to three files with 0x1A, CR, CR LF and NUL bytes at random
// places, for a pilot and for all pilots. Every run must give the same status, output,
// messages and file, whatever the parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Process.h"
#include "TestSupport.h"

namespace sortiebook::testing {
namespace {

// A last mission where a pilot takes a seat for the first time, after a seat taken outside
// any mission by a pilot who flew before.
const std::string kGhostMission =
    "[8:59:00 PM] Marlow:Tern-12(0) seat occupied by Marlow at 1.5 2.5\n"
    "[May 9, 2014 9:00:00 PM] Mission: net/dogfight/Steppe/Late.mis is Playing\n"
    "[9:01:00 PM] Ghost:Tern-12(0) seat occupied by Ghost at 1.5 2.5\n"
    "[9:05:00 PM] Ghost:Tern-12 landed at 3.5 4.5\n"
    "[9:06:00 PM] Mission END\n";

// A cooperative mission the log ends in after its "Mission END", before any result block.
const std::string kCoopTail =
    "[May 10, 2014 8:00:00 PM] Mission: net/coop/Ashfall/Day9.mis is Playing\n"
    "08:00:00 Sq_Ember1(0) seat occupied by Marlow at 1.5 2.5\n"
    "09:00:00 Mission END\n";

struct Perturbed {
    std::vector<std::string> files;
    std::string what;  // for the failure messages
};

// The sample log and the ghost's mission, with a few bytes put in at random places, in one
// to three files; a 0x1A starts the line after `endMarkAt` (a share of the log) when that is
// not 0.
Perturbed Perturb(const std::string& log, unsigned seed, std::size_t fileCount, double endMarkAt) {
    std::mt19937 random(seed);
    std::string bytes = log;
    Perturbed p;
    if (endMarkAt > 0) {
        const auto at = static_cast<std::size_t>(static_cast<double>(bytes.size()) * endMarkAt);
        const std::size_t line = bytes.find('\n', at) + 1;
        bytes.insert(line, "\x1A");
        p.what += " 0x1A at " + std::to_string(line);
    }
    const std::string kInserts[] = {"\x1A", "\r", "\r\n", std::string(1, '\0')};
    const std::size_t count = random() % 5;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = random() % bytes.size();
        const std::size_t which = random() % 4;
        bytes.insert(at, kInserts[which]);
        p.what += " byte " + std::to_string(which) + " at " + std::to_string(at);
    }
    std::vector<std::size_t> cuts;
    for (std::size_t f = 1; f < fileCount; ++f) cuts.push_back(random() % bytes.size());
    std::sort(cuts.begin(), cuts.end());
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        p.files.push_back(bytes.substr(from, cut - from));
        p.what += " file ends at " + std::to_string(cut);
        from = cut;
    }
    p.files.push_back(bytes.substr(from));
    return p;
}

// Everything a run gives, its log read in as many parts as `threads` says: its status, its
// outputs and the file it writes.
std::string RunInParts(const char* threads, const std::vector<std::string>& args,
                       const TempDir& dir, const std::string& outFile) {
    std::filesystem::remove(outFile);
    setenv("SORTIEBOOK_THREADS", threads, 1);
    setenv("SORTIEBOOK_MIN_PART_BYTES", "4096", 1);
    const ProgramRun result = RunProgram(SORTIEBOOK_CLI, args, dir.path());
    unsetenv("SORTIEBOOK_THREADS");
    unsetenv("SORTIEBOOK_MIN_PART_BYTES");
    return std::to_string(result.status) + "\n" + result.out + "\n" + result.err + "\n" +
           (std::filesystem::exists(outFile) ? ReadBytes(outFile) : "no file");
}

struct Case {
    const char* name;
    std::size_t files;
    double endMarkAt;  // 0: no 0x1A but the random ones
    bool coopTail;     // the log ends after a cooperative "Mission END", without its result
    bool modes;        // --missions any --every-sortie
};

// A 0x1A in a file that others follow, with mission starts after it; one in the middle of a
// single file, before the ghost's only seat; then random bytes only.
const Case kCases[] = {
    {"EndMarkInAFileOthersFollow", 2, 0.3, false, false},
    {"EndMarkBeforeTheLastSeat", 1, 0.5, true, true},
    {"EndMarkInTheSecondOfThree", 3, 0.6, false, true},
    {"OneFile", 1, 0, false, false},
    {"TwoFiles", 2, 0, true, true},
    {"ThreeFiles", 3, 0, true, false},
};

class Parts : public ::testing::TestWithParam<Case> {};

TEST_P(Parts, WholeRunsGiveWhatOneReadGives) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string outFile = (dir / "out.txt").string();
    auto run = [&](const char* threads, const std::vector<std::string>& args) {
        return RunInParts(threads, args, dir, outFile);
    };
    const std::vector<std::vector<std::string>> commands = {
        {"summary", "--pilot", "Marlow", "--format", "json"},
        {"report", "--pilot", "Marlow", "--output", outFile},
        {"report", "--pilot", "Ghost", "--format", "csv", "--output", outFile},
        {"report", "--all-pilots", "--format", "csv"},
        {"summary", "--all-pilots", "--format", "json"},
        {"report", "--all-pilots", "--output", outFile},
        {"summary", "--all-pilots", "--format", "html", "--output", outFile}};
    const std::string log =
        ReadBytes(SORTIEBOOK_SAMPLE) + kGhostMission + (c.coopTail ? kCoopTail : "");
    const auto seed = static_cast<unsigned>(&c - kCases) + 1;
    const Perturbed p = Perturb(log, seed, c.files, c.endMarkAt);
    std::vector<std::string> names;
    for (std::size_t f = 0; f < p.files.size(); ++f) {
        names.push_back(dir.Write("log" + std::to_string(f) + ".lst", p.files[f]).string());
    }
    const std::vector<std::string> options =
        c.modes ? std::vector<std::string>{"--missions", "any", "--every-sortie"}
                : std::vector<std::string>{};
    for (std::vector<std::string> args : commands) {
        args.insert(args.begin() + 1, names.begin(), names.end());
        args.insert(args.end(), options.begin(), options.end());
        std::string name = p.what + ":";
        for (const std::string& arg : args) name += " " + arg;
        const std::string once = run("1", args);
        for (const char* threads : {"2", "3", "8"}) {
            EXPECT_EQ(run(threads, args), once) << threads << " parts," << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, Parts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// The combat record of generated logs with armies chosen missions before they count, kills
// credited late and clocks out of order, perturbed as above, in every format, for every pilot
// and for one: the parts give what one read gives.
TEST(SortieParts, WholeRunsGiveWhatOneReadGives) {
    TempDir dir;
    const std::string outFile = (dir / "out.txt").string();
    const std::string generated = (dir / "generated.lst").string();
    struct Log {
        unsigned seed;
        std::size_t files;
        double endMarkAt;
    };
    for (const Log& l : {Log{11, 1, 0}, Log{12, 2, 0.7}, Log{13, 3, 0}}) {
        const std::string seed = std::to_string(l.seed);
        ASSERT_EQ(RunProgram(SORTIEBOOK_LOGGEN,
                             {"--seed", seed, "--size", "48K", "--combat", "--output", generated},
                             dir.path())
                      .status,
                  0);
        const std::string log = ReadBytes(generated);
        // A pilot seated early, before any 0x1A ends the log, whose name is the same in UTF-8.
        const std::string seat = "seat occupied by ";
        std::string pilot;
        for (std::size_t from = log.find(seat, 1024); from != std::string::npos;
             from = log.find(seat, from + 1)) {
            const std::size_t start = from + seat.size();
            pilot = log.substr(start, log.find(" at ", start) - start);
            if (std::all_of(pilot.begin(), pilot.end(), [](char c) { return c > 0; })) break;
        }
        const Perturbed p = Perturb(log, l.seed, l.files, l.endMarkAt);
        std::vector<std::string> names;
        for (std::size_t f = 0; f < p.files.size(); ++f) {
            names.push_back(dir.Write("log" + std::to_string(f) + ".lst", p.files[f]).string());
        }
        for (const char* format : {"text", "csv", "json"}) {
            for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                     {"sorties", "--all-pilots", "--format", format},
                     {"sorties", "--pilot", pilot, "--format", format, "--output", outFile}}) {
                args.insert(args.begin() + 1, names.begin(), names.end());
                const std::string once = RunInParts("1", args, dir, outFile);
                EXPECT_EQ(once.substr(0, 2), "0\n") << seed << p.what << ": " << once;
                for (const char* threads : {"2", "3", "8"}) {
                    EXPECT_EQ(RunInParts(threads, args, dir, outFile), once)
                        << "seed " << seed << ", " << threads << " parts," << p.what << ": "
                        << args[args.size() - 3] << " " << format;
                }
            }
        }
    }
}

}  // namespace
}  // namespace sortiebook::testing
