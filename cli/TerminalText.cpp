/*
 * Replaces control characters with '?' before text reaches a terminal, in a whole line at once or
 * in a stream that comes in pieces. StdoutFile sends its bytes through a TerminalFilter when
 * standard output is a terminal, and writes them unchanged otherwise. The filter carries at most
 * one undecided byte from call to call, so Close lets it out before the last flush.
 */
#include "cli/TerminalText.h"

#include <cerrno>
#include <cstdio>

#include "cli/Console.h"

namespace sortiebook::cli {

namespace {

constexpr char kShown = '?';
// U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
constexpr unsigned char kC1Lead = 0xC2;

bool IsC1Trail(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// A C0 control but tab and line feed, or DEL.
bool IsControl(unsigned char byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
}

}  // namespace

std::string ShownOnTerminal(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Both bytes become one '?', as with C2 9B; C2 A9 is no control and passes whole.
        if (byte == kC1Lead && i + 1 < utf8.size() &&
            IsC1Trail(static_cast<unsigned char>(utf8[i + 1]))) {
            shown.push_back(kShown);
            ++i;
        } else {
            shown.push_back(IsControl(byte) || byte == '\n' ? kShown : utf8[i]);
        }
    }
    return shown;
}

void TerminalFilter::Append(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The held carriage return is settled first, then this byte is judged in its own right: CR
        // CR LF comes out as '?' CR LF.
        if (held_ == '\r') {
            held_ = 0;
            out.push_back(byte == '\n' ? '\r' : kShown);
        } else if (held_ != 0) {
            held_ = 0;
            if (IsC1Trail(byte)) {
                out.push_back(kShown);
                continue;
            }
            // No control after all: the held byte goes out ahead of the one that followed it.
            out.push_back(static_cast<char>(kC1Lead));
        }
        if (byte == '\r' || byte == kC1Lead) {
            held_ = c;
        } else {
            out.push_back(IsControl(byte) ? kShown : c);
        }
    }
}

void TerminalFilter::Finish(std::string& out) {
    if (held_ != 0) out.push_back(held_ == '\r' ? kShown : held_);
    held_ = 0;
}

StdoutFile::StdoutFile() : terminal_(StandardOutputIsTerminal()) {}

bool StdoutFile::Write(std::string_view bytes) {
    if (terminal_) {
        shown_.clear();
        filter_.Append(bytes, shown_);
        bytes = shown_;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() || Failed();
}

bool StdoutFile::Flush() { return std::fflush(stdout) == 0 || Failed(); }

bool StdoutFile::Close() {
    bool written = true;
    if (terminal_) {
        shown_.clear();
        filter_.Finish(shown_);
        written = std::fwrite(shown_.data(), 1, shown_.size(), stdout) == shown_.size();
    }
    // ferror still tells of a write that failed in an earlier call. The stream itself stays open.
    return (std::fflush(stdout) == 0 && !std::ferror(stdout) && written) || Failed();
}

bool StdoutFile::Failed() {
    if (reason_.empty() && errno != 0) reason_ = SystemErrorText(static_cast<unsigned long>(errno));
    return false;
}

}  // namespace sortiebook::cli
