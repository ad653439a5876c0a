// The combat record's scan on arbitrary log bytes, with the mission kinds and the reads drawn
// from the input: nothing crashes, no time is negative, and every pilot's own scan (and a name
// cut from the input, which may be part of a seated name or take no seat) gives exactly that
// pilot's sorties of the scan of all pilots.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "log/LogReader.h"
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
    return 0;
}
