// Writes the logbook page of a log for the browser check: the server's page, or with a
// pilot's name the pilot's page. Reads the log once per pilot, which is fine for the small
// logs it is given.
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/Clock.h"
#include "log/Roster.h"
#include "report/HistoryScan.h"
#include "report/LogbookPage.h"
#include "text/CodePage.h"
#include "text/File.h"
#include "text/LogReader.h"
#include "text/Utf8.h"

namespace {

using namespace sortiebook;

// Builds logbooks by scanning the log afresh for each pilot: the scan hands every mission it
// reports to the sink, which works out the flying time and adds both to the logbook it refers to.
// With a pilot's name, main makes one such scan and keeps the missions for the page; without one,
// it first collects the names, then scans once per name and keeps only the sums.
class Collector final : public MissionSink {
  public:
    explicit Collector(PilotLogbook& pilot) : pilot_(pilot) {}
    void OnMission(const MissionRecord& mission) override {
        // Stays empty when either clock is missing, so an unknown time is not passed on as zero
        // seconds.
        std::optional<long long> seconds;
        if (!mission.startClock.empty() && !mission.endClock.empty()) {
            seconds = ClockToSeconds(mission.endClock) - ClockToSeconds(mission.startClock);
            // From 22:04:46 to 00:22:09 is 1329 - 79486 = -78157, and a day more gives 8243
            // seconds.
            if (*seconds < 0) *seconds += 86400;  // past midnight
        }
        pilot_.Add(mission, seconds);
    }

  private:
    PilotLogbook& pilot_;
};

PilotLogbook Scan(const std::string& log, const std::string& name, const CodePage& codePage,
                  bool keepMissions) {
    auto file = NativeFileSystem().OpenForReading(log, nullptr);
    if (!file) throw std::runtime_error("cannot open " + log);
    LogReader reader(*file);
    // The scan matches the name in the log's own bytes, while the logbook holds it as UTF-8.
    PilotLogbook pilot(ToUtf8(codePage.Decode(name)), keepMissions);
    Collector sink(pilot);
    ScanPilotHistory(reader, name, MissionKinds{true, true}, codePage, sink);
    return pilot;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: logbook_page_driver LOG PAGE [PILOT]\n", stderr);
        return 2;
    }
    try {
        const std::string log = argv[1];
        const CodePage& codePage = *BuiltInCodePage(1252);
        std::ofstream page(argv[2], std::ios::binary);
        const PageOutput out = [&](std::string_view bytes) {
            page.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        const PageSource source{log, "cooperative and dogfight missions"};
        if (argc == 4) {
            // The argument is read as UTF-8 and must become code page bytes before Scan can look
            // for it.
            const auto name = codePage.Encode(FromUtf8(argv[3]));
            if (!name) throw std::runtime_error("a name code page 1252 cannot hold");
            WritePilotPage(Scan(log, *name, codePage, true), source, out);
        } else {
            auto file = NativeFileSystem().OpenForReading(log, nullptr);
            if (!file) throw std::runtime_error("cannot open " + log);
            LogReader reader(*file);
            std::vector<PilotLogbook> pilots;
            for (const std::string& name : CollectPilotNames(reader)) {
                pilots.push_back(Scan(log, name, codePage, false));
            }
            WriteServerPage(pilots, source, out);
        }
        // Stream errors stick, so a failed open or an earlier failed write also ends in status 1
        // here.
        return page.flush() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "logbook_page_driver: %s\n", e.what());
        return 1;
    }
}
