// The combat record of a log: every sortie of every pilot (or of one), how it ended for the
// aircraft and for the pilot, who shot it down, and what it shot down and destroyed.
//
// Lines are matched by whole names. A line is about an aircraft when, after its clock stamp,
// it starts with exactly the aircraft's `Name:Aircraft` (or the AI slot a pilot took) and a
// blank or "(" follows; a victory is credited when the text after "by " is exactly that
// aircraft, or that aircraft and " and " the other shooter, or the other shooter, " and " and
// that aircraft. No name ever matches as a part of a longer one.
//
// A mission's sorties are kept until the mission ends, so a late line (a parachute landing, a
// kill credited after the shooter was lost) still counts for the sortie that flew the
// aircraft; then they go to the sink in the order of their seat lines. The record holds the
// log's own bytes; the faces decode and word them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sortiebook {

// What became of the aircraft, in the order of precedence: a later line of lower rank never
// overrides an earlier one of higher rank.
enum class AircraftFate : std::uint8_t {
    NotFlown,              // never took off
    InFlightAtLogEnd,      // the log ends with the sortie open and the aircraft up
    InFlightAtMissionEnd,  // the mission ends (or the next one starts) with it up
    LeftInFlight,          // the pilot left it up (refly, disconnect, another seat)
    Landed,
    Crashed,  // also "shot down by landscape"
    ShotDown,
};

// What became of the pilot (of the sortie's crew position), in the order of precedence.
enum class PilotFate : std::uint8_t {
    Unhurt,
    BailedOut,
    Wounded,
    HeavilyWounded,
    Captured,
    Killed,
};

enum class Army : std::uint8_t { Unknown, Red, Blue, None };

enum class VictoryKind : std::uint8_t { Air, SharedAir, Ground };

struct Victory {
    VictoryKind kind = VictoryKind::Air;
    // The victim as the line names it ("r01000", "Bob:Yak-3", "0_Static", " Bridge0").
    std::string victim;
    // A human of the same army, both armies known.
    bool friendly = false;
    // The armies `friendly` was told from, and whether each is the one chosen before the part
    // of the log a scan started at a cut read (then unknown to it).
    Army shooterArmy = Army::Unknown;
    Army victimArmy = Army::Unknown;
    bool shooterArmyBeforeCut = false;
    bool victimArmyBeforeCut = false;
};

// A sortie's clocks and the sortie itself hold their texts as `Text`: a Sortie owns them, a
// SortieView sees the bytes a scan holds while it gives the sortie.

// The seconds of a sortie's clocks, counted from its seat line. A clock that steps back by
// less than twelve hours is a line out of order, never a day passing.
template <class Text>
struct BasicSortieClock {
    bool known = false;
    Text text;  // as the line writes it: "8:33:05 PM", "20:15:30"
    std::int64_t seconds = 0;
};

template <class Text, class Victories>
struct BasicSortie {
    Text pilot;
    Text date;     // of the mission's start line: "Sep 15, 2013"; empty without one
    Text mission;  // the whole path: "net/dogfight/Place/Name.mis"
    bool coop = false;
    Text aircraft;  // the aircraft word of the seat, or the AI slot taken
    Army army = Army::Unknown;
    // The army is the one the pilot chose before the cut the scan started at.
    bool armyBeforeCut = false;
    BasicSortieClock<Text> seat;
    BasicSortieClock<Text> takeoff;
    BasicSortieClock<Text> end;
    // Takeoff to touchdown or loss (to the end for an aircraft still up); 0 when not flown.
    std::int64_t airborneSeconds = 0;
    AircraftFate aircraftFate = AircraftFate::NotFlown;
    PilotFate pilotFate = PilotFate::Unhurt;
    Text shotDownBy;  // the first "shot down by" text, when shot down
    Victories victories;
    bool hasState = false;
    Text state;  // the coop result's State, when a result block names the pilot

    int Count(VictoryKind kind) const {
        int n = 0;
        for (const Victory& v : victories) n += v.kind == kind;
        return n;
    }
};

using SortieClock = BasicSortieClock<std::string>;
using Sortie = BasicSortie<std::string, std::vector<Victory>>;
// Valid while the call that gives it lasts.
using SortieView = BasicSortie<std::string_view, std::span<const Victory>>;

SortieView ViewOf(const Sortie& sortie);
// The sortie's texts copied into `to`, whose room is used again.
void CopyInto(const SortieView& sortie, Sortie& to);

// Words sorties as a sink writes them, on any one thread: a part of the log read side by side
// words its own sorties, and only the bytes wait for the parts before it.
class SortieWording {
  public:
    virtual ~SortieWording() = default;
    // Appends the sortie's row to `out`.
    virtual void Word(const SortieView& sortie, std::string& out) = 0;
};

class SortieSink {
  public:
    virtual ~SortieSink() = default;
    virtual void OnSortie(const Sortie& sortie) = 0;
    // A sortie as a scan holds it while it gives it. A sink that words a sortie at once
    // takes it as it is; by default it is copied and given to OnSortie.
    virtual void OnSortieView(const SortieView& sortie) {
        CopyInto(sortie, copy_);
        OnSortie(copy_);
    }
    // A wording of this sink's rows for another thread, or none: then it takes sorties only.
    virtual std::unique_ptr<SortieWording> Wording() const { return nullptr; }
    // A row of a wording of this sink, in the sortie's turn; rows that follow one another
    // may come joined in one call where the sink says they can.
    virtual void OnWorded(std::string_view /*rows*/) {}
    // Whether OnWorded takes several rows joined: rows that need nothing between them.
    virtual bool JoinsWordedRows() const { return false; }

  private:
    Sortie copy_;  // the room OnSortieView copies into
};

struct SortieKinds {
    bool coop = true;
    bool dogfight = true;
};

// What a scan met, to tell why it gave no sortie.
struct SortieScanFacts {
    bool seated = false;  // a seat line of the pilot (of any pilot)
    bool missionStarted = false;
    bool wantedMissionStarted = false;  // a mission of the kinds asked for
    bool sortieGiven = false;

    void Add(const SortieScanFacts& other) {
        seated = seated || other.seated;
        missionStarted = missionStarted || other.missionStarted;
        wantedMissionStarted = wantedMissionStarted || other.wantedMissionStarted;
        sortieGiven = sortieGiven || other.sortieGiven;
    }
    bool operator==(const SortieScanFacts&) const = default;
};

class SortieScan {
  public:
    // Every pilot's sorties.
    SortieScan(SortieKinds kinds, SortieSink& sink);
    // One pilot's (the name in the log's bytes); Needles() then lets most lines pass.
    SortieScan(std::string_view pilot, SortieKinds kinds, SortieSink& sink);
    ~SortieScan();
    SortieScan(const SortieScan&) = delete;
    SortieScan& operator=(const SortieScan&) = delete;

    // One piece of the log, as LogReader gives it.
    void OnPiece(std::string_view piece);
    // The end of the log: open sorties are ended and given.
    void OnEnd();

    // A piece that holds none of these changes nothing this scan reports; all pieces matter
    // to a scan of every pilot (then one empty needle). Valid until the next OnPiece.
    std::span<const std::string_view> Needles() const;

    // The seats, missions and sorties met so far.
    SortieScanFacts Facts() const;

    // The scan starts at a cut, a mission start, with the log before it read by another: the
    // armies chosen there are not known here, and the sorties and victories that depend on
    // them say so. Before the first piece.
    void StartAtCut();
    // Each pilot's army as the last piece read leaves it, for the pilots who chose one in the
    // pieces read (for a scan that started at the log's start, every pilot met).
    void ForEachArmyChosen(const std::function<void(std::string_view name, Army army)>& f) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The clock stamp of a line and the text after it: "[8:33:05 PM] X" gives "8:33:05 PM" and
// "X"; "[Sep 15, 2013 8:33:05 PM] X" the same and the date "Sep 15, 2013"; "14:50:16 X"
// gives "14:50:16" and "X". A line without a stamp gives an empty clock and the whole line.
// The line's final line feed (and a carriage return before it) is left out.
struct StampedLine {
    std::string_view date;
    std::string_view clock;
    std::string_view text;
};
StampedLine SplitStamp(std::string_view line);

// Whether the scan takes the piece for a mission start: the lines the log can be cut at.
bool IsSortieMissionStart(std::string_view piece);

// Puts in a sortie of a scan started at a cut the armies chosen before the cut:
// `armyBefore(name)` is the pilot's army at the cut.
void ResolveArmiesBeforeCut(Sortie& sortie,
                            const std::function<Army(std::string_view name)>& armyBefore);

// Whether a victim destroyed by an aircraft counts as a ground victory: a stationary unit
// ("12_Static"), a moving unit or one of its members ("0_Chief", "0_Chief3") or a bridge
// (" Bridge0"); buildings and trees do not.
bool IsGroundVictim(std::string_view victim);

}  // namespace sortiebook
