// Where the log's path sits in the process's command line.
#pragma once

#include "text/WideText.h"

namespace sortiebook {

// The log path named on a command line: the text after the first lower-case ".exe", trimmed
// of double quotes and blanks at its end and then at its start. The pure rule behind
// CHangarDlg::CommandLineLogPath, which hands it the process's command line.
WideText LogPathInCommandLine(WideView commandLine);

}  // namespace sortiebook
