// The logbook as one HTML page to look at: a pilot's totals, charts and missions, or a
// server's pilots, months and aircraft with a section per pilot. The page is self-contained
// (inline style, charts drawn as inline SVG, no resource from anywhere else), so it opens
// offline and from a mail attachment.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/DateStamp.h"
#include "report/CombatFigures.h"
#include "report/PilotSummary.h"
#include "scan/HistoryScan.h"
#include "text/WideText.h"

namespace sortiebook {

// Missions and the time flown in them.
struct FlightTotals {
    long long missions = 0;
    long long seconds = 0;

    bool operator==(const FlightTotals&) const = default;
};

// One line of the pilot's report, in UTF-8.
struct LogbookMission {
    std::string date;
    std::string mission;
    std::string start;
    std::string end;
    std::string elapsed;  // empty for a line without both clocks
    std::string aircraft;
    std::string status;
    bool hasStatus = false;
};

// Missions with one outcome group. `key` is a hash of the group, so that a mission's group is
// found without reading the text of every other.
struct OutcomeCount {
    WideText group;
    long long missions = 0;
    std::uint64_t key = 0;
};

// A pilot's history summed up as the missions arrive: the summary, and the months and the
// outcomes. It grows with the pilot's aircraft, months and kinds of outcome, not with the log;
// the missions themselves are kept only when asked for (a one-pilot page lists them, a server
// page does not).
struct PilotLogbook {
    PilotLogbook(std::string pilotName, bool keepTheMissions)
        : name(std::move(pilotName)), keepMissions(keepTheMissions) {}
    // With every sortie reported, the seat changes are counted apart (see PilotSummary).
    PilotLogbook(std::string pilotName, bool keepTheMissions, bool everySortie)
        : PilotLogbook(std::move(pilotName), keepTheMissions) {
        summary.seatChangesApart = everySortie;
    }

    std::string name;  // UTF-8
    bool keepMissions = false;

    // Missions, time flown, first and last date and the aircraft, as the summary gives them.
    PilotSummary summary;
    // Mission counts by OutcomeGroup of the outcomes that end the flight (EndsFlight), the
    // others under "no outcome", in order of first appearance; groups past the first
    // kMaxOutcomeGroups are counted under "other".
    std::vector<OutcomeCount> outcomes;
    std::vector<LogbookMission> missions;
    // The missions whose end clock steps back from the start (see PilotSummary), kept always:
    // the page lists them.
    std::vector<LogbookMission> clockOutOfOrder;

    static constexpr std::size_t kMaxOutcomeGroups = 32;

    void Add(const MissionRecord& mission);
    FlightTotals Totals() const { return {summary.missions, summary.seconds}; }
    // The months flown, keyed by year * 12 + month - 1.
    std::map<int, FlightTotals> Months() const;
    // The missions whose date stamp cannot be read.
    FlightTotals DateUnknown() const;

  private:
    static constexpr int kNoMonth = -2;
    static constexpr int kUnknownMonth = -1;
    void CloseMonth();

    // The month of the latest mission is summed apart and added to the others when another
    // month comes: a pilot's next mission is mostly in the same month, and a server's
    // thousands of logbooks then take no lookup in memory far away for each mission.
    int openMonth_ = kNoMonth;
    FlightTotals open_;
    // Sorted by month; a log in time order only appends.
    std::vector<std::pair<int, FlightTotals>> months_;
    FlightTotals dateUnknown_;
};

// The group an outcome is counted in: its first words, those after a "by" (the other side,
// different every time) left out: "shot down by …", "was killed", "Landed at Airfield".
// A mission without an outcome is counted as "no outcome".
WideText OutcomeGroup(WideView status);
// Whether the outcome ends the flight (landed, crashed, shot down, killed, captured, bailed
// out, ditched, KIA, hit the silk, destroyed, lost), in any letter case. Only these are counted
// by their group on the page; the others ("In Flight", "damaged on the ground", "turned landing
// lights off", "seat occupied by …") as "no outcome".
bool EndsFlight(WideView status);

// What the page was made from, shown under its heading (UTF-8, escaped by the page).
struct PageSource {
    std::string logs;       // the log's file names
    std::string selection;  // the kinds of mission and the modes
    // A page written again and again as the log is followed: a browser showing it reloads it
    // every so many seconds, and it tells when it was last brought up to date. 0 for a page
    // written once.
    int refreshSeconds = 0;
    // Every sortie reported: the server's page counts sorties, not missions (a pilot's page
    // tells by the pilot's logbook).
    bool sorties = false;
};

// What the page says of the missions it holds: the kinds, the folders, every sortie and the
// days asked for.
std::string PageSelection(MissionKinds kinds, const ScanModes& modes, const DateRange& dates);

// Receives the page in pieces as it is written.
using PageOutput = std::function<void(std::string_view)>;

// The one pilot's page: totals, charts of aircraft, months and outcomes, and the whole report
// as a table (the pilot's missions must have been kept). With `combat`, the pilot's combat
// figures under the totals.
void WritePilotPage(const PilotLogbook& pilot, const PageSource& source, const PageOutput& out,
                    const CombatFigures* combat = nullptr);
// How much of a server's pilots the page shows, so that it stays a page to open at any size.
struct ServerPageLimits {
    // The pilots who flew the most get a section each.
    std::size_t sections = 300;
    // The pilots table and the names of the pilots who flew nothing stop past this many bytes;
    // a line says how many are left out.
    std::size_t listBytes = std::size_t{40} << 20;
};

// What a server's page adds up over its pilots: the totals, the months, the aircraft and the
// first and last mission. The pilots are added in the order of the list.
struct ServerSums {
    FlightTotals totals;
    std::map<int, FlightTotals> months;
    FlightTotals dateUnknown;
    std::map<std::string, FlightTotals> aircraft;
    std::map<std::string, long long> aircraftPilots;  // how many pilots flew each
    WideText first, last;
    long long firstOrder = 0, lastOrder = 0;

    void Add(const PilotLogbook& pilot);
};

// The order of a server's pilots table, of `count` pilots: most time flown first, then most
// missions, then as given.
std::vector<std::uint32_t> PilotsByTimeFlown(
    std::size_t count, const std::function<FlightTotals(std::size_t)>& totalsOf);

// A server's pilots in the order of the pilot list, as its page reads them. The pilots with a
// logbook are kept whole; the others flew nothing and are made, one at a time, from their
// name, so that a server of a million seats is not a million logbooks in memory.
class ServerPilots {
  public:
    // Every pilot's logbook, in the order of the list.
    explicit ServerPilots(std::span<const PilotLogbook> all);
    // As many pilots as `slotOf` has places: a pilot has the logbook of `kept` its place gives,
    // or at kNameOnly, only the name `nameOf` gives for its place.
    static constexpr std::uint32_t kNameOnly = UINT32_MAX;
    ServerPilots(std::span<const PilotLogbook> kept, std::vector<std::uint32_t> slotOf,
                 std::function<std::string(std::size_t)> nameOf);
    // A server too big to keep every logbook: the pilots' totals by place and their sums, made
    // beforehand; a pilot at kNameOnly is made by `fill` from its place, which gives its name
    // and, for one who flew, its summary.
    ServerPilots(std::span<const PilotLogbook> kept, std::vector<std::uint32_t> slotOf,
                 std::function<FlightTotals(std::size_t)> totalsOf, ServerSums sums,
                 std::function<void(std::size_t, PilotLogbook&)> fill);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    FlightTotals Totals(std::size_t place) const;
    // Whether the pilot has a logbook kept (one made from a name holds nothing else).
    bool Kept(std::size_t place) const { return slotOf_.empty() || slotOf_[place] != kNameOnly; }
    // The pilot's logbook; one made from a name lasts until the next is asked for.
    const PilotLogbook& operator[](std::size_t place) const;
    // The sums over every pilot, when made beforehand.
    const ServerSums* Sums() const { return sums_ ? &*sums_ : nullptr; }

  private:
    std::span<const PilotLogbook> kept_;
    std::vector<std::uint32_t> slotOf_;  // by place, when not every pilot is kept
    std::size_t count_;
    std::function<void(std::size_t, PilotLogbook&)> fill_;
    std::function<FlightTotals(std::size_t)> totalsOf_;  // with the sums
    std::optional<ServerSums> sums_;
    mutable PilotLogbook named_{std::string(), false};
};

// The server's page: the pilots table (most time flown first), the server's months and
// aircraft, and a section per pilot in the table's order, for as many as the limits allow.
// `emptyNote`, when the page holds no mission, says why, under the title (UTF-8, escaped by
// the page). With `combat`, the page also holds the pilots by victories, the victories and
// losses per month and each pilot's figures.
void WriteServerPage(std::span<const PilotLogbook> pilots, const PageSource& source,
                     const PageOutput& out, std::string_view emptyNote = {},
                     const ServerPageLimits& limits = {}, const CombatBook* combat = nullptr);
void WriteServerPage(const ServerPilots& pilots, const PageSource& source, const PageOutput& out,
                     std::string_view emptyNote = {}, const ServerPageLimits& limits = {},
                     const CombatBook* combat = nullptr);

// Text for HTML and SVG content and attribute values: & < > " ' as references, control
// characters other than tab and line ends as U+FFFD.
std::string EscapeHtml(std::string_view utf8);

}  // namespace sortiebook
