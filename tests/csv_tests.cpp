// csv fields as the reports write them: ASCII copied eight characters at a time, a comma, a
// quote or a line break putting the field in quotes, other characters in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "report/ReportWriters.h"
#include "report/SortieRows.h"
#include "text/CodePage.h"

namespace sortiebook {
namespace {

TEST(Csv, FieldsAreQuotedWhereAReaderNeedsIt) {
    struct Case {
        std::u16string field;
        std::string written;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Kestrel-2", "Kestrel-2"},
        {u"shot down by Vasska:Stork-B2", "shot down by Vasska:Stork-B2"},
        {u"[May 1, 2013 23:21:24]", "\"[May 1, 2013 23:21:24]\""},
        {u"abcdefghijklmno,", "\"abcdefghijklmno,\""},
        {u"abc\rdefghijklmnop", "\"abc\rdefghijklmnop\""},
        {u"abcdefgh\nij", "\"abcdefgh\nij\""},
        {u"Say \"hi\", all of you", "\"Say \"\"hi\"\", all of you\""},
        {u"abcdefghijklmn\"", "\"abcdefghijklmn\"\"\""},
        {u"Nuit d'\u00E9t\u00E9 longue", "Nuit d'\xC3\xA9t\xC3\xA9 longue"},
        {u"\u00E9t\u00E9, abcdefgh", "\"\xC3\xA9t\xC3\xA9, abcdefgh\""},
        {u"abcdefghijklmnop\u4E2D", "abcdefghijklmnop\xE4\xB8\xAD"},
        {u"abcdefgh\U0001F600", "abcdefgh\xF0\x9F\x98\x80"},
        {u"\x7F\x01 control", "\x7F\x01 control"},
    };
    for (const Case& c : cases) {
        std::string out = "pilot,";
        AppendCsvField(c.field, out);
        EXPECT_EQ(out, "pilot," + c.written) << c.written;
    }
}

TEST(Csv, ByteThatNeedsQuotesIsFoundWhereverItStands) {
    // Fields are looked at several bytes at a time: short ones, the last bytes of a long one
    // and bytes that differ from a comma or a quote only in their high bit count too.
    for (std::size_t size = 1; size <= 20; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char c : std::string_view(",\"\r\n\xAC\xA2\x8D\x8A", 8)) {
                std::string field(size, 'a');
                field[at] = c;
                std::string written = field;
                if (c == ',' || c == '"' || c == '\r' || c == '\n') {
                    if (c == '"') written.insert(at, 1, '"');
                    written = '"' + written + '"';
                }
                EXPECT_EQ(CsvField(field), written) << size << " bytes, " << at;
                if (at == 0 && c == '\r') continue;  // a spreadsheet's formula
                std::string out = "x,";
                AppendCsvField(field, out, CsvCells::ForSpreadsheets);
                EXPECT_EQ(out, "x," + written) << size << " bytes, " << at;
            }
        }
    }
    EXPECT_EQ(CsvField("-5", CsvCells::ForSpreadsheets), "\"'-5\"");
    EXPECT_EQ(CsvField("=1,2", CsvCells::ForSpreadsheets), "\"'=1,2\"");
    EXPECT_EQ(CsvField("=1,2"), "\"=1,2\"");
}

TEST(Json, StringsEscapeWhatJsonForbidsAndKeepTheRest) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "\"\""},
        {"Kestrel-2", "\"Kestrel-2\""},
        {"\"", "\"\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"say \"hi\"\n\tnow\r", "\"say \\\"hi\\\"\\n\\tnow\\r\""},
        {std::string_view("\x01x\0\x1F", 4), "\"\\u0001x\\u0000\\u001f\""},
        {"\xC3\xA9t\xC3\xA9 \x7F", "\"\xC3\xA9t\xC3\xA9 \x7F\""},
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(JsonString(text), json) << text;
        std::string out = "[";
        AppendJsonString(text, out);
        EXPECT_EQ(out, "[" + std::string(json)) << text;
    }
}

// The output of a printer, kept in memory.
class MemoryOutput final : public OutputFile {
  public:
    std::string bytes;
    bool Write(std::string_view more) override {
        bytes += more;
        return true;
    }
    bool Close() override { return true; }
};

TEST(SortieRows, NamesOfTheLogAreDecodedOrCopiedWhateverTheirLength) {
    // A name is copied as it is when its bytes are ASCII; one byte of the code page's upper
    // half anywhere makes it decoded to UTF-8, a comma or a quote anywhere puts it in quotes,
    // a tab does not.
    const CodePage& page = *BuiltInCodePage(1252);
    for (std::size_t size = 1; size <= 20; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char c : std::string_view("\xE9,b\"\t", 5)) {
                Sortie s;
                s.pilot.assign(size, 'a');
                s.pilot[at] = c;
                s.mission = "net/dogfight/Cup/Day.mis";
                std::string utf8(size, 'a');
                if (c == '\xE9') {
                    utf8.replace(at, 1, "\xC3\xA9");
                } else {
                    utf8[at] = c;
                }
                std::string field = utf8, name = utf8;
                if (c == ',' || c == '"') {
                    if (c == '"') field.insert(at, 1, '"');
                    field = '"' + field + '"';
                }
                if (c == '"') name.insert(at, 1, '\\');
                if (c == '\t') name.replace(at, 1, "\\t");
                MemoryOutput csvFile, jsonFile;
                BufferedWriter csvOut(csvFile), jsonOut(jsonFile);
                auto csv = MakeSortiePrinter(csvOut, page, SortieFormat::Csv, CsvCells::Exact, {});
                auto json =
                    MakeSortiePrinter(jsonOut, page, SortieFormat::JsonLines, CsvCells::Exact, {});
                csv->OnSortie(s);
                json->OnSortie(s);
                ASSERT_TRUE(csv->Finish());
                ASSERT_TRUE(json->Finish());
                EXPECT_EQ(csvFile.bytes, std::string(kSortieCsvHeader) + "\r\n" + field +
                                             ",,net/dogfight/Cup/Day.mis,dogfight,,,,,,,"
                                             "not flown,unhurt,,0,0,0,0,\r\n")
                    << size << " bytes, " << at;
                EXPECT_TRUE(
                    jsonFile.bytes.starts_with("{\"pilot\":\"" + name + "\",\"date\":\"\","))
                    << size << " bytes, " << at;
            }
        }
    }
}

TEST(SortieRows, EachRowHasItsOwnDateAndMission) {
    // Rows of one mission share its date and mission; each row still says its own.
    const std::pair<std::string_view, std::string_view> missions[] = {
        {"", ""},
        {"Mar 4, 2013", "net/coop/A.mis"},
        {"Mar 4, 2013", "net/coop/A.mis"},
        {"Mar 4, 2013", "net/coop/B.mis"},
        {"", "net/coop/B.mis"},
        {"Mar 5, 2013", ""},
        {"", ""},
    };
    MemoryOutput file;
    BufferedWriter out(file);
    auto csv = MakeSortiePrinter(out, *BuiltInCodePage(1252), SortieFormat::Csv,
                                 CsvCells::ForSpreadsheets, {});
    std::string expected = std::string(kSortieCsvHeader) + "\r\n";
    for (const auto& [date, mission] : missions) {
        Sortie s;
        s.pilot = "Ada";
        s.date = date;
        s.mission = mission;
        csv->OnSortie(s);
        expected += "Ada," + CsvField(date) + "," + std::string(mission) +
                    ",dogfight,,,,,,,not flown,unhurt,,0,0,0,0,\r\n";
    }
    ASSERT_TRUE(csv->Finish());
    EXPECT_EQ(file.bytes, expected);
}

}  // namespace
}  // namespace sortiebook
