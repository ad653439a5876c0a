#include "text/File.h"

#include <cstring>

namespace sortiebook {

void TextWriter::WriteLine(std::string_view bytes) {
    if (failed_) return;
    buffer_.clear();
    for (const char c : bytes) {
        if (c == '\n') buffer_.push_back('\r');
        buffer_.push_back(c);
    }
    buffer_ += "\r\n";
    if (!file_.Write(buffer_)) failed_ = true;
}

}  // namespace sortiebook
