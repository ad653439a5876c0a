// The log reader against the piece rules written the plain way, whatever the bytes, the
// buffer size, the sizes the file hands out and a read error part way.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    // Reads of one byte, of a few, around one piece and around a whole buffer.
    static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 1022, 1023, 1024, 1025, 4095, 1 << 20};
    const std::size_t bufferSize = 4096 + input.Byte() * std::size_t{61};
    const std::size_t chunk = kChunks[input.Byte() % std::size(kChunks)];
    const std::uint8_t failAt = input.Byte();
    const std::string_view log = input.Rest();
    // Odd values fail the reads after that share of the log; even ones never fail.
    const std::size_t failAfter = (failAt & 1) ? log.size() * (failAt >> 1) / 127 : SIZE_MAX;

    MemoryFile file(log, chunk, failAfter);
    LogReader reader(file, bufferSize);
    const std::vector<std::string> pieces = ReadAll(reader);
    std::string_view after;
    FUZZ_CHECK(!reader.ReadLogLine(after));

    for (const std::string& piece : pieces) {
        FUZZ_CHECK(piece.size() <= kPieceLimit);
        const std::size_t lf = piece.find('\n');
        FUZZ_CHECK(lf == std::string::npos || lf + 1 == piece.size());
        FUZZ_CHECK(piece.find('\0') == std::string::npos);
        FUZZ_CHECK(piece.find('\x1A') == std::string::npos);
    }
    // A read error ends the log like its end: what came before it is read as a whole log.
    FUZZ_CHECK(pieces == ReferencePieces(log.substr(0, failAfter)));
    return 0;
}
