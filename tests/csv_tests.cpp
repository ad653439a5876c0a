// csv fields as the reports write them: ASCII copied eight characters at a time, a comma, a
// quote or a line break putting the field in quotes, other characters in UTF-8.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/ReportWriters.h"
#include "report/SortieRows.h"
#include "text/CodePage.h"

namespace sortiebook {
namespace {

// Checks, byte for byte, how fields and whole sortie rows come out as csv, json lines and text.
// The field tests hold CsvField, AppendCsvField, JsonString and AppendJsonString to texts made
// here. The row tests then lean on those functions, and on helpers that build the row of an
// otherwise empty sortie, to state what a printer should write. A sortie goes from the printer
// through a BufferedWriter into a MemoryOutput, whose bytes are compared once Finish has returned.
// Several tests send all their rows through one printer, so that anything left over from an
// earlier row would show.
TEST(Csv, FieldsAreQuotedWhereAReaderNeedsIt) {
    struct Case {
        std::u16string field;
        std::string written;
    };
    // The lengths put the unusual character at different places among the groups of eight: the
    // comma ends the second eight (15 letters before it), the line feed is the ninth character,
    // the last quote stands in a tail of seven. The emoji is two UTF-16 units and must become one
    // sequence of four bytes, not two of three. Control characters other than line breaks ask for
    // no quotes.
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
        // Text already in the string must survive, and the quotes must open after it, not at the
        // start of the string.
        std::string out = "pilot,";
        AppendCsvField(c.field, out);
        EXPECT_EQ(out, "pilot," + c.written) << c.written;
    }
}

TEST(Csv, ByteThatNeedsQuotesIsFoundWhereverItStands) {
    // Fields are looked at several bytes at a time: short ones, the last bytes of a long one
    // and bytes that differ from a comma or a quote only in their high bit count too.
    for (std::size_t size = 1; size <= 20; ++size) {
        // The byte visits every place of every size, so a search that misses one position in a
        // group or in the tail fails here with its size and place.
        for (std::size_t at = 0; at < size; ++at) {
            // The last four bytes are the first four plus 0x80: 0x2C and 0xAC, 0x22 and 0xA2, 0x0D
            // and 0x8D, 0x0A and 0x8A. They must come out unquoted and unchanged.
            for (const char c : std::string_view(",\"\r\n\xAC\xA2\x8D\x8A", 8)) {
                std::string field(size, 'a');
                field[at] = c;
                std::string written = field;
                if (c == ',' || c == '"' || c == '\r' || c == '\n') {
                    // The doubling comes before the outer quotes, while `at` still points at the
                    // quote. With size 3 and at 1, a"a becomes a""a and then "a""a".
                    if (c == '"') written.insert(at, 1, '"');
                    written = '"' + written + '"';
                }
                EXPECT_EQ(CsvField(field), written) << size << " bytes, " << at;
                // Only a carriage return in first place is left out, as the spreadsheet mode
                // changes such a field further. A line feed in first place is not left out: it is
                // quoted and gets no apostrophe.
                if (at == 0 && c == '\r') continue;  // a spreadsheet's formula
                std::string out = "x,";
                AppendCsvField(field, out, CsvCells::ForSpreadsheets);
                EXPECT_EQ(out, "x," + written) << size << " bytes, " << at;
            }
        }
    }
    // The apostrophe brings quotes with it even where no comma asks for them, and a field that has
    // both reasons is quoted once. Without the spreadsheet mode the formula stays as it is.
    EXPECT_EQ(CsvField("-5", CsvCells::ForSpreadsheets), "\"'-5\"");
    EXPECT_EQ(CsvField("=1,2", CsvCells::ForSpreadsheets), "\"'=1,2\"");
    EXPECT_EQ(CsvField("=1,2"), "\"=1,2\"");
}

// Holds both ways of making a json string to the same text: the one that returns it and the one
// that appends it.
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
        // The bracket stands for json written earlier, which the append must leave in place.
        std::string out = "[";
        AppendJsonString(text, out);
        EXPECT_EQ(out, "[" + std::string(json)) << text;
    }
}

// The output of a printer, kept in memory.
class MemoryOutput final : public OutputFile {
  public:
    // Complete only after the printer's Finish, since a BufferedWriter stands in front and may
    // still hold the last bytes.
    std::string bytes;
    // Write and Close report success whatever they get, so a Finish that returns false in these
    // tests does not come from the output.
    bool Write(std::string_view more) override {
        bytes += more;
        return true;
    }
    bool Close() override { return true; }
};

// Writes one sortie as csv and as json for each size, place and byte, with new printers each time,
// so a failure belongs to that one name and not to a row before it.
TEST(SortieRows, NamesOfTheLogAreDecodedOrCopiedWhateverTheirLength) {
    // A name is copied as it is when its bytes are ASCII; one byte of the code page's upper
    // half anywhere makes it decoded to UTF-8, a comma or a quote anywhere puts it in quotes,
    // a tab does not.
    const CodePage& page = *BuiltInCodePage(1252);
    for (std::size_t size = 1; size <= 20; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            // The comma directly after \xE9 ends the hex escape; a b there would be read as
            // another of its digits. The plain b is the case in which nothing may change.
            for (const char c : std::string_view("\xE9,b\"\t", 5)) {
                Sortie s;
                s.pilot.assign(size, 'a');
                s.pilot[at] = c;
                s.mission = "net/dogfight/Cup/Day.mis";
                std::string utf8(size, 'a');
                if (c == '\xE9') {
                    // One byte becomes two, so the name grows: size 3 with at 1 gives a, C3 A9, a,
                    // which is four bytes.
                    utf8.replace(at, 1, "\xC3\xA9");
                } else {
                    utf8[at] = c;
                }
                // Both start from the decoded name, and each then gets the escapes of its own
                // format. The index `at` holds for both, because everything in front of it is
                // plain letters of one byte each.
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
                // Finish comes before the comparison, or the bytes could still be on their way to
                // the output.
                ASSERT_TRUE(csv->Finish());
                ASSERT_TRUE(json->Finish());
                // The row is compared whole, so a name that spills into the next cell is seen too.
                // The empty cell after the name is the date.
                EXPECT_EQ(csvFile.bytes, std::string(kSortieCsvHeader) + "\r\n" + field +
                                             ",,net/dogfight/Cup/Day.mis,dogfight,,,,,,,"
                                             "not flown,unhurt,,0,0,0,0,\r\n")
                    << size << " bytes, " << at;
                // Only the start of the line is compared: the name and the member that follows it,
                // which shows that the string was closed at the right place.
                EXPECT_TRUE(
                    jsonFile.bytes.starts_with("{\"pilot\":\"" + name + "\",\"date\":\"\","))
                    << size << " bytes, " << at;
            }
        }
    }
}

// The seven rows step through the ways a pair can follow another: the same again, the mission
// alone changed, the date alone changed, both changed, and either one going empty. The first row
// is empty although nothing came before it, so a printer that compares with its last row must
// still write the empty cells.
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
    // One printer takes all seven rows. With a new one for each row, a date or mission wrongly
    // carried over could not be seen.
    auto csv = MakeSortiePrinter(out, *BuiltInCodePage(1252), SortieFormat::Csv,
                                 CsvCells::ForSpreadsheets, {});
    std::string expected = std::string(kSortieCsvHeader) + "\r\n";
    for (const auto& [date, mission] : missions) {
        Sortie s;
        s.pilot = "Ada";
        s.date = date;
        s.mission = mission;
        csv->OnSortie(s);
        // The dates hold a comma and so go through CsvField; the missions hold nothing that needs
        // quotes. The kind stays dogfight even for net/coop/A.mis, because it follows the sortie's
        // coop flag, which is left unset here, and not the mission's path.
        expected += "Ada," + CsvField(date) + "," + std::string(mission) +
                    ",dogfight,,,,,,,not flown,unhurt,,0,0,0,0,\r\n";
    }
    ASSERT_TRUE(csv->Finish());
    EXPECT_EQ(file.bytes, expected);
}

// The csv row of an otherwise empty sortie whose cell `at` is `cell`.
std::string RowWithCell(std::size_t at, const std::string& cell) {
    // The 18 cells in the order of the header. An empty sortie still has text in seven of them:
    // the kind, the two fates and the four counts.
    std::string cells[18] = {"", "",          "",       "dogfight", "",  "",  "",  "",  "",
                             "", "not flown", "unhurt", "",         "0", "0", "0", "0", ""};
    // The caller passes the cell as it stands in the file, quotes included, and a place below 18.
    cells[at] = cell;
    std::string row;
    for (const std::string& c : cells) row += c + ",";
    // Each cell brought a comma; the one after the last cell becomes the carriage return, so the
    // row ends in CR LF without an extra empty cell.
    row.back() = '\r';
    return row + "\n";
}

// The expected cell comes from CsvField, so this holds the printer's own way of writing a row to
// the field function that the Csv tests above check by themselves.
TEST(SortieRows, EveryFieldIsWrittenWhateverItsLengthAndWhereverItsUnusualByte) {
    // Fields are written several bytes at a time, in room made for the whole row: every
    // length up to a few words and some longer ones, with a byte that quotes the field, a
    // control character, a byte of the code page's upper half (decoded, except in a clock) or
    // a formula's first character at each place.
    const CodePage& page = *BuiltInCodePage(1252);
    struct Place {
        // The cell's place in the row, as RowWithCell counts it from 0.
        std::size_t cell;
        void (*set)(Sortie&, const std::string&);
        // Whether an upper-half byte comes out as UTF-8. The clocks' texts are written as the
        // bytes they are, so 0xE9 stays one byte there.
        bool decoded;
    };
    // The three clocks get a text but are not marked known: csv writes the text all the same,
    // while the airborne cell stays empty.
    const Place places[] = {
        {0, [](Sortie& s, const std::string& t) { s.pilot = t; }, true},
        {1, [](Sortie& s, const std::string& t) { s.date = t; }, true},
        {2, [](Sortie& s, const std::string& t) { s.mission = t; }, true},
        {4, [](Sortie& s, const std::string& t) { s.aircraft = t; }, true},
        {6, [](Sortie& s, const std::string& t) { s.seat.text = t; }, false},
        {7, [](Sortie& s, const std::string& t) { s.takeoff.text = t; }, false},
        {8, [](Sortie& s, const std::string& t) { s.end.text = t; }, false},
        {12, [](Sortie& s, const std::string& t) { s.shotDownBy = t; }, true},
        {17,
         [](Sortie& s, const std::string& t) {
             s.hasState = true;
             s.state = t;
         },
         true},
    };
    // Each byte with its UTF-8 in code page 1252. The field grows by one byte for 0xE9 and by two
    // for 0x80, the euro sign. The last two bytes matter only in first place and only in the
    // spreadsheet mode.
    const std::pair<char, std::string_view> bytes[] = {
        {',', ","},   {'"', "\""},      {'\r', "\r"},         {'\n', "\n"},
        {'\t', "\t"}, {'\x01', "\x01"}, {'\xE9', "\xC3\xA9"}, {'\x80', "\xE2\x82\xAC"},
        {'=', "="},   {'-', "-"},
    };
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 26; ++size) sizes.push_back(size);
    // 31, 32 and 33 lie on both sides of a whole number of eight-byte groups.
    for (const std::size_t size : {31, 32, 33, 64}) sizes.push_back(size);
    for (const CsvCells cells : {CsvCells::Exact, CsvCells::ForSpreadsheets}) {
        for (const Place& place : places) {
            MemoryOutput file;
            BufferedWriter out(file);
            // All rows of one cell and mode go through one printer, 5141 of them: ten for each
            // place of each size, and one of letters alone for each of the 31 sizes.
            auto csv = MakeSortiePrinter(out, page, SortieFormat::Csv, cells, {});
            std::string expected = std::string(kSortieCsvHeader) + "\r\n";
            for (const std::size_t size : sizes) {
                // The bound is inclusive on purpose: the turn with `at` equal to `size` gives the
                // field without an unusual byte, and for size 0 it is the only turn.
                for (std::size_t at = 0; at <= size; ++at) {
                    for (const auto& [byte, utf8] : bytes) {
                        // At `size`: the field of letters alone.
                        std::string field(size, 'a'), written(size, 'a');
                        if (at < size) {
                            field[at] = byte;
                            // A view of the single raw byte stands in where the field is not
                            // decoded. `byte` refers to the array's element, so the view stays
                            // valid during the call.
                            written.replace(at, 1,
                                            place.decoded ? utf8 : std::string_view(&byte, 1));
                        }
                        Sortie s;
                        place.set(s, field);
                        csv->OnSortie(s);
                        expected += RowWithCell(place.cell, CsvField(written, cells));
                        // No byte was placed in this turn, so the other nine would give the same
                        // row again.
                        if (at == size) break;
                    }
                }
            }
            ASSERT_TRUE(csv->Finish());
            EXPECT_EQ(file.bytes, expected) << "cell " << place.cell;
        }
    }
}

// The json line of an otherwise empty sortie whose members named in `changed` have the
// values given.
std::string JsonRowWith(std::initializer_list<std::pair<std::string_view, std::string>> changed) {
    // The members in the order they are written. An empty sortie tells two kinds of absence apart:
    // pilot, date, mission and aircraft are empty strings, while the army, the clocks, the victor
    // and the state are null.
    std::pair<std::string_view, std::string> members[] = {
        {"pilot", "\"\""},
        {"date", "\"\""},
        {"mission", "\"\""},
        {"kind", "\"dogfight\""},
        {"aircraft", "\"\""},
        {"army", "null"},
        {"seat", "null"},
        {"takeoff", "null"},
        {"end", "null"},
        {"airborne_seconds", "null"},
        {"aircraft_fate", "\"not flown\""},
        {"pilot_fate", "\"unhurt\""},
        {"shot_down_by", "null"},
        {"air_victories", "0"},
        {"shared_victories", "0"},
        {"ground_victories", "0"},
        {"victories", "[]"},
        {"state", "null"},
    };
    // Values are put in as finished json, quotes included. A name that matches no member changes
    // nothing, so a misspelt one shows only as a failed comparison.
    for (const auto& [name, value] : changed) {
        for (auto& member : members) {
            if (member.first == name) member.second = value;
        }
    }
    std::string row = "{";
    for (const auto& [name, value] : members) row += "\"" + std::string(name) + "\":" + value + ",";
    // The comma after the last member becomes the closing brace. These lines end in a line feed
    // alone, unlike the csv rows.
    row.back() = '}';
    return row + "\n";
}

// The text line of an otherwise empty sortie whose columns at the places in `changed` are
// the texts given, and a last column when one is given.
std::string TextRowWith(std::initializer_list<std::pair<std::size_t, std::string>> changed,
                        const std::optional<std::string>& last = std::nullopt) {
    // Twelve columns, one place for each index a caller may name. They hold no kind of mission,
    // and the three victory counts share the last one.
    std::vector<std::string> columns = {"-", "-", "-", "-",         "-",      "-",
                                        "-", "-", "-", "not flown", "unhurt", "0/0/0"};
    for (const auto& [at, text] : changed) columns[at] = text;
    // The state is added as given, without the dash of the other columns: an empty state leaves
    // the line ending in the four blanks before it.
    if (last) columns.push_back(*last);
    std::string row;
    for (const std::string& column : columns) row += column + "    ";
    // Takes off the four blanks that followed the last column.
    row.resize(row.size() - 4);
    return row + "\n";
}

// Sends the same sorties to a json and a text printer and builds both expectations from the same
// decoded string, so the two formats are held to one reading of each field.
TEST(SortieRows, JsonAndTextWriteEveryFieldWhateverItsLengthAndWhereverItsUnusualByte) {
    // Strings are written several bytes at a time, in room made for the whole row: every
    // length up to a few words and some longer ones, with a byte that json escapes, a control
    // character or a byte of the code page's upper half (decoded, except in a clock) at each
    // place.
    const CodePage& page = *BuiltInCodePage(1252);
    const auto json = [](const std::string& utf8) { return JsonString(utf8); };
    // A text column is never left empty, since columns are told apart by blanks only.
    const auto column = [](const std::string& text) { return text.empty() ? "-" : text; };
    struct Place {
        std::string_view name;
        std::function<void(Sortie&, const std::string&)> set;
        bool decoded;
        // These build the expected line from the written text. They capture the two small
        // functions above by reference, so those must outlive the table.
        std::function<std::string(const std::string&)> json, text;
    };
    const Place places[] = {
        {"pilot", [](Sortie& s, const std::string& t) { s.pilot = t; }, true,
         [&](const std::string& w) {
             return JsonRowWith({{"pilot", json(w)}});
         },
         [&](const std::string& w) {
             return TextRowWith({{0, column(w)}});
         }},
        {"date", [](Sortie& s, const std::string& t) { s.date = t; }, true,
         [&](const std::string& w) {
             return JsonRowWith({{"date", json(w)}});
         },
         [&](const std::string& w) {
             return TextRowWith({{1, column(w)}});
         }},
        {"mission", [](Sortie& s, const std::string& t) { s.mission = t; }, true,
         [&](const std::string& w) {
             return JsonRowWith({{"mission", json(w)}});
         },
         [&](const std::string& w) {
             return TextRowWith({{2, column(w)}});
         }},
        {"aircraft", [](Sortie& s, const std::string& t) { s.aircraft = t; }, true,
         [&](const std::string& w) {
             return JsonRowWith({{"aircraft", json(w)}});
         },
         [&](const std::string& w) {
             return TextRowWith({{3, column(w)}});
         }},
        {"seat",
         [](Sortie& s, const std::string& t) {
             // With the clock marked known, an empty text is written as an empty json string; only
             // an unknown clock gives null.
             s.seat = {true, t, 0};
         },
         false,
         [&](const std::string& w) {
             return JsonRowWith({{"seat", json(w)}});
         },
         [&](const std::string& w) {
             return TextRowWith({{5, column(w)}});
         }},
        {"takeoff",
         [](Sortie& s, const std::string& t) {
             s.takeoff = {true, t, 0};
         },
         false,
         [&](const std::string& w) {
             // A known takeoff is enough for an airborne time: the sortie's default of 0 seconds
             // appears as 0 in json and as 00:00:00 in the text. A known end alone, in the next
             // entry, brings none.
             return JsonRowWith({{"takeoff", json(w)}, {"airborne_seconds", "0"}});
         },
         [&](const std::string& w) {
             return TextRowWith({{6, column(w)}, {8, "00:00:00"}});
         }},
        {"end",
         [](Sortie& s, const std::string& t) {
             s.end = {true, t, 0};
         },
         false,
         [&](const std::string& w) {
             return JsonRowWith({{"end", json(w)}});
         },
         [&](const std::string& w) {
             return TextRowWith({{7, column(w)}});
         }},
        {"shot down by", [](Sortie& s, const std::string& t) { s.shotDownBy = t; }, true,
         [&](const std::string& w) {
             // An empty name counts as nobody here and gives null, whereas an empty pilot or
             // aircraft gives an empty string.
             return JsonRowWith({{"shot_down_by", w.empty() ? "null" : json(w)}});
         },
         [&](const std::string& w) {
             // The name has no column of its own: it follows the aircraft's fate after the word
             // by, whatever that fate is.
             return TextRowWith({{9, w.empty() ? "not flown" : "not flown by " + w}});
         }},
        {"state",
         [](Sortie& s, const std::string& t) {
             // The flag tells an empty state from no state, so the empty text is expected as an
             // empty string and not as null.
             s.hasState = true;
             s.state = t;
         },
         true,
         [&](const std::string& w) {
             return JsonRowWith({{"state", json(w)}});
         },
         [&](const std::string& w) { return TextRowWith({}, w); }},
        {"victim",
         [](Sortie& s, const std::string& t) {
             s.victories.push_back({VictoryKind::Air, t});
         },
         true,
         [&](const std::string& w) {
             return JsonRowWith({{"air_victories", "1"},
                                 {"victories", "[{\"victim\":" + json(w) +
                                                   ",\"kind\":\"air\",\"friendly\":false}]"}});
         },
         [&](const std::string&) {
             // The text line shows how many victories there were and never the victim, so its name
             // has no effect here whatever bytes it holds.
             return TextRowWith({{11, "1/0/0"}});
         }},
    };
    // Json escapes the first five; 0x1F is the highest control character it must escape, and 0x7F
    // and the comma stay as they are. The text line takes each of them unescaped, the tab
    // included.
    const std::pair<char, std::string_view> bytes[] = {
        {'"', "\""},      {'\\', "\\"},         {'\t', "\t"},
        {'\x01', "\x01"}, {'\x1F', "\x1F"},     {'\x7F', "\x7F"},
        {',', ","},       {'\xE9', "\xC3\xA9"}, {'\x80', "\xE2\x82\xAC"},
    };
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 26; ++size) sizes.push_back(size);
    for (const std::size_t size : {31, 32, 33, 64}) sizes.push_back(size);
    for (const Place& place : places) {
        MemoryOutput jsonFile, textFile;
        BufferedWriter jsonOut(jsonFile), textOut(textFile);
        auto jsonRows =
            MakeSortiePrinter(jsonOut, page, SortieFormat::JsonLines, CsvCells::Exact, {});
        auto textRows = MakeSortiePrinter(textOut, page, SortieFormat::Text, CsvCells::Exact, {});
        std::string jsonExpected, textExpected;
        for (const std::size_t size : sizes) {
            for (std::size_t at = 0; at <= size; ++at) {
                for (const auto& [byte, utf8] : bytes) {
                    // At `size`: the text of letters alone.
                    std::string text(size, 'a'), written(size, 'a');
                    if (at < size) {
                        text[at] = byte;
                        written.replace(at, 1, place.decoded ? utf8 : std::string_view(&byte, 1));
                    }
                    Sortie s;
                    place.set(s, text);
                    jsonRows->OnSortie(s);
                    textRows->OnSortie(s);
                    jsonExpected += place.json(written);
                    textExpected += place.text(written);
                    if (at == size) break;
                }
            }
        }
        ASSERT_TRUE(jsonRows->Finish());
        ASSERT_TRUE(textRows->Finish());
        EXPECT_EQ(jsonFile.bytes, jsonExpected) << place.name;
        EXPECT_EQ(textFile.bytes, textExpected) << place.name;
    }
}

TEST(SortieRows, LongRowsGrowTheirRoomAndLeaveNothingBehind) {
    // Fields that grow as they are written (quotes doubled, bytes decoded to several), in
    // one row, between short rows.
    const CodePage& page = *BuiltInCodePage(1252);
    Sortie big;
    // 500 quotes become 1002 bytes in csv, doubled and enclosed; 500 euro bytes become 1500 in
    // UTF-8 and need no quotes. The nine long fields hold 4500 bytes in the sortie and 10512 in
    // the row.
    const std::string quotes(500, '"'), euros(500, '\x80');
    std::string euroText;
    for (int i = 0; i < 500; ++i) euroText += "\xE2\x82\xAC";
    big.pilot = quotes;
    big.date = euros;
    big.mission = quotes;
    big.aircraft = euros;
    big.seat.text = quotes;
    big.takeoff = {true, quotes, 0};
    big.end.text = quotes;
    // 360000 seconds are 100 hours, so the hours take three digits: 100:00:00.
    big.airborneSeconds = 360000;
    big.shotDownBy = euros;
    big.hasState = true;
    big.state = quotes;
    Sortie small;
    small.pilot = "Ada";
    MemoryOutput file;
    BufferedWriter out(file);
    auto csv = MakeSortiePrinter(out, page, SortieFormat::Csv, CsvCells::Exact, {});
    // The short row after the long one would show bytes left behind in the grown room, and the
    // second long row shows that this room can be used again.
    for (const Sortie* s : {&small, &big, &small, &big}) csv->OnSortie(*s);
    ASSERT_TRUE(csv->Finish());
    const std::string q = CsvField(quotes), e = CsvField(euroText);
    const std::string smallRow = RowWithCell(0, "Ada");
    const std::string bigRow = q + "," + e + "," + q + ",dogfight," + e + ",," + q + "," + q + "," +
                               q + ",100:00:00,not flown,unhurt," + e + ",0,0,0,0," + q + "\r\n";
    EXPECT_EQ(file.bytes,
              std::string(kSortieCsvHeader) + "\r\n" + smallRow + bigRow + smallRow + bigRow);
}

TEST(SortieRows, WordsAndNumbersOfEveryRow) {
    // The words of our own, the victories however many, the time airborne however long.
    struct Case {
        int air, shared, ground, friendly;
        long long airborne;
        std::string_view written;
    };
    // The times lie on the edges of the hour's width: 359999 is 99:59:59, 360000 is 100:00:00, and
    // 3600061 is 1000:01:01. The counts cross from one digit to two and three.
    const Case cases[] = {
        {0, 0, 0, 0, 0, "00:00:00,not flown,unhurt,,0,0,0,0"},
        {9, 9, 9, 9, 59, "00:00:59,not flown,unhurt,,9,9,9,9"},
        {10, 0, 0, 0, 359999, "99:59:59,not flown,unhurt,,10,0,0,0"},
        {4, 3, 5, 10, 360000, "100:00:00,not flown,unhurt,,4,3,5,10"},
        {0, 12, 0, 0, 7, "00:00:07,not flown,unhurt,,0,12,0,0"},
        {123, 9, 10, 1, 1000 * 3600 + 61, "1000:01:01,not flown,unhurt,,123,9,10,1"},
    };
    for (const Case& c : cases) {
        Sortie s;
        // Without a known takeoff the airborne cell would stay empty, even for the case of 0
        // seconds.
        s.takeoff.known = true;
        s.airborneSeconds = c.airborne;
        int friendly = c.friendly;
        for (const auto& [kind, n] :
             {std::pair{VictoryKind::Air, c.air}, std::pair{VictoryKind::SharedAir, c.shared},
              std::pair{VictoryKind::Ground, c.ground}}) {
            // The first `friendly` victories across the three kinds are marked. For 4, 3, 5 with
            // 10 friendly, these are the 4 air, the 3 shared and the first 3 ground ones. A
            // friendly victory still counts in its own kind, so the row reads 4,3,5,10.
            for (int i = 0; i < n; ++i) s.victories.push_back({kind, "r0100", friendly-- > 0});
        }
        MemoryOutput file;
        BufferedWriter out(file);
        auto csv =
            MakeSortiePrinter(out, *BuiltInCodePage(1252), SortieFormat::Csv, CsvCells::Exact, {});
        csv->OnSortie(s);
        ASSERT_TRUE(csv->Finish());
        EXPECT_EQ(file.bytes, std::string(kSortieCsvHeader) + "\r\n,,,dogfight,,,,,," +
                                  std::string(c.written) + ",\r\n")
            << c.written;
    }
    // Every fate, army and kind of mission.
    const std::pair<AircraftFate, std::string_view> aircraft[] = {
        {AircraftFate::NotFlown, "not flown"},
        {AircraftFate::InFlightAtLogEnd, "in flight at log end"},
        {AircraftFate::InFlightAtMissionEnd, "in flight at mission end"},
        {AircraftFate::LeftInFlight, "left in flight"},
        {AircraftFate::Landed, "landed"},
        {AircraftFate::Crashed, "crashed"},
        {AircraftFate::ShotDown, "shot down"},
    };
    const std::pair<PilotFate, std::string_view> pilots[] = {
        {PilotFate::Unhurt, "unhurt"},     {PilotFate::BailedOut, "bailed out"},
        {PilotFate::Wounded, "wounded"},   {PilotFate::HeavilyWounded, "heavily wounded"},
        {PilotFate::Captured, "captured"}, {PilotFate::Killed, "killed"},
    };
    // An unknown army leaves the cell empty, while Army::None is written out as a word.
    const std::pair<Army, std::string_view> armies[] = {
        {Army::Unknown, ""}, {Army::Red, "Red"}, {Army::Blue, "Blue"}, {Army::None, "None"}};
    MemoryOutput file;
    BufferedWriter out(file);
    auto csv = MakeSortiePrinter(out, *BuiltInCodePage(1252), SortieFormat::Csv,
                                 CsvCells::ForSpreadsheets, {});
    std::string expected = std::string(kSortieCsvHeader) + "\r\n";
    for (const auto& [fate, fateText] : aircraft) {
        for (const auto& [pilot, pilotText] : pilots) {
            for (const auto& [army, armyText] : armies) {
                // Every combination goes through one printer: 7 aircraft fates, 6 pilot fates, 4
                // armies and 2 kinds make 336 rows, so each word follows and precedes words of
                // other lengths.
                for (const bool coop : {false, true}) {
                    Sortie s;
                    s.aircraftFate = fate;
                    s.pilotFate = pilot;
                    s.army = army;
                    s.coop = coop;
                    csv->OnSortie(s);
                    expected += ",,," + std::string(coop ? "coop" : "dogfight") + ",," +
                                std::string(armyText) + ",,,,," + std::string(fateText) + "," +
                                std::string(pilotText) + ",,0,0,0,0,\r\n";
                }
            }
        }
    }
    ASSERT_TRUE(csv->Finish());
    EXPECT_EQ(file.bytes, expected);
}

}  // namespace
}  // namespace sortiebook
