#include "scan/SortieRun.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "log/LogRules.h"
#include "scan/Spool.h"

namespace sortiebook {

namespace {

// The sorties held by all parts together in memory while the log is read: past it, the part
// that keeps one more spills what it holds to a scratch file.
constexpr std::size_t kKeptBytes = std::size_t{8} << 20;
// Room past the budget for the sortie that goes past it.
constexpr std::size_t kKeptSlack = std::size_t{64} << 10;
// The most bytes of worded rows kept as one, for a sink that takes them joined: given in one
// write of that size, they go from the bytes kept to the output with no copy between.
constexpr std::size_t kMostJoinedBytes = std::size_t{1} << 20;

// The log is read in parts of about this many times the smallest part (16 MiB), more of them
// than threads: a thread that ends its part takes the next one, so the threads end together,
// and a part whose turn has not come keeps few sorties.
constexpr std::uint64_t kSortiePartShares = 4;
constexpr std::uint64_t kMostSortieParts = 4096;

// Whether the sortie's words wait for the armies chosen before the cut its part started at.
template <class Sortie>
bool DependsOnCut(const Sortie& s) {
    if (s.armyBeforeCut) return true;
    for (const Victory& v : s.victories) {
        if (v.shooterArmyBeforeCut || v.victimArmyBeforeCut) return true;
    }
    return false;
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// The armies the pilots chose in the parts given so far, the last choice of each.
class Armies {
  public:
    Army Before(std::string_view name) const {
        const auto found = armies_.find(name);
        return found == armies_.end() ? Army::Unknown : found->second;
    }
    void Chosen(std::string_view name, Army army) {
        const auto found = armies_.find(name);
        if (found == armies_.end()) {
            armies_.emplace(std::string(name), army);
        } else {
            found->second = army;
        }
    }
    // Gives a sortie whose armies wait for the parts before its own, with those armies.
    void Give(const SortieView& s, SortieSink& sink) const {
        if (!DependsOnCut(s)) {
            sink.OnSortieView(s);
            return;
        }
        Sortie resolved;
        CopyInto(s, resolved);
        Resolve(resolved);
        sink.OnSortie(resolved);
    }
    void Resolve(Sortie& s) const {
        ResolveArmiesBeforeCut(s, [this](std::string_view name) { return Before(name); });
    }

  private:
    std::unordered_map<std::string, Army, TextHash, std::equal_to<>> armies_;
};

// The buffers of the parts whose kept sorties are given, for the parts after them: a buffer
// grows once, not again for every part.
class HeldBuffers {
  public:
    std::string Take() {
        const Lock lock(busy_);
        if (free_.empty()) return {};
        std::string held = std::move(free_.back());
        free_.pop_back();
        return held;
    }
    void Give(std::string held) {
        const Lock lock(busy_);
        if (free_.size() < kMost) free_.push_back(std::move(held));
    }

  private:
    static constexpr std::size_t kMost = 4;
    // Held for a few steps at a time: waited for by trying again.
    struct Lock {
        explicit Lock(std::atomic_flag& busy) : flag(busy) {
            while (flag.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~Lock() { flag.clear(std::memory_order_release); }
        std::atomic_flag& flag;
    };
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::vector<std::string> free_;
};

// A part's sorties, kept until the parts before it have given theirs: their bytes one after
// another, held in memory up to a budget and in a scratch file past it. A sortie is kept
// worded as the sink words it, on the part's own thread (rows that follow one another joined
// where the sink takes them so); one whose army is chosen before the part's cut is kept whole,
// and worded once the army is known.
class KeptSorties final : public SortieSink {
  public:
    // `held` counts the bytes all parts hold in memory together.
    KeptSorties(std::atomic<std::size_t>& held, HeldBuffers& buffers, const SortieSink& sink)
        : spool_(std::make_unique<Spool>(kKeptBytes)),
          wording_(sink.Wording()),
          joins_(sink.JoinsWordedRows()),
          held_(held),
          buffers_(buffers) {}
    ~KeptSorties() { held_.fetch_sub(counted_); }

    // Once its turn has come: the sorties kept are given to `sink`, and those that come after
    // them are given as they come. False, with some given perhaps, when the scratch file
    // failed.
    bool GiveFromNowOn(SortieSink& sink, const Armies& armies) {
        if (!ForEach(
                [&](Sortie& s) {
                    armies.Resolve(s);
                    sink.OnSortie(s);
                },
                [&](std::string_view row) { sink.OnWorded(row); })) {
            givingFailed_ = true;
            return false;
        }
        buffers_.Give(spool_->TakeHeld());
        spool_ = std::make_unique<Spool>(0);
        Count();
        count_ = 0;
        joined_ = kNoRecord;
        sink_ = &sink;
        armies_ = &armies;
        return true;
    }
    // Whether the sorties are given as they come.
    bool Giving() const { return sink_ != nullptr; }
    // Whether the scratch file failed while the sorties kept were given.
    bool GivingFailed() const { return givingFailed_; }
    // Called on the part's own thread before each sortie.
    std::function<void()> beforeSortie;

    void OnSortie(const Sortie& s) override { OnSortieView(ViewOf(s)); }

    void OnSortieView(const SortieView& s) override {
        if (beforeSortie && !sink_ && !givingFailed_) beforeSortie();
        if (sink_) {
            armies_->Give(s, *sink_);
            return;
        }
        if (!reused_) {
            // A part that keeps sorties holds them in a buffer another part used, if any, made
            // as large as the budget at once: it never moves, and its pages are taken from the
            // system only as they are written, once.
            std::string buffer = buffers_.Take();
            buffer.reserve(kKeptBytes + kKeptSlack);
            spool_ = std::make_unique<Spool>(kKeptBytes, std::move(buffer));
            reused_ = true;
        }
        std::string& held = spool_->Held();
        // Each record's bytes follow their size, with kWorded on for worded rows.
        if (wording_ && !DependsOnCut(s)) {
            if (joined_ == kNoRecord) {
                joined_ = held.size();
                held.append(sizeof(std::uint64_t), '\0');
                ++count_;
            }
            const std::size_t start = joined_ + sizeof(std::uint64_t);
            wording_->Word(s, held);
            const std::size_t size = held.size() - start;
            EndSortie(held, joined_, size | kWorded);
            // The next row starts a record of its own past the most joined, after a spill,
            // or for a sink that takes its rows one by one.
            if (!joins_ || size >= kMostJoinedBytes || spool_->Held().size() != start + size) {
                joined_ = kNoRecord;
            }
            return;
        }
        joined_ = kNoRecord;
        const std::size_t header = held.size();
        held.append(sizeof(std::uint64_t), '\0');
        const std::size_t before = held.size();
        ++count_;
        Text(held, s.pilot);
        Text(held, s.date);
        Text(held, s.mission);
        Text(held, s.aircraft);
        Clock(held, s.seat);
        Clock(held, s.takeoff);
        Clock(held, s.end);
        Number(held, s.airborneSeconds);
        Text(held, s.shotDownBy);
        Text(held, s.state);
        Byte(held, s.coop);
        Byte(held, static_cast<std::uint8_t>(s.army));
        Byte(held, s.armyBeforeCut);
        Byte(held, static_cast<std::uint8_t>(s.aircraftFate));
        Byte(held, static_cast<std::uint8_t>(s.pilotFate));
        Byte(held, s.hasState);
        Number(held, static_cast<std::int64_t>(s.victories.size()));
        for (const Victory& v : s.victories) {
            Text(held, v.victim);
            Byte(held, static_cast<std::uint8_t>(v.kind));
            Byte(held, v.friendly);
            Byte(held, static_cast<std::uint8_t>(v.shooterArmy));
            Byte(held, static_cast<std::uint8_t>(v.victimArmy));
            Byte(held, v.shooterArmyBeforeCut);
            Byte(held, v.victimArmyBeforeCut);
        }
        EndSortie(held, header, held.size() - before);
    }

    const std::optional<ScratchFailure>& Failure() const { return spool_->Failure(); }

    // Gives each sortie in turn, in the order they came, worded rows (one, or several joined) to
    // `giveWorded`; false when the scratch file failed.
    template <class Give, class GiveWorded>
    bool ForEach(Give give, GiveWorded giveWorded) {
        if (!spool_->StartReading()) return false;
        Sortie s;
        for (std::size_t i = 0; i < count_; ++i) {
            const std::optional<std::string_view> header = spool_->Take(sizeof(std::uint64_t));
            if (!header) return false;
            std::uint64_t tagged = 0;
            std::memcpy(&tagged, header->data(), sizeof tagged);
            const auto size = static_cast<std::size_t>(tagged & ~kWorded);
            const std::optional<std::string_view> bytes = spool_->Take(size);
            if (!bytes) return false;
            if (tagged & kWorded) {
                giveWorded(*bytes);
                continue;
            }
            Reader in{*bytes};
            in.Text(s.pilot);
            in.Text(s.date);
            in.Text(s.mission);
            in.Text(s.aircraft);
            in.Clock(s.seat);
            in.Clock(s.takeoff);
            in.Clock(s.end);
            s.airborneSeconds = in.Number();
            in.Text(s.shotDownBy);
            in.Text(s.state);
            s.coop = in.Byte();
            s.army = static_cast<Army>(in.Byte());
            s.armyBeforeCut = in.Byte();
            s.aircraftFate = static_cast<AircraftFate>(in.Byte());
            s.pilotFate = static_cast<PilotFate>(in.Byte());
            s.hasState = in.Byte();
            s.victories.resize(static_cast<std::size_t>(in.Number()));
            for (Victory& v : s.victories) {
                in.Text(v.victim);
                v.kind = static_cast<VictoryKind>(in.Byte());
                v.friendly = in.Byte();
                v.shooterArmy = static_cast<Army>(in.Byte());
                v.victimArmy = static_cast<Army>(in.Byte());
                v.shooterArmyBeforeCut = in.Byte();
                v.victimArmyBeforeCut = in.Byte();
            }
            give(s);
        }
        return true;
    }

  private:
    // Writes the size before the sortie's bytes, which may then spill.
    void EndSortie(std::string& held, std::size_t header, std::uint64_t size) {
        std::memcpy(held.data() + header, &size, sizeof size);
        spool_->Appended();
        if (Count() > kKeptBytes) {
            spool_->Spill();
            Count();
        }
    }
    // Counts the bytes the spool holds in memory now among all parts'; gives the count.
    std::size_t Count() {
        const std::size_t now = spool_->Held().size();
        const std::size_t all = now >= counted_
                                    ? held_.fetch_add(now - counted_) + (now - counted_)
                                    : held_.fetch_sub(counted_ - now) - (counted_ - now);
        counted_ = now;
        return all;
    }
    static void Byte(std::string& out, std::uint8_t value) {
        out.push_back(static_cast<char>(value));
    }
    static void Number(std::string& out, std::int64_t value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        out.append(bytes, sizeof bytes);
    }
    static void Text(std::string& out, std::string_view text) {
        Number(out, static_cast<std::int64_t>(text.size()));
        out += text;
    }
    static void Clock(std::string& out, const BasicSortieClock<std::string_view>& clock) {
        Byte(out, clock.known);
        Text(out, clock.text);
        Number(out, clock.seconds);
    }

    struct Reader {
        std::string_view bytes;
        std::size_t at = 0;
        std::uint8_t Byte() { return static_cast<std::uint8_t>(bytes[at++]); }
        std::int64_t Number() {
            std::int64_t value = 0;
            std::memcpy(&value, bytes.data() + at, sizeof value);
            at += sizeof value;
            return value;
        }
        void Text(std::string& out) {
            const auto size = static_cast<std::size_t>(Number());
            out.assign(bytes.substr(at, size));
            at += size;
        }
        void Clock(SortieClock& clock) {
            clock.known = Byte();
            Text(clock.text);
            clock.seconds = Number();
        }
    };

    static constexpr std::uint64_t kWorded = std::uint64_t{1} << 63;
    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);

    std::unique_ptr<Spool> spool_;
    std::unique_ptr<SortieWording> wording_;
    bool joins_;  // whether the sink takes worded rows joined
    // Where the header of the record of worded rows the next row joins stands in the bytes
    // held, or kNoRecord.
    std::size_t joined_ = kNoRecord;
    std::size_t count_ = 0;  // the records kept
    std::atomic<std::size_t>& held_;
    std::size_t counted_ = 0;  // the bytes of this part counted in held_
    HeldBuffers& buffers_;
    bool reused_ = false;  // whether the spool holds a buffer from buffers_
    SortieSink* sink_ = nullptr;
    const Armies* armies_ = nullptr;
    bool givingFailed_ = false;
};

// The parts' turns at the sink. The first part gives its sorties to the sink as they come; a
// part that ends in its turn passes the turn on, and the next part gives what it kept and then
// its sorties as they come, on its own thread, or at once when it has ended too. A turn passes
// only to a part the log goes on into.
class Relay {
  public:
    Relay(SortieSink& sink, std::span<std::unique_ptr<KeptSorties>> kept,
          std::span<std::unique_ptr<SortieScan>> scans)
        : sink_(sink),
          kept_(kept),
          scans_(scans),
          ended_(kept.size()),
          passed_(kept.size()),
          failed_(kept.size()),
          atCut_(kept.size()) {
        for (std::size_t k = 1; k < kept_.size(); ++k) {
            kept_[k]->beforeSortie = [this, k] {
                if (turn_.load() == k) Take(k);
            };
        }
    }

    // The part's read has ended: at its cut when it read all of its bytes, or by a read error,
    // which leaves the sorties it kept to the caller.
    void Ended(std::size_t part, bool atCut, bool readFailed) {
        failed_[part] = readFailed;
        atCut_[part] = atCut;
        ended_[part].store(true);
        if (turn_.load() == part) PassOn(part);
    }

    // The parts whose sorties have all been given, and whose armies are known.
    std::size_t Given() const { return turn_.load(); }
    Armies& ArmiesGiven() { return armies_; }

  private:
    bool Take(std::size_t k) { return kept_[k]->GiveFromNowOn(sink_, armies_); }

    // Passes the turn on from part k, whose turn it is, while the parts have ended. The part
    // that ends and the one that passes the turn to it may both get here for it: one of them
    // goes on, and at least one gets here, as the atomics' steps fall in one order for all.
    void PassOn(std::size_t k) {
        for (; k < kept_.size() && ended_[k].load(); ++k) {
            if (passed_[k].exchange(true)) return;
            if (failed_[k]) return;
            if (k > 0 && !kept_[k]->Giving() && !Take(k)) return;
            // The log ends in a part that did not read up to its cut.
            if (!atCut_[k] || k + 1 == kept_.size()) return;
            scans_[k]->ForEachArmyChosen(
                [this](std::string_view name, Army army) { armies_.Chosen(name, army); });
            // A part passed on is done with: what it holds goes before the next parts'.
            scans_[k].reset();
            kept_[k].reset();
            turn_.store(k + 1);
        }
    }

    SortieSink& sink_;
    std::span<std::unique_ptr<KeptSorties>> kept_;
    std::span<std::unique_ptr<SortieScan>> scans_;
    std::atomic<std::size_t> turn_{0};
    std::vector<std::atomic<bool>> ended_, passed_;
    // Each written by its part's thread before it says it has ended.
    std::vector<char> failed_, atCut_;
    Armies armies_;  // chosen in the parts before the turn
};

void Feed(LogReader& reader, SortieScan& scan, bool single) {
    std::string_view piece;
    if (single) {
        reader.TrackPreviousPiece(false);
        while (reader.NextPieceWith(scan.Needles(), piece)) scan.OnPiece(piece);
    } else {
        while (reader.ReadLogLine(piece)) scan.OnPiece(piece);
    }
}

}  // namespace

std::vector<LogCut> CutForSorties(std::span<InputFile* const> files, std::size_t threads,
                                  std::uint64_t minPartBytes) {
    std::size_t parts = threads;
    if (threads > 1) {
        std::uint64_t total = 0;
        for (InputFile* file : files) total += file->Size().value_or(0);
        const std::uint64_t partBytes =
            std::max<std::uint64_t>(minPartBytes, 1) * kSortiePartShares;
        parts = static_cast<std::size_t>(std::clamp<std::uint64_t>(
            (total + partBytes - 1) / partBytes, threads, kMostSortieParts));
    }
    return FindCuts(files, parts, minPartBytes, kAnyFolderMissionKey, IsSortieMissionStart);
}

NotSeatedFacts ReadNotSeatedFacts(std::span<InputFile* const> files,
                                  const std::optional<std::string>& pilotBytes, WideView pilot,
                                  const CodePage& codePage) {
    LogReader reader(files);
    PilotPresence presence(pilotBytes, pilot, codePage, {});
    std::string_view piece;
    while (reader.ReadLogLine(piece)) presence.OnPiece(piece);
    return presence.Facts();
}

SortieRunResult RunSortieScan(std::span<InputFile* const> files, std::vector<LogCut> cuts,
                              const std::optional<std::string>& pilot, SortieKinds kinds,
                              SortieSink& sink, std::size_t threads) {
    SortieRunResult result;
    for (;;) {
        std::atomic<std::size_t> held{0};  // the bytes the parts keep in memory
        HeldBuffers buffers;
        std::vector<std::unique_ptr<SortieScan>> scans(cuts.size() + 1);
        std::vector<std::unique_ptr<KeptSorties>> kept(cuts.size() + 1);
        std::vector<SortieScanFacts> facts(cuts.size() + 1);
        // A log of several files may be read again as one when its parts do not join up: the
        // first part's sorties are then kept too until the parts are known to join.
        const bool keepFirst = !cuts.empty() && files.size() > 1;
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            if (k > 0 || keepFirst) {
                kept[k] = std::make_unique<KeptSorties>(held, buffers, sink);
            }
        }
        // The parts after the first give their sorties as soon as those before them are given;
        // not for a log of several files, whose parts may not join up.
        std::unique_ptr<Relay> relay;
        if (!cuts.empty() && !keepFirst) relay = std::make_unique<Relay>(sink, kept, scans);
        const PartsRead read = ReadInParts(
            files, cuts,
            [&](std::size_t k, LogReader& reader) {
                // A part's scan is made when its read starts, so parts not yet read hold
                // nothing.
                SortieSink& to = kept[k] ? static_cast<SortieSink&>(*kept[k]) : sink;
                scans[k] = pilot ? std::make_unique<SortieScan>(*pilot, kinds, to)
                                 : std::make_unique<SortieScan>(kinds, to);
                if (k > 0) scans[k]->StartAtCut();
                Feed(reader, *scans[k], pilot.has_value());
                facts[k] = scans[k]->Facts();
                if (!relay) return;
                const std::uint64_t begin = k == 0 ? 0 : cuts[k - 1].begin;
                const bool atCut = k == cuts.size() || (!reader.EndMarkMet() &&
                                                        reader.Consumed() == cuts[k].end - begin);
                relay->Ended(k, atCut && !reader.ReadFailed(), reader.ReadFailed());
            },
            threads);
        if (read.failedFile) {
            result.failedFile = read.failedFile;
            return result;
        }
        if (!read.parts) {
            cuts.clear();
            continue;
        }
        const std::size_t parts = *read.parts;
        // The last part that holds the log ends it; the parts after it hold nothing.
        scans[parts - 1]->OnEnd();
        facts[parts - 1] = scans[parts - 1]->Facts();
        // The parts the relay gave are given with their armies; the others are given here.
        Armies alone;
        Armies& armies = relay ? relay->ArmiesGiven() : alone;
        const std::size_t given = relay ? relay->Given() : 0;
        for (std::size_t k = 0; k < parts; ++k) {
            result.facts.Add(facts[k]);
            if (k < given || (kept[k] && kept[k]->Giving())) continue;
            if (kept[k] && (kept[k]->GivingFailed() ||
                            !kept[k]->ForEach(
                                [&](Sortie& s) {
                                    armies.Resolve(s);
                                    sink.OnSortie(s);
                                },
                                [&](std::string_view row) { sink.OnWorded(row); }))) {
                result.keepingFailed = true;
                result.keepingFailure = kept[k]->Failure();
                return result;
            }
            if (k + 1 < parts) {
                scans[k]->ForEachArmyChosen(
                    [&](std::string_view name, Army army) { armies.Chosen(name, army); });
            }
        }
        return result;
    }
}

}  // namespace sortiebook
