// Start-up of the Linux program: the main dialog on Qt, run modally until OK or Cancel.
#pragma once

#include <QStringList>

#include "text/WideText.h"

namespace sortiebook {

class CHangarApp {
  public:
    // `arguments`: the program's name and its arguments, as the application received them.
    explicit CHangarApp(QStringList arguments) : arguments_(std::move(arguments)) {}

    // Constructs the main dialog, prepares it, runs it until it closes and destroys it.
    // Always false: the program then ends.
    bool StartApplication();

  private:
    QStringList arguments_;
};

// The command line the dialog reads its log path from: the program's file name, ending in
// ".exe" as on Windows, in quotes, then the arguments joined with blanks, so a log path with
// blanks needs no quotes.
WideText JoinCommandLine(const QStringList& arguments);

}  // namespace sortiebook
