// Missions kept in the order they came, to be given on later: a part of a log read side by
// side with the parts before it keeps its missions until theirs have been printed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/HistoryScan.h"
#include "scan/Spool.h"
#include "text/Utf8.h"

namespace sortiebook {

// A part's missions, kept until the parts before it have given theirs: their texts in UTF-8
// side by side, held in memory up to a budget and in a scratch file past it.
class KeptMissions final : public MissionSink {
    template <class Mission>
    static auto Fields(Mission& m) {
        return std::array{&m.dateStamp, &m.missionName, &m.startClock,
                          &m.endClock,  &m.aircraft,    &m.statusText};
    }
    struct Entry {
        std::array<std::uint32_t, 6> lengths{};
        bool hasStatus = false;
    };

  public:
    explicit KeptMissions(std::size_t budget = std::size_t{4} << 20) : spool_(budget) {}

    void OnMission(const MissionRecord& mission) override {
        Entry entry;
        entry.hasStatus = mission.hasStatus;
        std::string& held = spool_.Held();
        std::size_t i = 0;
        for (const WideText* field : Fields(mission)) {
            const std::size_t before = held.size();
            AppendUtf8(*field, held);
            entry.lengths[i++] = static_cast<std::uint32_t>(held.size() - before);
        }
        entries_.push_back(entry);
        spool_.Appended();
    }
    bool Empty() const { return entries_.empty(); }

    // Why the scratch file failed, once it did.
    const std::optional<ScratchFailure>& Failure() const { return spool_.Failure(); }

    // Gives each mission in turn, in the order they came; false when the scratch file failed.
    bool ForEach(MissionSink& sink) {
        if (!spool_.StartReading()) return false;
        MissionRecord mission;
        for (const Entry& entry : entries_) {
            std::size_t size = 0;
            for (const std::uint32_t length : entry.lengths) size += length;
            const auto bytes = spool_.Take(size);
            if (!bytes) return false;
            std::size_t at = 0;
            std::size_t i = 0;
            for (WideText* field : Fields(mission)) {
                *field = FromUtf8(bytes->substr(at, entry.lengths[i]));
                at += entry.lengths[i++];
            }
            mission.hasStatus = entry.hasStatus;
            sink.OnMission(mission);
        }
        return true;
    }

  private:
    Spool spool_;
    std::vector<Entry> entries_;
};

}  // namespace sortiebook
