#include "log/LogReader.h"

#include <string.h>  // memrchr
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace sortiebook {

namespace {

constexpr auto npos = std::string_view::npos;
// A piece of 1023 bytes may be followed by the CR of a CR LF pair that is still its own.
constexpr std::size_t kLookahead = kPieceLimit + 1;
// The bytes whose line feeds are found in one go, ahead of the pieces that need them.
constexpr std::size_t kScanChunk = 1024;

std::size_t Offset(const void* at, const char* base) {
    return static_cast<std::size_t>(static_cast<const char*>(at) - base);
}

// How often a byte stands in a log line, roughly: blanks, digits and the punctuation of time
// stamps and coordinates most, capitals and symbols least.
int Commonness(unsigned char c) {
    if (c == ' ') return 9;
    if (c >= '0' && c <= '9') return 8;
    if (c == ':' || c == '.' || c == '[' || c == ']') return 7;
    if (std::memchr("etaoinsrhl", c, 10)) return 6;
    if (c >= 'a' && c <= 'z') return 4;
    if (c >= 'A' && c <= 'Z') return 2;
    return 1;
}

using Probe = NeedleProbe;

Probe ChooseProbe(std::string_view needle) {
    Probe probe{0, needle.size() - 1};
    auto commonness = [&](std::size_t i) {
        return Commonness(static_cast<unsigned char>(needle[i]));
    };
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (commonness(i) < commonness(probe.a)) probe.a = i;
    }
    probe.b = probe.a == 0 ? needle.size() - 1 : 0;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (i != probe.a && needle[i] != needle[probe.a] && commonness(i) < commonness(probe.b))
            probe.b = i;
    }
    return probe;
}

#if defined(__SSE2__)
// Sixteen places at a time: where the probe's two bytes both stand, the needle is compared.
std::size_t FindSse2(const char* data, std::size_t size, std::string_view needle, Probe p,
                     std::size_t& i) {
    const std::size_t k = needle.size();
    const __m128i ca = _mm_set1_epi8(needle[p.a]);
    const __m128i cb = _mm_set1_epi8(needle[p.b]);
    for (; i + k + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + p.a));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + p.b));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, ca), _mm_cmpeq_epi8(b, cb))));
        while (mask != 0) {
            const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(data + i + bit, needle.data(), k) == 0) return i + bit;
            mask &= mask - 1;
        }
    }
    return npos;
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define SORTIEBOOK_AVX2 1
// The same, thirty-two places at a time, where the processor has AVX2.
__attribute__((target("avx2"))) std::size_t FindAvx2(const char* data, std::size_t size,
                                                     std::string_view needle, Probe p,
                                                     std::size_t& i) {
    const std::size_t k = needle.size();
    const __m256i ca = _mm256_set1_epi8(needle[p.a]);
    const __m256i cb = _mm256_set1_epi8(needle[p.b]);
    for (; i + k + 32 <= size; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + p.a));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + p.b));
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, ca), _mm256_cmpeq_epi8(b, cb))));
        while (mask != 0) {
            const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(data + i + bit, needle.data(), k) == 0) return i + bit;
            mask &= mask - 1;
        }
    }
    return npos;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if defined(SORTIEBOOK_AVX2)
// The words of line feed bits of the words that start in [from, to), `from` a word's start;
// gives the start of the word after the last.
__attribute__((target("avx2"))) std::size_t LineFeedWordsAvx2(const char* data, std::size_t from,
                                                              std::size_t to,
                                                              std::uint64_t* words) {
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; from < to; from += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from + 32));
        const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)));
        const auto high =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)));
        words[from / 64] = std::uint64_t{high} << 32 | low;
    }
    return from;
}
#endif

// The first occurrence of `needle` in [data, data + size), or npos.
std::size_t FindBytes(const char* data, std::size_t size, std::string_view needle,
                      [[maybe_unused]] Probe probe) {
    const std::size_t k = needle.size();
    if (k == 0) return 0;
    if (k > size) return npos;
    if (k == 1) {
        const void* hit = std::memchr(data, needle[0], size);
        return hit ? Offset(hit, data) : npos;
    }
    std::size_t i = 0;
#if defined(SORTIEBOOK_AVX2)
    if (HasAvx2()) {
        if (const std::size_t hit = FindAvx2(data, size, needle, probe, i); hit != npos) return hit;
    }
#endif
#if defined(__SSE2__)
    if (const std::size_t hit = FindSse2(data, size, needle, probe, i); hit != npos) return hit;
#endif
    const std::size_t rest = std::string_view(data + i, size - i).find(needle);
    return rest == npos ? npos : i + rest;
}

// The last occurrence of `c` in [data, data + size), or nullptr.
const void* FindLast(const char* data, char c, std::size_t size) {
#if defined(__GLIBC__)
    return ::memrchr(data, c, size);
#else
    for (std::size_t i = size; i > 0; --i) {
        if (data[i - 1] == c) return data + i - 1;
    }
    return nullptr;
#endif
}

// For the needles' first and second bytes: by the low half of a byte, a bit for its high half
// modulo 8. A place whose two bytes both have their bit may start a needle.
void MarkByte(std::array<std::uint8_t, 16>& bits, char c) {
    const auto byte = static_cast<unsigned char>(c);
    bits[byte & 15] = static_cast<std::uint8_t>(bits[byte & 15] | 1u << (byte >> 4 & 7));
}

bool Marked(const std::array<std::uint8_t, 16>& bits, char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (bits[byte & 15] >> (byte >> 4 & 7) & 1) != 0;
}

// The shortest of the needles that stands at `at`, or 0.
std::size_t NeedleAt(const char* data, std::size_t size, std::size_t at,
                     std::span<const std::string> needles) {
    std::size_t shortest = 0;
    for (const std::string& needle : needles) {
        if (data[at] != needle[0] || data[at + 1] != needle[1]) continue;
        if (needle.size() > size - at || (shortest != 0 && needle.size() >= shortest)) continue;
        if (std::memcmp(data + at, needle.data(), needle.size()) == 0) shortest = needle.size();
    }
    return shortest;
}

#if defined(SORTIEBOOK_AVX2)
// Where the bytes lie outside the set the table describes.
__attribute__((target("avx2"))) __m256i Outside(__m256i bytes, __m256i table) {
    const __m256i lowMask = _mm256_set1_epi8(15);
    const __m256i highBits =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i low = _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, lowMask));
    const __m256i high =
        _mm256_shuffle_epi8(highBits, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowMask));
    return _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
}

// The places of the first ones, thirty-two at a time, whose two bytes may start a needle.
__attribute__((target("avx2"))) std::size_t FindFirstAvx2(
    const char* data, std::size_t size, const std::array<std::uint8_t, 16>& firstBits,
    const std::array<std::uint8_t, 16>& secondBits, std::span<const std::string> needles,
    std::size_t& i, std::size_t& length) {
    const __m256i first = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstBits.data())));
    const __m256i second = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(secondBits.data())));
    for (; i + 33 <= size; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
        auto mask = ~static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(Outside(a, first), Outside(b, second))));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if ((length = NeedleAt(data, size, at, needles)) != 0) return at;
            mask &= mask - 1;
        }
    }
    return npos;
}
#endif

}  // namespace

std::uint64_t LineFeedBitsByWord(const char* bytes) {
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        for (unsigned k = 0; k < 8; ++k) {
            std::uint64_t word;
            std::memcpy(&word, bytes + 8 * k, 8);
            const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;  // a zero byte for each LF
            // The high bit of each byte that is zero, exactly: no carry crosses a byte.
            const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
            // Those eight bits gathered into the top byte, the first byte's the lowest.
            bits |= ((zero >> 7) * 0x0102040810204080ull) >> 56 << 8 * k;
        }
    } else {
        for (unsigned i = 0; i < 64; ++i) bits |= std::uint64_t{bytes[i] == '\n'} << i;
    }
    return bits;
}

std::uint64_t LineFeedBits(const char* bytes) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t bits = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, lf)))}
                << 16 * k;
    }
    return bits;
#else
    return LineFeedBitsByWord(bytes);
#endif
}

LogReader::LogReader(InputFile& file, std::size_t bufferSize)
    : files_{&file},
      file_(&file),
      buffer_(std::max(bufferSize, 4 * kLookahead) + kWord),
      capacity_(buffer_.size() - kWord),
      lineFeedWords_(std::make_unique_for_overwrite<std::uint64_t[]>(capacity_ / kWord + 1)) {}

LogReader::LogReader(std::span<InputFile* const> files, std::size_t bufferSize)
    : files_(files.begin(), files.end()),
      file_(files_.empty() ? nullptr : files_.front()),
      buffer_(std::max(bufferSize, 4 * kLookahead) + kWord),
      capacity_(buffer_.size() - kWord),
      lineFeedWords_(std::make_unique_for_overwrite<std::uint64_t[]>(capacity_ / kWord + 1)) {
    ended_ = file_ == nullptr;
}

bool LogReader::NextFile() {
    if (readFailed_ || next_ >= files_.size()) return false;
    file_ = files_[next_++];
    KeepPrefixes();
    begin_ = end_ = 0;
    SetZero(kZeroUnknown);
    ended_ = endMarkMet_ = false;
    Fill();
    return true;
}

void LogReader::Fill() {
    const std::uint64_t pieceStart = PieceStart();
    if (progress_ && Consumed() >= nextProgress_) {
        nextProgress_ = Consumed() + progressStep_;
        progress_(Consumed());
    }
    for (Hit& hit : hits_) hit.valid = false;
    set_.valid = false;
    if (begin_ != 0) {
        KeepPrefixes();
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        if (zero_ < kZeroUnknown) SetZero(zero_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t before = end_;
    while (!ended_ && end_ < kLookahead) {
        // A file followed as it grows, read to its last line end: the lines in hand go on now
        // rather than after the writer's next line.
        if (end_ > 0 && buffer_[end_ - 1] == '\n' && !file_->Ready()) break;
        const std::ptrdiff_t n = file_->Read(buffer_.data() + end_, capacity_ - end_);
        if (n <= 0) {
            readFailed_ = n < 0;
            ended_ = true;
            break;
        }
        char* fresh = buffer_.data() + end_;
        if (const void* eof = std::memchr(fresh, kEndOfFileByte, static_cast<std::size_t>(n))) {
            end_ += Offset(eof, fresh);
            taken_ += Offset(eof, fresh);
            ended_ = endMarkMet_ = true;
            break;
        }
        end_ += static_cast<std::size_t>(n);
        taken_ += static_cast<std::uint64_t>(n);
    }
    // A zero byte known stays the first; where none was, the new bytes are yet to be looked at.
    if (zero_ == npos && end_ != before) SetZero(kZeroUnknown);
    pieceBase_ = taken_ - end_;
    pieceAt_ = pieceStart - pieceBase_;
    // The line feeds are looked for afresh in the bytes as they now lie.
    ForgetLineFeeds();
}

std::size_t LogReader::FindZero(std::size_t from) const {
    const void* zero = std::memchr(buffer_.data() + from, '\0', end_ - from);
    return zero ? Offset(zero, buffer_.data()) : npos;
}

void LogReader::Advance(std::size_t to) {
    begin_ = to;
    if (zero_ < to) SetZero(kZeroUnknown);
}

void LogReader::PassLineFeeds() {
    // The line feeds passed over leave the current word; past its end the word that holds
    // begin_ becomes the current one.
    const std::size_t to = begin_;
    if (to >= wordEnd_) {
        const std::size_t word = to - to % kWord;
        if (to < scanned_) {
            lineFeeds_ = lineFeedWords_[word / kWord] & ~std::uint64_t{0} << (to - word);
            wordEnd_ = word + kWord;
        } else {
            lineFeeds_ = 0;
            wordEnd_ = scanned_ = word;
        }
    } else if (to + kWord > wordEnd_) {
        lineFeeds_ &= ~std::uint64_t{0} << (to + kWord - wordEnd_);
    }
}

void LogReader::ForgetLineFeeds() {
    lineFeeds_ = 0;
    wordEnd_ = scanned_ = 0;
}

void LogReader::ScanAhead() {
    std::size_t from = scanned_;
    // After a refill or a search, the words are found again from the one that holds begin_.
    if (begin_ >= from + kWord) wordEnd_ = from = begin_ - begin_ % kWord;
    const std::size_t to = std::min(from + kScanChunk, end_);
    const char* data = buffer_.data();
    std::uint64_t* words = lineFeedWords_.get();
    std::size_t at = from;
#if defined(SORTIEBOOK_AVX2)
    if (HasAvx2()) at = LineFeedWordsAvx2(data, at, to, words);
#endif
    for (; at < to; at += kWord) words[at / kWord] = LineFeedBits(data + at);
    scanned_ = at;
    // The current word may start before begin_.
    if (begin_ > from) words[from / kWord] &= ~std::uint64_t{0} << (begin_ - from);
}

template <bool reading>
bool LogReader::GivePiece(std::string_view& piece) {
    if (end_ - begin_ < kLookahead && !ended_) Fill();
    while (begin_ == end_) {
        if (!NextFile()) return false;
    }

    char* const start = buffer_.data() + begin_;
    const std::size_t window = std::min(end_ - begin_, kLookahead);
    std::size_t length = std::min(window, kPieceLimit);
    std::size_t consumed = length;
    // A read of every piece finds the line feeds a chunk at a time; a search, which gives a
    // piece here and there, those of the piece alone.
    char* lf = nullptr;
    if constexpr (reading) {
        if (const std::size_t at = NextLineFeed(begin_ + window); at < begin_ + window) {
            lf = buffer_.data() + at;
        }
    } else {
        lf = static_cast<char*>(std::memchr(start, '\n', window));
    }
    if (lf) {
        const auto raw = static_cast<std::size_t>(lf - start) + 1;
        const bool crlf = raw >= 2 && lf[-1] == '\r';
        const std::size_t converted = crlf ? raw - 1 : raw;
        if (converted <= kPieceLimit) {
            // A CR LF pair arrives as a lone LF.
            if (crlf) lf[-1] = '\n';
            length = converted;
            consumed = raw;
        }
    }
    pieceAt_ = begin_;
    // A zero byte hides the rest of its piece. A read of every piece looks for one in the
    // rest of the buffer once; a search, which gives few of the pieces, in the piece alone.
    if constexpr (reading) {
        if (zero_ == kZeroUnknown) SetZero(FindZero(begin_));
    }
    if (zero_ != kZeroUnknown) {
        // None is npos, far past any piece.
        if (zero_ - begin_ < length) length = zero_ - begin_;
    } else if (const void* zero = std::memchr(start, '\0', length)) {
        length = Offset(zero, start);
    }
    piece = std::string_view(start, length);
    Advance(begin_ + consumed);
    if constexpr (reading) PassLineFeeds();
    Remember(piece);
    return true;
}

void LogReader::RememberCopy(std::string_view prefix) {
    if (last_.data() == lastKept_.data()) {
        previousKept_ = lastKept_;
        previous_ = std::string_view(previousKept_.data(), last_.size());
    } else {
        previous_ = last_;
    }
    std::copy_n(prefix.data(), prefix.size(), lastKept_.data());
    last_ = std::string_view(lastKept_.data(), prefix.size());
}

void LogReader::KeepPrefixes() {
    if (!previous_.empty() && previous_.data() != previousKept_.data()) {
        std::copy_n(previous_.data(), previous_.size(), previousKept_.data());
        previous_ = std::string_view(previousKept_.data(), previous_.size());
    }
    if (!last_.empty() && last_.data() != lastKept_.data()) {
        std::copy_n(last_.data(), last_.size(), lastKept_.data());
        last_ = std::string_view(lastKept_.data(), last_.size());
    }
}

std::size_t LogReader::LineStart(std::size_t pos) const {
    if (pos <= begin_) return begin_;
    const char* base = buffer_.data();
    const void* lf = FindLast(base + begin_, '\n', pos - begin_);
    return lf ? Offset(lf, base) + 1 : begin_;
}

std::size_t LogReader::FindCached(std::string_view needle, std::size_t from) {
    Hit* slot = nullptr;
    for (Hit& hit : hits_) {
        if (hit.valid && hit.needle == needle) slot = &hit;
    }
    if (slot) slot->used = ++uses_;
    // The first occurrence at or after slot->from is also the first at or after `from`.
    if (slot && slot->from <= from && (slot->at == npos || slot->at >= from)) return slot->at;
    if (!slot) {
        slot = &hits_[0];
        for (Hit& hit : hits_) {
            if (!hit.valid || hit.used < slot->used) slot = &hit;
            if (!hit.valid) break;
        }
        slot->needle.assign(needle);
        slot->probe = needle.empty() ? Probe{} : ChooseProbe(needle);
        slot->valid = true;
        slot->used = ++uses_;
    }
    const std::size_t found = FindBytes(buffer_.data() + from, end_ - from, needle, slot->probe);
    slot->from = from;
    slot->at = found == npos ? npos : from + found;
    return slot->at;
}

std::size_t LogReader::FindFirstOf(std::span<const std::string_view> needles, std::size_t from,
                                   std::size_t& length) {
    const bool same =
        std::equal(needles.begin(), needles.end(), set_.needles.begin(), set_.needles.end(),
                   [](std::string_view a, const std::string& b) { return a == b; });
    if (!same) {
        set_.needles.assign(needles.begin(), needles.end());
        set_.first.fill(0);
        set_.second.fill(0);
        for (const std::string_view needle : needles) {
            MarkByte(set_.first, needle[0]);
            MarkByte(set_.second, needle[1]);
        }
        set_.valid = false;
    }
    // The first place at or after set_.from is also the first at or after `from`.
    if (set_.valid && set_.from <= from && (set_.at == npos || set_.at >= from)) {
        length = set_.length;
        return set_.at;
    }
    const char* data = buffer_.data();
    std::size_t i = from, found = npos;
    length = 0;
#if defined(SORTIEBOOK_AVX2)
    if (HasAvx2()) {
        found = FindFirstAvx2(data, end_, set_.first, set_.second, set_.needles, i, length);
    }
#endif
    for (; found == npos && i + 1 < end_; ++i) {
        if (Marked(set_.first, data[i]) && Marked(set_.second, data[i + 1]) &&
            (length = NeedleAt(data, end_, i, set_.needles)) != 0) {
            found = i;
        }
    }
    set_.valid = true;
    set_.from = from;
    set_.at = found;
    set_.length = length;
    return found;
}

void LogReader::PassOver(std::size_t to) {
    if (to == begin_) return;
    if (trackPrevious_) {
        RememberPassed(to);
    } else {
        last_ = {};
    }
    Advance(to);
}

void LogReader::RememberPassed(std::size_t to) {
    // The last piece of [begin_, to), as ReadLogLine would give it: a line runs in steps of a
    // piece from its start (begin_ is a piece boundary too), a final CR LF counting as one LF.
    const char* base = buffer_.data();
    const std::size_t last = to - 1;
    const std::size_t lineStart = LineStart(last);
    const bool crlf = base[last] == '\n' && last > lineStart && base[last - 1] == '\r';
    const std::size_t converted = to - lineStart - (crlf ? 1 : 0);
    const std::size_t start = lineStart + (converted - 1) / kPieceLimit * kPieceLimit;
    const std::size_t length = to - start - (crlf ? 1 : 0);
    Prefix prefix{};
    const std::size_t kept = std::min(length, kPrefixLength);
    std::copy_n(base + start, kept, prefix.data());
    if (crlf && length <= kPrefixLength) prefix[length - 1] = '\n';
    const void* zero = std::memchr(prefix.data(), '\0', kept);
    RememberCopy(std::string_view(prefix.data(), zero ? Offset(zero, prefix.data()) : kept));
}

bool LogReader::NextPieceWith(std::span<const std::string_view> needles, std::string_view& piece) {
    // A search passes over lines without finding their line feeds; a read after it finds them
    // again from where it stopped.
    ForgetLineFeeds();
    for (;;) {
        if (end_ - begin_ < kLookahead && !ended_) Fill();
        if (begin_ == end_) {
            if (!NextFile()) return false;
            continue;
        }

        // The first occurrence of a needle that lies within one piece, before its zero byte.
        const char* base = buffer_.data();
        // A few needles of two bytes or more are looked for in one pass; a lone one by its
        // rarest bytes.
        const bool oneByOne = needles.size() < 2 || needles.size() > 8 ||
                              std::any_of(needles.begin(), needles.end(),
                                          [](std::string_view n) { return n.size() < 2; });
        for (std::size_t from = begin_;;) {
            std::size_t at = npos, size = 0;
            if (!oneByOne) {
                at = FindFirstOf(needles, from, size);
            } else {
                for (const std::string_view needle : needles) {
                    const std::size_t hit = FindCached(needle, from);
                    // Of needles found at one place the shortest decides: where it runs past
                    // its piece or over a zero byte, every longer one does too.
                    if (hit < at || (hit == at && hit != npos && needle.size() < size)) {
                        at = hit;
                        size = needle.size();
                    }
                }
            }
            if (at == npos) break;
            const std::size_t lineStart = LineStart(at);
            const std::size_t pieceStart = lineStart + (at - lineStart) / kPieceLimit * kPieceLimit;
            if (at + size <= pieceStart + kPieceLimit &&
                !std::memchr(base + pieceStart, '\0', at + size - pieceStart)) {
                PassOver(pieceStart);
                return GivePiece<false>(piece);
            }
            from = at + 1;
        }

        // No piece of the buffer holds a needle: pass over every piece that is complete here.
        // A needle holds no line feed, so one that runs past the buffer's end starts in its
        // last line, which is kept.
        if (ended_) {
            PassOver(end_);  // the rest of this file
            continue;
        }
        std::size_t to = begin_;
        if (const void* lf = FindLast(base + begin_, '\n', end_ - begin_)) {
            to = Offset(lf, base) + 1;
        } else if (end_ - begin_ > kLookahead) {
            // A line longer than the buffer: whole pieces, keeping the next piece's bytes.
            to = begin_ + (end_ - begin_ - kLookahead) / kPieceLimit * kPieceLimit;
        }
        if (to == begin_) {
            std::string_view ignored;
            GivePiece<false>(ignored);
        } else {
            PassOver(to);
        }
    }
}

// A read of every piece, as ReadLogLine gives it.
template bool LogReader::GivePiece<true>(std::string_view& piece);

}  // namespace sortiebook
