/*
 * Converts between UTF-16 and UTF-8 in both directions. The three encoding functions share Encode
 * and differ in whether a lone surrogate stops them or is replaced. Encode copies the leading
 * ASCII run directly, then joins surrogate pairs and lets Append write the bytes of each
 * character. FromUtf8 checks each sequence completely before it accepts it.
 */
#include "text/Utf8.h"

namespace sortiebook {

namespace {

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Appends the encoded text; false for a lone surrogate when `strict` (U+FFFD otherwise).
bool Encode(WideView text, bool strict, std::string& out) {
    const std::size_t start = out.size();
    // Sized for one byte per code unit, then cut back to the ASCII run actually copied, so that
    // Append continues right behind it.
    out.resize(start + text.size());
    char* ascii = out.data() + start;
    std::size_t i = 0;
    // Most text is ASCII, one byte each.
    for (; i < text.size() && text[i] < 0x80; ++i) ascii[i] = static_cast<char>(text[i]);
    out.resize(start + i);
    for (; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Text already appended stays in `out`; EncodeUtf8 drops its string in this case.
            if (strict) return false;
            c = 0xFFFD;
        }
        Append(out, c);
    }
    return true;
}

}  // namespace

std::optional<std::string> EncodeUtf8(WideView text) {
    std::string out;
    if (!Encode(text, true, out)) return std::nullopt;
    return out;
}

std::string ToUtf8(WideView text) {
    std::string out;
    Encode(text, false, out);
    return out;
}

void AppendUtf8(WideView text, std::string& out) { Encode(text, false, out); }

WideText FromUtf8(std::string_view text) {
    WideText out;
    // Enough for any input: no sequence gives more code units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A continuation byte (80 to BF) or a byte from F8 up cannot start a sequence and gets
        // length 0.
        std::size_t len = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            ok = (t >> 6) == 2;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are ill-formed.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // The smallest value is looked up by length: C0 80 decodes to 0, below the 0x80 that two
        // bytes need, and is refused.
        ok = ok && c >= kMin[len] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!ok) {
            out.push_back(0xFFFD);
            // Just one byte is skipped, so decoding resumes at the next possible start. A text
            // ending in the cut-off sequence E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

}  // namespace sortiebook
