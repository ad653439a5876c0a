// --follow: the last log is read on as the server writes it, until Ctrl+C.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/LogFiles.h"
#include "files/File.h"
#include "files/FollowedFile.h"
#include "report/ReportWriters.h"

namespace sortiebook::cli {

class LogFollower final : public FollowEvents {
  public:
    // What is written is passed on to the system each time the reader waits for the server.
    explicit LogFollower(BufferedWriter& out) : out_(out) {}

    // Reads the last log as a followed file from its start; false after a failure, which is
    // reported.
    bool Follow(std::vector<OpenLog>& logs);

    void OnReplaced() override;
    void OnTruncated() override;
    void OnWaiting() override;

    // Called too each time the reader waits for the server.
    void OnEachWait(std::function<void()> then) { then_ = std::move(then); }

  private:
    BufferedWriter& out_;
    std::string name_;
    std::function<void()> then_;
};

// A browser showing a page written again as the log is followed reloads it this often.
constexpr int kPageRefreshSeconds = 5;

// A summary or a page written again whole while the log is followed: when the reader has read
// all the server wrote and missions closed since it was last written, at most once a second.
// To a file, each time beside it and renamed over it, so that a reader of the file never
// sees it half-written; on standard output, each after the one before and an empty line.
class Rewritten final : public ReportPrinter {
  public:
    // `printer` writes to `path`, each time whole; without one, to `out` (standard output).
    // `shown`: the file's name in messages. Finish reports a failure.
    Rewritten(ReportPrinter& printer, BufferedWriter& out, const OutputFile& terminal,
              FileSystem& files, std::optional<std::filesystem::path> path, std::string shown);

    void OnMission(const MissionRecord& mission) override;
    bool Finish() override;
    // Missions closed that the printer was not told of.
    void Changed() { changed_ = true; }
    // Writes it again when missions closed since, and a second has passed.
    void OnWaiting();
    // Whether it was written, and whether what was written last shows what has been read.
    bool Written() const { return written_; }
    bool UpToDate() const { return written_ && !changed_; }

  private:
    // False after a failure, which is reported (once until a time succeeds, unless `always`).
    bool WriteNow(bool always);

    static constexpr std::chrono::milliseconds kLeast{1000};

    ReportPrinter& printer_;
    BufferedWriter& out_;
    const OutputFile& terminal_;
    FileSystem& files_;
    std::optional<std::filesystem::path> path_;
    std::string shown_;
    bool changed_ = false;
    bool written_ = false;
    bool failed_ = false;  // the last time; told once until a time succeeds
    std::chrono::steady_clock::time_point last_{};
};

// Ctrl+C, a closed terminal or a request to end stops following: what was read is reported
// whole, and the program ends as at the end of the log.
void StopFollowingOnSignals();

}  // namespace sortiebook::cli
