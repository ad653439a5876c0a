#include "report/CombatFigures.h"

#include <cstdio>

#include "log/LogRules.h"

namespace sortiebook {

namespace {

// The date of a mission line ("Sep 15, 2013", "22.3.2009") as a stamp the date rules read: the
// date with the day's first second.
WideText StampOfDate(std::string_view date) {
    WideText stamp(date.begin(), date.end());
    stamp += u" 00:00:00";
    return stamp;
}

std::optional<double> Ratio(long long victories, long long per) {
    if (per == 0) return std::nullopt;
    return static_cast<double>(victories) / static_cast<double>(per);
}

}  // namespace

std::optional<double> CombatFigures::PerDeath() const { return Ratio(Victories(), deaths); }

std::optional<double> CombatFigures::PerAircraftLost() const { return Ratio(Victories(), losses); }

void CombatFigures::Add(const Sortie& sortie) {
    ++sorties;
    airborneSeconds += sortie.airborneSeconds;
    air += sortie.Count(VictoryKind::Air);
    shared += sortie.Count(VictoryKind::SharedAir);
    ground += sortie.Count(VictoryKind::Ground);
    const bool lost = sortie.aircraftFate == AircraftFate::ShotDown ||
                      sortie.aircraftFate == AircraftFate::Crashed;
    losses += lost;
    deaths += sortie.pilotFate == PilotFate::Killed;
    captures += sortie.pilotFate == PilotFate::Captured;

    const std::optional<StampDate> date =
        sortie.date.empty() ? std::nullopt : ParseDateStamp(StampOfDate(sortie.date));
    const long long victories = static_cast<long long>(sortie.victories.size());
    if (victories > 0 || lost) {
        MonthCombat& month = months[date ? date->year * 12 + date->month - 1 : kUnknownCombatMonth];
        month.victories += victories;
        month.losses += lost;
    }
}

void CombatFigures::Append(const CombatFigures& other) {
    sorties += other.sorties;
    airborneSeconds += other.airborneSeconds;
    air += other.air;
    shared += other.shared;
    ground += other.ground;
    losses += other.losses;
    deaths += other.deaths;
    captures += other.captures;
    for (const auto& [key, month] : other.months) {
        months[key].victories += month.victories;
        months[key].losses += month.losses;
    }
}

std::string RatioText(std::optional<double> ratio, std::string_view none) {
    if (!ratio) return std::string(none);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *ratio);
    return text;
}

CombatBook::CombatBook(const DateRange& dates, MissionFolders folders)
    : dates_(dates), folders_(folders) {}

void CombatBook::OnSortie(const Sortie& sortie) {
    // The missions a summary counts: under net/coop and net/dogfight unless any folder is
    // asked for, and on the days asked for.
    if (folders_ == MissionFolders::Net &&
        !IsMissionStart(std::string(kAnyFolderMissionKey) + sortie.mission)) {
        return;
    }
    if (dates_.Limited() && !dates_.Holds(StampOfDate(sortie.date))) return;
    byBytes_[sortie.pilot].Add(sortie);
}

const CombatFigures* CombatBook::Find(WideView pilot) const {
    const auto it = byName_.find(WideText(pilot));
    return it == byName_.end() ? nullptr : &it->second;
}

CombatFigures CombatBook::Of(WideView pilot) const {
    const CombatFigures* found = Find(pilot);
    return found ? *found : CombatFigures();
}

void CombatBook::DecodeNames(const CodePage& codePage) {
    // Each pilot's figures leave the one map as they come into the other: a server's million
    // pilots are not in both at once.
    for (auto it = byBytes_.begin(); it != byBytes_.end(); it = byBytes_.erase(it)) {
        const auto [at, added] = byName_.try_emplace(codePage.Decode(it->first));
        if (added) {
            at->second = std::move(it->second);
        } else {
            at->second.Append(it->second);
        }
    }
}

}  // namespace sortiebook
