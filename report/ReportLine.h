// The composition of one report line: the columns that are on, in their fixed order Date,
// Mission, Time, Elapsed, Aircraft, Status, each followed by the separator.
#pragma once

#include <optional>

#include "scan/HistoryScan.h"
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

}  // namespace sortiebook
