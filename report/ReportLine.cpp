/*
 * Builds a mission's report line by appending each chosen column and its separator to one string,
 * and encodes a finished line for a file. Both forms of ComposeReportLine share one body, and the
 * elapsed time is worked out from the mission's two clocks.
 */
#include "report/ReportLine.h"

#include "log/Clock.h"

namespace sortiebook {

void AppendColumn(WideText& reportLine, WideView value, WideView separator) {
    reportLine.append(value).append(separator);
}

std::optional<long long> ElapsedSeconds(const MissionRecord& mission) {
    // A sortie that ended with no sighting has no end clock, and so no elapsed time.
    if (mission.startClock.empty() || mission.endClock.empty()) return std::nullopt;
    return ElapsedSeconds(mission.startClock, mission.endClock);
}

WideText ElapsedColumn(const MissionRecord& mission) {
    const std::optional<long long> seconds = ElapsedSeconds(mission);
    return seconds ? FormatDuration(*seconds) : WideText();
}

WideText ComposeReportLine(const MissionRecord& mission, const ColumnOptions& columns,
                           WideView separator) {
    WideText line;
    ComposeReportLine(mission, columns, separator, line);
    return line;
}

void ComposeReportLine(const MissionRecord& mission, const ColumnOptions& columns,
                       WideView separator, WideText& line) {
    line.clear();
    if (columns.date) AppendColumn(line, mission.dateStamp, separator);
    if (columns.mission) AppendColumn(line, mission.missionName, separator);
    if (columns.time) {
        // The brackets and arrow stay when a clock is empty: a start of 10:00:00 without an end
        // gives [10:00:00->].
        line.append(u"[").append(mission.startClock).append(u"->").append(mission.endClock);
        AppendColumn(line, u"]", separator);
    }
    if (columns.elapsed) AppendColumn(line, ElapsedColumn(mission), separator);
    if (columns.aircraft) AppendColumn(line, mission.aircraft, separator);
    // A mission without a status gets no separator here either, while an empty elapsed time above
    // still takes up its column.
    if (columns.status && mission.hasStatus) AppendColumn(line, mission.statusText, separator);
}

std::string FileLineBytes(WideView line, const CodePage& codePage) {
    return codePage.Encode(line).value_or(std::string());
}

}  // namespace sortiebook
