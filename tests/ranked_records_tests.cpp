// Records and missions kept to be given back later: by rank, each rank's in the order added
// (from one keeper or several), or in the order they came, whether they stayed in memory or
// went through the scratch file in chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>

#include "cli/KeptMissions.h"
#include "cli/RankedRecords.h"

namespace sortiebook::cli {
namespace {

// Checks that what goes into RankedRecords and KeptMissions comes back complete and in the
// promised order at several memory budgets. Each test feeds the same generated data to the keeper
// and to plain vectors, works out the expected order from the vectors, then compares it with what
// the callback or the Missions sink collected. The random generators have fixed seeds, so a
// failing round repeats with the same data.
TEST(RankedRecords, GivesRecordsByRankInTheOrderAdded) {
    std::mt19937 random(5);
    for (const std::size_t budget :
         {std::size_t{0}, std::size_t{64}, std::size_t{5000}, std::size_t{16} << 20}) {
        // With 1 rank every record ties and only the order of adding decides; with 1000 ranks the
        // 3000 records average three each, so a rank may well have none.
        for (const std::size_t ranks : {1, 3, 300, 1000}) {
            RankedRecords records(ranks, budget);
            std::vector<std::pair<std::size_t, std::string>> added;
            for (int i = 0; i < 3000; ++i) {
                const std::size_t rank = random() % ranks;
                // Empty records and ones holding zero bytes and line ends are kept whole.
                std::string record(random() % 40, static_cast<char>('a' + i % 26));
                // An empty record has no position to overwrite, and the check also keeps the
                // modulo from dividing by zero.
                if (!record.empty()) record[random() % record.size()] = "\0\n\r"[i % 3];
                records.Add(rank, record);
                added.emplace_back(rank, record);
            }
            // The sort must be stable: records of equal rank have to stay in the order added,
            // which std::sort would not promise.
            std::stable_sort(added.begin(), added.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::string> expected, given;
            for (const auto& [rank, record] : added) expected.push_back(record);
            RankedRecords* const one[] = {&records};
            EXPECT_TRUE(
                RankedRecords::ForEachOf(one, [&](std::string_view r) { given.emplace_back(r); }));
            EXPECT_EQ(given, expected) << "budget " << budget << ", ranks " << ranks;
        }
    }
}

TEST(RankedRecords, SeveralGiveEachRanksRecordsFromTheFirstOnward) {
    std::mt19937 random(9);
    for (const std::size_t budget : {std::size_t{0}, std::size_t{300}, std::size_t{16} << 20}) {
        const std::size_t ranks = 50;
        std::vector<std::unique_ptr<RankedRecords>> parts;
        std::vector<std::vector<std::string>> byRank(ranks);
        for (int part = 0; part < 3; ++part) {
            parts.push_back(std::make_unique<RankedRecords>(ranks, budget));
            for (int i = 0; i < 500; ++i) {
                const std::size_t rank = random() % ranks;
                const std::string record = std::to_string(part) + ":" + std::to_string(i);
                parts.back()->Add(rank, record);
                // Filled keeper by keeper, so within a rank all of keeper 0's records precede
                // keeper 1's: "0:12", "0:400", then "1:3".
                byRank[rank].push_back(record);
            }
        }
        std::vector<std::string> expected, given;
        for (const auto& records : byRank)
            expected.insert(expected.end(), records.begin(), records.end());
        std::vector<RankedRecords*> all;
        // The order of the pointers counts: it has to match the order in which byRank was filled.
        for (const auto& part : parts) all.push_back(part.get());
        EXPECT_TRUE(
            RankedRecords::ForEachOf(all, [&](std::string_view r) { given.emplace_back(r); }));
        EXPECT_EQ(given, expected) << "budget " << budget;
    }
}

struct Missions final : MissionSink {
    std::vector<MissionRecord> given;
    void OnMission(const MissionRecord& mission) override { given.push_back(mission); }
};

// Ties the compared fields into one value; a field left out here could be lost without the test
// noticing.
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
    for (const std::size_t budget : {std::size_t{0}, std::size_t{100}, std::size_t{4} << 20}) {
        KeptMissions kept(budget);
        std::vector<MissionRecord> added;
        for (int i = 0; i < 2000; ++i) {
            MissionRecord m;
            for (std::u16string* field : {&m.dateStamp, &m.missionName, &m.startClock, &m.endClock,
                                          &m.aircraft, &m.statusText}) {
                *field = kTexts[random() % std::size(kTexts)];
            }
            // Drawn apart from statusText, so a text with no status and a status with empty text
            // both have to come back as they were.
            m.hasStatus = random() % 2 == 0;
            kept.OnMission(m);
            added.push_back(m);
        }
        Missions missions;
        EXPECT_TRUE(kept.ForEach(missions));
        // Stops here on a wrong count, since the loop below indexes both vectors.
        ASSERT_EQ(missions.given.size(), added.size()) << "budget " << budget;
        for (std::size_t i = 0; i < added.size(); ++i) {
            EXPECT_TRUE(Key(missions.given[i]) == Key(added[i]))
                << "budget " << budget << ", " << i;
        }
    }
}

}  // namespace
}  // namespace sortiebook::cli
