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
#include "text/File.h"
#include "text/LogReader.h"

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

// A piece of the log as the piece rules make it, and where its bytes lie in the file.
struct ReferencePiece {
    std::string text;
    std::size_t rawBegin = 0;  // its first byte in the file
    std::size_t rawEnd = 0;    // past its last byte, the CR of a CR LF pair included
};

// The piece rules the plain way: the text-mode stream (cut at the first 0x1A, each CR LF
// pair as LF), split after each line feed or after 1023 bytes, each piece cut at its first
// zero byte.
inline std::vector<ReferencePiece> ReferencePieceSpans(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::string stream;
    std::vector<std::size_t> at;  // where each byte of the stream lies in the file
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        stream += bytes[i];
        at.push_back(i);
    }
    std::vector<ReferencePiece> pieces;
    std::size_t begin = 0;
    for (std::size_t j = 0; j < stream.size(); ++j) {
        if (stream[j] == '\n' || j + 1 - begin == kPieceLimit || j + 1 == stream.size()) {
            ReferencePiece piece;
            piece.text = stream.substr(begin, j + 1 - begin);
            piece.text.resize(std::min(piece.text.size(), piece.text.find('\0')));
            piece.rawBegin = begin == 0 ? 0 : at[begin - 1] + 1;
            piece.rawEnd = at[j] + 1;
            pieces.push_back(std::move(piece));
            begin = j + 1;
        }
    }
    return pieces;
}

inline std::vector<std::string> ReferencePieces(std::string_view bytes) {
    std::vector<std::string> pieces;
    for (ReferencePiece& piece : ReferencePieceSpans(bytes))
        pieces.push_back(std::move(piece.text));
    return pieces;
}

// Every piece the real reader gives.
inline std::vector<std::string> ReadAll(LogReader& reader) {
    std::vector<std::string> pieces;
    std::string_view piece;
    while (reader.ReadLogLine(piece)) pieces.emplace_back(piece);
    return pieces;
}

}  // namespace sortiebook::fuzz
