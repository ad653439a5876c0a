#include "scan/ServerScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

#include "log/LogRules.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define SORTIEBOOK_SERVER_AVX2 1
#include <immintrin.h>
#endif

namespace sortiebook {

namespace {

constexpr std::string_view kMissionWord = "Mission";
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// With at most this many pilots flying a dogfight, the reader looks for their names itself
// and passes over the other pieces; with more, every piece is examined.
constexpr std::size_t kNameNeedles = 2;

}  // namespace

// Which flying pilots a piece names anywhere in it. The flying pilots are listed by the first
// two bytes of their names; a bit for each such pair says where a name may start, so a piece
// costs about one table test a byte and a compare where a pair matches.
class FlyingNames {
  public:
    FlyingNames(const NameStore& names, const NameIndex& index)
        : names_(names), index_(index), pairHeads_(1 << 16, kNone), pairCounts_(1 << 16, 0) {
        singleHeads_.fill(kNone);
    }

    void SetFlying(std::size_t pilot, bool flying) {
        if (pilot >= next_.size()) {
            next_.resize(names_.size(), kNone);
            previous_.resize(names_.size(), kNone);
            flying_.resize(names_.size(), false);
        }
        flying_[pilot] = flying;
        const std::string_view name = names_[pilot];
        const int step = flying ? 1 : -1;
        if (name.empty()) {
            emptyFlying_ = flying;
            emptyPilot_ = pilot;
        } else if (name.size() == 1) {
            std::uint32_t& head = singleHeads_[Byte(name[0])];
            flying ? Link(head, pilot) : Unlink(head, pilot);
            singles_ += step;
        } else {
            const std::size_t pair = Pair(name[0], name[1]);
            std::uint32_t& head = pairHeads_[pair];
            flying ? Link(head, pilot) : Unlink(head, pilot);
            // The lengths are counted only where two or more names share the pair.
            const std::int32_t count = pairCounts_[pair] += step;
            if (count == 2 && flying) {
                for (std::uint32_t p = head; p != kNone; p = next_[p]) {
                    CountLength(pair, names_[p].size(), 1);
                }
            } else if (count > 2 || (count == 2 && !flying)) {
                CountLength(pair, name.size(), step);
            } else if (count == 1 && !flying) {
                pairLengths_.erase(static_cast<std::uint32_t>(pair));
            }
            if (head == kNone) {
                pairBits_[pair / 64] &= ~(std::uint64_t{1} << (pair % 64));
            } else {
                pairBits_[pair / 64] |= std::uint64_t{1} << (pair % 64);
            }
            CountNibbles(firstNibbles_, name[0], step);
            CountNibbles(secondNibbles_, name[1], step);
        }
    }

    // Appends each flying pilot the piece names, each once.
    void Find(std::string_view piece, std::vector<std::size_t>& named) const {
        const std::size_t before = named.size();
        auto add = [&](std::size_t pilot) {
            if (std::find(named.begin() + static_cast<std::ptrdiff_t>(before), named.end(),
                          pilot) == named.end()) {
                named.push_back(pilot);
            }
        };
        if (emptyFlying_) add(emptyPilot_);
        const char* text = piece.data();
        const std::size_t size = piece.size();
        if (singles_ != 0) {
            for (std::size_t i = 0; i < size; ++i) {
                for (std::uint32_t p = singleHeads_[Byte(text[i])]; p != kNone; p = next_[p]) {
                    add(p);
                }
            }
        }
        std::size_t i = 0;
#if defined(SORTIEBOOK_SERVER_AVX2)
        if (HasAvx2()) i = FindAvx2(text, size, add);
#endif
        for (; i + 1 < size; ++i) {
            if (PairFlying(text[i], text[i + 1])) Match(text + i, size - i, add);
        }
    }

  private:
    static std::size_t Byte(char c) { return static_cast<unsigned char>(c); }
    static std::size_t Pair(char a, char b) { return Byte(a) << 8 | Byte(b); }
    bool PairFlying(char a, char b) const {
        const std::size_t pair = Pair(a, b);
        return (pairBits_[pair / 64] >> (pair % 64) & 1) != 0;
    }

    void Link(std::uint32_t& head, std::size_t pilot) {
        const auto p = static_cast<std::uint32_t>(pilot);
        next_[p] = head;
        previous_[p] = kNone;
        if (head != kNone) previous_[head] = p;
        head = p;
    }
    void Unlink(std::uint32_t& head, std::size_t pilot) {
        const auto p = static_cast<std::uint32_t>(pilot);
        if (previous_[p] == kNone) {
            head = next_[p];
        } else {
            next_[previous_[p]] = next_[p];
        }
        if (next_[p] != kNone) previous_[next_[p]] = previous_[p];
    }

    // For a test of 32 places at once, the first and the second bytes of the flying names in
    // sixteen buckets of their low half-byte, each a bit for their high half-byte modulo 8:
    // a place whose two bytes both have their bit may start a flying name.
    struct Nibbles {
        std::array<std::int32_t, 16 * 8> counts{};
        std::array<std::uint8_t, 16> bits{};
    };
    static void CountNibbles(Nibbles& nibbles, char c, int step) {
        const std::size_t low = Byte(c) & 15, bucket = Byte(c) >> 4 & 7;
        std::int32_t& count = nibbles.counts[low * 8 + bucket];
        count += step;
        const auto bit = static_cast<std::uint8_t>(1u << bucket);
        nibbles.bits[low] = static_cast<std::uint8_t>(count != 0 ? nibbles.bits[low] | bit
                                                                 : nibbles.bits[low] & ~bit);
    }

#if defined(SORTIEBOOK_SERVER_AVX2)
    // Where the bytes lie outside the set the table describes.
    __attribute__((target("avx2"))) static __m256i Outside(__m256i bytes, __m256i table,
                                                           __m256i lowMask, __m256i highBits) {
        const __m256i low = _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, lowMask));
        const __m256i high =
            _mm256_shuffle_epi8(highBits, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowMask));
        return _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
    }

    // Matches at every place of the first ones that may start a flying name; returns the
    // place from which the rest is to be tested one by one.
    template <class Add>
    __attribute__((target("avx2"))) std::size_t FindAvx2(const char* text, std::size_t size,
                                                         Add& add) const {
        const __m256i lowMask = _mm256_set1_epi8(15);
        const __m256i highBits =
            _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8,
                             16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i first = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstNibbles_.bits.data())));
        const __m256i second = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(secondNibbles_.bits.data())));
        std::size_t i = 0;
        for (; i + 33 <= size; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 1));
            auto mask = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(
                Outside(a, first, lowMask, highBits), Outside(b, second, lowMask, highBits))));
            while (mask != 0) {
                const auto at = i + static_cast<std::size_t>(__builtin_ctz(mask));
                if (PairFlying(text[at], text[at + 1])) Match(text + at, size - at, add);
                mask &= mask - 1;
            }
        }
        // Most pieces are shorter than 64 bytes: their last places are tested from a copy
        // padded with zeros rather than one by one.
        if (i + 1 >= size) return i;
        alignas(32) char tail[64] = {};
        std::memcpy(tail, text + i, size - i);
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail + 1));
        auto mask = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(
            Outside(a, first, lowMask, highBits), Outside(b, second, lowMask, highBits))));
        // A place whose second byte lies past the piece starts no name of two bytes or more.
        mask &= (1u << (size - 1 - i)) - 1;
        while (mask != 0) {
            const auto at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (PairFlying(text[at], text[at + 1])) Match(text + at, size - at, add);
            mask &= mask - 1;
        }
        return size;
    }

    static bool HasAvx2() {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }
#endif

    // Reports every flying name of two bytes or more that the text starts with.
    template <class Add>
    void Match(const char* text, std::size_t size, Add& add) const {
        const std::size_t pair = Pair(text[0], text[1]);
        if (pairCounts_[pair] == 1) {
            const std::uint32_t p = pairHeads_[pair];
            const std::string_view name = names_[p];
            if (name.size() <= size && std::memcmp(name.data(), text, name.size()) == 0) add(p);
            return;
        }
        // Many flying names may share their first bytes: each length they come in is looked up
        // once, so the cost stays that of a few lookups however many they are.
        for (const LengthCount& length : pairLengths_.at(static_cast<std::uint32_t>(pair))) {
            if (length.size > size) continue;
            const std::uint32_t p = index_.IndexOf(std::string_view(text, length.size));
            // A pilot learned since the flying ones last changed has no flag yet.
            if (p < flying_.size() && flying_[p]) add(p);
        }
    }

    struct LengthCount {
        std::size_t size;
        std::int32_t count;
    };
    void CountLength(std::size_t pair, std::size_t size, int step) {
        std::vector<LengthCount>& lengths = pairLengths_[static_cast<std::uint32_t>(pair)];
        auto it = std::find_if(lengths.begin(), lengths.end(),
                               [&](const LengthCount& l) { return l.size == size; });
        if (it == lengths.end()) it = lengths.insert(lengths.end(), {size, 0});
        it->count += step;
        if (it->count == 0) lengths.erase(it);
        if (lengths.empty()) pairLengths_.erase(static_cast<std::uint32_t>(pair));
    }

    const NameStore& names_;
    const NameIndex& index_;
    std::vector<char> flying_;
    // The flying pilots of each first pair, and of each single byte, linked through next_;
    // how many each pair has, and in which lengths.
    std::vector<std::uint32_t> pairHeads_;
    std::vector<std::int32_t> pairCounts_;
    std::unordered_map<std::uint32_t, std::vector<LengthCount>> pairLengths_;
    std::array<std::uint32_t, 256> singleHeads_{};
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> previous_;

    std::array<std::uint64_t, (1 << 16) / 64> pairBits_{};
    Nibbles firstNibbles_;
    Nibbles secondNibbles_;
    std::int32_t singles_ = 0;
    bool emptyFlying_ = false;
    std::size_t emptyPilot_ = 0;
};

ServerScan::ServerScan(std::span<const std::string> pilots, MissionKinds kinds,
                       const CodePage& codePage, ServerSink& sink, ScanModes modes)
    : names_(pilots),
      index_(std::make_unique<NameIndex>(names_)),
      flyingNames_(std::make_unique<FlyingNames>(names_, *index_)),
      kinds_(kinds),
      modes_(modes),
      codePage_(codePage),
      sink_(sink),
      pilots_(names_.size()) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (index_->IndexOf(names_[i]) == kNone) index_->Add(i);
    }
}

std::uint32_t ServerScan::Learn(std::string_view name) {
    const std::uint32_t known = index_->IndexOf(name);
    if (known != kNone) return known;
    names_.push_back(name);
    pilots_.emplace_back();
    index_->Add(names_.size() - 1);
    return static_cast<std::uint32_t>(names_.size() - 1);
}

// A pilot's sortie as the rules act on it.
struct ServerScan::Held {
    ServerScan& scan;
    Sortie& sortie;

    void SetEnd(std::string_view clock) { sortie.SetEnd(clock); }
    void SetStatus(std::string_view status) { sortie.SetStatus(status); }
    void SetSighting(std::string_view line) { sortie.SetSighting(line); }
    std::string_view LastSighting() {
        // The end clock and the status are parts of the sighting, copied after it: room is made
        // first so that the view stays valid.
        sortie.Reserve(sortie.EndAt() + 2 * std::size_t{sortie.sightingSize}, sortie.EndAt());
        return sortie.LastSighting();
    }
    std::string_view ActorTag() {
        PutTag(scan.tag_, scan.names_[sortie.pilot], sortie.Aircraft());
        return scan.tag_;
    }
    std::string_view SeatTag() {
        PutTag(scan.tag_, scan.names_[sortie.pilot], sortie.Token());
        return scan.tag_;
    }
    void Write(bool withStatus) { scan.Write(sortie, withStatus); }
};

ServerScan::~ServerScan() = default;

ScanPhase ServerScan::PhaseOf(std::size_t pilot) const {
    const PilotState& state = pilots_[pilot];
    const ScanPhase phase = state.mission == mission_ ? state.phase
                            : missionOpen_            ? ScanPhase::AwaitingSeat
                                                      : ScanPhase::SeekingMission;
    // "Mission END" moved on every pilot who awaited a seat.
    if (phase == ScanPhase::AwaitingSeat && !seatsOpen_) {
        return PhaseAfterMissionEnd(phase, open_.coop);
    }
    return phase;
}

std::span<const std::string_view> ServerScan::Needles() {
    needles_.clear();
    // Every seat line names a pilot, whether or not a mission is open.
    needles_.push_back(kSeatToken);
    if (!missionOpen_ || (!seatsOpen_ && active_.empty())) {
        // Nothing else but a mission start can change anything.
        needles_.push_back(MissionStartKey(modes_));
        return needles_;
    }
    needles_.push_back(kMissionWord);  // both starts and "Mission END"
    if (seekingResult_ != 0) needles_.push_back(kNameKey);
    if (!awaitingState_.empty()) needles_.push_back(kStateKey);
    if (open_.dogfight && flying_ != 0) {
        if (flying_ <= kNameNeedles && active_.size() <= kNameNeedles) {
            // A dogfight sortie watches every line that names the pilot.
            for (const std::uint32_t s : active_) {
                const Sortie& sortie = sorties_[s];
                if (pilots_[sortie.pilot].phase == ScanPhase::Flying) {
                    needles_.push_back(names_[sortie.pilot]);
                }
            }
        } else {
            needles_.push_back({});
        }
    }
    return needles_;
}

void ServerScan::OnPiece(std::string_view piece, std::string_view previousPrefix) {
    // The pilots are learned from the seat lines as the roster learns them.
    std::uint32_t seated = kNone;
    if (Contains(piece, kSeatToken)) {
        if (const auto name = ExtractSeatedName(piece)) seated = Learn(*name);
    }
    const bool missionWord = Contains(piece, kMissionWord);
    // A mission start closes every open mission whose "Mission END" is missing.
    if (missionWord && IsMissionStartUnder(piece, modes_)) {
        StartMission(piece, previousPrefix);
        return;
    }
    if (!missionOpen_) return;

    // Each pilot moves at most one phase a piece (but for a sortie's end and the next seat),
    // so the later phases are served first.
    if (!awaitingState_.empty()) {
        if (const auto status = ResultState(piece)) {
            for (const std::uint32_t s : awaitingState_) {
                Held held{*this, sorties_[s]};
                Leave(s, TakeResult(held, *status));
            }
            awaitingState_.clear();
        }
    }
    if (seekingResult_ != 0) {
        if (const auto name = ResultName(piece)) {
            const std::uint32_t pilot = index_->IndexOf(*name);
            if (pilot != kNone && PhaseOf(pilot) == ScanPhase::SeekingResult) {
                pilots_[pilot].phase = ScanPhase::AwaitingState;
                --seekingResult_;
                awaitingState_.push_back(pilots_[pilot].sortie);
            }
        }
    }
    if (missionWord && Contains(piece, kMissionEnd)) {
        EndMission(piece);
        return;
    }
    if (open_.dogfight && flying_ != 0) WatchFlying(piece);
    if (seatsOpen_ && seated != kNone) {
        // The line that ended a sortie above may start the pilot's next.
        const SeatText seat = ExtractSeatText(piece);
        if (SeatsPilot(seat, names_[seated]) && PhaseOf(seated) == ScanPhase::AwaitingSeat) {
            TakeSeat(seated, seat.cutLine);
        }
    }
}

void ServerScan::StartMission(std::string_view piece, std::string_view previousPrefix) {
    for (const std::uint32_t s : active_) {
        Sortie& sortie = sorties_[s];
        const ScanPhase phase = pilots_[sortie.pilot].phase;
        Held held{*this, sortie};
        CloseAtMissionStart(held, phase, previousPrefix);
        if (phase == ScanPhase::Flying) flyingNames_->SetFlying(sortie.pilot, false);
        freeSorties_.push_back(s);
    }
    active_.clear();
    awaitingState_.clear();
    flying_ = 0;
    seekingResult_ = 0;

    // Every pilot's state of the mission before is now out of date.
    ++mission_;
    missionOpen_ = seatsOpen_ = open_.Open(piece, kinds_, modes_);
}

void ServerScan::EndMission(std::string_view piece) {
    // Leave changes active_, so the flying sorties are taken first.
    std::vector<std::uint32_t> flying;
    for (const std::uint32_t s : active_) {
        if (pilots_[sorties_[s].pilot].phase == ScanPhase::Flying) flying.push_back(s);
    }
    for (const std::uint32_t s : flying) {
        Sortie& sortie = sorties_[s];
        Held held{*this, sortie};
        const ScanPhase next = AtMissionEnd(held, ScanPhase::Flying, piece, open_.coop);
        flyingNames_->SetFlying(sortie.pilot, false);
        --flying_;
        if (next == ScanPhase::SeekingMission) {
            Leave(s, next);
        } else {
            pilots_[sortie.pilot].phase = next;
            if (next == ScanPhase::SeekingResult) ++seekingResult_;
        }
    }
    seatsOpen_ = false;
}

void ServerScan::WatchFlying(std::string_view piece) {
    named_.clear();
    if (flying_ <= kNameNeedles) {
        // A name or two are looked for directly.
        for (const std::uint32_t s : active_) {
            const std::size_t pilot = sorties_[s].pilot;
            if (pilots_[pilot].phase == ScanPhase::Flying && Contains(piece, names_[pilot])) {
                named_.push_back(pilot);
            }
        }
    } else {
        flyingNames_->Find(piece, named_);
    }
    for (const std::size_t pilot : named_) {
        const std::uint32_t s = pilots_[pilot].sortie;
        Held held{*this, sorties_[s]};
        const ScanPhase next = OnNamingLine(held, piece, modes_);
        if (next == ScanPhase::Flying) continue;
        flyingNames_->SetFlying(pilot, false);
        --flying_;
        Leave(s, next);
    }
}

void ServerScan::TakeSeat(std::size_t pilot, std::string_view cutSeatLine) {
    std::uint32_t s;
    if (freeSorties_.empty()) {
        s = static_cast<std::uint32_t>(sorties_.size());
        sorties_.emplace_back();
    } else {
        s = freeSorties_.back();
        freeSorties_.pop_back();
    }
    Sortie& sortie = sorties_[s];
    const SeatValues seat = ReadSeat(cutSeatLine, names_[pilot]);
    sortie.pilot = static_cast<std::uint32_t>(pilot);
    sortie.activeAt = static_cast<std::uint32_t>(active_.size());
    sortie.SetSeat(seat.token, seat.aircraft.size(), seat.startClock);
    active_.push_back(s);
    pilots_[pilot] = {mission_, s, ScanPhase::Flying};
    ++flying_;
    flyingNames_->SetFlying(pilot, true);
}

void ServerScan::Leave(std::uint32_t s, ScanPhase phase) {
    Sortie& sortie = sorties_[s];
    pilots_[sortie.pilot] = {mission_, kNone, phase};
    const std::uint32_t last = active_.back();
    active_[sortie.activeAt] = last;
    sorties_[last].activeAt = sortie.activeAt;
    active_.pop_back();
    freeSorties_.push_back(s);
}

void ServerScan::Sortie::Reserve(std::size_t size, std::size_t keep) {
    if (size <= capacity && bytes) return;
    // A seat's values mostly fit the first room.
    const std::size_t grown = std::max({size, 2 * std::size_t{capacity}, std::size_t{24}});
    std::unique_ptr<char[]> more(new char[grown]);
    if (keep != 0) std::memcpy(more.get(), bytes.get(), keep);
    bytes = std::move(more);
    capacity = static_cast<std::uint32_t>(grown);
}

void ServerScan::Sortie::Put(std::size_t at, std::string_view text) {
    Reserve(at + text.size(), at);
    // The text may be a part of these bytes, before `at`.
    if (!text.empty()) std::memmove(bytes.get() + at, text.data(), text.size());
}

void ServerScan::Sortie::SetSeat(std::string_view token, std::size_t aircraft,
                                 std::string_view clock) {
    Put(0, token);
    Put(token.size(), clock);
    tokenSize = static_cast<std::uint32_t>(token.size());
    aircraftSize = static_cast<std::uint32_t>(aircraft);
    startSize = static_cast<std::uint32_t>(clock.size());
    sightingSize = endSize = statusSize = 0;
}

void ServerScan::Sortie::SetSighting(std::string_view line) {
    Put(SightingAt(), line);
    sightingSize = static_cast<std::uint32_t>(line.size());
    endSize = statusSize = 0;
}

void ServerScan::Sortie::SetEnd(std::string_view clock) {
    Put(EndAt(), clock);
    endSize = static_cast<std::uint32_t>(clock.size());
    statusSize = 0;
}

void ServerScan::Sortie::SetStatus(std::string_view status) {
    Put(EndAt() + endSize, status);
    statusSize = static_cast<std::uint32_t>(status.size());
}

void ServerScan::Write(const Sortie& sortie, bool withStatus) {
    // The mission's own values are decoded once for all its pilots.
    if (recordMission_ != mission_) {
        open_.Decode(codePage_, record_);
        recordMission_ = mission_;
    }
    DecodeSortie(codePage_,
                 {sortie.StartClock(), sortie.EndClock(), sortie.Aircraft(), sortie.StatusText()},
                 withStatus, record_);
    sink_.OnMission(sortie.pilot, record_);
}

void ServerScan::OnEnd() {
    for (const std::uint32_t s : active_) {
        Sortie& sortie = sorties_[s];
        const ScanPhase phase = pilots_[sortie.pilot].phase;
        Held held{*this, sortie};
        CloseAtLogEnd(held, phase);
        if (phase == ScanPhase::Flying) flyingNames_->SetFlying(sortie.pilot, false);
        freeSorties_.push_back(s);
    }
    active_.clear();
    awaitingState_.clear();
    flying_ = seekingResult_ = 0;
    ++mission_;
    missionOpen_ = seatsOpen_ = false;
    open_.Close();
}

void FeedScan(LogReader& reader, ServerScan& scan) {
    std::string_view piece;
    for (;;) {
        reader.TrackPreviousPiece(scan.NeedsPreviousPiece());
        const std::span<const std::string_view> needles = scan.Needles();
        // While every piece is wanted, there is nothing to look for.
        const bool every =
            std::find(needles.begin(), needles.end(), std::string_view()) != needles.end();
        if (!(every ? reader.ReadLogLine(piece) : reader.NextPieceWith(needles, piece))) break;
        scan.OnPiece(piece, reader.PreviousPiecePrefix());
    }
}

}  // namespace sortiebook
