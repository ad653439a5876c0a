// Records and missions kept to be given back later: by the rank of their pilot, part by part
// and each part's in the order added, or in the order they came, whether they stayed in memory
// or went through a scratch file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>

#include "scan/KeptMissions.h"
#include "scan/PilotRecords.h"

namespace sortiebook {
namespace {

// Pilots numbered by each part in the order it meets them, ordered by a key that several
// share (names equal but for case), ranked by key and then by their number in the server.
TEST(PilotRecords, GiveEachRanksRecordsPartByPartInTheOrderAdded) {
    // A fixed seed makes each run draw the same keys, pilots and records, so a failure can be
    // repeated.
    std::mt19937 random(5);
    for (const std::size_t pilots : {1, 3, 60, 400}) {
        std::vector<int> keyOf(pilots);
        // Keys run from 0 to pilots / 2, so with 3 pilots there are just two values and at least
        // two pilots must share one.
        for (int& key : keyOf) key = static_cast<int>(random() % (pilots / 2 + 1));
        std::vector<std::size_t> order(pilots);
        for (std::size_t p = 0; p < pilots; ++p) order[p] = p;
        // The stable sort leaves pilots of equal key in ascending number, which is the tie-break
        // the ranks need.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keyOf[a] < keyOf[b]; });
        std::vector<std::size_t> rankOfPilot(pilots);
        std::vector<bool> newRun(pilots, true);
        for (std::size_t r = 0; r < pilots; ++r) {
            rankOfPilot[order[r]] = r;
            // False where a rank has the same key as the rank before it. With keyOf {1, 0, 1},
            // order is {1, 0, 2}, rankOfPilot is {1, 0, 2} and newRun is {true, true, false}.
            if (r > 0) newRun[r] = keyOf[order[r]] != keyOf[order[r - 1]];
        }
        // A record has at most 44 characters, so a part's 700 records total at most 30,800: the
        // budgets reach from nothing to far above that.
        for (const std::size_t budget :
             {std::size_t{0}, std::size_t{64}, std::size_t{5000}, std::size_t{16} << 20}) {
            for (const std::size_t readBudget :
                 {std::size_t{0}, std::size_t{300}, std::size_t{16} << 20}) {
                // Both are indexed by part, then by the part's own pilot number. The outer vectors
                // keep their size, so the reference each comparator captures stays good while the
                // inner vectors grow.
                std::vector<std::vector<std::size_t>> pilotOf(3), rankOf(3);
                std::vector<std::unique_ptr<PilotRecords>> parts;
                std::vector<std::tuple<std::size_t, std::size_t, std::string>> added;
                for (std::size_t k = 0; k < 3; ++k) {
                    std::vector<std::size_t>& pilotOfLocal = pilotOf[k];
                    parts.push_back(std::make_unique<PilotRecords>(
                        [&](std::uint32_t a, std::uint32_t b) {
                            // The arguments are the part's own numbers and must be turned into
                            // pilots before their keys are looked up.
                            return keyOf[pilotOfLocal[a]] < keyOf[pilotOfLocal[b]];
                        },
                        budget));
                    for (int i = 0; i < 700; ++i) {
                        const std::size_t pilot = random() % pilots;
                        auto local = std::find(pilotOfLocal.begin(), pilotOfLocal.end(), pilot);
                        if (local == pilotOfLocal.end()) {
                            pilotOfLocal.push_back(pilot);
                            rankOf[k].push_back(rankOfPilot[pilot]);
                            // push_back may have moved the elements, so the iterator is taken
                            // afresh.
                            local = pilotOfLocal.end() - 1;
                        }
                        // Empty records and ones holding zero bytes and line ends are kept
                        // whole.
                        std::string record = std::to_string(k) + ":" + std::to_string(i);
                        record.append(random() % 40, static_cast<char>('a' + i % 26));
                        if (i % 7 == 0) record.clear();
                        // The emptied records must be skipped here, as the remainder by a size of
                        // zero is undefined.
                        if (!record.empty()) record[random() % record.size()] = "\0\n\r"[i % 3];
                        parts.back()->Begin(
                            static_cast<std::uint32_t>(local - pilotOfLocal.begin())) += record;
                        parts.back()->End();
                        added.emplace_back(rankOfPilot[pilot], k, record);
                    }
                }
                // Only the rank is compared. Entries were added part by part, so stability keeps
                // them by part and then by order added within each rank.
                std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
                    return std::get<0>(a) < std::get<0>(b);
                });
                // The records come in runs, each one pilot's.
                std::string expected, given;
                // Joining the texts makes the comparison independent of how many records one call
                // hands over.
                for (const auto& entry : added) expected += std::get<2>(entry);
                std::vector<PilotRecords*> all;
                for (const auto& part : parts) all.push_back(part.get());
                // all and rankOf must list the parts in the same order, while newRun is indexed by
                // rank.
                EXPECT_TRUE(PilotRecords::ForEachOf(
                    all, rankOf, newRun, [&](std::string_view run) { given += run; }, readBudget));
                EXPECT_EQ(given, expected)
                    << pilots << " pilots, budgets " << budget << " and " << readBudget;
            }
        }
    }
}

// Copies each mission it is handed, so the list can be compared after ForEach has returned.
struct Missions final : MissionSink {
    std::vector<MissionRecord> given;
    void OnMission(const MissionRecord& mission) override { given.push_back(mission); }
};

// Gathers the fields the test sets into one comparable value; a field added to the test's missions
// must be added here too.
auto Key(const MissionRecord& m) {
    return std::tuple(m.dateStamp, m.missionName, m.startClock, m.endClock, m.aircraft,
                      m.statusText, m.hasStatus);
}

TEST(KeptMissions, GiveBackEveryMissionInTheOrderItCame) {
    std::mt19937 random(11);
    const std::u16string kTexts[] = {u"",
                                     u"[Sep 15, 2013 8:33:05 PM]",
                                     u"/dogfight/Cup/Nuit d'\u00e9t\u00e9",
                                     u"\u0416\u20ac",
                                     u"8:00:01 PM",
                                     std::u16string(3000, u'x')};
    // About one field in six is the 3000-character text, so 2000 missions hold some 6 million
    // characters, a larger number than even the last budget, 4,194,304.
    for (const std::size_t budget : {std::size_t{0}, std::size_t{100}, std::size_t{4} << 20}) {
        KeptMissions kept(budget);
        std::vector<MissionRecord> added;
        for (int i = 0; i < 2000; ++i) {
            MissionRecord m;
            for (std::u16string* field : {&m.dateStamp, &m.missionName, &m.startClock, &m.endClock,
                                          &m.aircraft, &m.statusText}) {
                *field = kTexts[random() % std::size(kTexts)];
            }
            m.hasStatus = random() % 2 == 0;
            kept.OnMission(m);
            added.push_back(m);
        }
        Missions missions;
        EXPECT_TRUE(kept.ForEach(missions));
        // Stops the test on a differing count, since the loop below indexes given by the size of
        // added.
        ASSERT_EQ(missions.given.size(), added.size()) << "budget " << budget;
        for (std::size_t i = 0; i < added.size(); ++i) {
            EXPECT_TRUE(Key(missions.given[i]) == Key(added[i]))
                << "budget " << budget << ", " << i;
        }
    }
}

}  // namespace
}  // namespace sortiebook
