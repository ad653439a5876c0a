// The scan of every pilot at once on arbitrary log bytes, with the mission kinds, the modes
// and the reads drawn from the input: for every pilot of the roster (and a few names cut from
// the input, which may be parts of seated names or take no seat) it reports exactly what that
// pilot's own scan reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "MissionLines.h"
#include "log/Roster.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "scan/ServerScan.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

using sortiebook::testing::PilotLines;
using sortiebook::testing::ServerLines;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint8_t extra = input.Byte();
    const MissionKinds kinds = KindsOf(options);
    const ScanModes modes = ModesOf(options);
    const std::size_t chunk = 1 + (options >> 4) * std::size_t{509};
    std::vector<std::string> cut;
    for (int i = 0; i < (extra & 3); ++i) cut.emplace_back(input.Take(extra >> 4));
    const std::string_view log = input.Rest();
    const CodePage& codePage = *BuiltInCodePage(1252);

    // Names given before the scan, some of which may never take a seat; the scan learns the
    // others in the roster's order.
    std::vector<std::string> names;
    for (const std::string& name : cut) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    const std::size_t given = names.size();
    {
        MemoryFile file(log, chunk);
        LogReader reader(file);
        for (std::string& name : CollectPilotNames(reader)) {
            if (std::find(names.begin(), names.begin() + given, name) == names.begin() + given) {
                names.push_back(std::move(name));
            }
        }
    }

    ServerLines server(names.size());
    {
        MemoryFile file(log, chunk);
        LogReader reader(file);
        ServerScan scan(std::span<const std::string>(names).first(given), kinds, codePage, server,
                        modes);
        FeedScan(reader, scan);
        scan.OnEnd();
        FUZZ_CHECK(std::ranges::equal(scan.Names(), names));
        for (std::size_t p = 0; p < names.size(); ++p) {
            FUZZ_CHECK(scan.PhaseOf(p) == ScanPhase::SeekingMission);
        }
    }
    for (std::size_t p = 0; p < names.size(); ++p) {
        MemoryFile file(log, log.size());
        LogReader reader(file);
        PilotLines own;
        ScanPilotHistory(reader, names[p], kinds, codePage, own, modes);
        FUZZ_CHECK(server.lines[p] == own.lines);
    }
    return 0;
}
