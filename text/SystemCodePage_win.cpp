#include <windows.h>

#include <climits>
#include <stdexcept>

#include "text/CodePage.h"

namespace sortiebook {

namespace {

int ToInt(std::size_t size) {
    // No text the program converts comes near 2 GiB; refuse rather than wrap.
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long");
    return static_cast<int>(size);
}

// Any other ANSI code page, through the system's own conversions.
class SystemCodePage final : public CodePage {
  public:
    explicit SystemCodePage(UINT number) : number_(number) {
        CPINFO info{};
        singleByte_ = GetCPInfo(number, &info) != 0 && info.MaxCharSize == 1;
    }

    int Number() const override { return static_cast<int>(number_); }

    using CodePage::Decode;

    WideText Decode(std::string_view bytes) const override {
        if (bytes.empty()) return {};
        const int size = ToInt(bytes.size());
        const int needed = MultiByteToWideChar(number_, 0, bytes.data(), size, nullptr, 0);
        if (needed <= 0) return {};
        std::wstring out(static_cast<std::size_t>(needed), L'\0');
        MultiByteToWideChar(number_, 0, bytes.data(), size, out.data(), needed);
        return WideText(out.begin(), out.end());
    }

    std::optional<std::string> Encode(WideView text) const override {
        if (text.empty()) return std::string();
        const std::wstring wide(text.begin(), text.end());
        const int size = ToInt(wide.size());
        // No best-fit letters (an e for an e acute): a character the page lacks fails.
        // UTF-8 takes neither that flag nor a default character, but fails on a lone
        // surrogate when asked to.
        const bool utf8 = number_ == CP_UTF8;
        const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
        BOOL usedDefault = FALSE;
        BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
        const int needed = WideCharToMultiByte(number_, flags, wide.data(), size, nullptr, 0,
                                               nullptr, usedDefaultOut);
        if (needed <= 0 || usedDefault) return std::nullopt;
        std::string out(static_cast<std::size_t>(needed), '\0');
        WideCharToMultiByte(number_, flags, wide.data(), size, out.data(), needed, nullptr,
                            usedDefaultOut);
        if (usedDefault) return std::nullopt;
        // Some pages map two characters to one byte sequence; only an exact way back counts.
        if (Decode(out) != text) return std::nullopt;
        return out;
    }

    bool IsSingleByte() const override { return singleByte_; }

  private:
    UINT number_;
    bool singleByte_ = true;
};

const CodePage& UserCodePage() {
    const UINT number = GetACP();
    if (const CodePage* builtIn = BuiltInCodePage(static_cast<int>(number))) return *builtIn;
    static const SystemCodePage page(number);
    return page;
}

}  // namespace

// The user's ANSI code page, which the server writes its log in on this machine.
const CodePage& DefaultCodePage() {
    static const CodePage& page = UserCodePage();
    return page;
}

}  // namespace sortiebook
