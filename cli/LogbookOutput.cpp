#include "cli/LogbookOutput.h"

#include <utility>

#include "cli/Console.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

namespace {

class PilotPagePrinter final : public ReportPrinter {
  public:
    PilotPagePrinter(BufferedWriter& out, WideView pilot, PageSource source, bool everySortie)
        : out_(out), logbook_(ToUtf8(pilot), true, everySortie), source_(std::move(source)) {}
    void OnMission(const MissionRecord& mission) override { logbook_.Add(mission); }
    bool Finish() override {
        WritePilotPage(logbook_, source_, PageTo(out_));
        return out_.Finish();
    }

  private:
    BufferedWriter& out_;
    PilotLogbook logbook_;
    PageSource source_;
};

}  // namespace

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

PageOutput PageTo(BufferedWriter& out) {
    return [&out](std::string_view bytes) { out.Write(bytes); };
}

std::unique_ptr<ReportPrinter> MakePilotPagePrinter(BufferedWriter& out, WideView pilot,
                                                    PageSource source, bool everySortie) {
    return std::make_unique<PilotPagePrinter>(out, pilot, std::move(source), everySortie);
}

}  // namespace sortiebook::cli
