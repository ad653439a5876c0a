// A log of arbitrary bytes, kept in one to three files, cut into parts at mission starts and
// scanned part by part side by side as the server's run scans them: every pilot gets exactly
// what one read of the whole log gives it, and the parts are read again as one only when a
// 0x1A ends a file that others follow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "MissionLines.h"
#include "log/LogParts.h"
#include "log/Roster.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "scan/ServerParts.h"
#include "scan/ServerScan.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

using sortiebook::testing::ServerLines;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint8_t split = input.Byte();
    const MissionKinds kinds = KindsOf(options);
    const ScanModes modes = ModesOf(options);
    const std::size_t parts = 2 + (options >> 4 & 3);
    const std::size_t chunk = 1 + (options >> 6) * std::size_t{700};
    const std::string_view log = input.Rest();

    // The log in one to three files, cut where the steering byte says.
    std::vector<std::string_view> pieces;
    std::string_view rest = log;
    for (int f = 0; f < (split & 3) % 3; ++f) {
        const std::size_t at = rest.size() * (split >> 2 & 15) / 16;
        pieces.push_back(rest.substr(0, at));
        rest.remove_prefix(at);
    }
    pieces.push_back(rest);
    std::vector<std::unique_ptr<MemoryFile>> memory;
    std::vector<InputFile*> files;
    for (const std::string_view bytes : pieces) {
        memory.push_back(std::make_unique<MemoryFile>(bytes, chunk));
        files.push_back(memory.back().get());
    }

    std::vector<std::string> names;
    {
        LogReader reader(files);
        names = CollectPilotNames(reader);
    }
    const CodePage& codePage = *BuiltInCodePage(1252);
    auto scan = [&](std::vector<LogCut> cuts) {
        const bool cut = !cuts.empty();
        std::vector<ServerLines> lines(cuts.size() + 1, ServerLines(names.size()));
        bool again = false;
        const ServerPartScans read = ScanServerInParts(
            files, cuts,
            [&](std::size_t k) {
                return std::make_unique<ServerScan>(names, kinds, codePage, lines[k], modes);
            },
            [](std::size_t, LogReader& reader, ServerScan& part) { FeedScan(reader, part); },
            [&] {
                again = true;
                lines.assign(1, ServerLines(names.size()));
            });
        FUZZ_CHECK(!read.failedFile);
        // Only a 0x1A in a file that others follow keeps the parts from joining up.
        if (again) {
            FUZZ_CHECK(cut && pieces.size() > 1 && log.find('\x1A') != std::string_view::npos);
        }
        ServerLines all(names.size());
        for (std::size_t k = 0; k < read.scans.size(); ++k) {
            for (std::size_t p = 0; p < names.size(); ++p) {
                all.lines[p].insert(all.lines[p].end(), lines[k].lines[p].begin(),
                                    lines[k].lines[p].end());
            }
        }
        return all;
    };
    const std::vector<LogCut> cuts = CutAtMissionStarts(files, parts, 1, modes);
    const ServerLines whole = scan({});
    FUZZ_CHECK(scan(cuts).lines == whole.lines);
    return 0;
}
