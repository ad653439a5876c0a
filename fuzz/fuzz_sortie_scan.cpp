// The combat record's scan on arbitrary log bytes, with the mission kinds and the reads drawn
// from the input: nothing crashes, no time is negative, and every pilot's own scan (and a name
// cut from the input, which may be part of a seated name or take no seat) gives exactly that
// pilot's sorties of the scan of all pilots; the log kept in one to three files and read in
// parts cut at mission starts gives what one read gives, every pilot's sorties and each one's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "log/Clock.h"
#include "log/LogReader.h"
#include "scan/SortieRun.h"
#include "scan/SortieScan.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

struct Rows final : SortieSink {
    std::vector<std::string> pilots;
    std::vector<std::string> rows;
    void OnSortie(const Sortie& s) override {
        FUZZ_CHECK(s.airborneSeconds >= 0);
        FUZZ_CHECK(s.takeoff.known || s.airborneSeconds == 0);
        // Each clock reads as the log's clock rule reads its text: the seat line's as it is,
        // the others on the day the sortie's clocks put them.
        FUZZ_CHECK(!s.seat.known || s.seat.seconds == ClockToSeconds(s.seat.text));
        for (const SortieClock* clock : {&s.takeoff, &s.end}) {
            FUZZ_CHECK(!clock->known ||
                       (clock->seconds - ClockToSeconds(clock->text)) % kSecondsPerDay == 0);
        }
        std::string row = s.pilot + '\n' + s.date + '\n' + s.mission + '\n' + s.aircraft + '\n' +
                          s.seat.text + '\n' + s.takeoff.text + '\n' + s.end.text + '\n' +
                          std::to_string(s.airborneSeconds) + '\n' +
                          std::to_string(static_cast<int>(s.aircraftFate)) +
                          std::to_string(static_cast<int>(s.pilotFate)) +
                          std::to_string(static_cast<int>(s.army)) + s.shotDownBy + '\n' + s.state;
        for (const Victory& v : s.victories) {
            row += '\n' + v.victim + std::to_string(static_cast<int>(v.kind)) +
                   (v.friendly ? "!" : "");
        }
        pilots.push_back(s.pilot);
        rows.push_back(std::move(row));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint8_t extra = input.Byte();
    const SortieKinds kinds{(options & 1) == 0, (options & 2) == 0};
    const std::size_t chunk = 1 + (options >> 4) * std::size_t{509};
    const std::string cut(input.Take(extra >> 4));
    const std::string_view log = input.Rest();

    Rows all;
    {
        MemoryFile file(log, chunk);
        LogReader reader(file);
        SortieScan scan(kinds, all);
        std::string_view piece;
        while (reader.ReadLogLine(piece)) scan.OnPiece(piece);
        scan.OnEnd();
    }
    std::set<std::string> names(all.pilots.begin(), all.pilots.end());
    names.insert(cut);
    for (const std::string& name : names) {
        Rows own;
        MemoryFile file(log, chunk);
        LogReader reader(file);
        SortieScan scan(name, kinds, own);
        std::string_view piece;
        while (reader.NextPieceWith(scan.Needles(), piece)) scan.OnPiece(piece);
        scan.OnEnd();
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < all.rows.size(); ++i) {
            if (all.pilots[i] == name) expected.push_back(all.rows[i]);
        }
        FUZZ_CHECK(own.rows == expected);
    }

    // The log in one to three files, read as one part and in parts.
    std::vector<std::unique_ptr<MemoryFile>> memory;
    std::vector<InputFile*> files;
    std::string_view rest = log;
    for (int f = 0; f < (extra & 3) % 3; ++f) {
        const std::size_t at = rest.size() * ((extra >> 2) & 3) / 4;
        memory.push_back(std::make_unique<MemoryFile>(rest.substr(0, at), chunk));
        files.push_back(memory.back().get());
        rest.remove_prefix(at);
    }
    memory.push_back(std::make_unique<MemoryFile>(rest, chunk));
    files.push_back(memory.back().get());
    // Two to five threads, and parts of about a quarter of the log: as many parts as threads
    // or a few more.
    const std::size_t threads = 2 + ((options >> 2) & 3);
    const std::vector<LogCut> cuts = CutForSorties(files, threads, 1 + log.size() / 16);
    for (const std::optional<std::string>& pilot :
         {std::optional<std::string>(), std::optional(cut)}) {
        Rows once;
        Rows parts;
        Rows shared;  // the parts read by fewer threads, taken in turn
        const SortieRunResult a = RunSortieScan(files, {}, pilot, kinds, once);
        const SortieRunResult b = RunSortieScan(files, cuts, pilot, kinds, parts);
        const SortieRunResult c = RunSortieScan(files, cuts, pilot, kinds, shared, threads - 1);
        FUZZ_CHECK(!a.failedFile && !b.failedFile && !a.keepingFailed && !b.keepingFailed);
        FUZZ_CHECK(!c.failedFile && !c.keepingFailed);
        FUZZ_CHECK(a.facts == b.facts && a.facts == c.facts);
        FUZZ_CHECK(a.facts.sortieGiven == !once.rows.empty());
        FUZZ_CHECK(once.rows == parts.rows && once.rows == shared.rows);
    }
    return 0;
}
