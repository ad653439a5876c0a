/*
 * Cuts a log into pieces out of one reusable buffer. ReadLogLine calls Fill when too few bytes are
 * unread, looks for the line feed and moves past what it used. Both share begin_ and end_, with
 * the unread bytes lying between them.
 */
#include "text/LogReader.h"

#include <algorithm>
#include <cstring>

namespace sortiebook {

namespace {
constexpr char kEndOfFile = '\x1A';
// A piece of 1023 bytes may be followed by the CR of a CR LF pair that is still its own.
constexpr std::size_t kLookahead = kPieceLimit + 1;
}  // namespace

LogReader::LogReader(InputFile& file, std::size_t bufferSize)
    : file_(file), buffer_(std::max(bufferSize, 4 * kLookahead)) {}

void LogReader::Fill() {
    if (begin_ != 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // One read may give few bytes, as from a pipe, so reading goes on until a full lookahead is
    // there or the input ends.
    while (!ended_ && end_ < kLookahead) {
        const std::ptrdiff_t n = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
        if (n <= 0) {
            ended_ = true;
            break;
        }
        char* fresh = buffer_.data() + end_;
        if (const void* eof = std::memchr(fresh, kEndOfFile, static_cast<std::size_t>(n))) {
            end_ += static_cast<std::size_t>(static_cast<const char*>(eof) - fresh);
            ended_ = true;
            break;
        }
        end_ += static_cast<std::size_t>(n);
    }
}

bool LogReader::ReadLogLine(std::string_view& piece) {
    if (end_ - begin_ < kLookahead && !ended_) Fill();
    if (begin_ == end_) return false;

    char* const start = buffer_.data() + begin_;
    const std::size_t window = std::min(end_ - begin_, kLookahead);
    std::size_t length = std::min(window, kPieceLimit);
    std::size_t consumed = length;
    if (auto* lf = static_cast<char*>(std::memchr(start, '\n', window))) {
        // With 1022 bytes before CR LF, raw is 1024 and converted 1023, which fits. With 1023
        // bytes before a lone LF, converted is 1024, so the LF is left for the next piece.
        const auto raw = static_cast<std::size_t>(lf - start) + 1;
        const bool crlf = raw >= 2 && lf[-1] == '\r';
        const std::size_t converted = crlf ? raw - 1 : raw;
        if (converted <= kPieceLimit) {
            // A CR LF pair arrives as a lone LF.
            if (crlf) lf[-1] = '\n';
            length = converted;
            consumed = raw;
        }
    }
    begin_ += consumed;
    // The bytes behind the zero are already consumed. A piece that starts with a zero is empty yet
    // returns true, so an empty piece does not mean the end.
    const void* zero = std::memchr(start, '\0', length);
    piece = std::string_view(
        start, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : length);
    return true;
}

}  // namespace sortiebook
