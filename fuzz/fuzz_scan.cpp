// The mission history scan on arbitrary log bytes, with the mission kinds, the modes, the
// columns, the separator, the code page and the pilot drawn from the input (the pilot is
// often one the log seats, so the scan gets past its first phase). At most one report line
// per mission start line of an enabled kind (per seat line with every sortie), the lines
// composed as the columns say, and the scan that passes over pieces reporting what a scan
// fed every piece reports.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "log/LogRules.h"
#include "log/Roster.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

class CountingSink final : public MissionSink {
  public:
    CountingSink(const ColumnOptions& columns, WideView separator)
        : columns_(columns), separator_(separator) {}
    void OnMission(const MissionRecord& mission) override {
        const WideText line = ComposeReportLine(mission, columns_, separator_);
        // A line written without its Status has no Status column, not even its separator.
        const int on = columns_.date + columns_.mission + columns_.time + columns_.elapsed +
                       columns_.aircraft + (columns_.status && mission.hasStatus);
        FUZZ_CHECK((on == 0) == line.empty());
        FUZZ_CHECK(on == 0 || line.ends_with(separator_));
        FUZZ_CHECK(line.size() >= on * separator_.size());
        FUZZ_CHECK(mission.hasStatus || mission.statusText.empty());
        missions.push_back(mission);
    }
    std::vector<MissionRecord> missions;

  private:
    ColumnOptions columns_;
    WideView separator_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint8_t choices = input.Byte();
    const std::uint8_t pilotByte = input.Byte();

    const MissionKinds kinds{(options & 1) != 0, (options & 2) != 0};
    const ColumnOptions columns{(options & 4) != 0,  (options & 8) != 0,  (options & 16) != 0,
                                (options & 32) != 0, (options & 64) != 0, (options & 128) != 0};
    // The top bits of the pilot byte choose the modes; zero gives the specified rules.
    const ScanModes modes{(pilotByte & 64) ? MissionFolders::Any : MissionFolders::Net,
                          (pilotByte & 128) != 0};
    const WideView separator = ColumnSeparator((choices & 1) != 0);
    static constexpr int kPages[] = {1252, 1251, 1250};
    const CodePage& codePage = *BuiltInCodePage(kPages[(choices >> 1) % 3]);
    // Half the time a pilot the log seats, else a few bytes of the input.
    const bool seatedPilot = (choices & 8) != 0;
    std::string pilot(seatedPilot ? std::string_view() : input.Take(pilotByte % 16));
    const std::string_view log = input.Rest();

    if (seatedPilot) {
        MemoryFile file(log, log.size());
        LogReader reader(file);
        const std::vector<std::string> names = CollectPilotNames(reader);
        if (!names.empty()) pilot = names[pilotByte % names.size()];
    }

    std::size_t openers = 0;
    for (const std::string& piece : ReferencePieces(log)) {
        if (modes.everySortie) {
            openers += Contains(piece, kSeatToken);
        } else if (modes.missions == MissionFolders::Any) {
            openers +=
                IsAnyFolderMissionStart(piece) &&
                (HasCoopFolder(ExtractAnyFolderMissionName(piece)) ? kinds.coop : kinds.dogfight);
        } else if ((kinds.coop && Contains(piece, kCoopStart)) ||
                   (kinds.dogfight && Contains(piece, kDogfightStart))) {
            ++openers;
        }
    }
    MemoryFile file(log, 1 + (choices >> 4) * std::size_t{509});
    LogReader reader(file);
    CountingSink sink(columns, separator);
    ScanPilotHistory(reader, pilot, kinds, codePage, sink, modes);
    FUZZ_CHECK(sink.missions.size() <= openers);

    // The scan that passes over pieces reports what the scan fed every piece reports.
    MemoryFile everyFile(log, log.size());
    LogReader everyReader(everyFile);
    CountingSink every(columns, separator);
    HistoryScan scan(pilot, kinds, codePage, every, modes);
    std::string previous;
    std::string_view piece;
    while (everyReader.ReadLogLine(piece)) {
        scan.OnPiece(piece, previous);
        previous.assign(piece.substr(0, LogReader::kPrefixLength));
    }
    scan.OnEnd();
    FUZZ_CHECK(scan.Phase() == ScanPhase::SeekingMission);
    FUZZ_CHECK(every.missions.size() == sink.missions.size());
    for (std::size_t i = 0; i < every.missions.size(); ++i) {
        const MissionRecord& a = every.missions[i];
        const MissionRecord& b = sink.missions[i];
        FUZZ_CHECK(a.dateStamp == b.dateStamp && a.missionName == b.missionName &&
                   a.startClock == b.startClock && a.endClock == b.endClock &&
                   a.aircraft == b.aircraft && a.statusText == b.statusText &&
                   a.hasStatus == b.hasStatus);
    }
    return 0;
}
