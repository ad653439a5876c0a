// The log reader against the piece rules written the plain way, whatever the bytes, the
// buffer size, the sizes the file hands out and a read error part way; and the search for
// pieces that hold a needle against reading every piece, mixed in any order with plain reads.
#include <cstddef>
#include <cstdint>
#include <random>

#include "FuzzSupport.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

// Whether the piece holds a needle as the file holds its bytes: the CR of a final CR LF pair
// still there, and the needle before the piece's first zero byte. A piece that holds one
// this way is given, though after the CR LF pair became LF it may hold none.
bool Holds(std::string_view file, const ReferencePiece& piece,
           const std::vector<std::string_view>& needles) {
    const std::string_view raw = file.substr(piece.rawBegin, piece.rawEnd - piece.rawBegin);
    const std::string_view visible = raw.substr(0, raw.find('\0'));
    for (const std::string_view needle : needles) {
        if (visible.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

std::string_view Prefix(const ReferencePiece& piece) {
    return std::string_view(piece.text).substr(0, LogReader::kPrefixLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    // Reads of one byte, of a few, around one piece and around a whole buffer.
    static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 1022, 1023, 1024, 1025, 4095, 1 << 20};
    const std::size_t bufferSize = 4096 + input.Byte() * std::size_t{61};
    const std::size_t chunk = kChunks[input.Byte() % std::size(kChunks)];
    const std::uint8_t failAt = input.Byte();
    // Which calls search for needles, and whether the previous piece is tracked always or
    // only by some calls.
    const std::uint8_t calls = input.Byte();
    const bool track = (calls & 1) == 0;
    std::minstd_rand pick(calls >> 1);
    // A few needles: words of the log or bytes of the input, never a line feed.
    static constexpr std::string_view kWords[] = {
        "seat occupied by ", "Mission END", "Mission: net/coop", " at ", "\r", "x", "", "]"};
    std::vector<std::string> needleText;
    for (std::uint8_t n = input.Byte() % 4; n > 0; --n) {
        const std::uint8_t b = input.Byte();
        std::string needle((b & 0x80) ? kWords[b % std::size(kWords)] : input.Take(b % 8));
        std::erase(needle, '\n');
        needleText.push_back(std::move(needle));
    }
    const std::vector<std::string_view> needles(needleText.begin(), needleText.end());
    const std::string_view log = input.Rest();
    // Odd values fail the reads after that share of the log; even ones never fail.
    const std::size_t failAfter = (failAt & 1) ? log.size() * (failAt >> 1) / 127 : SIZE_MAX;
    // A read error ends the log like its end: what came before it is read as a whole log.
    const std::string_view delivered = log.substr(0, failAfter);
    const std::vector<ReferencePiece> expected = ReferencePieceSpans(delivered);

    MemoryFile file(log, chunk, failAfter);
    LogReader reader(file, bufferSize);
    std::size_t next = 0;  // the reference piece the next plain read gives
    std::string_view piece;
    for (;;) {
        const bool search = calls != 0 && pick() % 2 == 0;
        const bool tracked = track || pick() % 2 == 0;
        reader.TrackPreviousPiece(tracked);
        const std::size_t given = next;  // the pieces before it were given or passed before
        if (!search) {
            if (!reader.ReadLogLine(piece)) break;
            FUZZ_CHECK(next < expected.size());
            FUZZ_CHECK(piece == expected[next].text);
        } else {
            if (!reader.NextPieceWith(needles, piece)) {
                // Nothing after the last piece given holds a needle.
                for (; next < expected.size(); ++next) {
                    FUZZ_CHECK(!Holds(delivered, expected[next], needles));
                }
                break;
            }
            // The piece given is the next that holds a needle, as a plain read gives it.
            while (next < expected.size() && !Holds(delivered, expected[next], needles)) ++next;
            FUZZ_CHECK(next < expected.size());
            FUZZ_CHECK(piece == expected[next].text);
        }
        FUZZ_CHECK(piece.size() <= kPieceLimit);
        // The piece before is known when it was given, whether tracked or not then, or
        // passed over while tracked.
        if (next == given || tracked) {
            FUZZ_CHECK(reader.PreviousPiecePrefix() ==
                       (next == 0 ? std::string_view() : Prefix(expected[next - 1])));
        }
        ++next;
    }
    FUZZ_CHECK(next == expected.size());
    FUZZ_CHECK(!reader.ReadLogLine(piece));
    FUZZ_CHECK(!reader.NextPieceWith(needles, piece));
    return 0;
}
