#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "text/CodePage.h"

namespace sortiebook {

namespace {

// A locale name is language[_territory][.codeset][@modifier].
std::string_view Language(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

bool Among(std::string_view language, std::initializer_list<std::string_view> languages) {
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

int CodePageOfLocale(const LocaleEnvironment& environment) {
    if (environment.codePage == "1250") return 1250;
    if (environment.codePage == "1251") return 1251;
    if (environment.codePage == "1252") return 1252;
    // The C library's order: LC_ALL, then LC_CTYPE, then LANG.
    std::string_view locale = environment.lcAll;
    if (locale.empty()) locale = environment.lcCtype;
    if (locale.empty()) locale = environment.lang;
    const std::string_view language = Language(locale);
    if (Among(language, {"ru", "uk", "be", "bg", "sr", "mk"})) return 1251;
    if (Among(language, {"pl", "cs", "sk", "hu", "hr", "sl", "ro", "bs", "sq"})) return 1250;
    return 1252;
}

// Linux has no ANSI code page; the user's language says which page the logs they read were
// most likely written in.
const CodePage& DefaultCodePage() {
    static const CodePage& page =
        *BuiltInCodePage(CodePageOfLocale({Variable("LC_ALL"), Variable("LC_CTYPE"),
                                           Variable("LANG"), Variable("SORTIEBOOK_CODEPAGE")}));
    return page;
}

}  // namespace sortiebook
