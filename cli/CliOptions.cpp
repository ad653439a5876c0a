#include "cli/CliOptions.h"

#include <algorithm>
#include <array>

#include "cli/Messages.h"

namespace sortiebook::cli {

const char kUsageText[] =
    "Usage: sortiebook-cli pilots LOG... [--codepage CP]\n"
    "       sortiebook-cli report LOG... (--pilot NAME | --all-pilots) [--coop]\n"
    "                      [--dogfight] [--missions net|any] [--every-sortie]\n"
    "                      [--columns LIST] [--tabs] [--format text|csv|json]\n"
    "                      [--csv-for-spreadsheets] [--output FILE] [--codepage CP]\n"
    "       sortiebook-cli summary LOG... (--pilot NAME | --all-pilots) [--coop]\n"
    "                      [--dogfight] [--missions net|any] [--every-sortie]\n"
    "                      [--format text|csv|json|html] [--csv-for-spreadsheets]\n"
    "                      [--output FILE] [--codepage CP]\n"
    "       sortiebook-cli sorties LOG... (--pilot NAME | --all-pilots) [--coop]\n"
    "                      [--dogfight] [--format text|csv|json]\n"
    "                      [--csv-for-spreadsheets] [--output FILE] [--codepage CP]\n"
    "       sortiebook-cli --help | --version\n"
    "\n"
    "Reads a flight simulator server's event log and reports a pilot's missions.\n"
    "Several LOG files are read in the order given, as one log.\n"
    "\n"
    "Commands:\n"
    "  pilots          every pilot who takes a seat, one a line, sorted without regard\n"
    "                  to letter case\n"
    "  report          one line per mission the pilot flew, in the order of the log\n"
    "  summary         missions reported, time flown, and both per aircraft (with\n"
    "                  --all-pilots and in json, the first and last mission's date too)\n"
    "  sorties         one row per sortie, missions in every folder: the aircraft, army,\n"
    "                  seat, takeoff and end clocks, time airborne, what became of the\n"
    "                  aircraft and of the pilot, who shot it down, and its air, shared\n"
    "                  and ground victories (json lists the victims)\n"
    "\n"
    "Options:\n"
    "  --pilot NAME    the pilot, exactly as the log writes the name (case matters)\n"
    "  --all-pilots    every pilot of the roster, in the order pilots lists them, from\n"
    "                  one read that learns the pilots on the way: a text report\n"
    "                  line starts with the pilot's name and the separator, csv and\n"
    "                  json records with a pilot field; a text summary is one table\n"
    "  --coop          cooperative missions\n"
    "  --dogfight      dogfight missions (neither option given: both kinds)\n"
    "  --missions net  missions under net/coop and net/dogfight only (the default)\n"
    "  --missions any  missions in any folder: a mission is cooperative when one of\n"
    "                  its folders is named coop (in any letter case), dogfight-style\n"
    "                  otherwise; the Mission column shows its whole path\n"
    "  --every-sortie  every sortie of a dogfight-style mission, not only the first:\n"
    "                  after a sortie ends, the pilot's next seat starts another line\n"
    "  --columns LIST  the columns of a text report: a comma list of date, mission,\n"
    "                  time, elapsed, aircraft and status, or all (the default) or none;\n"
    "                  they always come in that order\n"
    "  --tabs          a tab after each column of a text report instead of four blanks\n"
    "  --format FMT    text (the default), csv, json or html; csv and json hold\n"
    "                  every field (a summary in csv: pilot,aircraft,missions,\n"
    "                  time_flown,seconds, one row per aircraft and one with no\n"
    "                  aircraft for the total); html, for a summary only: a page to\n"
    "                  open in a browser, with charts of the time flown per month and\n"
    "                  per aircraft and of the outcomes, and the pilot's whole report\n"
    "                  or every pilot's sums\n"
    "  --csv-for-spreadsheets\n"
    "                  csv for a spreadsheet: a cell that starts with =, +, -, @, a tab\n"
    "                  or a CR (a clan tag like =WLF=, or a name written as a formula\n"
    "                  that fetches a web page) is quoted with a ' first, so it shows as\n"
    "                  text; without it every cell holds exactly what the log writes,\n"
    "                  and a spreadsheet takes such a cell for a formula\n"
    "  --output FILE   writes the report to FILE, overwriting it: a text report in the\n"
    "                  log's code page with CR LF line ends, as the dialog's \"Save to\n"
    "                  File\" writes it; csv, json, html and summaries in UTF-8\n"
    "  --codepage CP   the code page the log is written in: 1250, 1251 or 1252 (the\n"
    "                  default)\n"
    "  --help          shows this text\n"
    "  --version       shows the program's version\n"
    "\n"
    "Environment:\n"
    "  SORTIEBOOK_THREADS  how many parts a log of 8 MiB or more is read in, side by\n"
    "                  side: one a processor by default (at most eight); 1 reads it\n"
    "                  in one go. The output is the same either way\n"
    "  SORTIEBOOK_MIN_PART_BYTES  the smallest part worth a thread of its own, in\n"
    "                  bytes: 4194304 by default. Tests set it lower to cut small logs\n"
    "\n"
    "Exit status: 0 on success, 1 on a failure (a log that does not open, a pilot who\n"
    "takes no seat in the log, a write error), 2 on a usage error.\n";

namespace {

enum class Takes { Flag, Value };

struct OptionSpec {
    std::string_view name;
    Takes takes;
    // The commands the option applies to.
    bool pilots, report, summary;
};

constexpr std::array<OptionSpec, 12> kOptions = {{
    {"--pilot", Takes::Value, false, true, true},
    {"--all-pilots", Takes::Flag, false, true, true},
    {"--coop", Takes::Flag, false, true, true},
    {"--dogfight", Takes::Flag, false, true, true},
    {"--missions", Takes::Value, false, true, true},
    {"--every-sortie", Takes::Flag, false, true, true},
    {"--columns", Takes::Value, false, true, false},
    {"--tabs", Takes::Flag, false, true, false},
    {"--format", Takes::Value, false, true, true},
    {"--output", Takes::Value, false, true, true},
    {"--codepage", Takes::Value, true, true, true},
    {"--csv-for-spreadsheets", Takes::Flag, false, true, true},
}};

std::string_view CommandName(Command command) {
    switch (command) {
        case Command::Pilots:
            return "pilots";
        case Command::Report:
            return "report";
        case Command::Summary:
            return "summary";
        case Command::Sorties:
            return "sorties";
        default:
            return "";
    }
}

// Missions in every folder and every sortie are what sorties reports, always.
bool AppliesToSorties(std::string_view name) {
    return name != "--missions" && name != "--every-sortie" && name != "--columns" &&
           name != "--tabs";
}

bool AppliesTo(const OptionSpec& spec, Command command) {
    if (command == Command::Sorties) return AppliesToSorties(spec.name);
    return command == Command::Pilots   ? spec.pilots
           : command == Command::Report ? spec.report
                                        : spec.summary;
}

ColumnOptions ParseColumns(std::string_view list) {
    if (list == "all") return ColumnOptions::All();
    ColumnOptions columns;
    if (list == "none") return columns;
    for (std::size_t from = 0;;) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string_view name = list.substr(from, comma - from);
        if (name == "date") {
            columns.date = true;
        } else if (name == "mission") {
            columns.mission = true;
        } else if (name == "time") {
            columns.time = true;
        } else if (name == "elapsed") {
            columns.elapsed = true;
        } else if (name == "aircraft") {
            columns.aircraft = true;
        } else if (name == "status") {
            columns.status = true;
        } else {
            throw UsageError("unknown column " + Quoted(name) +
                             " (use date, mission, time, elapsed, aircraft, status, all or none)");
        }
        if (comma == list.size()) return columns;
        from = comma + 1;
    }
}

Format ParseFormat(std::string_view name) {
    if (name == "text") return Format::Text;
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    if (name == "html") return Format::Html;
    throw UsageError("unknown format " + Quoted(name) + " (use text, csv or json)");
}

MissionFolders ParseMissions(std::string_view name) {
    if (name == "net") return MissionFolders::Net;
    if (name == "any") return MissionFolders::Any;
    throw UsageError("unknown mission folders " + Quoted(name) + " (use net or any)");
}

int ParseCodePage(std::string_view number) {
    if (number == "1250") return 1250;
    if (number == "1251") return 1251;
    if (number == "1252") return 1252;
    throw UsageError("unsupported code page " + Quoted(number) + " (use 1250, 1251 or 1252)");
}

}  // namespace

CliOptions ParseCommandLine(std::span<const std::string_view> args) {
    CliOptions options;
    if (args.empty()) throw UsageError("no command given");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") return options;
    if (first == "--version") {
        options.command = Command::Version;
        return options;
    }
    if (first == "pilots") {
        options.command = Command::Pilots;
    } else if (first == "report") {
        options.command = Command::Report;
    } else if (first == "summary") {
        options.command = Command::Summary;
    } else if (first == "sorties") {
        options.command = Command::Sorties;
    } else if (first.starts_with("-")) {
        throw UsageError("unknown option " + Quoted(first) + " (a command comes first)");
    } else {
        throw UsageError("unknown command " + Quoted(first) + " (use pilots, report or summary)");
    }

    bool coop = false;
    bool dogfight = false;
    bool optionsEnded = false;
    std::vector<std::string_view> given;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // "-" and anything after "--" is a log, so a log may be named like an option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.logs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.command = Command::Help;
            return options;
        }
        if (arg == "--version") {
            options.command = Command::Version;
            return options;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto spec = std::find_if(kOptions.begin(), kOptions.end(),
                                       [&](const OptionSpec& s) { return s.name == name; });
        if (spec == kOptions.end()) throw UsageError("unknown option " + Quoted(name));
        if (!AppliesTo(*spec, options.command)) {
            throw UsageError("option " + Quoted(name) + " does not apply to " +
                             Quoted(CommandName(options.command)));
        }
        if (spec->takes == Takes::Flag) {
            if (equals != std::string_view::npos) {
                throw UsageError("option " + Quoted(name) + " takes no value");
            }
            if (name == "--csv-for-spreadsheets") {
                options.csvForSpreadsheets = true;
                continue;
            }
            (name == "--coop"           ? coop
             : name == "--dogfight"     ? dogfight
             : name == "--every-sortie" ? options.modes.everySortie
             : name == "--all-pilots"   ? options.allPilots
                                        : options.tabs) = true;
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];  // taken whatever it looks like: a name may begin with "-"
        } else {
            throw UsageError("option " + Quoted(name) + " needs a value");
        }
        if (std::find(given.begin(), given.end(), name) != given.end()) {
            throw UsageError("option " + Quoted(name) + " given twice");
        }
        given.push_back(name);
        if (name == "--pilot") {
            options.pilot = std::string(value);
        } else if (name == "--columns") {
            options.columns = ParseColumns(value);
        } else if (name == "--missions") {
            options.modes.missions = ParseMissions(value);
        } else if (name == "--format") {
            options.format = ParseFormat(value);
        } else if (name == "--output") {
            if (value.empty()) throw UsageError("option '--output' needs a file name");
            options.output = std::string(value);
        } else {
            options.codePage = ParseCodePage(value);
        }
    }

    if (options.logs.empty()) throw UsageError("no log given");
    if (options.format == Format::Html && options.command != Command::Summary) {
        throw UsageError("--format html is a format of summary");
    }
    if (options.csvForSpreadsheets && options.format != Format::Csv) {
        throw UsageError("--csv-for-spreadsheets is an option of --format csv");
    }
    if (options.pilot && options.allPilots) {
        throw UsageError("--pilot and --all-pilots exclude each other");
    }
    if (options.command != Command::Pilots && !options.pilot && !options.allPilots) {
        throw UsageError("--pilot NAME is required");
    }
    if (coop || dogfight) options.kinds = {coop, dogfight};
    return options;
}

}  // namespace sortiebook::cli
