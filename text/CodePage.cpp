/*
 * Converts between single-byte text and 16-bit characters, one for one: decoding indexes a
 * 256-entry table, encoding searches a sorted reverse list of its upper half.
 */
#include "text/CodePage.h"

#include <algorithm>

namespace sortiebook {

TableCodePage::TableCodePage(int number, const std::array<char16_t, 256>& table)
    : number_(number), table_(table) {
    for (int b = 0x80; b < 0x100; ++b) {
        reverse_[static_cast<std::size_t>(b - 0x80)] = {table_[static_cast<std::size_t>(b)],
                                                        static_cast<unsigned char>(b)};
    }
    // Orders pairs by character, then byte, as the binary search in Encode requires.
    std::sort(reverse_.begin(), reverse_.end());
}

WideText TableCodePage::Decode(std::string_view bytes) const {
    WideText out;
    Decode(bytes, out);
    return out;
}

void TableCodePage::Decode(std::string_view bytes, WideText& out) const {
    out.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Where char is signed, byte 0xE9 would index as -23 without the cast.
        out[i] = table_[static_cast<unsigned char>(bytes[i])];
    }
}

std::optional<std::string> TableCodePage::Encode(WideView text) const {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Every built-in page holds ASCII as itself.
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
            continue;
        }
        // Stored bytes start at 0x80, so pairing with 0 finds the lowest byte when several share a
        // character.
        const auto it = std::lower_bound(reverse_.begin(), reverse_.end(),
                                         std::pair<char16_t, unsigned char>(c, 0));
        // One unmappable character fails the whole string.
        if (it == reverse_.end() || it->first != c) return std::nullopt;
        out[i] = static_cast<char>(it->second);
    }
    return out;
}

}  // namespace sortiebook
