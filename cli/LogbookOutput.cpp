#include "cli/LogbookOutput.h"

#include "cli/Console.h"

namespace sortiebook::cli {

PageSource PageSourceOf(const CliOptions& options) {
    PageSource source;
    // By their file names alone: a page is published, the folders it was made in are not.
    for (const std::string& log : options.logs) {
        if (!source.logs.empty()) source.logs += ", ";
        if (log == "-") {
            source.logs += "standard input";
        } else {
            const std::u8string name = PathFromArgument(log).filename().u8string();
            source.logs.append(name.begin(), name.end());
        }
    }
    source.selection = PageSelection(options.kinds, options.modes, options.dates);
    source.sorties = options.modes.everySortie;
    // The pilots asked for, when asked for.
    if (ChoosesPilots(options)) {
        std::string chosen;
        for (const std::string& pilot : options.pilots) {
            chosen += (chosen.empty() ? "" : ", ") + pilot;
        }
        if (options.squadron) {
            chosen +=
                (chosen.empty() ? "" : ", ") + ("pilots whose name holds " + *options.squadron);
        }
        source.selection += "; " + chosen;
    }
    return source;
}

}  // namespace sortiebook::cli
