// A long run of one dialog: a thousand report rebuilds, exports among them, with the memory
// in use and the allocations made per round of actions the same from round to round. This
// program counts every allocation through its own global operator new.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "DialogFixture.h"

namespace {

std::atomic<long long> gAllocations{0};
std::atomic<long long> gLive{0};
std::atomic<long long> gLiveBytes{0};

void* Allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    ++gAllocations;
    ++gLive;
    gLiveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    --gLive;
    gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace sortiebook::testing {
namespace {

// Forty missions of two kinds for Bob and Ann, and a few pilots besides.
std::string SoakLog() {
    std::string log;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        log += "[Sep " + n + ", 2013 8:00:00 PM] Mission: net/coop/camp/Day" + n +
               ".mis is Playing\r\n"
               "[8:00:05 PM] Bob:Spitfire(0) seat occupied by Bob at 100 200\r\n"
               "[8:00:07 PM] Ann:Yak-3 seat occupied by Ann at 10 20\r\n"
               "[8:00:09 PM] P" +
               n + ":La-5 seat occupied by P" + n +
               " at 10 20\r\n"
               "[8:30:00 PM] Mission END\r\n"
               " Name: Bob\r\n State: Landed\r\n Name: Ann\r\n State: KIA\r\n"
               "[Sep " +
               n + ", 2013 9:00:00 PM] Mission: net/dogfight/demo/Arena" + n +
               ".mis is Playing\r\n"
               "[9:00:05 PM] Bob:Yak-3 seat occupied by Bob at 1 2\r\n"
               "[9:00:06 PM] Ann:Bf-109 seat occupied by Ann at 1 2\r\n"
               "[9:10:00 PM] Bob:Yak-3 shot down by Ann:Bf-109 at 1 2\r\n"
               "[9:10:05 PM] Bob has left\r\n"
               "[9:20:00 PM] Mission END\r\n";
    }
    return log;
}

using Soak = DialogTest;

TEST_F(Soak, ThousandRebuildsKeepMemoryFlat) {
    const std::string log = SoakLog();
    StartWithLog(log);
    for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION, IDC_OPT_TIME,
                         IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
        Click(id);
    }
    // The report file exists, so each export asks before it overwrites it.
    const auto report = dir.Write("report.txt", "");
    int rebuilds = 0;
    // One round: ten rebuilds, one of them an export, ending on the same options.
    auto round = [&] {
        Choose("Bob");
        Click(IDC_OPT_DATE);
        Click(IDC_OPT_DATE);
        Click(IDC_USE_TABS);
        Click(IDC_OPT_COOP);
        Click(IDC_OPT_COOP);
        Choose("Ann");
        Choose("Bob");
        ops.questionAnswers.push_back(Answer::Yes);
        SaveTo(report);
        Click(IDC_OPT_STATUS);
        Click(IDC_OPT_STATUS);
        rebuilds += 10;
        // Only the overwrite question was shown.
        EXPECT_EQ(ops.messages.size(), 1u);
        // The fake keeps every message and chooser request; what it keeps is not the dialog's.
        ops.messages.clear();
        ops.chooserRequests.clear();
    };

    // The first rounds set up what lives for the whole run (the export file's first
    // creation, the lists' capacity).
    round();
    round();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 40u);
    const std::string exported = ReadBytes(report);
    ASSERT_FALSE(exported.empty());

    // The fake's script queues allocate a block now and then, so a round may differ from
    // another by an allocation or two; anything that grows with the rounds shows beyond that.
    struct Round {
        long long allocations, live, liveBytes;
    };
    std::vector<Round> rounds;
    rounds.reserve(100);
    while (rebuilds < 1000) {
        const long long before = gAllocations;
        round();
        rounds.push_back({gAllocations - before, gLive, gLiveBytes});
    }
    auto spread = [&](long long Round::*field) {
        const auto [least, most] = std::minmax_element(
            rounds.begin(), rounds.end(),
            [field](const Round& a, const Round& b) { return a.*field < b.*field; });
        return (*most).*field - (*least).*field;
    };
    EXPECT_LE(spread(&Round::allocations), 2) << "allocations per round of ten rebuilds";
    EXPECT_LE(spread(&Round::live), 2) << "blocks in use after each round";
    EXPECT_LE(spread(&Round::liveBytes), 1024) << "bytes in use after each round";
    EXPECT_GT(rounds.front().allocations, 100) << "the counter sees the dialog's allocations";
    EXPECT_EQ(rebuilds, 1000);
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(ReadBytes(report), exported);
    EXPECT_EQ(ReadBytes(logFile), log);
}

}  // namespace
}  // namespace sortiebook::testing
