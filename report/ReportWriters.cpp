#include "report/ReportWriters.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "log/Clock.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook {

namespace {

class TextPrinter final : public ReportPrinter {
  public:
    TextPrinter(BufferedWriter& out, ColumnOptions columns, WideView separator)
        : out_(out), columns_(columns), separator_(separator) {}
    void OnMission(const MissionRecord& mission) override {
        ComposeReportLine(mission, columns_, separator_, wide_);
        line_.clear();
        AppendUtf8(wide_, line_);
        line_.push_back('\n');
        out_.Write(line_);
    }
    bool Finish() override { return out_.Finish(); }

  private:
    BufferedWriter& out_;
    ColumnOptions columns_;
    WideText separator_;
    WideText wide_;
    std::string line_;
};

class TextFilePrinter final : public ReportPrinter {
  public:
    TextFilePrinter(BufferedWriter& out, const CodePage& codePage, ColumnOptions columns,
                    WideView separator)
        : out_(out), codePage_(codePage), columns_(columns), separator_(separator) {}
    void OnMission(const MissionRecord& mission) override {
        out_.WriteLine(FileLineBytes(ComposeReportLine(mission, columns_, separator_), codePage_));
    }
    bool Finish() override { return out_.Finish(); }

  private:
    BufferedWriter& out_;
    const CodePage& codePage_;
    ColumnOptions columns_;
    WideText separator_;
};

// The fields of a record in the order of the csv header and the json keys.
struct Field {
    const char* name;
    WideText value;
};

std::vector<Field> Fields(const MissionRecord& m) {
    return {{"date", m.dateStamp},   {"mission", m.missionName},    {"start", m.startClock},
            {"end", m.endClock},     {"elapsed", ElapsedColumn(m)}, {"aircraft", m.aircraft},
            {"status", m.statusText}};
}

class CsvPrinter final : public ReportPrinter {
  public:
    CsvPrinter(BufferedWriter& out, CsvCells cells) : out_(out), cells_(cells) {}
    void OnMission(const MissionRecord& mission) override {
        Begin();
        out_.Write(CsvRecord(mission, cells_) + "\r\n");
    }
    bool Finish() override {
        Begin();
        return out_.Finish();
    }

  private:
    void Begin() {
        if (begun_) return;
        begun_ = true;
        out_.Write(std::string(kCsvReportHeader) + "\r\n");
    }
    BufferedWriter& out_;
    CsvCells cells_;
    bool begun_ = false;
};

class JsonPrinter final : public ReportPrinter {
  public:
    explicit JsonPrinter(BufferedWriter& out) : out_(out) {}
    void OnMission(const MissionRecord& mission) override {
        out_.Write((count_++ == 0 ? "[\n  {" : ",\n  {") + JsonFields(mission) + "}");
    }
    bool Finish() override {
        out_.Write(count_ == 0 ? "[]\n" : "\n]\n");
        return out_.Finish();
    }

  private:
    BufferedWriter& out_;
    long long count_ = 0;
};

class JsonLinesPrinter final : public ReportPrinter {
  public:
    explicit JsonLinesPrinter(BufferedWriter& out) : out_(out) {}
    void OnMission(const MissionRecord& mission) override {
        out_.Write("{" + JsonFields(mission) + "}\n");
    }
    bool Finish() override { return out_.Finish(); }

  private:
    BufferedWriter& out_;
};

}  // namespace

std::unique_ptr<ReportPrinter> MakeTextPrinter(BufferedWriter& out, ColumnOptions columns,
                                               WideView separator) {
    return std::make_unique<TextPrinter>(out, columns, separator);
}

std::unique_ptr<ReportPrinter> MakeTextFilePrinter(BufferedWriter& out, const CodePage& codePage,
                                                   ColumnOptions columns, WideView separator) {
    return std::make_unique<TextFilePrinter>(out, codePage, columns, separator);
}

std::unique_ptr<ReportPrinter> MakeCsvPrinter(BufferedWriter& out, CsvCells cells) {
    return std::make_unique<CsvPrinter>(out, cells);
}

std::unique_ptr<ReportPrinter> MakeJsonPrinter(BufferedWriter& out) {
    return std::make_unique<JsonPrinter>(out);
}

std::unique_ptr<ReportPrinter> MakeJsonLinesPrinter(BufferedWriter& out) {
    return std::make_unique<JsonLinesPrinter>(out);
}

const char kCsvReportHeader[] = "date,mission,start,end,elapsed,aircraft,status";

std::string CsvRecord(const MissionRecord& mission, CsvCells cells) {
    std::string record;
    AppendCsvRecord(mission, record, cells);
    return record;
}

void AppendCsvRecord(const MissionRecord& mission, std::string& out, CsvCells cells) {
    AppendCsvMission(mission, out, cells);
    AppendCsvSortie(mission, out, cells);
}

void AppendCsvMission(const MissionRecord& mission, std::string& out, CsvCells cells) {
    AppendCsvField(mission.dateStamp, out, cells);
    out.push_back(',');
    AppendCsvField(mission.missionName, out, cells);
    out.push_back(',');
}

void AppendCsvSortie(const MissionRecord& mission, std::string& out, CsvCells cells) {
    // A server's report writes a record for every mission: no field is copied on the way.
    AppendCsvField(mission.startClock, out, cells);
    out.push_back(',');
    AppendCsvField(mission.endClock, out, cells);
    out.push_back(',');
    // Digits and colons need no quotes.
    if (const std::optional<long long> elapsed = ElapsedSeconds(mission)) {
        AppendDuration(*elapsed, out);
    }
    out.push_back(',');
    AppendCsvField(mission.aircraft, out, cells);
    out.push_back(',');
    AppendCsvField(mission.statusText, out, cells);
}

namespace {

// Whether one of the bytes of `word` is `c`.
constexpr bool HasByte(std::uint64_t word, char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}

bool NeedsQuotes(std::string_view utf8) {
    const auto quotes = [](std::uint64_t word) {
        return HasByte(word, ',') || HasByte(word, '"') || HasByte(word, '\r') ||
               HasByte(word, '\n');
    };
    const char* data = utf8.data();
    const std::size_t size = utf8.size();
    if (size < 8) {
        // Two words of four bytes that may overlap; the bytes of a shorter text one by one.
        if (size >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, data, 4);
            std::memcpy(&tail, data + size - 4, 4);
            return quotes(std::uint64_t{head} << 32 | tail);
        }
        return std::any_of(utf8.begin(), utf8.end(),
                           [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    }
    // Eight bytes at a time, the last word ending with the text.
    for (std::size_t i = 0;; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + std::min(i, size - 8), 8);
        if (quotes(word)) return true;
        if (i + 8 >= size) return false;
    }
}

// Whether a spreadsheet takes a cell that starts with the character for a formula.
bool StartsFormula(char16_t first) {
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
           first == '\r';
}

// The text quoted, with a ' before it.
void AppendAsText(std::string_view utf8, std::string& out) {
    out += "\"'";
    for (const char c : utf8) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

void AppendCsvField(WideView text, std::string& out, CsvCells cells) {
    if (cells == CsvCells::ForSpreadsheets && !text.empty() && StartsFormula(text[0])) {
        AppendAsText(ToUtf8(text), out);
        return;
    }
    const std::size_t start = out.size();
    // Most fields are ASCII without quotes, and are copied as they are; a comma or a line
    // break in one only puts it in quotes.
    out.resize(start + text.size() + 2);
    char* plain = out.data() + start + 1;
    bool quoted = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight characters at a time.
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i other = _mm_or_si128(_mm_subs_epu16(chars, _mm_set1_epi16(0x7F)),
                                           _mm_cmpeq_epi16(chars, _mm_set1_epi16('"')));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(other, _mm_setzero_si128())) != 0xFFFF) break;
        const __m128i breaks =
            _mm_or_si128(_mm_cmpeq_epi16(chars, _mm_set1_epi16(',')),
                         _mm_or_si128(_mm_cmpeq_epi16(chars, _mm_set1_epi16('\r')),
                                      _mm_cmpeq_epi16(chars, _mm_set1_epi16('\n'))));
        quoted = quoted || _mm_movemask_epi8(breaks) != 0;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(plain + i), _mm_packus_epi16(chars, chars));
    }
#endif
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x80 || c == '"') break;
        quoted = quoted || c == ',' || c == '\r' || c == '\n';
        plain[i] = static_cast<char>(c);
    }
    if (i == text.size()) {
        if (quoted) {
            plain[-1] = '"';
            plain[i] = '"';
        } else {
            std::memmove(plain - 1, plain, i);
            out.resize(start + i);
        }
        return;
    }
    out.resize(start);
    AppendUtf8(text, out);
    const std::size_t size = out.size() - start;
    if (!NeedsQuotes(std::string_view(out).substr(start))) return;
    // Quoted in place: each quote doubled, the text moved back from its end.
    const auto quotes = static_cast<std::size_t>(
        std::count(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '"'));
    out.resize(start + size + quotes + 2);
    char* field = out.data() + start;
    std::size_t to = size + quotes;
    field[to + 1] = '"';
    for (std::size_t from = size; from-- > 0;) {
        field[to--] = field[from];
        if (field[from] == '"') field[to--] = '"';
    }
    field[0] = '"';
}

std::string JsonFields(const MissionRecord& mission) {
    std::string fields;
    for (const Field& field : Fields(mission)) {
        if (!fields.empty()) fields += ", ";
        fields += JsonString(field.name) + ": ";
        const bool isNull = std::string_view(field.name) == "status" && !mission.hasStatus;
        fields += isNull ? "null" : JsonString(ToUtf8(field.value));
    }
    return fields;
}

std::string CsvField(std::string_view utf8, CsvCells cells) {
    std::string field;
    AppendCsvField(utf8, field, cells);
    return field;
}

void AppendCsvField(std::string_view utf8, std::string& out, CsvCells cells) {
    if (cells == CsvCells::ForSpreadsheets && !utf8.empty() &&
        StartsFormula(static_cast<unsigned char>(utf8[0]))) {
        AppendAsText(utf8, out);
        return;
    }
    if (!NeedsQuotes(utf8)) {
        out += utf8;
        return;
    }
    // In quotes, each quote doubled: the text between them appended a run at a time.
    out.push_back('"');
    for (std::size_t from = 0;;) {
        const std::size_t quote = utf8.find('"', from);
        if (quote == std::string_view::npos) {
            out.append(utf8.substr(from));
            break;
        }
        out.append(utf8.substr(from, quote + 1 - from));
        out.push_back('"');
        from = quote + 1;
    }
    out.push_back('"');
}

namespace {

// Copies the bytes to `to` as they are looked at, several at a time, when every one is ASCII,
// no control character and neither `A` nor `B`: returns their end, else nullptr (some of them
// copied perhaps).
template <char A, char B>
char* CopyPlain(std::string_view bytes, char* to) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = kOnes << 7;
    // The high bit of each byte that is not ASCII, a control character, A or B (and of some
    // bytes after one).
    const auto unusual = [](std::uint64_t word) {
        const std::uint64_t a = word ^ (kOnes * static_cast<unsigned char>(A)),
                            b = word ^ (kOnes * static_cast<unsigned char>(B));
        return (word | ((word - kOnes * 0x20) & ~word) | ((a - kOnes) & ~a) | ((b - kOnes) & ~b)) &
               kHigh;
    };
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
#if defined(__SSE2__)
    if (size >= 8) {
        // A byte below a blank as a signed byte is a control character or not ASCII.
        const auto unusualBytes = [](__m128i block) {
            return _mm_movemask_epi8(
                _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8(0x20)),
                             _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(A)),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8(B)))));
        };
        if (size < 16) {
            // Two halves of eight that may overlap, the last ending with the text.
            const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data));
            const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + size - 8));
            if (unusualBytes(_mm_unpacklo_epi64(head, tail))) return nullptr;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + size - 8), tail);
            return to + size;
        }
        // Sixteen bytes at a time, the last sixteen ending with the text.
        for (std::size_t i = 0;; i += 16) {
            const std::size_t at = std::min(i, size - 16);
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            if (unusualBytes(block)) return nullptr;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
            if (at + 16 == size) return to + size;
        }
    }
#else
    if (size >= 8) {
        // The last word ends with the text: most texts are two words that may overlap.
        std::uint64_t head, tail;
        std::memcpy(&head, data, sizeof head);
        std::memcpy(&tail, data + size - 8, sizeof tail);
        if (unusual(head) | unusual(tail)) return nullptr;
        for (std::size_t i = 8; i + 8 < size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            if (unusual(word)) return nullptr;
            std::memcpy(to + i, &word, sizeof word);
        }
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + size - 8, &tail, sizeof tail);
        return to + size;
    }
#endif
    if (size >= 4) {
        // Two words of four bytes that may overlap.
        std::uint32_t head, tail;
        std::memcpy(&head, data, sizeof head);
        std::memcpy(&tail, data + size - 4, sizeof tail);
        if (unusual(std::uint64_t{head} << 32 | tail)) return nullptr;
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + size - 4, &tail, sizeof tail);
        return to + size;
    }
    if (size > 0) {
        // The first, middle and last bytes (all there are) in a word of letters.
        const auto byte = [&](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(data[i])};
        };
        const std::uint64_t word =
            (kOnes * 'a') << 24 | byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
        if (unusual(word)) return nullptr;
        to[0] = data[0];
        to[size / 2] = data[size / 2];
        to[size - 1] = data[size - 1];
    }
    return to + size;
}

}  // namespace

char* WritePlainCsvField(std::string_view bytes, char* to, CsvCells cells) {
    if (cells == CsvCells::ForSpreadsheets && !bytes.empty() &&
        StartsFormula(static_cast<unsigned char>(bytes[0]))) {
        return nullptr;
    }
    return CopyPlain<',', '"'>(bytes, to);
}

char* WritePlainJsonString(std::string_view bytes, char* to) {
    *to = '"';
    char* end = CopyPlain<'"', '\\'>(bytes, to + 1);
    if (end == nullptr) return nullptr;
    *end = '"';
    return end + 1;
}

std::string JsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(utf8, out);
    return out;
}

void AppendJsonString(std::string_view utf8, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // The bytes that need no escape are appended a run at a time.
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && c != '"' && c != '\\') continue;
        out.append(utf8.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0xF]);
        }
    }
    out.append(utf8.data() + run, utf8.size() - run);
    out.push_back('"');
}

}  // namespace sortiebook
