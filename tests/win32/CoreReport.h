// The lines the core itself gives for a log, a pilot and the dialog's options: what the
// dialog's list and report file must hold.
#pragma once

#include <string>
#include <vector>

#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "text/WideText.h"

namespace sortiebook::win32test {

struct Options {
    MissionKinds kinds;
    ColumnOptions columns;
    ScanModes modes;
};

std::vector<std::wstring> CoreReport(const std::wstring& log, const std::wstring& pilot,
                                     const Options& options, WideView separator);

}  // namespace sortiebook::win32test
