// A pilot's combat figures added up from the sorties of the combat record: sorties, time
// airborne, victories, losses, deaths and captures, and the victories and losses month by
// month for the server's page. Only the sorties of the missions a summary counts are added:
// the same kinds, folders and days.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/ScratchFile.h"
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

// The bytes of figures a book holds in memory while they are added up and again while they
// are read: 4 MiB, or the number SORTIEBOOK_COMBAT_BUDGET gives, to try the scratch file on a
// small log.
std::size_t CombatBookBudget();

// Every pilot's figures from the sorties given to it, those of the missions asked for only.
// Past the budget the figures held are sorted and kept in a scratch file, in runs that are
// read back together in the order of the pilot list: a server's million pilots take a few
// megabytes of memory.
class CombatBook final : public SortieSink {
  public:
    CombatBook(const DateRange& dates, MissionFolders folders,
               std::size_t budget = CombatBookBudget());
    ~CombatBook() override;
    CombatBook(const CombatBook&) = delete;
    CombatBook& operator=(const CombatBook&) = delete;

    void OnSortie(const Sortie& sortie) override;

    // The figures by the pilot's name decoded; none for a pilot without a sortie. Valid until
    // the next call. Names asked for in the order of the pilot list (those equal but for case
    // in any order) are found in one pass over the book; a name that comes before the one
    // asked for last starts the pass again.
    const CombatFigures* Find(WideView pilot) const;
    // The same, zeros for a pilot without a sortie.
    CombatFigures Of(WideView pilot) const;
    // Decodes the names the sorties gave, once they are all in.
    void DecodeNames(const CodePage& codePage);
    // Why the scratch file failed, once a read of it did: the figures asked for since then
    // are missing. (A scratch file that cannot be made leaves the figures in memory.)
    const std::optional<ScratchFailure>& Failure() const { return failure_; }

  private:
    template <class Key>
    class Runs;
    template <class Key, class Less>
    class Merged;
    struct NameLess {
        bool operator()(WideView a, WideView b) const;
    };
    using NameRuns = Runs<WideText>;
    using NamesMerged = Merged<WideText, NameLess>;

    // The figures held by the names' bytes sorted into a run; the last one stays in memory
    // when it is the only one.
    void SealBytes(bool last);
    // The same of the figures held by the names decoded, those of one name added up.
    void SealNames(bool last);
    // The book read again from its start.
    void Restart() const;
    // The next name and its figures of the pass, or none at its end.
    void Pull() const;

    DateRange dates_;
    MissionFolders folders_;
    std::size_t budget_;
    // While the sorties come in: the figures by the names' bytes, and the runs sealed.
    std::unordered_map<std::string, CombatFigures> byBytes_;
    std::size_t heldBytes_ = 0;
    std::unique_ptr<Runs<std::string>> bytesRuns_;
    // While the names are decoded: the figures by name, and the runs sealed.
    std::vector<std::pair<WideText, CombatFigures>> byName_;
    std::unique_ptr<NameRuns> nameRuns_;
    // A pass over the book: the names equal but for case to the one asked for last, and the
    // name after them.
    mutable std::unique_ptr<NamesMerged> pass_;
    mutable bool asked_ = false;
    mutable WideText askedLast_;
    mutable std::vector<std::pair<WideText, CombatFigures>> group_;
    mutable bool haveNext_ = false;
    mutable WideText nextName_;
    mutable CombatFigures nextFigures_;
    mutable std::optional<ScratchFailure> failure_;
};

}  // namespace sortiebook
