// The 8-bit code page a log is written in. Decoding and encoding use the same page, so text
// decoded from the log always encodes back to the very bytes that were read.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/WideText.h"

namespace sortiebook {

class CodePage {
  public:
    virtual ~CodePage() = default;

    // The code page number (1252, 1251, ...).
    virtual int Number() const = 0;

    // Decodes the bytes of `bytes` (all of them; callers cut at a zero byte). Never fails.
    virtual WideText Decode(std::string_view bytes) const = 0;
    // The same into `out`, reusing its storage.
    virtual void Decode(std::string_view bytes, WideText& out) const { out = Decode(bytes); }

    // Encodes the text; fails (nullopt) only for a character this page cannot hold.
    virtual std::optional<std::string> Encode(WideView text) const = 0;

    // True when one byte is one character: then comparing bytes equals comparing text.
    virtual bool IsSingleByte() const { return true; }
};

// A single-byte page given by the characters of its 256 bytes. Every byte decodes to a
// distinct character (a byte the page leaves undefined decodes to the control character of
// the same value, as Windows does), so decoding loses nothing.
class TableCodePage final : public CodePage {
  public:
    TableCodePage(int number, const std::array<char16_t, 256>& table);

    int Number() const override { return number_; }
    WideText Decode(std::string_view bytes) const override;
    void Decode(std::string_view bytes, WideText& out) const override;
    std::optional<std::string> Encode(WideView text) const override;

  private:
    int number_;
    std::array<char16_t, 256> table_;
    // The characters above U+007F that the page holds, sorted, with their bytes.
    std::array<std::pair<char16_t, unsigned char>, 128> reverse_{};
};

// The built-in pages 1250, 1251 and 1252; nullptr for any other number.
const CodePage* BuiltInCodePage(int number);

// The page of the user's environment: the ANSI code page on Windows; elsewhere the page the
// user's locale names (CodePageOfLocale).
const CodePage& DefaultCodePage();

#ifndef _WIN32
// The variables the page is taken from; an empty value is one not set.
struct LocaleEnvironment {
    std::string_view lcAll;     // LC_ALL
    std::string_view lcCtype;   // LC_CTYPE
    std::string_view lang;      // LANG
    std::string_view codePage;  // SORTIEBOOK_CODEPAGE
};

// The page a Windows user of the same language would have as the ANSI code page: the
// language of the first of LC_ALL, LC_CTYPE and LANG that is set gives 1251 for ru, uk, be,
// bg, sr and mk, 1250 for pl, cs, sk, hu, hr, sl, ro, bs and sq, 1252 for any other.
// SORTIEBOOK_CODEPAGE set to 1250, 1251 or 1252 wins; any other value of it is ignored.
int CodePageOfLocale(const LocaleEnvironment& environment);
#endif

}  // namespace sortiebook
