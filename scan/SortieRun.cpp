#include "scan/SortieRun.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "log/LogRules.h"
#include "scan/Spool.h"

namespace sortiebook {

namespace {

// The sorties held by all parts together in memory while the log is read.
constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

// Whether the sortie's words wait for the armies chosen before the cut its part started at.
bool DependsOnCut(const Sortie& s) {
    if (s.armyBeforeCut) return true;
    for (const Victory& v : s.victories) {
        if (v.shooterArmyBeforeCut || v.victimArmyBeforeCut) return true;
    }
    return false;
}

// A part's sorties, kept until the parts before it have given theirs: their bytes one after
// another, held in memory up to a budget and in a scratch file past it. A sortie is kept
// worded as the sink words it, on the part's own thread; one whose army is chosen before the
// part's cut is kept whole, and worded once the army is known.
class KeptSorties final : public SortieSink {
  public:
    KeptSorties(std::size_t budget, std::unique_ptr<SortieWording> wording)
        : spool_(budget), wording_(std::move(wording)) {}

    void OnSortie(const Sortie& s) override {
        std::string& held = spool_.Held();
        // Each sortie's bytes follow their size, with kWorded on for a worded one.
        const std::size_t header = held.size();
        held.append(sizeof(std::uint64_t), '\0');
        const std::size_t before = held.size();
        ++count_;
        if (wording_ && !DependsOnCut(s)) {
            wording_->Word(s, held);
            EndSortie(held, header, (held.size() - before) | kWorded);
            return;
        }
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

    const std::optional<ScratchFailure>& Failure() const { return spool_.Failure(); }

    // Gives each sortie in turn, in the order they came, a worded one to `giveWorded`; false
    // when the scratch file failed.
    template <class Give, class GiveWorded>
    bool ForEach(Give give, GiveWorded giveWorded) {
        if (!spool_.StartReading()) return false;
        Sortie s;
        for (std::size_t i = 0; i < count_; ++i) {
            const std::optional<std::string_view> header = spool_.Take(sizeof(std::uint64_t));
            if (!header) return false;
            std::uint64_t tagged = 0;
            std::memcpy(&tagged, header->data(), sizeof tagged);
            const auto size = static_cast<std::size_t>(tagged & ~kWorded);
            const std::optional<std::string_view> bytes = spool_.Take(size);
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
        spool_.Appended();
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
    static void Clock(std::string& out, const SortieClock& clock) {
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

    Spool spool_;
    std::unique_ptr<SortieWording> wording_;
    std::size_t count_ = 0;  // the sorties kept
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

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

}  // namespace

std::vector<LogCut> CutForSorties(std::span<InputFile* const> files, std::size_t parts,
                                  std::uint64_t minPartBytes) {
    return FindCuts(files, parts, minPartBytes, kAnyFolderMissionKey, IsSortieMissionStart);
}

SortieRunResult RunSortieScan(std::span<InputFile* const> files, std::vector<LogCut> cuts,
                              const std::optional<std::string>& pilot, SortieKinds kinds,
                              SortieSink& sink) {
    SortieRunResult result;
    for (;;) {
        std::vector<std::unique_ptr<SortieScan>> scans(cuts.size() + 1);
        std::vector<std::unique_ptr<KeptSorties>> kept(cuts.size() + 1);
        // A log of several files may be read again as one when its parts do not join up: the
        // first part's sorties are then kept too until the parts are known to join.
        const bool keepFirst = !cuts.empty() && files.size() > 1;
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            SortieSink* to = &sink;
            if (k > 0 || keepFirst) {
                kept[k] =
                    std::make_unique<KeptSorties>(kKeptBytes / (cuts.size() + 1), sink.Wording());
                to = kept[k].get();
            }
            scans[k] = pilot ? std::make_unique<SortieScan>(*pilot, kinds, *to)
                             : std::make_unique<SortieScan>(kinds, *to);
            if (k > 0) scans[k]->StartAtCut();
        }
        const PartsRead read = ReadInParts(files, cuts, [&](std::size_t k, LogReader& reader) {
            Feed(reader, *scans[k], pilot.has_value());
        });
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
        std::unordered_map<std::string, Army, TextHash, std::equal_to<>> armies;
        const auto armyBefore = [&](std::string_view name) {
            const auto found = armies.find(name);
            return found == armies.end() ? Army::Unknown : found->second;
        };
        const auto chosen = [&](std::string_view name, Army army) {
            const auto found = armies.find(name);
            if (found == armies.end()) {
                armies.emplace(std::string(name), army);
            } else {
                found->second = army;
            }
        };
        for (std::size_t k = 0; k < parts; ++k) {
            result.seated = result.seated || scans[k]->Seated();
            if (kept[k] && !kept[k]->ForEach(
                               [&](Sortie& s) {
                                   ResolveArmiesBeforeCut(s, armyBefore);
                                   sink.OnSortie(s);
                               },
                               [&](std::string_view row) { sink.OnWorded(row); })) {
                result.keepingFailed = true;
                result.keepingFailure = kept[k]->Failure();
                return result;
            }
            if (k + 1 < parts) scans[k]->ForEachArmyChosen(chosen);
        }
        return result;
    }
}

}  // namespace sortiebook
