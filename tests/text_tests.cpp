#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ReferenceReader.h"
#include "TestSupport.h"
#include "log/LogReader.h"
#include "scan/Spool.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {
namespace {

using testing::MemoryFile;
using testing::ReferencePieces;

using testing::W;

// Fails after delivering its bytes, as a disk error would.
class FailingFile : public InputFile {
  public:
    explicit FailingFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (done_) return -1;
        done_ = true;
        const std::size_t n = std::min(size, bytes_.size());
        std::copy_n(bytes_.data(), n, buffer);
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    std::string bytes_;
    bool done_ = false;
};

std::vector<std::string> ReadPieces(const std::string& bytes, std::size_t chunk,
                                    std::size_t bufferSize = LogReader::kDefaultBufferSize) {
    MemoryFile file(bytes, chunk);
    LogReader reader(file, bufferSize);
    std::vector<std::string> pieces;
    std::string_view piece;
    while (reader.ReadLogLine(piece)) pieces.emplace_back(piece);
    EXPECT_FALSE(reader.ReadLogLine(piece)) << "the end stays the end";
    return pieces;
}

struct PieceCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> pieces;
};

std::vector<PieceCase> PieceCases() {
    const std::string x1023(1023, 'x');
    return {
        {"crlf_then_last_line_without_lf", "A\r\nB", {"A\n", "B"}},
        {"line_of_2500_bytes",
         std::string(2500, 'a') + "\n",
         {std::string(1023, 'a'), std::string(1023, 'a'), std::string(454, 'a') + "\n"}},
        {"line_of_exactly_1023_bytes", x1023 + "\n", {x1023, "\n"}},
        {"line_of_1022_bytes_and_crlf",
         std::string(1022, 'y') + "\r\n",
         {std::string(1022, 'y') + "\n"}},
        {"line_of_1023_bytes_and_crlf", x1023 + "\r\n", {x1023, "\n"}},
        {"ctrl_z_ends_the_log", "one\ntw\x1Ao\nthree\n", {"one\n", "tw"}},
        {"empty_log", "", {}},
        {"lone_cr_unchanged", "a\rb\r\r\nc\r", {"a\rb\r\n", "c\r"}},
        {"zero_byte_hides_the_rest_of_its_piece", std::string("ab\0cd\nef\n", 9), {"ab", "ef\n"}},
        {"piece_starting_with_zero", std::string("\0\n", 2), {""}},
        {"only_line_feeds", "\n\n", {"\n", "\n"}},
    };
}

TEST(LogReader, PieceRules) {
    for (const PieceCase& c : PieceCases()) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{1024}}) {
            EXPECT_EQ(ReadPieces(c.bytes, chunk), c.pieces) << c.name << ", reads of " << chunk;
            EXPECT_EQ(ReferencePieces(c.bytes), c.pieces) << c.name << " (reference)";
        }
    }
}

TEST(LogReader, MatchesReferenceOnRandomLogs) {
    // Bytes drawn mostly from those the rules treat specially, lines of every length.
    std::mt19937 random(20261215);
    const std::string alphabet = std::string("ab \r\n\r\n\x1A", 8) + std::string(1, '\0');
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const std::size_t size = random() % 6000;
        for (std::size_t i = 0; i < size; ++i) {
            const auto r = random() % 1000;
            // Long runs without a line end reach the 1023-byte limit.
            bytes += r < 990 ? 'a' : alphabet[r % alphabet.size()];
        }
        for (const std::size_t chunk :
             {std::size_t{1}, std::size_t{2}, std::size_t{1024}, std::size_t{70000}}) {
            ASSERT_EQ(ReadPieces(bytes, chunk, 4096), ReferencePieces(bytes))
                << "round " << round << ", reads of " << chunk;
        }
    }
}

// Logs whose line ends, CR LF pairs and zero bytes fall where the line feed search has edges
// of its own: the ends of its 64-byte words, of the buffer, of a refill, and the piece limit.
std::vector<std::pair<const char*, std::string>> LineFeedEdgeCases() {
    // A line of `size` bytes with its line feed, `#` marking every seventh one.
    auto line = [](std::size_t size, std::size_t k = 0) {
        std::string text(size - 1, k % 7 == 0 ? '#' : 'a');
        return text + '\n';
    };
    auto lines = [&](std::size_t count, std::size_t size) {
        std::string text;
        for (std::size_t k = 0; k < count; ++k) text += line(size, k);
        return text;
    };
    std::string grown;  // lines of every length from 1 to 140
    for (std::size_t size = 1; size <= 140; ++size) grown += line(size, size);
    std::string limits;  // lines about the piece limit, with LF and with CR LF
    for (std::size_t size = 1020; size <= 1026; ++size) {
        limits += line(size, size) + std::string(size - 2, 'c') + "\r\n";
    }
    std::string zeros;  // zero bytes at the ends of words and of pieces
    for (std::size_t at : {0, 62, 63, 64, 1021, 1022, 1023}) {
        std::string text(1100, 'z');
        text[at] = '\0';
        zeros += text + "#\n";
    }
    return {
        {"line_feed_at_the_last_byte_of_a_word", lines(200, 64)},
        {"line_feed_at_the_first_byte_of_a_word", "\n" + lines(200, 64)},
        {"cr_at_a_word_end_lf_at_the_next_start",
         std::string(63, 'a') + "\r\n" + std::string(63, 'b') + "\r\n" + lines(150, 32)},
        {"lines_of_every_length", grown + grown},
        {"lines_longer_than_a_word", lines(120, 100) + lines(30, 700)},
        {"lines_across_the_piece_limit", limits},
        {"line_longer_than_the_buffer", std::string(9000, 'l') + "\n#\n" + lines(10, 64)},
        {"line_feed_at_the_last_byte_of_the_buffer", lines(64, 64) + lines(64, 64)},
        {"only_line_feeds", std::string(5000, '\n')},
        {"only_cr_lf_pairs", lines(3, 10) +
                                 [] {
                                     std::string pairs;
                                     for (int k = 0; k < 2500; ++k) pairs += "\r\n";
                                     return pairs;
                                 }()},
        {"zero_bytes_at_word_and_piece_ends", zeros},
        {"end_mark_in_a_word", lines(100, 50) + "ab\x1A" + lines(10, 50)},
        {"last_line_without_line_feed", lines(100, 50) + std::string(2000, 'e')},
    };
}

TEST(LogReader, LineFeedSearchEdges) {
    for (const auto& [name, bytes] : LineFeedEdgeCases()) {
        const std::vector<testing::ReferencePiece> expected = testing::ReferencePieceSpans(bytes);
        // Reads that end a refill mid-word, on a word's end, or fill the buffer whole.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{37}, std::size_t{64},
                                        std::size_t{1000}, std::size_t{4095}, SIZE_MAX}) {
            for (const std::size_t bufferSize : {std::size_t{4096}, std::size_t{5000}}) {
                // Plain reads: each piece, where it lies in the file, and the one before.
                MemoryFile file(bytes, chunk);
                LogReader reader(file, bufferSize);
                std::string_view piece;
                std::size_t k = 0;
                for (; reader.ReadLogLine(piece); ++k) {
                    ASSERT_LT(k, expected.size()) << name << ", reads of " << chunk;
                    ASSERT_EQ(piece, expected[k].text)
                        << name << ", piece " << k << ", reads of " << chunk;
                    ASSERT_EQ(reader.PieceStart(), expected[k].rawBegin) << name << ", " << k;
                    ASSERT_EQ(reader.Consumed(), expected[k].rawEnd) << name << ", " << k;
                    const std::string_view before = k == 0
                                                        ? std::string_view()
                                                        : std::string_view(expected[k - 1].text)
                                                              .substr(0, LogReader::kPrefixLength);
                    ASSERT_EQ(reader.PreviousPiecePrefix(), before) << name << ", " << k;
                }
                EXPECT_EQ(k, expected.size()) << name << ", reads of " << chunk;
                if (!expected.empty()) {
                    EXPECT_EQ(reader.PieceStart(), expected.back().rawBegin) << name << ", end";
                }

                // Searches for `#` between plain reads: a search gives the next piece that
                // holds one, a read the next piece, whatever the calls before left behind.
                MemoryFile again(bytes, chunk);
                LogReader mixed(again, bufferSize);
                const std::string_view needles[] = {"#"};
                k = 0;
                for (int call = 0;; ++call) {
                    const bool search = call % 3 != 0;
                    if (!(search ? mixed.NextPieceWith(needles, piece)
                                 : mixed.ReadLogLine(piece))) {
                        break;
                    }
                    while (search && k < expected.size() &&
                           expected[k].text.find('#') == std::string::npos) {
                        ++k;
                    }
                    ASSERT_LT(k, expected.size()) << name << ", mixed, reads of " << chunk;
                    ASSERT_EQ(piece, expected[k].text)
                        << name << ", mixed, piece " << k << ", reads of " << chunk;
                    ++k;
                }
            }
        }
    }
}

TEST(LogReader, LineFeedBitsFoundWordByWordAsInBlocks) {
    // Bytes near a line feed's value and with the high bit set, where a carry from one byte
    // into the next would show.
    const std::string alphabet("\n\n\n\x0B\x09\x8A\x0A\xFF\x80\x7F\x00\x01\xF5 a", 15);
    std::mt19937 random(64);
    std::string bytes(64, ' ');
    for (int round = 0; round < 2000; ++round) {
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = alphabet[random() % alphabet.size()];
            if (bytes[i] == '\n') expected |= std::uint64_t{1} << i;
        }
        ASSERT_EQ(LineFeedBits(bytes.data()), expected) << "round " << round;
        ASSERT_EQ(LineFeedBitsByWord(bytes.data()), expected) << "round " << round;
    }
}

TEST(LogReader, PassedOverPieceKeepsItsStartWithCrLfAsLf) {
    // The start of a short piece passed over is the next piece's clock; its CR LF is a LF.
    const std::string_view needles[] = {"END"};
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{1024}}) {
        testing::MemoryFile file("x\n10:15\r\nMission END\r\n", chunk);
        LogReader reader(file, 4096);
        std::string_view piece;
        ASSERT_TRUE(reader.NextPieceWith(needles, piece));
        EXPECT_EQ(piece, "Mission END\n") << "reads of " << chunk;
        EXPECT_EQ(reader.PreviousPiecePrefix(), "10:15\n") << "reads of " << chunk;
    }
}

TEST(LogReader, SeveralFilesAreOneLogEachEndingItsLastPiece) {
    // Each file is read by the piece rules on its own: its last piece ends at its own end
    // (a CR at the end of one file and a LF at the start of the next are no pair), a 0x1A
    // ends its file only, and the piece before the next file's first is the file's last.
    std::mt19937 random(1215);
    const std::string alphabet = std::string("ab \r\n\r\n\x1A", 8);
    const std::string_view needles[] = {"b"};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> parts(1 + random() % 4);
        for (std::string& part : parts) {
            const std::size_t size = random() % 3000;
            for (std::size_t i = 0; i < size; ++i) {
                const auto r = random() % 1000;
                part += r < 980 ? 'a' : alphabet[r % alphabet.size()];
            }
        }
        std::vector<std::string> expected;
        for (const std::string& part : parts) {
            for (std::string& piece : ReferencePieces(part)) expected.push_back(std::move(piece));
        }
        std::vector<std::unique_ptr<MemoryFile>> owned;
        std::vector<InputFile*> files;
        for (const std::string& part : parts) {
            owned.push_back(std::make_unique<MemoryFile>(part, 1 + random() % 700));
            files.push_back(owned.back().get());
        }
        LogReader reader(files, 4096);
        std::vector<std::string> pieces;
        std::string_view piece;
        bool search = false;
        for (;;) {
            search = random() % 2 == 0;
            if (!(search ? reader.NextPieceWith(needles, piece) : reader.ReadLogLine(piece))) break;
            pieces.emplace_back(piece);
        }
        // What a plain read gives is every piece; a search gives some of them, in order.
        std::size_t at = 0;
        for (const std::string& given : pieces) {
            while (at < expected.size() && expected[at] != given) ++at;
            ASSERT_LT(at, expected.size()) << "round " << round;
            ++at;
        }
        if (!search) {
            ASSERT_EQ(at, expected.size()) << "round " << round;
        }
        EXPECT_FALSE(reader.ReadFailed());
    }
    // Read plainly, the pieces are exactly those of the files one after another, and the
    // piece before the next file's first is the last of the file before.
    MemoryFile first("one\r\ntwo\r"), second("\nthree\x1Ahidden"), third("four");
    InputFile* const files[] = {&first, &second, &third};
    LogReader reader(files, 4096);
    std::vector<std::string> pieces, previous;
    std::string_view piece;
    while (reader.ReadLogLine(piece)) {
        pieces.emplace_back(piece);
        previous.emplace_back(reader.PreviousPiecePrefix());
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"one\n", "two\r", "\n", "three", "four"}));
    EXPECT_EQ(previous, (std::vector<std::string>{"", "one\n", "two\r", "\n", "three"}));
}

TEST(Spool, GivesBackWhatWasKeptInMemoryOrPastItsBudget) {
    // Records of every size, one and many times the budget, taken back in the sizes they were
    // kept in; what is past the end is not there.
    std::mt19937 random(44);
    for (const std::size_t budget : {std::size_t{16}, std::size_t{100}, std::size_t{1} << 20}) {
        Spool spool(budget);
        std::vector<std::string> records;
        for (int i = 0; i < 300; ++i) {
            const std::size_t size = random() % 8 == 0 ? random() % 400 : random() % 24;
            std::string record;
            for (std::size_t j = 0; j < size; ++j) record += static_cast<char>('a' + random() % 26);
            spool.Held() += record;
            spool.Appended();
            records.push_back(std::move(record));
        }
        ASSERT_TRUE(spool.StartReading());
        for (const std::string& record : records) {
            const std::optional<std::string_view> taken = spool.Take(record.size());
            ASSERT_TRUE(taken) << "budget " << budget;
            ASSERT_EQ(*taken, record) << "budget " << budget;
        }
        EXPECT_FALSE(spool.Take(1)) << "budget " << budget;
    }
}

// An output file that records its writes and fails the nth one, or its close.
class RecordingFile final : public OutputFile {
  public:
    std::vector<std::string> writes;
    int failWrite = 0;  // the write that fails, counting from 1; 0 for none
    bool failClose = false;
    bool closed = false;
    bool Write(std::string_view bytes) override {
        writes.emplace_back(bytes);
        return static_cast<int>(writes.size()) != failWrite;
    }
    bool Close() override {
        closed = true;
        return !failClose;
    }
};

TEST(BufferedWriter, GathersWritesAndRemembersTheFirstFailure) {
    RecordingFile file;
    {
        BufferedWriter out(file);
        out.WriteLine("a\nb");
        out.Write("raw\n");
        EXPECT_TRUE(file.writes.empty()) << "small writes are held";
        EXPECT_TRUE(out.Finish());
    }
    EXPECT_EQ(file.writes, std::vector<std::string>{"a\r\nb\r\nraw\n"});
    EXPECT_TRUE(file.closed);

    // A report of many lines goes out in a few large writes.
    RecordingFile big;
    BufferedWriter bigOut(big);
    for (int i = 0; i < 20000; ++i) bigOut.WriteLine("a report line of some length");
    EXPECT_TRUE(bigOut.Finish());
    EXPECT_LE(big.writes.size(), 10u);

    // A write as large as a gathered one goes out as it is, after what was held.
    RecordingFile through;
    BufferedWriter throughOut(through);
    const std::string large(BufferedWriter::kGatheredBytes, 'x');
    throughOut.Write("held");
    throughOut.Write(large);
    throughOut.Write("after");
    EXPECT_TRUE(throughOut.Finish());
    EXPECT_EQ(through.writes, (std::vector<std::string>{"held", large, "after"}));

    // After a failed write nothing more reaches the file, and Finish says so.
    RecordingFile failing;
    failing.failWrite = 1;
    BufferedWriter failingOut(failing);
    for (int i = 0; i < 20000; ++i) failingOut.WriteLine("a report line of some length");
    EXPECT_FALSE(failingOut.Finish());
    EXPECT_EQ(failing.writes.size(), 1u);
    EXPECT_TRUE(failing.closed);

    // Every write taken but the close failing is a failure too.
    RecordingFile unclosable;
    unclosable.failClose = true;
    BufferedWriter unclosableOut(unclosable);
    unclosableOut.Write("x");
    EXPECT_FALSE(unclosableOut.Finish());
}

TEST(LogReader, ReadErrorEndsTheLogLikeItsEnd) {
    FailingFile file("first\nsecond");
    LogReader reader(file);
    std::string_view piece;
    ASSERT_TRUE(reader.ReadLogLine(piece));
    EXPECT_EQ(piece, "first\n");
    ASSERT_TRUE(reader.ReadLogLine(piece));
    EXPECT_EQ(piece, "second");
    EXPECT_FALSE(reader.ReadLogLine(piece));
    EXPECT_TRUE(reader.ReadFailed());
}

TEST(LogReader, ReportsTheBytesConsumedAsItRefills) {
    // 200 KiB of lines, the last without a needle, then a 0x1A and bytes it hides.
    std::string bytes;
    while (bytes.size() < 200 * 1024) bytes += "12:00:00 Mission END\r\nfiller line\n";
    const std::size_t logged = bytes.size();
    bytes += "\x1A never read\n";
    const std::string_view needles[] = {"END"};
    MemoryFile file(bytes, 1000);
    LogReader reader(file, 4096);
    std::vector<std::uint64_t> seen;
    reader.ReportProgress(16 * 1024, [&](std::uint64_t consumed) { seen.push_back(consumed); });
    std::string_view piece;
    std::uint64_t previousEnd = 0;
    while (reader.NextPieceWith(needles, piece)) {
        EXPECT_GT(reader.Consumed(), previousEnd);
        previousEnd = reader.Consumed();
    }
    EXPECT_EQ(reader.Consumed(), logged);
    ASSERT_GE(seen.size(), 10u);
    EXPECT_LE(seen.size(), logged / (16 * 1024) + 1);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i] - seen[i - 1], 16u * 1024) << i;
    }
    EXPECT_LE(seen.back(), logged);
}

TEST(CodePage, DecodesAndEncodesBackTheSameBytes) {
    for (const int number : {1250, 1251, 1252}) {
        const CodePage& page = *BuiltInCodePage(number);
        std::string all;
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        const WideText decoded = page.Decode(all);
        ASSERT_EQ(decoded.size(), 256u);
        EXPECT_EQ(page.Encode(decoded), all) << "code page " << number;
    }
}

TEST(CodePage, KnownCharacters) {
    const CodePage& cp1252 = *BuiltInCodePage(1252);
    EXPECT_EQ(cp1252.Decode("\x80"), u"\u20AC") << "the euro sign";
    EXPECT_EQ(cp1252.Decode("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D")
        << "bytes the page leaves undefined";
    EXPECT_EQ(cp1252.Encode(u"M\u00FCller"), std::string("\x4D\xFC\x6C\x6C\x65\x72"));
    EXPECT_EQ(cp1252.Encode(u"\u20AC5"), std::string("\x80"
                                                     "5"));
    EXPECT_EQ(cp1252.Encode(u"\u0416"), std::nullopt) << "Cyrillic is not in 1252";
    EXPECT_EQ(cp1252.Encode(u"a\u0416"), std::nullopt);
    EXPECT_EQ(cp1252.Decode(""), u"");

    const CodePage& cp1251 = *BuiltInCodePage(1251);
    EXPECT_EQ(cp1251.Decode("\xC6"), u"\u0416");
    EXPECT_EQ(cp1251.Encode(u"\u0416"), "\xC6");
    EXPECT_EQ(cp1251.Encode(u"\u00FC"), std::nullopt);
    EXPECT_EQ(BuiltInCodePage(1250)->Decode("\x8A"), u"\u0160");
    EXPECT_EQ(BuiltInCodePage(437), nullptr);
}

#ifndef _WIN32
TEST(CodePage, OfTheLocale) {
    struct Case {
        LocaleEnvironment environment;  // LC_ALL, LC_CTYPE, LANG, SORTIEBOOK_CODEPAGE
        int page;
    };
    const Case cases[] = {
        {{"", "", "", ""}, 1252},
        {{"", "", "C.UTF-8", ""}, 1252},
        {{"POSIX", "", "ru_RU.UTF-8", ""}, 1252},
        {{"", "", "en_US.UTF-8", ""}, 1252},
        {{"", "", "de_DE@euro", ""}, 1252},
        {{"", "", "ru_RU.UTF-8", ""}, 1251},
        {{"", "", "ru", ""}, 1251},
        {{"", "", "uk_UA.KOI8-U", ""}, 1251},
        {{"", "", "be_BY.UTF-8", ""}, 1251},
        {{"", "", "bg_BG", ""}, 1251},
        {{"", "", "sr_RS.UTF-8", ""}, 1251},
        {{"", "", "mk_MK.UTF-8", ""}, 1251},
        {{"", "", "pl_PL.UTF-8", ""}, 1250},
        {{"", "", "cs_CZ.UTF-8", ""}, 1250},
        {{"", "", "sk_SK", ""}, 1250},
        {{"", "", "hu_HU.ISO-8859-2", ""}, 1250},
        {{"", "", "hr_HR.UTF-8", ""}, 1250},
        {{"", "", "sl_SI.UTF-8", ""}, 1250},
        {{"", "", "ro_RO.UTF-8", ""}, 1250},
        {{"", "", "bs_BA.UTF-8", ""}, 1250},
        {{"", "", "sq_AL.UTF-8", ""}, 1250},
        // A language only beginning like one of the families is another language.
        {{"", "", "rue_UA", ""}, 1252},
        {{"", "", "RU_RU.UTF-8", ""}, 1252},
        // LC_ALL before LC_CTYPE before LANG; an empty one counts as not set.
        {{"pl_PL.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8", ""}, 1250},
        {{"", "ru_RU.UTF-8", "pl_PL.UTF-8", ""}, 1251},
        {{"", "en_GB.UTF-8", "pl_PL.UTF-8", ""}, 1252},
        // SORTIEBOOK_CODEPAGE wins when it names a page the program has.
        {{"ru_RU.UTF-8", "", "", "1252"}, 1252},
        {{"", "", "en_US.UTF-8", "1250"}, 1250},
        {{"", "", "en_US.UTF-8", "1251"}, 1251},
        {{"", "", "ru_RU.UTF-8", "437"}, 1251},
        {{"", "", "ru_RU.UTF-8", " 1252"}, 1251},
        {{"", "", "pl_PL.UTF-8", "cp1251"}, 1250},
    };
    for (const Case& c : cases) {
        const LocaleEnvironment& e = c.environment;
        EXPECT_EQ(CodePageOfLocale(e), c.page)
            << "LC_ALL=" << e.lcAll << " LC_CTYPE=" << e.lcCtype << " LANG=" << e.lang
            << " SORTIEBOOK_CODEPAGE=" << e.codePage;
    }
}
#endif

TEST(WideTextOps, Trim) {
    WideText text = u" \"\" C:\\a \"b\".lst\" \t\"  ";
    TrimSet(text, u"\" ");
    EXPECT_EQ(text, u"C:\\a \"b\".lst\" \t") << "the end first, then the start; a tab stays";
    text = u"\" \"";
    TrimSet(text, u"\" ");
    EXPECT_EQ(text, u"");
}

TEST(WideTextOps, Numbers) {
    struct Case {
        long long value;
        const char16_t* text;
    };
    for (const Case& c :
         {Case{7, u"07"}, Case{0, u"00"}, Case{123, u"123"}, Case{-5, u"-5"}, Case{-12, u"-12"}}) {
        EXPECT_EQ(FormatTwoDigits(c.value), c.text) << c.value;
    }
    struct Parse {
        const char16_t* text;
        int value;
    };
    for (const Parse& p : {Parse{u"08", 8}, Parse{u" 7:", 7}, Parse{u":5", 0}, Parse{u"", 0},
                           Parse{u"-4x", -4}, Parse{u"+3", 3}, Parse{u"99999999999", 2147483647}}) {
        EXPECT_EQ(ParseDecimal(p.text), p.value) << std::string(p.text, p.text + 3).c_str();
    }
}

TEST(WideTextOps, NameOrder) {
    EXPECT_LT(CompareFolded(u"ace", u"Bob"), 0);
    EXPECT_EQ(CompareFolded(u"Bob", u"bOB"), 0);
    EXPECT_EQ(CompareFolded(u"\u00C4rger", u"\u00E4rger"), 0);
    EXPECT_EQ(CompareFolded(u"\u0416", u"\u0436"), 0);
    // Names equal but for case keep the order they came in; "_" (U+005F) sorts before "a"
    // folded, wherever the program runs.
    std::vector<WideText> names = {u"bob", u"Zed", u"Bob", u"ace", u"BOB", u"_x", u"\u0416"};
    const std::vector<WideText> given = names;
    SortPilotNames(names);
    EXPECT_EQ(names,
              (std::vector<WideText>{u"_x", u"ace", u"bob", u"Bob", u"BOB", u"Zed", u"\u0416"}));
    // The same order as indexes, and built name by name as a list that grows puts each name
    // in its place.
    std::vector<WideText> byIndex;
    for (const std::size_t i : PilotListOrder(given)) byIndex.push_back(given[i]);
    EXPECT_EQ(byIndex, names);
    std::vector<WideText> grown;
    for (const WideText& name : given) {
        const std::size_t at =
            PilotListPlace(grown.size(), name, [&](std::size_t i) { return grown[i]; });
        grown.insert(grown.begin() + static_cast<std::ptrdiff_t>(at), name);
    }
    EXPECT_EQ(grown, names);
}

TEST(WideTextOps, FoldedTextsCompareAsTheirNames) {
    const std::vector<WideText> names = {u"",       u"bo",        u"Bob",        u"bOB",
                                         u"Bobby",  u"bob\u00E4", u"BOB\u00C4",  u"\u0416",
                                         u"\u0436", u"\uFFFF",    u"\U0001F600", u"Z"};
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    for (const WideText& a : names) {
        for (const WideText& b : names) {
            const WideText fa = FoldedText(a), fb = FoldedText(b);
            EXPECT_EQ(sign(fa.compare(fb)), sign(CompareFolded(a, b)))
                << ToUtf8(a) << " / " << ToUtf8(b);
        }
    }
}

}  // namespace
}  // namespace sortiebook
