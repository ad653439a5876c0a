#include "cli/LogbookOutput.h"

#include <utility>

#include "cli/Console.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

namespace {

class PilotPagePrinter final : public ReportPrinter {
  public:
    PilotPagePrinter(BufferedWriter& out, WideView pilot, PageSource source, bool everySortie,
                     const CombatBook* combat)
        : out_(out),
          pilot_(pilot),
          logbook_(ToUtf8(pilot), true, everySortie),
          source_(std::move(source)),
          combat_(combat) {}
    void OnMission(const MissionRecord& mission) override { logbook_.Add(mission); }
    bool Finish() override {
        const CombatFigures* found = combat_ ? combat_->Find(pilot_) : nullptr;
        const CombatFigures none;
        WritePilotPage(logbook_, source_, PageTo(out_),
                       combat_ ? (found ? found : &none) : nullptr);
        return out_.Finish();
    }

  private:
    BufferedWriter& out_;
    WideText pilot_;
    PilotLogbook logbook_;
    PageSource source_;
    const CombatBook* combat_;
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
    source.selection = options.kinds.coop && options.kinds.dogfight ? "cooperative and dogfight"
                       : options.kinds.coop                         ? "cooperative"
                                                                    : "dogfight";
    source.selection += options.modes.missions == MissionFolders::Any
                            ? " missions in any folder"
                            : " missions under net/coop and net/dogfight";
    if (options.modes.everySortie) source.selection += ", every sortie";
    // The days and the pilots asked for, when asked for.
    const auto day = [](int date) {
        // Eight digits: the year is 1000 or later.
        const std::string digits = std::to_string(date);
        return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
    };
    if (options.dates.since) source.selection += ", from " + day(*options.dates.since);
    if (options.dates.until) source.selection += ", to " + day(*options.dates.until);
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
                                                    PageSource source, bool everySortie,
                                                    const CombatBook* combat) {
    return std::make_unique<PilotPagePrinter>(out, pilot, std::move(source), everySortie, combat);
}

}  // namespace sortiebook::cli
