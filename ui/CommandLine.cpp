#include "ui/CommandLine.h"

#include <algorithm>

namespace sortiebook {

WideText LogPathInCommandLine(WideView commandLine) {
    std::size_t start;
    if (const auto exe = commandLine.find(u".exe"); exe != WideView::npos) {
        // The program's own path is passed over by way of the ".exe" of its file name.
        start = exe + 4;
    } else if (!commandLine.empty() && commandLine[0] == u'"') {
        // Without ".exe" the program's name is skipped as the system's argument rules do:
        // a quoted first token, or up to the first blank or tab.
        const auto close = commandLine.find(u'"', 1);
        start = close == WideView::npos ? commandLine.size() : close + 1;
    } else {
        start = std::min(commandLine.find_first_of(u" \t"), commandLine.size());
    }
    WideText path(commandLine.substr(start));
    TrimSet(path, u"\" ");
    return path;
}

}  // namespace sortiebook
