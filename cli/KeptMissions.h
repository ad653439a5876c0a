// Missions kept in the order they came, to be given on later: a part of a log read side by
// side with the parts before it keeps its missions until theirs have been printed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "report/HistoryScan.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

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
    explicit KeptMissions(std::size_t budget = std::size_t{4} << 20) : budget_(budget) {}
    KeptMissions(const KeptMissions&) = delete;
    KeptMissions& operator=(const KeptMissions&) = delete;
    ~KeptMissions() {
        if (scratch_) std::fclose(scratch_);
    }

    void OnMission(const MissionRecord& mission) override {
        Entry entry;
        entry.hasStatus = mission.hasStatus;
        std::size_t i = 0;
        for (const WideText* field : Fields(mission)) {
            const std::size_t before = held_.size();
            AppendUtf8(*field, held_);
            entry.lengths[i++] = static_cast<std::uint32_t>(held_.size() - before);
        }
        entries_.push_back(entry);
        if (held_.size() > budget_) Spill();
    }
    bool Empty() const { return entries_.empty(); }

    // Gives each mission in turn, in the order they came; false when the scratch file failed.
    bool ForEach(MissionSink& sink) {
        if (scratch_) {
            Spill();
            if (failed_ || std::fflush(scratch_) != 0 || std::fseek(scratch_, 0, SEEK_SET) != 0) {
                return false;
            }
        }
        MissionRecord mission;
        std::size_t at = 0;
        for (const Entry& entry : entries_) {
            std::size_t size = 0;
            for (const std::uint32_t length : entry.lengths) size += length;
            if (held_.size() - at < size) {
                // The next stretch of the scratch file.
                held_.erase(0, at);
                at = 0;
                const std::size_t want = std::max(size, budget_);
                const std::size_t before = held_.size();
                held_.resize(before + want);
                held_.resize(before + std::fread(held_.data() + before, 1, want, scratch_));
                if (held_.size() < size) return false;
            }
            std::size_t i = 0;
            for (WideText* field : Fields(mission)) {
                *field = FromUtf8(std::string_view(held_).substr(at, entry.lengths[i]));
                at += entry.lengths[i++];
            }
            mission.hasStatus = entry.hasStatus;
            sink.OnMission(mission);
        }
        return true;
    }

  private:
    void Spill() {
        if (!scratch_ && !failed_) {
            scratch_ = std::tmpfile();
            failed_ = scratch_ == nullptr;
        }
        // Without a scratch file everything stays in memory.
        if (!scratch_) return;
        if (std::fwrite(held_.data(), 1, held_.size(), scratch_) != held_.size()) failed_ = true;
        held_.clear();
    }

    std::size_t budget_;
    std::string held_;
    std::vector<Entry> entries_;
    std::FILE* scratch_ = nullptr;
    bool failed_ = false;
};

}  // namespace sortiebook::cli
