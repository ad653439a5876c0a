// csv fields as the reports write them: ASCII copied eight characters at a time, a comma, a
// quote or a line break putting the field in quotes, other characters in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "report/ReportWriters.h"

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

}  // namespace
}  // namespace sortiebook
