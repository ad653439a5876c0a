// What a terminal is shown. Names come from the log as the server wrote them, and a terminal
// takes some bytes as commands: ESC [1A ESC [2K erases the row above, ESC ] 0;... BEL renames
// the window. On a terminal every control character a text holds (C0 but tab, DEL, and C1 as
// UTF-8 writes it) is shown as "?", as ls shows such names; the line ends the program writes
// stay. Into files and pipes the bytes go as they are.
#pragma once

#include <string>
#include <string_view>

#include "files/File.h"

namespace sortiebook::cli {

// The text of a line with every control character but tab shown as '?': a message on
// standard error, without the line end the program adds to it.
std::string ShownOnTerminal(std::string_view utf8);

// The same for output written in pieces of any size: a line feed, and a carriage return right
// before one, are line ends and stay.
class TerminalFilter {
  public:
    // Appends the bytes as the terminal is to show them. A carriage return or a first byte of
    // a two-byte character at the end is held until the next bytes say what it is.
    void Append(std::string_view bytes, std::string& out);
    // Appends what is held.
    void Finish(std::string& out);

  private:
    char held_ = 0;
};

// Standard output as an output file, so it is written as a report file is; shown as above
// when it is a terminal.
class StdoutFile final : public OutputFile {
  public:
    StdoutFile();
    bool Write(std::string_view bytes) override;
    bool Flush() override;
    bool Close() override;
    std::string FailureReason() const override { return reason_; }

  private:
    // Keeps the failed write's reason, from the first failure; always false.
    bool Failed();

    std::string reason_;
    bool terminal_;
    TerminalFilter filter_;
    std::string shown_;
};

}  // namespace sortiebook::cli
