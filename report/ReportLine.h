// The composition of one report line: the columns that are on, in their fixed order Date,
// Mission, Time, Elapsed, Aircraft, Status, each followed by the separator.
#pragma once

#include <optional>
#include <string_view>

#include "scan/HistoryScan.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {

struct ColumnOptions {
    bool date = false;
    bool mission = false;
    bool time = false;
    bool elapsed = false;
    bool aircraft = false;
    bool status = false;

    static ColumnOptions All() { return {true, true, true, true, true, true}; }
};

// What follows each column: four blanks, or with tabs asked for, a tab.
inline constexpr char16_t kBlankSeparator[] = u"    ";
inline WideView ColumnSeparator(bool tabs) {
    return tabs ? WideView(u"\t") : WideView(kBlankSeparator);
}
// The same as the bytes of a text file (ASCII in every code page).
inline std::string_view ColumnSeparatorBytes(bool tabs) { return tabs ? "\t" : "    "; }

// reportLine := reportLine + value + separator.
void AppendColumn(WideText& reportLine, WideView value, WideView separator);

// The seconds the Elapsed column shows; nullopt for a line without both clocks.
std::optional<long long> ElapsedSeconds(const MissionRecord& mission);
// The Elapsed column's value; empty when either clock is empty.
WideText ElapsedColumn(const MissionRecord& mission);

// The whole line of a mission. With no column on it is empty.
WideText ComposeReportLine(const MissionRecord& mission, const ColumnOptions& columns,
                           WideView separator);
// The same into `line`, reusing its storage.
void ComposeReportLine(const MissionRecord& mission, const ColumnOptions& columns,
                       WideView separator, WideText& line);

// A report line as a report file holds it, without its line end (which is CR LF, as
// AppendTextLine and BufferedWriter::WriteLine give it): in the log's code page; a line with a
// character the page cannot hold is written empty.
std::string FileLineBytes(WideView line, const CodePage& codePage);

}  // namespace sortiebook
