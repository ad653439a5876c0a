// The mission history scan on arbitrary log bytes, with the mission kinds, the columns, the
// separator, the code page and the pilot drawn from the input (the pilot is often one the
// log seats, so the scan gets past its first phase). At most one report line per mission
// start line of an enabled kind, and the lines composed as the columns say.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "log/LogRules.h"
#include "log/Roster.h"
#include "report/HistoryScan.h"
#include "report/ReportLine.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

class CountingSink final : public MissionSink {
  public:
    CountingSink(const ColumnOptions& columns, WideView separator)
        : columns_(columns), separator_(separator) {}
    void OnMission(const MissionRecord& mission) override {
        const WideText line = ComposeReportLine(mission, columns_, separator_);
        const int on = columns_.date + columns_.mission + columns_.time + columns_.elapsed +
                       columns_.aircraft + columns_.status;
        FUZZ_CHECK((on == 0) == line.empty());
        FUZZ_CHECK(on == 0 || line.ends_with(separator_));
        FUZZ_CHECK(line.size() >= on * separator_.size());
        FUZZ_CHECK(mission.hasStatus || mission.statusText.empty());
        ++lines;
    }
    std::size_t lines = 0;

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
    const WideView separator = (choices & 1) ? WideView(u"\t") : WideView(u"    ");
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
        if ((kinds.coop && Contains(piece, kCoopStart)) ||
            (kinds.dogfight && Contains(piece, kDogfightStart))) {
            ++openers;
        }
    }
    MemoryFile file(log, 1 + (choices >> 4) * std::size_t{509});
    LogReader reader(file);
    CountingSink sink(columns, separator);
    ScanPilotHistory(reader, pilot, kinds, codePage, sink);
    FUZZ_CHECK(sink.lines <= openers);
    return 0;
}
