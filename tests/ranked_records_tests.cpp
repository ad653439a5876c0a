// Records given back by rank, each rank's in the order added, whether they stayed in memory
// or went through the scratch file in chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cli/RankedRecords.h"

namespace sortiebook::cli {
namespace {

TEST(RankedRecords, GivesRecordsByRankInTheOrderAdded) {
    std::mt19937 random(5);
    for (const std::size_t budget :
         {std::size_t{0}, std::size_t{64}, std::size_t{5000}, std::size_t{16} << 20}) {
        for (const std::size_t ranks : {1, 3, 300, 1000}) {
            RankedRecords records(ranks, budget);
            std::vector<std::pair<std::size_t, std::string>> added;
            for (int i = 0; i < 3000; ++i) {
                const std::size_t rank = random() % ranks;
                // Empty records and ones holding zero bytes and line ends are kept whole.
                std::string record(random() % 40, static_cast<char>('a' + i % 26));
                if (!record.empty()) record[random() % record.size()] = "\0\n\r"[i % 3];
                records.Add(rank, record);
                added.emplace_back(rank, record);
            }
            std::stable_sort(added.begin(), added.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::string> expected, given;
            for (const auto& [rank, record] : added) expected.push_back(record);
            EXPECT_TRUE(records.ForEach([&](std::string_view r) { given.emplace_back(r); }));
            EXPECT_EQ(given, expected) << "budget " << budget << ", ranks " << ranks;
        }
    }
}

}  // namespace
}  // namespace sortiebook::cli
