// UTF-8 for the terminal, for csv and json output, and for paths on Linux.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/WideText.h"

namespace sortiebook {

// UTF-16 to UTF-8; nullopt for a lone surrogate.
std::optional<std::string> EncodeUtf8(WideView text);
// UTF-16 to UTF-8, a lone surrogate becoming U+FFFD.
std::string ToUtf8(WideView text);
// Appends the UTF-8 form of the text to `out`, a lone surrogate becoming U+FFFD.
void AppendUtf8(WideView text, std::string& out);
// UTF-8 to UTF-16; an ill-formed sequence becomes U+FFFD.
WideText FromUtf8(std::string_view text);

}  // namespace sortiebook
