// The command line of sortiebook-cli: a command, the logs, and the options of that command.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "log/DateStamp.h"
#include "report/ReportLine.h"
#include "report/ReportWriters.h"
#include "scan/HistoryScan.h"
#include "scan/RunOptions.h"

namespace sortiebook::cli {

enum class Command { Help, Version, Pilots, Report, Summary, Sorties };
using Format = ReportFormat;

struct CliOptions {
    Command command = Command::Help;
    // The command whose help --help shows; Help: the whole program's.
    Command helpOn = Command::Help;
    std::vector<std::string> logs;
    // The pilot's name as typed (UTF-8).
    std::optional<std::string> pilot;
    // Every pilot of the roster instead of one.
    bool allPilots = false;
    // Each --pilot as typed, in order; with more than one, or with --squadron, the pilots are
    // read as --all-pilots reads them and only these are shown.
    std::vector<std::string> pilots;
    // --squadron: every pilot whose name holds the tag.
    std::optional<std::string> squadron;
    // --since and --until: the missions of these days only.
    DateRange dates;
    // Neither --coop nor --dogfight given means both.
    MissionKinds kinds{true, true};
    // Missions in every folder, every sortie: both off by default.
    ScanModes modes;
    ColumnOptions columns = ColumnOptions::All();
    bool tabs = false;
    Format format = Format::Text;
    // csv cells that a spreadsheet would take for formulas written as text.
    bool csvForSpreadsheets = false;
    // --combat: a summary with each pilot's combat figures.
    bool combat = false;
    std::optional<std::string> output;
    // Goes on reading the last log as the server writes it.
    bool follow = false;
    int codePage = 1252;
};

// Whether some pilots are chosen from the roster (several --pilot, or --squadron).
inline bool ChoosesPilots(const CliOptions& options) {
    return options.pilots.size() > 1 || options.squadron.has_value();
}

// The cells of csv output as the options ask for them.
inline CsvCells CsvCellsOf(const CliOptions& options) {
    return options.csvForSpreadsheets ? CsvCells::ForSpreadsheets : CsvCells::Exact;
}

// What the core's runs take from the options: those of the command line, and how many parts
// the log is read in (PartsWanted, MinPartBytes).
RunOptions RunOptionsOf(const CliOptions& options);

// Whether one of the logs is standard input ("-"), which can be read only once.
bool ReadsStandardInput(const CliOptions& options);

// A command line that asks for something the program does not offer.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments that follow the program's name. Throws UsageError.
CliOptions ParseCommandLine(std::span<const std::string_view> args);

// The text of --help: the whole program's for Command::Help, else the command's, with only
// the options that apply to it.
std::string UsageText(Command command);

}  // namespace sortiebook::cli
