#include "scan/PilotFollow.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "log/LogParts.h"

namespace sortiebook {

namespace {

// The open file of a watch, read in place.
class WatchedFile final : public InputFile {
  public:
    explicit WatchedFile(FollowWatch& watch) : watch_(watch) {}
    std::ptrdiff_t Read(char*, std::size_t) override { return -1; }
    std::optional<std::uint64_t> Size() override { return watch_.Size(); }
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        return watch_.ReadAt(buffer, size, offset);
    }

  private:
    FollowWatch& watch_;
};

}  // namespace

std::ptrdiff_t LogBefore::Read(char* buffer, std::size_t size) {
    // In place as well: where the file's own reads stand is not known once it was read in
    // place (on Windows such a read moves it).
    const std::ptrdiff_t n = ReadAt(buffer, size, at_);
    if (n > 0) at_ += static_cast<std::uint64_t>(n);
    return n;
}

std::optional<std::uint64_t> LogBefore::Size() {
    const std::optional<std::uint64_t> size = file_.Size();
    if (!size) return std::nullopt;
    return std::min(*size, end_);
}

std::ptrdiff_t LogBefore::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) {
    if (offset >= end_) return 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - offset));
    const std::ptrdiff_t n = file_.ReadAt(buffer, size, offset);
    Look(buffer, n);
    return n;
}

void LogBefore::Look(const char* bytes, std::ptrdiff_t n) {
    if (n > 0 && std::memchr(bytes, kEndOfFileByte, static_cast<std::size_t>(n))) {
        endMark_.store(true, std::memory_order_relaxed);
    }
}

std::uint64_t WholeLinesEnd(InputFile& file, std::uint64_t size) {
    char bytes[64 * 1024];
    for (std::uint64_t end = size; end > 0;) {
        const std::uint64_t from = end - std::min<std::uint64_t>(end, sizeof bytes);
        const auto want = static_cast<std::size_t>(end - from);
        std::size_t got = 0;
        while (got < want) {
            const std::ptrdiff_t n = file.ReadAt(bytes + got, want - got, from + got);
            if (n <= 0) return 0;
            got += static_cast<std::size_t>(n);
        }
        for (std::size_t i = want; i > 0; --i) {
            if (bytes[i - 1] == '\n') return from + i;
        }
        end = from;
    }
    return 0;
}

// The reader's file: what the followed file takes now, and during the start no further than
// where the report's read ended.
class PilotFollow::Gate final : public InputFile {
  public:
    explicit Gate(FollowedFile& file) : file_(file) {}
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (limit_) {
            size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *limit_ - given_));
            if (size == 0) return 0;
        }
        const std::ptrdiff_t n = file_.ReadNow(buffer, size);
        if (n > 0) given_ += static_cast<std::uint64_t>(n);
        return n;
    }
    void Limit(std::optional<std::uint64_t> limit) { limit_ = limit; }
    std::uint64_t Given() const { return given_; }

  private:
    FollowedFile& file_;
    std::optional<std::uint64_t> limit_;
    std::uint64_t given_ = 0;
};

// Passes the scan's missions on, once the scan is past what the report holds.
class PilotFollow::Passer final : public MissionSink {
  public:
    explicit Passer(FollowedReportSink& sink) : sink_(sink) {}
    void OnMission(const MissionRecord& mission) override {
        if (quiet) return;
        sink_.OnMission(mission, std::exchange(pending, false));
    }

    bool quiet = true;
    // The report's last line is its read's end's word on a mission waiting for its result.
    bool pending = false;

  private:
    FollowedReportSink& sink_;
};

PilotFollow::PilotFollow(const Report& report, const CodePage& codePage, FollowedReportSink& sink)
    : passer_(std::make_unique<Passer>(sink)),
      scan_(std::make_unique<HistoryScan>(report.pilot, report.kinds, codePage, *passer_,
                                          report.modes)) {}

PilotFollow::~PilotFollow() = default;

std::unique_ptr<PilotFollow> PilotFollow::Start(const std::filesystem::path& path,
                                                const Report& report, const CodePage& codePage,
                                                FollowedReportSink& sink, FileError* error) {
    std::unique_ptr<FollowWatch> watch = FollowWatch::Open(path, error);
    if (!watch) return nullptr;
    // The scan's state where the report ended is the one the last mission start before it
    // leaves, fed what follows it; before any mission start the scan seeks one.
    WatchedFile watched(*watch);
    const std::optional<LogCut> cut = FindLastCut(
        watched, report.end, MissionStartKey(report.modes),
        [&](std::string_view piece) { return IsMissionStartUnder(piece, report.modes); });
    const std::uint64_t from = cut ? cut->begin : report.end;

    std::unique_ptr<PilotFollow> follow(new PilotFollow(report, codePage, sink));
    FollowEvents& events = *follow;
    follow->file_ = std::make_unique<FollowedFile>(std::move(watch), events, from);
    follow->gate_ = std::make_unique<Gate>(*follow->file_);
    follow->reader_ = std::make_unique<LogReader>(*follow->gate_);
    follow->gate_->Limit(report.end - from);
    if (!follow->Feed()) {
        if (error) error->reason.clear();
        return nullptr;
    }
    const ScanPhase phase = follow->scan_->Phase();
    follow->passer_->pending =
        phase == ScanPhase::SeekingResult || phase == ScanPhase::AwaitingState;
    follow->passer_->quiet = false;
    follow->gate_->Limit(std::nullopt);
    return follow;
}

bool PilotFollow::Feed() {
    if (ended_) return true;
    reader_->ReadOn();
    FeedScan(*reader_, *scan_);
    if (reader_->ReadFailed()) return false;
    ended_ = reader_->EndMarkMet();
    return true;
}

bool PilotFollow::ReadOn() { return Feed(); }

}  // namespace sortiebook
