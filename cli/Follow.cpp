/*
 * Keeps the last log open for reading while it grows, and brings the output up to date whenever
 * the reader has to wait. Follow swaps the log's file for a FollowedFile, which calls back into
 * LogFollower when the log is replaced, emptied or has nothing new. Rewritten serves output that
 * is written anew as a whole: OnMission gathers, OnWaiting writes at intervals and Finish writes
 * the last state. Signals and console events only ask the following to stop.
 */
#include "cli/Follow.h"

#include <csignal>
#include <string>

#include "cli/Messages.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace sortiebook::cli {

namespace {

// The first bytes of a gzip stream: such a log is read to its end, it cannot be followed.
bool Compressed(FollowWatch& watch) {
    char start[2] = {};
    // A log with fewer than two bytes yet is not taken for compressed, so an empty one can be
    // followed.
    return watch.ReadAt(start, sizeof start, 0) == 2 && start[0] == '\x1f' && start[1] == '\x8b';
}

#if defined(_WIN32)
BOOL WINAPI StopOnConsoleEvent(DWORD event) {
    StopFollowing();
    // A closed console ends the process once this returns: the reader is given a moment to
    // finish what it has.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(2000);
    // TRUE marks the event as handled; after Ctrl+C the default handler would otherwise end the
    // process at once.
    return TRUE;
}
#else
// Runs inside a signal handler, so StopFollowing may do only what is allowed there: no locks, no
// allocation.
void StopOnSignal(int) { StopFollowing(); }
#endif

}  // namespace

// Needs at least one log. The last log's file is replaced only after both checks pass, and this
// follower must outlive the reading, as the new file calls back into it.
bool LogFollower::Follow(std::vector<OpenLog>& logs) {
    OpenLog& last = logs.back();
    name_ = ShownName(last);
    FileError error;
    std::unique_ptr<FollowWatch> watch = FollowWatch::Open(last.path, &error);
    if (!watch) {
        ReportError("cannot follow " + name_ + ": " + error.reason);
        return false;
    }
    if (Compressed(*watch)) {
        ReportError("cannot follow " + name_ + ": a compressed log is read to its end");
        return false;
    }
    last.file = std::make_unique<FollowedFile>(std::move(watch), *this);
    return true;
}

void LogFollower::OnReplaced() {
    ReportError(name_ + " is a new file: following it from its start");
}

void LogFollower::OnTruncated() {
    ReportError(name_ + " was emptied: following it from its start");
}

void LogFollower::OnWaiting() {
    // Flushed before the callback, since the next record may be long in coming.
    out_.Flush();
    if (then_) then_();
}

Rewritten::Rewritten(ReportPrinter& printer, BufferedWriter& out, const OutputFile& terminal,
                     FileSystem& files, std::optional<std::filesystem::path> path,
                     std::string shown)
    : printer_(printer),
      out_(out),
      terminal_(terminal),
      files_(files),
      path_(std::move(path)),
      shown_(std::move(shown)) {}

void Rewritten::OnMission(const MissionRecord& mission) {
    printer_.OnMission(mission);
    changed_ = true;
}

// A file is written once more even if nothing changed, and its failure is told again. Standard
// output gets the report if it never had one, so a run without missions still writes it.
bool Rewritten::Finish() {
    if (path_) return WriteNow(true);
    // On standard output: the last one unless it is there already.
    if (!written_ || changed_) {
        if (written_) out_.Write("\n");
        printer_.WriteSoFar(out_);
    }
    if (out_.Finish()) return true;
    ReportError(WriteFailedMessage("standard output", terminal_.FailureReason()));
    return false;
}

void Rewritten::OnWaiting() {
    const auto now = std::chrono::steady_clock::now();
    // The first write does not wait for kLeast. A change that comes too soon keeps changed_ set,
    // for a later wait or Finish to write.
    if (!changed_ || (written_ && now - last_ < kLeast)) return;
    last_ = now;
    WriteNow(false);
}

bool Rewritten::WriteNow(bool always) {
    if (!path_) {
        // Standard output cannot be taken back, so each new state follows the last after a line
        // break.
        if (written_) out_.Write("\n");
        printer_.WriteSoFar(out_);
        out_.Flush();
        changed_ = false;
        written_ = true;
        return true;
    }
    FileError error;
    std::unique_ptr<OutputFile> file = files_.CreateWhole(*path_, &error);
    std::string reason = error.reason;
    if (file) {
        BufferedWriter whole(*file);
        printer_.WriteSoFar(whole);
        if (whole.Finish()) {
            changed_ = false;
            written_ = true;
            failed_ = false;
            return true;
        }
        reason = file->FailureReason();
    }
    // A failure that lasts over three waits is reported once, then again by Finish; a write that
    // succeeds clears failed_.
    if (always || !failed_) ReportError(WriteFailedMessage(shown_, reason));
    failed_ = true;
    return false;
}

void StopFollowingOnSignals() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(StopOnConsoleEvent, TRUE);
#else
    // Zeroed flags leave out SA_RESTART, so a blocking read or sleep returns early on the signal
    // instead of resuming.
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the program was started to ignore stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
#endif
}

}  // namespace sortiebook::cli
