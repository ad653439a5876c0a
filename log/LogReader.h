// Reads a log in pieces as a text-mode line read gives them: a piece ends after a line feed
// or after 1023 bytes, a CR LF pair arrives as a lone LF, a byte 0x1A ends the log, and a
// zero byte hides the rest of its piece.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/File.h"

namespace sortiebook {

// The most bytes one piece of a log line holds.
inline constexpr std::size_t kPieceLimit = 1023;
// The byte that ends a log wherever it stands.
inline constexpr char kEndOfFileByte = '\x1A';

// Two places of a needle whose bytes are rare in log text; a search tests those first.
struct NeedleProbe {
    std::size_t a = 0;
    std::size_t b = 0;
};

// The line feeds among the 64 bytes at `bytes`, a bit each, the first byte's the lowest.
std::uint64_t LineFeedBits(const char* bytes);
// The same, found word by word as on a processor without SSE2.
std::uint64_t LineFeedBitsByWord(const char* bytes);

class LogReader {
  public:
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;
    // How much of a piece PreviousPiecePrefix keeps.
    static constexpr std::size_t kPrefixLength = 16;

    explicit LogReader(InputFile& file, std::size_t bufferSize = kDefaultBufferSize);
    // A log kept in several files, read in the order given as one log: each file's last
    // piece ends at its own end, and the first piece of the next one starts a line.
    explicit LogReader(std::span<InputFile* const> files,
                       std::size_t bufferSize = kDefaultBufferSize);

    // Gives the next piece, its line feed kept, cut before its first zero byte; the view
    // stays valid until the next call. False, and nothing given, at the end of the log.
    // A read error ends the log like its end.
    bool ReadLogLine(std::string_view& piece) {
        // A line of at most a piece, with a whole piece's bytes in hand and no zero byte
        // before its line feed: as GivePiece gives it, without a call.
        if (end_ - begin_ >= kPieceLimit + 1) {
            const std::size_t lf = NextLineFeed(begin_ + kPieceLimit);
            if (lf < begin_ + kPieceLimit && lf < quickZero_) {
                char* const start = buffer_.data() + begin_;
                std::size_t length = lf + 1 - begin_;
                // A CR LF pair arrives as a lone LF.
                if (length >= 2 && start[length - 2] == '\r') {
                    start[length - 2] = '\n';
                    --length;
                }
                piece = std::string_view(start, length);
                pieceAt_ = begin_;
                begin_ = lf + 1;
                lineFeeds_ &= lineFeeds_ - 1;
                Remember(piece);
                return true;
            }
        }
        return GivePiece<true>(piece);
    }

    // Reads on past an end that was only where a followed file's writer had got to (its read
    // gave 0 at a line's end): what the file gives later comes as the log's next pieces.
    // Nothing changes after a read error or a byte 0x1A, which end the log for good.
    void ReadOn() {
        if (!readFailed_ && !endMarkMet_) ended_ = false;
    }

    // Whether the log ended by a read error rather than at its end.
    bool ReadFailed() const { return readFailed_; }
    // The place in the list of files of the one being read (of the one that failed).
    std::size_t FileIndex() const { return next_ - 1; }

    // Whether a byte 0x1A ended the file read last.
    bool EndMarkMet() const { return endMarkMet_; }
    // Where the piece given last starts, counted as Consumed() counts.
    std::uint64_t PieceStart() const { return pieceBase_ + pieceAt_; }

    // The bytes of the file given or passed over so far.
    std::uint64_t Consumed() const { return taken_ - (end_ - begin_); }
    // Calls `report` with Consumed() when the reader refills its buffer, at most once per
    // `step` bytes; a refill is rare enough that this costs nothing measurable.
    void ReportProgress(std::uint64_t step, std::function<void(std::uint64_t)> report) {
        progressStep_ = step;
        nextProgress_ = step;
        progress_ = std::move(report);
    }

    // Passes over every piece that holds none of `needles` and gives the next one that holds
    // one (an empty needle is held by every piece), exactly as ReadLogLine would have given
    // it. It may also give a piece that holds none, so callers check what they are given.
    // Needles hold no line feed. False at the end of the log.
    bool NextPieceWith(std::span<const std::string_view> needles, std::string_view& piece);

    // Whether NextPieceWith keeps the start of the last piece it passes over, for
    // PreviousPiecePrefix; on by default.
    void TrackPreviousPiece(bool track) { trackPrevious_ = track; }

    // The first bytes (at most kPrefixLength) of the piece before the one given last, whether
    // that piece was given or passed over (while tracked); empty when there was none.
    std::string_view PreviousPiecePrefix() const { return previous_; }

  private:
    using Prefix = std::array<char, kPrefixLength>;

    // Keeps at least kPieceLimit + 1 unread bytes in the buffer, or all that is left.
    void Fill();
    // The buffer holds nothing more of the file being read: goes on with the next file of the
    // log; false at the end of the log or after a read error.
    bool NextFile();
    // Records a piece given, whose bytes stay in the buffer until it moves them.
    void Remember(std::string_view piece) {
        previous_ = last_;
        last_ = std::string_view(piece.data(), std::min(piece.size(), kPrefixLength));
    }
    // Records the start of a piece passed over, copied from `prefix`.
    void RememberCopy(std::string_view prefix);
    // Copies the starts of the last two pieces out of the buffer before it moves its bytes.
    void KeepPrefixes();
    // Gives the next piece; `reading` when every piece is read, not searched for.
    template <bool reading>
    bool GivePiece(std::string_view& piece);
    // Moves the first unread byte to `to`, a piece boundary at or after it.
    void Advance(std::size_t to);
    // Records where the first unread zero byte stands: npos for none, kZeroUnknown while the
    // bytes are yet to be looked at.
    void SetZero(std::size_t zero) {
        zero_ = zero;
        quickZero_ = zero == kZeroUnknown ? 0 : zero;
    }
    // The first line feed at or after begin_, looked for up to `limit` (at most end_): npos,
    // or one at or past `limit`, when none stands before it. A word of bits at a time.
    std::size_t NextLineFeed(std::size_t limit) {
        while (lineFeeds_ == 0) {
            if (wordEnd_ >= limit) return std::string_view::npos;
            if (wordEnd_ >= scanned_) ScanAhead();
            lineFeeds_ = lineFeedWords_[wordEnd_ / kWord];
            wordEnd_ += kWord;
        }
        return wordEnd_ - kWord + static_cast<unsigned>(std::countr_zero(lineFeeds_));
    }
    // Finds the line feeds of the next bytes from scanned_, up to end_, a chunk at a time.
    void ScanAhead();
    // Drops the line feeds before begin_, after a piece that ReadLogLine gives.
    void PassLineFeeds();
    // Leaves the line feeds to be found again from begin_ when next looked for.
    void ForgetLineFeeds();
    // Where the first zero byte at or after `from` stands in the buffer, or npos.
    std::size_t FindZero(std::size_t from) const;
    // Passes over the pieces of [begin_, to); `to` is a piece boundary.
    void PassOver(std::size_t to);
    // Records the start of the last piece of [begin_, to), passed over.
    void RememberPassed(std::size_t to);
    // The start of the line that holds `pos`, or begin_ when that line started before it.
    std::size_t LineStart(std::size_t pos) const;
    // The position of the first occurrence of `needle` at or after `from`, or npos.
    std::size_t FindCached(std::string_view needle, std::size_t from);
    // The first place at or after `from` where one of the needles stands, and the length of
    // the shortest one there; npos when none does.
    std::size_t FindFirstOf(std::span<const std::string_view> needles, std::size_t from,
                            std::size_t& length);

    // The bytes a word of the line feeds' bits stands for, from the buffer's start. The buffer
    // has as many past its capacity, so that a word that starts before end_ may run past it:
    // a line feed found past end_ is past every limit looked up to.
    static constexpr std::size_t kWord = 64;

    std::vector<InputFile*> files_;
    std::size_t next_ = 1;  // the next file of files_ to read
    InputFile* file_;
    std::vector<char> buffer_;
    std::size_t capacity_;   // the bytes of buffer_ a read may fill
    std::size_t begin_ = 0;  // first unread byte, always a piece boundary
    std::size_t end_ = 0;    // end of the bytes read so far
    // The first zero byte of [begin_, end_), npos for none, once looked for: a piece is cut
    // there without a search of its own.
    static constexpr std::size_t kZeroUnknown = std::string_view::npos - 1;
    std::size_t zero_ = kZeroUnknown;
    // A piece whose line feed stands before this holds no zero byte: zero_ when known, else 0.
    std::size_t quickZero_ = 0;
    // The line feeds of the buffer, a word of bits for each kWord bytes, found up to scanned_.
    // The current word ends at wordEnd_: lineFeeds_ holds its line feeds that stand at or
    // after begin_, and [begin_, wordEnd_ - kWord) holds none. All start afresh at a refill
    // and at a search.
    std::unique_ptr<std::uint64_t[]> lineFeedWords_;  // each written before it is read
    std::uint64_t lineFeeds_ = 0;
    std::size_t wordEnd_ = 0;
    std::size_t scanned_ = 0;
    bool ended_ = false;  // the end of the file, a read error or a 0x1A has been met
    bool trackPrevious_ = true;
    bool readFailed_ = false;
    bool endMarkMet_ = false;
    std::uint64_t taken_ = 0;  // bytes placed in the buffer so far
    // Where the piece given last starts: pieceAt_ bytes (modulo 2^64) from pieceBase_, which is
    // where the buffer's first byte stands in the log since the last refill.
    std::uint64_t pieceBase_ = 0;
    std::uint64_t pieceAt_ = 0;

    std::function<void(std::uint64_t)> progress_;
    std::uint64_t progressStep_ = 0;
    std::uint64_t nextProgress_ = 0;

    // The starts of the piece before the last and of the last: in the buffer while its bytes
    // stay there (a piece given costs no copy), else in the arrays below. previous_ may be
    // the copy in lastKept_, which is copied again before lastKept_ is written.
    std::string_view previous_;
    std::string_view last_;
    Prefix previousKept_{};
    Prefix lastKept_{};

    // The next occurrence of each recent needle in the buffer (npos: none before end_).
    struct Hit {
        bool valid = false;
        std::string needle;
        NeedleProbe probe;
        std::size_t from = 0;
        std::size_t at = 0;
        std::uint64_t used = 0;  // when last asked for
    };
    // A needle asked for again and again keeps its place while the names of flying pilots
    // come and go: the one asked for least recently gives way.
    std::array<Hit, 8> hits_{};
    std::uint64_t uses_ = 0;

    // The needles of the last FindFirstOf, for a search of all of them in one pass, and the
    // first place it found (valid until the buffer is refilled).
    struct NeedleSet {
        std::vector<std::string> needles;
        std::array<std::uint8_t, 16> first{};  // by low half-byte, a bit per high half-byte % 8
        std::array<std::uint8_t, 16> second{};
        bool valid = false;
        std::size_t from = 0;
        std::size_t at = 0;
        std::size_t length = 0;
    };
    NeedleSet set_;
};

}  // namespace sortiebook
