/*
 * Gathers output in memory and passes it to the file in blocks; the first failed write is
 * remembered, later output is dropped, and Finish reports the failure.
 */
#include "text/File.h"

#include <cstring>

namespace sortiebook {

void BufferedWriter::Write(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    FlushWhenFull();
}

void BufferedWriter::WriteLine(std::string_view bytes) {
    if (failed_) return;
    for (const char c : bytes) {
        // A LF inside the text becomes CR LF too: "a\nb" goes out as a, CR, LF, b, CR, LF.
        if (c == '\n') buffer_.push_back('\r');
        buffer_.push_back(c);
    }
    buffer_ += "\r\n";
    FlushWhenFull();
}

void BufferedWriter::FlushWhenFull() {
    if (buffer_.size() >= kFlushSize) Flush();
}

void BufferedWriter::Flush() {
    if (!failed_ && !buffer_.empty() && !file_.Write(buffer_)) failed_ = true;
    buffer_.clear();
}

bool BufferedWriter::Finish() {
    Flush();
    const bool closed = file_.Close();
    return closed && !failed_;
}

}  // namespace sortiebook
