// The piece rules written the plain way, to hold the real reader to: the tests and the fuzz
// targets compare what the reader gives with what these give.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogReader.h"

namespace sortiebook::testing {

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

}  // namespace sortiebook::testing
