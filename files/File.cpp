/*
 * Gathers small writes into large ones for an output file, with one failure flag that stays set
 * once a write or flush fails; also forms CR LF lines and finds an output path that names a log.
 */
#include "files/File.h"

#include <cstring>

namespace sortiebook {

std::optional<std::size_t> OutputOverLog(FileSystem& files, const std::filesystem::path& output,
                                         std::span<const std::filesystem::path> logs) {
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (files.SameFile(output, logs[i])) return i;
    }
    return std::nullopt;
}

void AppendTextLine(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        // "a\nb" becomes "a\r\nb\r\n".
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    out += "\r\n";
}

void BufferedWriter::Write(std::string_view bytes) {
    if (failed_) return;
    if (bytes.size() >= kGatheredBytes) {
        // What is held goes first, or the bytes would reach the file out of order.
        WriteHeld();
        if (!failed_ && !file_.Write(bytes)) failed_ = true;
        return;
    }
    buffer_.append(bytes);
    FlushWhenFull();
}

void BufferedWriter::WriteLine(std::string_view bytes) {
    if (failed_) return;
    AppendTextLine(bytes, buffer_);
    FlushWhenFull();
}

void BufferedWriter::FlushWhenFull() {
    if (buffer_.size() >= kGatheredBytes) WriteHeld();
}

void BufferedWriter::WriteHeld() {
    if (!failed_ && !buffer_.empty() && !file_.Write(buffer_)) failed_ = true;
    // Emptied after a failure too: nothing is tried again.
    buffer_.clear();
}

bool BufferedWriter::Flush() {
    WriteHeld();
    if (!failed_ && !file_.Flush()) failed_ = true;
    return !failed_;
}

bool BufferedWriter::Finish() {
    WriteHeld();
    // The file is closed even when an earlier write failed.
    const bool closed = file_.Close();
    return closed && !failed_;
}

}  // namespace sortiebook
