#include "text/CodePage.h"

namespace sortiebook {

// Linux has no user ANSI code page; server logs are most often written in 1252.
const CodePage& DefaultCodePage() { return *BuiltInCodePage(1252); }

}  // namespace sortiebook
