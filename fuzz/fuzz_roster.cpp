// The pilot roster on arbitrary log bytes: every name it lists stands in a seat line of the
// log right after "seat occupied by ", ended by " at " or by the end of its line, no name is
// listed twice, and passing over pieces lists what reading every piece lists.
#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzSupport.h"
#include "log/LogRules.h"
#include "log/Roster.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

// Whether some piece holds the seat token, then the name, then " at ", a line feed or its end.
bool StandsInSeatLine(const std::vector<std::string>& pieces, const std::string& name) {
    const std::string seated = std::string(kSeatToken) + name;
    for (const std::string& piece : pieces) {
        for (std::size_t at = piece.find(seated); at != std::string::npos;
             at = piece.find(seated, at + 1)) {
            const std::string_view after = std::string_view(piece).substr(at + seated.size());
            if (after.empty() || after == "\n" || after.starts_with(kAt)) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::size_t chunk = 1 + input.Byte() * std::size_t{37};
    const std::string_view log = input.Rest();

    MemoryFile file(log, chunk);
    LogReader reader(file);
    const std::vector<std::string> names = CollectPilotNames(reader);

    const std::vector<std::string> pieces = ReferencePieces(log);
    // The roster that passes over pieces without the seat token lists what reading every
    // piece lists.
    std::vector<std::string> plain;
    std::set<std::string, std::less<>> seen;
    for (const std::string& piece : pieces) {
        const auto name = ExtractSeatedName(piece);
        if (name && seen.emplace(*name).second) plain.emplace_back(*name);
    }
    FUZZ_CHECK(names == plain);
    std::size_t seatLines = 0;
    for (const std::string& piece : pieces) seatLines += Contains(piece, kSeatToken) ? 1 : 0;
    FUZZ_CHECK(names.size() <= seatLines);
    FUZZ_CHECK(std::set<std::string>(names.begin(), names.end()).size() == names.size());
    for (const std::string& name : names) {
        FUZZ_CHECK(name.find('\n') == std::string::npos);
        FUZZ_CHECK(!Contains(name, kAt));
        FUZZ_CHECK(StandsInSeatLine(pieces, name));
    }
    return 0;
}
