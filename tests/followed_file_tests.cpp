// A followed file read without waiting, over files held in memory: what it takes now goes
// in whole lines however long, the last line waits for its line end, and an emptied or
// replaced file goes on from its start after what the old one held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/FollowedFile.h"

namespace sortiebook::testing {
namespace {

// The files a name has named, the last the one it names now.
struct NamedFiles {
    std::vector<std::string> files = {std::string()};
    int waits = 0;
};

class MemoryWatch final : public FollowWatch {
  public:
    explicit MemoryWatch(NamedFiles& named) : named_(named) {}
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        const std::string& file = named_.files[open_];
        if (offset >= file.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, file.size() - offset);
        std::memcpy(buffer, file.data() + offset, n);
        return static_cast<std::ptrdiff_t>(n);
    }
    std::optional<std::uint64_t> Size() override { return named_.files[open_].size(); }
    bool Replaced() override { return open_ + 1 != named_.files.size(); }
    bool Reopen() override {
        open_ = named_.files.size() - 1;
        return true;
    }
    void Wait(int) override { ++named_.waits; }

  private:
    NamedFiles& named_;
    std::size_t open_ = 0;
};

struct Events final : FollowEvents {
    std::string told;
    void OnReplaced() override { told += "replaced "; }
    void OnTruncated() override { told += "emptied "; }
    void OnWaiting() override { told += "waiting "; }
};

// Everything ReadNow gives now, taken in small reads.
std::string TakeNow(FollowedFile& file) {
    std::string taken;
    char buffer[7];
    for (std::ptrdiff_t n; (n = file.ReadNow(buffer, sizeof buffer)) > 0;) {
        taken.append(buffer, static_cast<std::size_t>(n));
    }
    return taken;
}

TEST(FollowedFile, ReadNowTakesWholeLinesAndNeverWaits) {
    const std::string longLine(200 * 1024, 'x');  // past the length a waiting read gives early
    const std::string hugeLine(3 << 20, 'y');     // past what is held at most
    struct Step {
        const char* what;
        std::string appended;
        bool emptied = false;   // the file is emptied before `appended`
        bool replaced = false;  // a new file takes the name, holding `appended`
        std::string given;
        std::string told;
    };
    const Step steps[] = {
        {"lines past the start", "c\ndef\n", false, false, "c\ndef\n", ""},
        {"a line without its end", "gh", false, false, "", ""},
        {"its end", "i\n", false, false, "ghi\n", ""},
        {"a long line without its end", longLine, false, false, "", ""},
        {"its end and a part of the next", "\nab", false, false, longLine + "\n", ""},
        {"a line longer than is held", hugeLine, false, false, "", ""},
        {"its end", "\n", false, false, "ab" + hugeLine + "\n", ""},
        {"a last line cut short", "tail", false, false, "", ""},
        {"emptied and written again", "new\n", true, false, "tail\nnew\n", "emptied "},
        {"a last line cut short", "old", false, false, "", ""},
        {"a new file under the name", "first\n", false, true, "old\nfirst\n", "replaced "},
        {"nothing", "", false, false, "", ""},
    };
    NamedFiles named;
    named.files[0] = "ab\n";  // read already
    Events events;
    FollowedFile file(std::make_unique<MemoryWatch>(named), events, 3);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        events.told.clear();
        if (step.emptied) named.files.back().clear();
        if (step.replaced) {
            named.files.push_back(step.appended);
        } else {
            named.files.back() += step.appended;
        }
        EXPECT_EQ(TakeNow(file), step.given);
        EXPECT_EQ(events.told, step.told);
    }
    EXPECT_EQ(named.waits, 0);
}

}  // namespace
}  // namespace sortiebook::testing
