// Wide text and the few search, cut and number operations the program uses on it and on
// 8-bit pieces of the log. Every search finds the first occurrence, compares code units or
// bytes exactly (case matters) and finds an empty pattern at position 0.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sortiebook {

using WideText = std::u16string;
using WideView = std::u16string_view;

// Removes the run of characters from `set` at the end of the text, then the run at its start.
void TrimSet(WideText& text, WideView set);

// A signed integer in decimal, zero-padded on the left to at least two characters:
// 7 -> "07", 123 -> "123", -5 -> "-5".
WideText FormatTwoDigits(long long value);
// The same, appended to `out`.
void AppendTwoDigits(long long value, WideText& out);
void AppendTwoDigits(long long value, std::string& out);

// Whether two texts are equal: one compare of their memory, where == compares unit by unit.
bool SameText(WideView a, WideView b);

// Leading white space, an optional sign, then digits up to the first other character;
// no digits give 0. Values beyond the range of int saturate.
int ParseDecimal(WideView text);

// Text made of ASCII characters only, for literals in the code.
WideText Wide(std::string_view ascii);

// Compares two names without regard to letter case (simple case folding of the Latin, Greek
// and Cyrillic letters), then by length. Returns <0, 0 or >0; 0 for names equal but for case.
int CompareFolded(WideView a, WideView b);
// The name with its letters folded as CompareFolded folds them: two such texts compare with <
// as their names compare with CompareFolded.
WideText FoldedText(WideView name);

// The order of the pilot list and of every list of pilots the program shows: by
// CompareFolded, names equal but for case in the order given (their order of appearance).
// The same on every machine: no locale takes part.
inline bool PilotNameBefore(WideView a, WideView b) { return CompareFolded(a, b) < 0; }
// Puts pilot names in that order.
void SortPilotNames(std::vector<WideText>& names);
// The same as indexes into `names`.
std::vector<std::size_t> PilotListOrder(std::span<const WideText> names);
// Where a name goes in a list of `count` names in that order, `nameAt(i)` the i-th: after the
// names equal to it but for case.
template <class NameAt>
std::size_t PilotListPlace(std::size_t count, WideView name, const NameAt& nameAt) {
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (PilotNameBefore(name, nameAt(mid))) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

}  // namespace sortiebook
