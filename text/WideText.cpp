/*
 * Helpers for UTF-16 text: trimming, reading and writing decimal numbers, and comparing and
 * ordering names without regard to case. Case comes from the fixed ranges in Fold, not from the
 * user's locale, so results are the same on every machine. CompareFolded and FoldedText both go
 * through Fold and therefore agree on which names are equal.
 */
#include "text/WideText.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace sortiebook {

void TrimSet(WideText& text, WideView set) {
    const auto last = text.find_last_not_of(set);
    // When every character is in the set, this empties the text; the search below then finds
    // nothing, and the min turns npos into a valid count of 0.
    text.erase(last == WideText::npos ? 0 : last + 1);
    text.erase(0, std::min(text.find_first_not_of(set), text.size()));
}

namespace {

template <class Text>
void AppendTwoDigitsTo(long long value, Text& out) {
    using Char = typename Text::value_type;
    if (value >= 0 && value < 100) {
        const Char pair[2] = {static_cast<Char>('0' + value / 10),
                              static_cast<Char>('0' + value % 10)};
        out.append(pair, 2);
        return;
    }
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart and negating
    // it as signed would overflow.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    // Room for the longest value: 19 digits and a sign.
    Char digits[24];
    Char* first = digits + 24;
    do {
        *--first = static_cast<Char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // The sign counts toward the width, as "%02d" counts it: -5 stays "-5".
    if (negative) *--first = '-';
    if (digits + 24 - first < 2) *--first = '0';
    out.append(first, digits + 24);
}

}  // namespace

void AppendTwoDigits(long long value, WideText& out) { AppendTwoDigitsTo(value, out); }

void AppendTwoDigits(long long value, std::string& out) { AppendTwoDigitsTo(value, out); }

WideText FormatTwoDigits(long long value) {
    WideText text;
    AppendTwoDigits(value, text);
    return text;
}

bool SameText(WideView a, WideView b) {
    // The empty case is kept away from memcmp, since an empty view may hold a null pointer.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Skips leading white space, takes one optional sign and stops at the first character that is no
// digit: " -12x" gives -12, and text without digits gives 0.
int ParseDecimal(WideView text) {
    std::size_t i = 0;
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Capped at every digit, so a long run of digits cannot overflow. The cap is one above
        // INT_MAX so that "-2147483648" still reaches INT_MIN; without a sign the clamp below
        // brings it down to INT_MAX.
        value = std::min<long long>(value * 10 + (text[i] - u'0'), 1LL + INT_MAX);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

WideText Wide(std::string_view ascii) { return WideText(ascii.begin(), ascii.end()); }

namespace {

// Maps one code unit to one code unit, so folding never changes the length. Anything outside the
// listed ranges, surrogates included, is returned as it is.
char16_t Fold(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // Must come before the Latin Extended-A rules, which would turn 0x178 into 0x179.
    if (c == 0x178) return 0xFF;
    // Latin Extended-A: upper case at the even code point before its lower case, except
    // in the runs that pair odd with even.
    if (c >= 0x100 && c <= 0x17F) {
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These have no partner next to them in the block, so the pairing rules would join
        // unrelated letters.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // 0x141 becomes 0x142 here, while 0x104 becomes 0x105 by the rule below.
        if (oddPairs) return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
        return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    // This row lies 80 below its lower case, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0x490 && c <= 0x4BF) return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    return c;
}

}  // namespace

// Orders by folded code unit, not by any alphabet, so "z" comes before an accented "e". If one
// text begins the other, the shorter comes first.
int CompareFolded(WideView a, WideView b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t fa = Fold(a[i]), fb = Fold(b[i]);
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

WideText FoldedText(WideView name) {
    WideText folded(name.size(), u'\0');
    for (std::size_t i = 0; i < name.size(); ++i) folded[i] = Fold(name[i]);
    return folded;
}

void SortPilotNames(std::vector<WideText>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const WideText& a, const WideText& b) { return PilotNameBefore(a, b); });
}

// Sorts positions and leaves the names in place: if names[1] goes before names[0], the result is
// {1, 0}. Names that tie keep their given order.
std::vector<std::size_t> PilotListOrder(std::span<const WideText> names) {
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return PilotNameBefore(names[a], names[b]);
    });
    return order;
}

}  // namespace sortiebook
