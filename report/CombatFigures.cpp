#include "report/CombatFigures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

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

std::size_t CombatBookBudget() {
    if (const char* wanted = std::getenv("SORTIEBOOK_COMBAT_BUDGET")) {
        const long long bytes = std::strtoll(wanted, nullptr, 10);
        if (bytes > 0) return static_cast<std::size_t>(bytes);
    }
    return std::size_t{4} << 20;
}

namespace {

// A name and its figures as a record of a run: its size, the name's length and code units,
// the eight counts, and the months.
template <class T>
void Put(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

template <class T>
T Take(std::string_view& in) {
    T value;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return value;
}

template <class Key>
void PutRecord(std::string& out, const Key& key, const CombatFigures& f) {
    const std::size_t at = out.size();
    Put<std::uint32_t>(out, 0);
    Put(out, static_cast<std::uint32_t>(key.size()));
    out.append(reinterpret_cast<const char*>(key.data()),
               key.size() * sizeof(typename Key::value_type));
    for (const long long count : {f.sorties, f.airborneSeconds, f.air, f.shared, f.ground, f.losses,
                                  f.deaths, f.captures}) {
        Put(out, count);
    }
    Put(out, static_cast<std::uint32_t>(f.months.size()));
    for (const auto& [month, combat] : f.months) {
        Put<std::int32_t>(out, month);
        Put(out, combat.victories);
        Put(out, combat.losses);
    }
    const auto size = static_cast<std::uint32_t>(out.size() - at - sizeof(std::uint32_t));
    std::memcpy(out.data() + at, &size, sizeof size);
}

template <class Key>
void TakeRecord(std::string_view record, Key& key, CombatFigures& f) {
    key.resize(Take<std::uint32_t>(record));
    const std::size_t bytes = key.size() * sizeof(typename Key::value_type);
    std::memcpy(key.data(), record.data(), bytes);
    record.remove_prefix(bytes);
    for (long long* count : {&f.sorties, &f.airborneSeconds, &f.air, &f.shared, &f.ground,
                             &f.losses, &f.deaths, &f.captures}) {
        *count = Take<long long>(record);
    }
    f.months.clear();
    for (std::uint32_t n = Take<std::uint32_t>(record); n > 0; --n) {
        const int month = Take<std::int32_t>(record);
        MonthCombat combat;
        combat.victories = Take<long long>(record);
        combat.losses = Take<long long>(record);
        f.months.emplace_hint(f.months.end(), month, combat);
    }
}

// What a name and its figures take in memory besides the name's characters and the months:
// the entry, its node or place, its hash, the allocations' own bytes, and its record once the
// entries held are sealed into a run. And what a month takes.
constexpr std::size_t kHeldBytes = sizeof(std::pair<WideText, CombatFigures>) + 160;
constexpr std::size_t kMonthBytes = 64;

// The stretch of a run's records read from the scratch file at once.
constexpr std::size_t kWindow = std::size_t{32} << 10;

}  // namespace

// Runs of records sorted by their keys, each kept in the scratch file; in memory while the
// book fits in one (the last), or once the scratch file failed (a run written before can then
// no longer be read, which a read tells).
template <class Key>
class CombatBook::Runs {
    struct Run {
        std::string bytes;  // when held
        std::uint64_t at;   // where it starts in the scratch file
        std::uint64_t size;
        bool held;
    };

  public:
    void Add(std::string bytes, bool last) {
        const std::uint64_t size = bytes.size();
        const bool hold = (last && scratch_.Size() == 0) || scratch_.Failure();
        if (!hold) {
            const std::uint64_t at = scratch_.Size();
            if (scratch_.Append(bytes)) {
                runs_.push_back(Run{{}, at, size, false});
                return;
            }
        }
        runs_.push_back(Run{std::move(bytes), 0, size, true});
    }
    // Why the scratch file failed, once a read of it did. (Records it could not take are
    // held in memory.)
    std::optional<ScratchFailure> ReadFailure() const {
        return readFailed_ ? scratch_.Failure() : std::nullopt;
    }

    // One run read record by record from its start.
    class Cursor {
      public:
        Cursor(Runs& runs, std::size_t run) : runs_(&runs), run_(run) {}

        // The next record, valid until the next call; none at the run's end or once the
        // scratch file failed.
        bool Next(std::string_view& record) {
            std::uint32_t size = 0;
            if (!Have(sizeof size)) return false;
            std::memcpy(&size, Bytes().data() + at_, sizeof size);
            if (!Have(sizeof size + std::size_t{size})) return false;
            record = std::string_view(Bytes()).substr(at_ + sizeof size, size);
            at_ += sizeof size + std::size_t{size};
            return true;
        }

      private:
        const Run& TheRun() const { return runs_->runs_[run_]; }
        const std::string& Bytes() const { return TheRun().held ? TheRun().bytes : window_; }
        // Whether `size` bytes from at_ on are there, the next stretch read when needed.
        bool Have(std::size_t size) {
            if (TheRun().held) return TheRun().bytes.size() - at_ >= size;
            if (window_.size() - at_ >= size) return true;
            window_.erase(0, at_);
            at_ = 0;
            const std::uint64_t left = TheRun().size - read_;
            if (window_.size() + left < size) return false;
            const auto want = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(size - window_.size(), kWindow), left));
            const std::size_t before = window_.size();
            window_.resize(before + want);
            if (!runs_->scratch_.ReadAt(window_.data() + before, want, TheRun().at + read_)) {
                runs_->readFailed_ = true;
                window_.resize(before);
                return false;
            }
            read_ += want;
            return true;
        }

        Runs* runs_;
        std::size_t run_;
        std::string window_;      // a stretch of the scratch file's run
        std::size_t at_ = 0;      // the next record in the run held, or in the window
        std::uint64_t read_ = 0;  // the run's bytes read into the window
    };

    std::size_t Count() const { return runs_.size(); }

  private:
    std::vector<Run> runs_;
    ScratchFile scratch_;
    bool readFailed_ = false;
};

// The records of every run in the order of their keys, those of one key added up.
template <class Key, class Less>
class CombatBook::Merged {
  public:
    explicit Merged(Runs<Key>& runs) {
        heads_.reserve(runs.Count());
        for (std::size_t run = 0; run < runs.Count(); ++run) {
            heads_.push_back(Head{typename Runs<Key>::Cursor(runs, run), {}, {}});
            if (Advance(heads_.back())) heap_.push_back(run);
        }
        std::make_heap(heap_.begin(), heap_.end(), After{heads_});
    }

    // The next key and its figures; false at the end (or once the scratch file failed).
    bool Next(Key& key, CombatFigures& figures) {
        if (heap_.empty()) return false;
        std::swap(key, TakeLeast(figures));
        CombatFigures more;
        while (!heap_.empty() && heads_[heap_.front()].key == key) {
            TakeLeast(more);
            figures.Append(more);
        }
        return true;
    }

  private:
    struct Head {
        typename Runs<Key>::Cursor cursor;
        Key key;
        CombatFigures figures;
    };
    // Whether the head of one run comes after that of another: the heap's first is the least.
    struct After {
        const std::vector<Head>& heads;
        bool operator()(std::size_t a, std::size_t b) const {
            return Less()(heads[b].key, heads[a].key);
        }
    };

    static bool Advance(Head& head) {
        std::string_view record;
        if (!head.cursor.Next(record)) return false;
        TakeRecord(record, head.key, head.figures);
        return true;
    }
    // Takes the least head's figures into `figures` and moves its run on; its key is
    // returned, to be moved from.
    Key& TakeLeast(CombatFigures& figures) {
        std::pop_heap(heap_.begin(), heap_.end(), After{heads_});
        const std::size_t run = heap_.back();
        Head& head = heads_[run];
        taken_ = std::move(head.key);
        std::swap(figures, head.figures);
        if (Advance(head)) {
            std::push_heap(heap_.begin(), heap_.end(), After{heads_});
        } else {
            heap_.pop_back();
        }
        return taken_;
    }

    std::vector<Head> heads_;
    std::vector<std::size_t> heap_;  // the runs not yet at their end
    Key taken_;
};

bool CombatBook::NameLess::operator()(WideView a, WideView b) const {
    const int folded = CompareFolded(a, b);
    return folded != 0 ? folded < 0 : a < b;
}

CombatBook::CombatBook(const DateRange& dates, MissionFolders folders, std::size_t budget)
    : dates_(dates), folders_(folders), budget_(budget) {}

CombatBook::~CombatBook() = default;

void CombatBook::OnSortie(const Sortie& sortie) {
    // The missions a summary counts: under net/coop and net/dogfight unless any folder is
    // asked for, and on the days asked for.
    if (folders_ == MissionFolders::Net &&
        !IsMissionStart(std::string(kAnyFolderMissionKey) + sortie.mission)) {
        return;
    }
    if (dates_.Limited() && !dates_.Holds(StampOfDate(sortie.date))) return;
    const auto [it, added] = byBytes_.try_emplace(sortie.pilot);
    const std::size_t months = it->second.months.size();
    it->second.Add(sortie);
    if (added) heldBytes_ += kHeldBytes + sortie.pilot.size();
    heldBytes_ += (it->second.months.size() - months) * kMonthBytes;
    if (heldBytes_ > budget_) SealBytes(false);
}

void CombatBook::SealBytes(bool last) {
    if (!bytesRuns_) bytesRuns_ = std::make_unique<Runs<std::string>>();
    std::vector<const std::pair<const std::string, CombatFigures>*> held;
    held.reserve(byBytes_.size());
    for (const auto& entry : byBytes_) held.push_back(&entry);
    std::sort(held.begin(), held.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string bytes;
    for (const auto* entry : held) PutRecord(bytes, entry->first, entry->second);
    held = {};
    // The buckets stay for the next run's names.
    if (last) {
        byBytes_ = {};
    } else {
        byBytes_.clear();
    }
    heldBytes_ = 0;
    bytesRuns_->Add(std::move(bytes), last);
}

void CombatBook::SealNames(bool last) {
    if (!nameRuns_) nameRuns_ = std::make_unique<NameRuns>();
    std::sort(byName_.begin(), byName_.end(),
              [](const auto& a, const auto& b) { return NameLess()(a.first, b.first); });
    std::string bytes;
    for (std::size_t i = 0; i < byName_.size();) {
        // Names that decode alike are one pilot's.
        std::size_t j = i + 1;
        for (; j < byName_.size() && byName_[j].first == byName_[i].first; ++j) {
            byName_[i].second.Append(byName_[j].second);
        }
        PutRecord(bytes, byName_[i].first, byName_[i].second);
        i = j;
    }
    byName_ = {};
    heldBytes_ = 0;
    nameRuns_->Add(std::move(bytes), last);
}

void CombatBook::DecodeNames(const CodePage& codePage) {
    SealBytes(true);
    {
        Merged<std::string, std::less<>> merged(*bytesRuns_);
        std::string bytes;
        CombatFigures figures;
        while (merged.Next(bytes, figures)) {
            WideText name = codePage.Decode(bytes);
            heldBytes_ +=
                kHeldBytes + name.size() * sizeof(char16_t) + figures.months.size() * kMonthBytes;
            byName_.emplace_back(std::move(name), std::move(figures));
            figures = CombatFigures();
            if (heldBytes_ > budget_) SealNames(false);
        }
        if (!failure_) failure_ = bytesRuns_->ReadFailure();
    }
    bytesRuns_.reset();
    SealNames(true);
}

void CombatBook::Restart() const {
    pass_ = std::make_unique<NamesMerged>(*nameRuns_);
    asked_ = false;
    group_.clear();
    Pull();
}

void CombatBook::Pull() const {
    haveNext_ = pass_->Next(nextName_, nextFigures_);
    if (!failure_) failure_ = nameRuns_->ReadFailure();
}

const CombatFigures* CombatBook::Find(WideView pilot) const {
    if (!nameRuns_) return nullptr;
    if (!pass_ || (asked_ && CompareFolded(pilot, askedLast_) < 0)) Restart();
    if (!asked_ || CompareFolded(pilot, askedLast_) > 0) {
        // The names past those asked for last, up to those equal to this one but for case.
        asked_ = true;
        askedLast_.assign(pilot);
        group_.clear();
        while (haveNext_ && CompareFolded(nextName_, pilot) < 0) Pull();
        while (haveNext_ && CompareFolded(nextName_, pilot) == 0) {
            group_.emplace_back(std::move(nextName_), std::move(nextFigures_));
            Pull();
        }
    }
    for (const auto& [name, figures] : group_) {
        if (name == pilot) return &figures;
    }
    return nullptr;
}

CombatFigures CombatBook::Of(WideView pilot) const {
    const CombatFigures* found = Find(pilot);
    return found ? *found : CombatFigures();
}

}  // namespace sortiebook
