// The combat record read in parts side by side: a part whose turn comes while it is still
// being read gives its sorties as they come, with the armies chosen in the parts before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "scan/SortieRun.h"

namespace sortiebook {
namespace {

// A log read in place whose bytes from `gate` on are given only once Release is called.
class GatedFile final : public InputFile {
  public:
    GatedFile(std::string bytes, std::uint64_t gate) : bytes_(std::move(bytes)), gate_(gate) {}

    void Release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        const std::ptrdiff_t n = ReadAt(buffer, size, at_);
        if (n > 0) at_ += static_cast<std::uint64_t>(n);
        return n;
    }
    std::optional<std::uint64_t> Size() override { return bytes_.size(); }
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        if (offset >= gate_) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return released_; });
        } else {
            size = std::min<std::uint64_t>(size, gate_ - offset);
        }
        if (offset >= bytes_.size()) return 0;
        size = std::min<std::uint64_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, size);
        return static_cast<std::ptrdiff_t>(size);
    }

  private:
    std::string bytes_;
    std::uint64_t gate_;
    std::uint64_t at_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// Each sortie's pilot and army; the first part's last sortie opens the gate.
struct Rows final : SortieSink {
    GatedFile* file = nullptr;
    std::vector<std::string> rows;
    void OnSortie(const Sortie& s) override {
        rows.push_back(s.pilot + " " + s.aircraft + " army " +
                       std::to_string(static_cast<int>(s.army)));
        if (s.pilot == "Bob") file->Release();
    }
};

TEST(SortieRun, PartGivingAsItReadsKnowsTheArmiesChosenBefore) {
    // Ada chooses Red in the first mission and flies in the second, whose sortie ends after a
    // long stretch the second part reads only once the first part has given its last sortie.
    const std::string first =
        "[Mar 4, 2013 8:00:00 PM] Mission: net/dogfight/A/One.mis is Playing\n"
        "[8:00:01 PM] Mission BEGIN\n"
        "[8:00:02 PM] Ada selected army Red at 1 2\n"
        "[8:00:03 PM] Bob selected army Blue at 1 2\n"
        "[8:00:04 PM] Bob:Yak-3(0) seat occupied by Bob at 1 2\n";
    const std::string cut = "[Mar 4, 2013 8:10:00 PM] Mission: net/dogfight/A/Two.mis is Playing\n";
    const std::string seated =
        "[8:10:01 PM] Mission BEGIN\n"
        "[8:10:02 PM] Ada:Pe-8(0) seat occupied by Ada at 1 2\n"
        "[8:10:03 PM] Cid:La-5(0) seat occupied by Cid at 1 2\n";
    std::string log = first + cut + seated;
    // The reader looks a whole piece ahead of the line it gives.
    for (int i = 0; i < 100; ++i) log += "[8:10:04 PM] Chat: Cid: fly low\n";
    const std::uint64_t gate = log.size();
    for (int i = 0; i < 20000; ++i) log += "[8:10:04 PM] Chat: Cid: fly low\n";
    log += "[8:20:00 PM] Cid:La-5 landed at 1 2\n[8:30:00 PM] Mission END\n";

    const auto rowsOf = [&](std::vector<LogCut> cuts) {
        GatedFile file(log, gate);
        InputFile* const files[] = {&file};
        Rows rows;
        rows.file = &file;
        const SortieRunResult result =
            RunSortieScan(files, std::move(cuts), std::nullopt, SortieKinds{}, rows);
        EXPECT_FALSE(result.failedFile || result.keepingFailed);
        return rows.rows;
    };
    const std::vector<std::string> once = rowsOf({});
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(once[1], "Ada Pe-8 army " + std::to_string(static_cast<int>(Army::Red)));
    const LogCut at{0, first.size(), first.size() + cut.size()};
    EXPECT_EQ(rowsOf({at}), once);
}

}  // namespace
}  // namespace sortiebook
