// What a run over the logs is asked for, whoever asks: which missions, of which pilots, shown
// how, and how the log is read side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/DateStamp.h"
#include "log/LogParts.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"

namespace sortiebook {

enum class ReportFormat { Text, Csv, Json, Html };

struct RunOptions {
    // Each pilot's sums instead of its missions (Html: the logbook page).
    bool summary = false;
    ReportFormat format = ReportFormat::Text;
    MissionKinds kinds{true, true};
    ScanModes modes;
    // The missions of these days only.
    DateRange dates;
    ColumnOptions columns = ColumnOptions::All();
    // A tab after each column of a text report instead of four blanks.
    bool tabs = false;
    // csv cells that a spreadsheet would take for formulas written as text.
    bool csvForSpreadsheets = false;
    // The pilots chosen from the roster by name (UTF-8) and by a tag in the name; when neither
    // is given, every pilot.
    std::vector<std::string> pilots;
    std::optional<std::string> squadron;
    bool choosesPilots = false;
    // How many parts the log is read in side by side, and the smallest part worth a thread.
    std::size_t parts = 1;
    std::uint64_t minPartBytes = kMinPartBytes;
};

}  // namespace sortiebook
