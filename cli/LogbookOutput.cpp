#include "cli/LogbookOutput.h"

#include <utility>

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
    for (const std::string& log : options.logs) {
        if (!source.logs.empty()) source.logs += ", ";
        source.logs += log;
    }
    source.selection = options.kinds.coop && options.kinds.dogfight ? "cooperative and dogfight"
                       : options.kinds.coop                         ? "cooperative"
                                                                    : "dogfight";
    source.selection += options.modes.missions == MissionFolders::Any
                            ? " missions in any folder"
                            : " missions under net/coop and net/dogfight";
    if (options.modes.everySortie) source.selection += ", every sortie";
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
