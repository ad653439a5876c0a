// Shared by the fuzz targets: a check that aborts (so libFuzzer and the replay program both
// stop on it), a reader of the fuzz input, an in-memory log and the piece rules written the
// plain way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryFile.h"
#include "ReferenceReader.h"
#include "files/File.h"
#include "log/LogReader.h"
#include "scan/HistoryScan.h"

namespace sortiebook::fuzz {

using testing::MemoryFile;

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace sortiebook::fuzz

// Stays on in every build type: the replay programs are built without NDEBUG games.
#define FUZZ_CHECK(cond) \
    ((cond) ? static_cast<void>(0) : ::sortiebook::fuzz::Fail(#cond, __FILE__, __LINE__))

namespace sortiebook::fuzz {

// Takes the fuzz input apart: a few leading bytes steer the target, the rest is the log.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}

    // The next byte, or 0 when none is left.
    std::uint8_t Byte() {
        if (bytes_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return b;
    }
    // The next `n` bytes, or what is left.
    std::string_view Take(std::size_t n) {
        const std::string_view taken = bytes_.substr(0, n);
        bytes_.remove_prefix(taken.size());
        return taken;
    }
    std::string_view Rest() const { return bytes_; }

  private:
    std::string_view bytes_;
};

// The mission kinds and scan modes the low four bits of a steering byte choose.
inline MissionKinds KindsOf(std::uint8_t options) {
    return {(options & 1) != 0, (options & 2) != 0};
}
inline ScanModes ModesOf(std::uint8_t options) {
    return {(options & 4) ? MissionFolders::Any : MissionFolders::Net, (options & 8) != 0};
}

using testing::ReadAll;
using testing::ReferencePiece;
using testing::ReferencePieces;
using testing::ReferencePieceSpans;

}  // namespace sortiebook::fuzz
