// A pilot's combat figures added up from the sorties of the combat record: sorties, time
// airborne, victories, losses, deaths and captures, and the victories and losses month by
// month for the server's page. Only the sorties of the missions a summary counts are added:
// the same kinds, folders and days.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "log/DateStamp.h"
#include "scan/HistoryScan.h"
#include "scan/SortieScan.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {

// Victories and aircraft lost in one month.
struct MonthCombat {
    long long victories = 0;
    long long losses = 0;

    bool operator==(const MonthCombat&) const = default;
};

struct CombatFigures {
    long long sorties = 0;          // every seat taken, as the sorties command lists them
    long long airborneSeconds = 0;  // takeoff to touchdown or loss
    long long air = 0;              // aircraft shot down alone
    long long shared = 0;           // aircraft shot down with another shooter
    long long ground = 0;           // units and bridges destroyed
    long long losses = 0;           // aircraft shot down or crashed
    long long deaths = 0;           // the pilot killed
    long long captures = 0;         // the pilot captured
    // Keyed by year * 12 + month - 1; a sortie whose mission date cannot be read under -1.
    std::map<int, MonthCombat> months;

    // Air, shared and ground victories together.
    long long Victories() const { return air + shared + ground; }
    // The victories per death and per aircraft lost; none without a death or a loss.
    std::optional<double> PerDeath() const;
    std::optional<double> PerAircraftLost() const;

    void Add(const Sortie& sortie);
    void Append(const CombatFigures& other);
};

inline constexpr int kUnknownCombatMonth = -1;

// A ratio with two decimals ("2.50"); `none` for none.
std::string RatioText(std::optional<double> ratio, std::string_view none = "-");

// Every pilot's figures from the sorties given to it, those of the missions asked for only.
class CombatBook final : public SortieSink {
  public:
    CombatBook(const DateRange& dates, MissionFolders folders);

    void OnSortie(const Sortie& sortie) override;

    // The figures by the pilot's name decoded; none for a pilot without a sortie.
    const CombatFigures* Find(WideView pilot) const;
    // The same, zeros for a pilot without a sortie.
    CombatFigures Of(WideView pilot) const;
    // Decodes the names the sorties gave, once they are all in.
    void DecodeNames(const CodePage& codePage);

  private:
    DateRange dates_;
    MissionFolders folders_;
    std::unordered_map<std::string, CombatFigures> byBytes_;
    std::map<WideText, CombatFigures> byName_;
};

}  // namespace sortiebook
