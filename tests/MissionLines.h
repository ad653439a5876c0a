// Missions as lines of text, for tests and fuzz targets that compare what scans report: every
// column, then "+" for a line written with its Status column or "-" for one without.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "scan/ServerScan.h"
#include "text/Utf8.h"

namespace sortiebook::testing {

inline std::string MissionLine(const MissionRecord& m) {
    return ToUtf8(ComposeReportLine(m, ColumnOptions::All(), u"|")) + (m.hasStatus ? "+" : "-");
}

// One pilot's missions.
struct PilotLines final : MissionSink {
    std::vector<std::string> lines;
    void OnMission(const MissionRecord& m) override { lines.push_back(MissionLine(m)); }
};

// Every pilot's missions, by the pilot's place among the names scanned.
struct ServerLines final : ServerSink {
    explicit ServerLines(std::size_t pilots) : lines(pilots) {}
    std::vector<std::vector<std::string>> lines;
    // A pilot learned past the names given gets lines of its own.
    void OnMission(std::size_t pilot, const MissionRecord& m) override {
        if (pilot >= lines.size()) lines.resize(pilot + 1);
        lines[pilot].push_back(MissionLine(m));
    }
};

}  // namespace sortiebook::testing
