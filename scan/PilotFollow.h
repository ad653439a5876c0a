// One pilot's report followed as the server writes the log. The report is first read from
// the log's start to the end of a line (LogBefore); the follow then goes on from there with
// the pilot's own scan, in the phase and open mission that read left it in, and is fed only
// what the server appends: whole lines, a last line waiting for its line end. Each mission
// that closes reaches the sink exactly as a read of the grown log would give it. A rotated or
// emptied log goes on with the new file from its start, as FollowedFile goes on.
//
// The scan's state at the report's end is found without reading the log again: every
// pilot's state after a mission start is the same whatever came before it, so the scan is
// fed, quietly, from the last mission start before that end.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/File.h"
#include "files/FollowedFile.h"
#include "log/LogReader.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"

namespace sortiebook {

// The log's bytes before `end`, as the report that is then followed reads them, always in
// place: `file` must be a file that can be read so. Tells whether a byte 0x1A was among
// them: the log ended there for good.
class LogBefore final : public InputFile {
  public:
    LogBefore(InputFile& file, std::uint64_t end) : file_(file), end_(end) {}

    std::string ReadFailure() const override { return file_.ReadFailure(); }
    std::optional<FileIdentity> Identity() override { return file_.Identity(); }
    std::ptrdiff_t Read(char* buffer, std::size_t size) override;
    std::optional<std::uint64_t> Size() override;
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override;

    std::uint64_t End() const { return end_; }
    bool EndMarkMet() const { return endMark_.load(std::memory_order_relaxed); }

  private:
    // Notes a byte 0x1A among the bytes read; parts read side by side may call it at once.
    void Look(const char* bytes, std::ptrdiff_t n);

    InputFile& file_;
    std::uint64_t end_;
    std::uint64_t at_ = 0;
    std::atomic<bool> endMark_{false};
};

// Where a report that is then followed reads the log to: past the last line end of the
// file's first `size` bytes (0 when there is none). A last line without its line end waits.
std::uint64_t WholeLinesEnd(InputFile& file, std::uint64_t size);

// What a followed report is told.
class FollowedReportSink {
  public:
    virtual ~FollowedReportSink() = default;
    // A mission closed. `replacesLast`: the report's last line is the one its read wrote, at
    // the log's end then, for this mission while it waited for its result; this line takes
    // its place.
    virtual void OnMission(const MissionRecord& mission, bool replacesLast) = 0;
};

class PilotFollow final : private FollowEvents {
  public:
    // What the report was read with, and where its read ended.
    struct Report {
        std::string pilot;  // the pilot's name in the log's own bytes
        MissionKinds kinds;
        ScanModes modes;
        std::uint64_t end = 0;  // the report read the log's bytes before this
    };

    // Starts following the log at `path` after the report: null when the file does not open
    // (`error` tells why) or its read fails (the reason is empty).
    static std::unique_ptr<PilotFollow> Start(const std::filesystem::path& path,
                                              const Report& report, const CodePage& codePage,
                                              FollowedReportSink& sink, FileError* error);
    ~PilotFollow() override;
    PilotFollow(const PilotFollow&) = delete;
    PilotFollow& operator=(const PilotFollow&) = delete;

    // Reads what the server appended since the last time, if anything: a look at the file's
    // size and name when nothing was. False after a read error.
    bool ReadOn();

  private:
    class Gate;
    class Passer;

    PilotFollow(const Report& report, const CodePage& codePage, FollowedReportSink& sink);
    // Feeds the scan what the reader gives now; false after a read error.
    bool Feed();

    std::unique_ptr<FollowedFile> file_;
    std::unique_ptr<Gate> gate_;
    std::unique_ptr<LogReader> reader_;
    std::unique_ptr<Passer> passer_;
    std::unique_ptr<HistoryScan> scan_;
    // A byte 0x1A ended the log: nothing after it is read.
    bool ended_ = false;
};

}  // namespace sortiebook
