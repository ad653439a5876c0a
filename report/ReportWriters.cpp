#include "report/ReportWriters.h"

#include <algorithm>
#include <cerrno>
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

bool NeedsQuotes(std::string_view utf8) {
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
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
    out.push_back('"');
    for (const char c : utf8) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string JsonString(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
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
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace sortiebook
