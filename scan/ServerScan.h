// The scan of a log for every pilot's missions at once: the state machine of HistoryScan run
// for each pilot side by side, in one pass over the log. The pilots are learned from the seat
// lines as the scan meets them, so no pass for the roster comes first. Every pilot's missions
// are exactly those a HistoryScan for that pilot reports, in the same order.
//
// Between mission starts every pilot is in the same mission, so the mission's values are kept
// once; a pilot's own values are kept only while it flies or awaits its result. Which pilots a
// line concerns is answered by lookups: the seat text and the "Name:" value by a hash table,
// "the line names the pilot" for the pilots flying a dogfight by a filter on the first two
// bytes of their names and a compare with the flying names that start with those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogReader.h"
#include "scan/HistoryScan.h"
#include "scan/NameStore.h"
#include "scan/SortieRules.h"
#include "text/CodePage.h"

namespace sortiebook {

class ServerSink {
  public:
    virtual ~ServerSink() = default;
    // `pilot` indexes the names the scan was given.
    virtual void OnMission(std::size_t pilot, const MissionRecord& mission) = 0;
};

class NameIndex;
class FlyingNames;

class ServerScan {
  public:
    // `pilots` are names in the log's own bytes known before the scan, such as the roster
    // gives; every other name that takes a seat is learned as the scan meets it.
    ServerScan(std::span<const std::string> pilots, MissionKinds kinds, const CodePage& codePage,
               ServerSink& sink, ScanModes modes = {});
    ~ServerScan();
    ServerScan(const ServerScan&) = delete;
    ServerScan& operator=(const ServerScan&) = delete;

    // As HistoryScan::OnPiece, for every pilot.
    void OnPiece(std::string_view piece, std::string_view previousPrefix);
    void OnEnd();

    // A piece that holds none of these can change no pilot's state. Valid until the next
    // OnPiece.
    std::span<const std::string_view> Needles();
    // Whether a mission start may need the piece before it (some pilot flies).
    bool NeedsPreviousPiece() const { return flying_ != 0; }

    // The sorties held open: each is written as a mission when a mission start closes them.
    std::size_t OpenSorties() const { return active_.size(); }

    // Whether the open mission is cooperative (as the rules of its folders say).
    bool InCoopMission() const { return open_.coop; }

    // The pilot's phase, as its own HistoryScan would be in.
    ScanPhase PhaseOf(std::size_t pilot) const;
    // The names given, then the names learned, in the order of their first seat line: a
    // sink's `pilot` indexes these. Learning may move them: a view of one is valid until the
    // next OnPiece.
    const NameStore& Names() const { return names_; }
    // The names, taken from the scan, which can do nothing more but be destroyed.
    NameStore TakeNames() { return std::move(names_); }

  private:
    struct PilotState {
        std::uint64_t mission = 0;  // the mission `phase` belongs to
        std::uint32_t sortie = 0;   // its values while it flies or awaits its result
        ScanPhase phase = ScanPhase::SeekingMission;
    };
    // A pilot's values while it flies or awaits its result, as bytes of the log, kept one after
    // another in one buffer: the aircraft token (its crew position included, which starts with
    // the aircraft), the start clock, the latest line naming the actor (empty before one), the
    // end clock and the status. The seat tag (pilot ":" aircraft token) and the actor tag
    // (pilot ":" aircraft) start with the pilot's name, which the names hold.
    struct Sortie {
        std::uint32_t pilot = 0;
        std::uint32_t activeAt = 0;  // its place in active_
        std::uint32_t capacity = 0;
        std::uint32_t tokenSize = 0;
        std::uint32_t aircraftSize = 0;
        std::uint32_t startSize = 0;
        std::uint32_t sightingSize = 0;
        std::uint32_t endSize = 0;
        std::uint32_t statusSize = 0;
        std::unique_ptr<char[]> bytes;

        std::string_view Part(std::size_t at, std::size_t size) const {
            return std::string_view(bytes.get() + at, size);
        }
        std::string_view Token() const { return Part(0, tokenSize); }
        std::string_view Aircraft() const { return Part(0, aircraftSize); }
        std::string_view StartClock() const { return Part(tokenSize, startSize); }
        std::size_t SightingAt() const { return std::size_t{tokenSize} + startSize; }
        std::string_view LastSighting() const { return Part(SightingAt(), sightingSize); }
        std::size_t EndAt() const { return SightingAt() + sightingSize; }
        std::string_view EndClock() const { return Part(EndAt(), endSize); }
        std::string_view StatusText() const { return Part(EndAt() + endSize, statusSize); }
        // Room for `size` bytes, those before `keep` kept: views of the bytes stay valid while
        // there is room.
        void Reserve(std::size_t size, std::size_t keep);
        // Copies the text to `at`, the bytes before it kept.
        void Put(std::size_t at, std::string_view text);
        // The aircraft token and the start clock; the values after them are cleared.
        void SetSeat(std::string_view token, std::size_t aircraftSize, std::string_view clock);
        // The values from the latest sighting on are replaced.
        void SetSighting(std::string_view line);
        // The values from the end clock on are replaced.
        void SetEnd(std::string_view clock);
        void SetStatus(std::string_view status);
    };

    // The index of the name, added to the names if new.
    std::uint32_t Learn(std::string_view name);
    void StartMission(std::string_view piece, std::string_view previousPrefix);
    void EndMission(std::string_view piece);
    void WatchFlying(std::string_view piece);
    void TakeSeat(std::size_t pilot, std::string_view cutSeatLine);
    // A pilot's sortie as the rules act on it.
    struct Held;
    // The pilot leaves its sortie in `phase` of the open mission.
    void Leave(std::uint32_t sortie, ScanPhase phase);
    void Write(const Sortie& sortie, bool withStatus);

    NameStore names_;
    std::unique_ptr<NameIndex> index_;
    std::unique_ptr<FlyingNames> flyingNames_;
    MissionKinds kinds_;
    ScanModes modes_;
    const CodePage& codePage_;
    ServerSink& sink_;

    std::vector<PilotState> pilots_;
    std::vector<Sortie> sorties_;
    std::vector<std::uint32_t> freeSorties_;
    std::vector<std::uint32_t> active_;         // every sortie in use
    std::vector<std::uint32_t> awaitingState_;  // the sorties awaiting "State:"
    std::size_t flying_ = 0;
    std::size_t seekingResult_ = 0;

    // The open mission, shared by every pilot.
    std::uint64_t mission_ = 0;  // counts mission starts
    bool missionOpen_ = false;
    bool seatsOpen_ = false;  // no "Mission END" yet: a pilot may still take a seat
    OpenMission open_;

    std::vector<std::string_view> needles_;
    std::vector<std::size_t> named_;  // the flying pilots a piece names
    std::string tag_;                 // a seat or actor tag, put together to be looked for
    MissionRecord record_;
    std::uint64_t recordMission_ = UINT64_MAX;  // the mission whose values record_ holds
};

// Feeds the scan the rest of the log, passing over the pieces that can change nothing.
// Does not end the scan, so the files of a log kept in several files can follow.
void FeedScan(LogReader& reader, ServerScan& scan);

}  // namespace sortiebook
