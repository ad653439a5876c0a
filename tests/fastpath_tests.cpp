// The reader passes over pieces that hold no needle; the roster and the scan must give
// exactly what reading every piece gives. Compared on random logs built from the tokens
// the rules look for, with the bytes the piece rules treat specially.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "MissionLines.h"
#include "TestSupport.h"
#include "log/LogReader.h"
#include "log/LogRules.h"
#include "log/Roster.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"

namespace sortiebook {
namespace {

using testing::MemoryFile;

// The names overlap on purpose: "Al" begins "Alex", "Bob" and "bob" differ only in case, one is
// empty and one holds a space.
const char* const kPilots[] = {"Al", "Alex", "Bob", "bob", "", "B b"};

std::string RandomLog(std::mt19937& random) {
    // Taking the array by reference keeps its length for std::size; passed by value it would decay
    // to a pointer.
    auto pick = [&](auto& list) { return std::string(list[random() % std::size(list)]); };
    const char* const kStamps[] = {"[8:00:00 PM] ", "[23:59:10] ", "09:45:00 ", "",
                                   "[Sep 15, 2013 8:33:05 PM] "};
    // An empty ending runs a line into the next one, and a lone "\r" ends a line without a line
    // feed.
    const char* const kEnds[] = {"\n", "\r\n", "\r\n", "\n", "", "\r"};
    std::string log;
    const int lines = 20 + static_cast<int>(random() % 400);
    for (int i = 0; i < lines; ++i) {
        std::string line = pick(kStamps);
        const std::string pilot = pick(kPilots);
        // Values 13 and 14 both reach the default, so about 2 lines in 15 are filler.
        switch (random() % 15) {
            case 0:
                line += "Mission: net/coop/x/M" + std::to_string(i) + ".mis is Playing";
                break;
            case 1:
                line += "Mission: net/dogfight\\y\\D" + std::to_string(i) + ".mis is Playing";
                break;
            case 2:
                line += "Mission END";
                break;
            case 3:
                line += pilot + ":Yak-3(0) seat occupied by " + pilot + " at 1 2";
                break;
            case 4:
                line += pilot + ":Yak-3 shot down by " + pick(kPilots) + ":P-39 at 1 2";
                break;
            case 5:
                line += pilot + " has left";
                break;
            case 6:
                // Assignment drops the stamp already drawn, so name and state lines start at their
                // own first word.
                line = "Name: \t" + pilot;
                break;
            case 7:
                line = "State: \tLanded at Airfield";
                break;
            case 8:
                // 800 to 2299 filler characters push the seat text far into the line.
                line += std::string(800 + random() % 1500, 'x') + " seat occupied by " + pilot +
                        " at 3";
                break;
            case 9:
                // Up to 39 zero bytes stand between the stamp and the text. The count constructor
                // is needed, as a literal would stop at its first zero.
                line += std::string(random() % 40, '\0') + "Mission END";
                break;
            case 10:
                line += "Mission: PH" + std::to_string(i) + ".mis is Playing";
                break;
            case 11:
                line += "Mission: Ezh/COOP/T" + std::to_string(i) + ".mis";
                break;
            case 12:
                line += random() % 2 ? "Mission: RED WON" : "Mission: net/coop.mi";
                break;
            default:
                line += "nothing " + std::to_string(random());
                break;
        }
        log += line + pick(kEnds);
    }
    // About one log in ten gets the byte that ends a log, anywhere before its last character. The
    // modulus is never zero, because each of the 20 or more lines adds text.
    if (random() % 10 == 0) log.insert(random() % log.size(), "\x1A");
    return log;
}

TEST(FastPath, RosterAndScanMatchReadingEveryPiece) {
    // The fixed seed, with draws reduced by % instead of library distributions, repeats the same
    // logs on each run, so a reported round can be found again.
    std::mt19937 random(4242);
    const CodePage& page = *BuiltInCodePage(1252);
    for (int round = 0; round < 400; ++round) {
        const std::string log = RandomLog(random);
        // Both sizes are drawn once a round and shared by all its readers, so a mismatch cannot
        // come from different settings.
        const std::size_t chunk = std::vector<std::size_t>{1, 7, 4096, 1 << 20}[random() % 4];
        const std::size_t bufferSize = random() % 2 ? 4096 : LogReader::kDefaultBufferSize;

        // Every piece, read the plain way.
        std::vector<std::string> pieces;
        {
            MemoryFile file(log, chunk);
            LogReader reader(file, bufferSize);
            // The view owns no bytes, so each piece is copied into a string that outlives this
            // reader.
            std::string_view piece;
            while (reader.ReadLogLine(piece)) pieces.emplace_back(piece);
        }
        std::vector<std::string> expectedNames;
        std::set<std::string, std::less<>> seen;
        for (const auto& piece : pieces) {
            // The set only filters repeats while the vector keeps the order of first appearance:
            // Bob, Al, Bob gives Bob, Al.
            if (auto name = ExtractSeatedName(piece); name && seen.emplace(*name).second)
                expectedNames.emplace_back(*name);
        }
        {
            MemoryFile file(log, chunk);
            LogReader reader(file, bufferSize);
            ASSERT_EQ(CollectPilotNames(reader), expectedNames) << "round " << round;
        }

        for (const char* pilot : kPilots) {
            // Each kind is on three times in four, so both are off in about one case in sixteen.
            const MissionKinds kinds{random() % 4 != 0, random() % 4 != 0};
            const ScanModes modes{random() % 2 ? MissionFolders::Any : MissionFolders::Net,
                                  random() % 2 != 0};
            testing::PilotLines expected, actual;
            {
                HistoryScan scan(pilot, kinds, page, expected, modes);
                // Empty for the first piece, which has none before it.
                std::string previous;
                for (const auto& piece : pieces) {
                    scan.OnPiece(piece, previous);
                    // Updated after OnPiece, so the scan sees the start of the piece before the
                    // current one. A piece shorter than the limit is kept whole.
                    previous = piece.substr(0, LogReader::kPrefixLength);
                }
                scan.OnEnd();
            }
            MemoryFile file(log, chunk);
            LogReader reader(file, bufferSize);
            ScanPilotHistory(reader, pilot, kinds, page, actual, modes);
            ASSERT_EQ(actual.lines, expected.lines)
                << "round " << round << ", pilot '" << pilot << "'";
        }
    }
}

}  // namespace
}  // namespace sortiebook
