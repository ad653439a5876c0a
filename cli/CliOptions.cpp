/*
 * Turns the command line into a checked CliOptions, and writes the help text from the same tables
 * that drive the parsing. The first argument picks the command; each later one is a log or is
 * looked up in the option table, which says whether it applies to that command and takes a value.
 * Rules that involve several options are checked after the last argument, because options may come
 * in any order. Whatever is wrong is thrown as a UsageError. The parsed options are then narrowed
 * to the part a run over the logs needs.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <array>

#include "cli/LogFiles.h"
#include "cli/Messages.h"

namespace sortiebook::cli {

namespace {

// A Flag refuses "=VALUE"; a Value needs one, either after "=" or as the next argument.
enum class Takes { Flag, Value };

// The commands an option applies to, as a set.
constexpr unsigned kOnPilots = 1, kOnReport = 2, kOnSummary = 4, kOnSorties = 8;
// Each command has its own bit, so a set is their sum: report and summary make 6, which shares bit
// 4 with summary and nothing with pilots (1). A new command needs the next free bit, 16, here and
// in Bit.
constexpr unsigned kOnEvery = kOnPilots | kOnReport | kOnSummary | kOnSorties;

// Commands that take no options, such as Help and Version, map to the empty set, so AppliesTo is
// false for them.
unsigned Bit(Command command) {
    return command == Command::Pilots    ? kOnPilots
           : command == Command::Report  ? kOnReport
           : command == Command::Summary ? kOnSummary
           : command == Command::Sorties ? kOnSorties
                                         : 0;
}

// An option of the commands. Its help is shown by --help and by the help of each command it
// applies to: its lines as they appear, the text from the 19th column on, a first column too
// long for its place alone on the first line.
struct OptionSpec {
    // The long name with its two dashes, compared whole with what was typed and also used in the
    // messages.
    std::string_view name;
    char shortName;  // '\0': none
    Takes takes;
    // The kOn bits of the commands that accept the option; this decides both what parses and what
    // a command's help shows.
    unsigned commands;
    std::string_view help;
};

// The order here is the order of the help. The texts of --since and --until read on from one to
// the other as one sentence, so the two must stay adjacent and apply to the same commands. The
// array's size has to follow the number of entries: too small does not compile, too large leaves
// blank entries at the end. An entry alone is not enough for a new option, as ParseCommandLine
// also needs a branch that stores it.
constexpr std::array<OptionSpec, 17> kOptions = {{
    {"--pilot", 'p', Takes::Value, kOnReport | kOnSummary | kOnSorties,
     "  -p, --pilot NAME\n"
     "                  the pilot, exactly as the log writes the name (case matters);\n"
     "                  given more than once, each of these pilots, shown as\n"
     "                  --all-pilots shows every pilot (with the pilot's name)\n"},
    {"--squadron", '\0', Takes::Value, kOnReport | kOnSummary,
     "  --squadron TAG  every pilot whose name holds TAG (case matters), e.g. =JG52=,\n"
     "                  shown as --all-pilots shows every pilot; with --pilot, those\n"
     "                  pilots too\n"},
    {"--all-pilots", '\0', Takes::Flag, kOnReport | kOnSummary | kOnSorties,
     "  --all-pilots    every pilot of the roster, in the order pilots lists them, from\n"
     "                  one read that learns the pilots on the way: a text report\n"
     "                  line starts with the pilot's name and the separator, csv and\n"
     "                  json records with a pilot field; a text summary is one table\n"},
    {"--coop", '\0', Takes::Flag, kOnReport | kOnSummary | kOnSorties,
     "  --coop          cooperative missions\n"},
    {"--dogfight", '\0', Takes::Flag, kOnReport | kOnSummary | kOnSorties,
     "  --dogfight      dogfight missions (neither option given: both kinds)\n"},
    {"--missions", '\0', Takes::Value, kOnReport | kOnSummary,
     "  --missions net  missions under net/coop and net/dogfight only (the default)\n"
     "  --missions any  missions in any folder: a mission is cooperative when one of\n"
     "                  its folders is named coop (in any letter case), dogfight-style\n"
     "                  otherwise; the Mission column shows its whole path\n"},
    {"--every-sortie", '\0', Takes::Flag, kOnReport | kOnSummary,
     "  --every-sortie  every sortie of a dogfight-style mission, not only the first:\n"
     "                  after a sortie ends, the pilot's next seat starts another line\n"
     "                  (a summary then counts sorties, and a sortie with no time,\n"
     "                  a seat left at once, as a seat change)\n"},
    {"--combat", '\0', Takes::Flag, kOnSummary,
     "  --combat        the combat figures of each pilot from the sorties (as the\n"
     "                  sorties command finds them): sorties, time airborne, air,\n"
     "                  shared and ground victories, losses (aircraft shot down or\n"
     "                  crashed), deaths, captures, and the victories (air, shared and\n"
     "                  ground) per death and per aircraft lost; the log is read\n"
     "                  twice, so not from standard input\n"},
    {"--since", '\0', Takes::Value, kOnReport | kOnSummary,
     "  --since DATE    missions of DATE (YYYY-MM-DD) and after, by the date stamp of\n"},
    {"--until", '\0', Takes::Value, kOnReport | kOnSummary,
     "  --until DATE    the mission line; a mission whose stamp cannot be read as a\n"
     "                  date is left out once either option is given\n"},
    {"--columns", '\0', Takes::Value, kOnReport,
     "  --columns LIST  the columns of a text report: a comma list of date, mission,\n"
     "                  time, elapsed, aircraft and status, or all (the default) or none;\n"
     "                  they always come in that order\n"},
    {"--tabs", '\0', Takes::Flag, kOnReport,
     "  --tabs          a tab after each column of a text report instead of four blanks\n"},
    {"--format", 'f', Takes::Value, kOnReport | kOnSummary | kOnSorties,
     "  -f, --format FMT\n"
     "                  text (the default), csv, json or html; csv and json hold\n"
     "                  every field (a summary in csv: pilot,aircraft,missions,\n"
     "                  time_flown,seconds, one row per aircraft and one with no\n"
     "                  aircraft for the total); html, for a summary only: a page to\n"
     "                  open in a browser, with charts of the time flown per month and\n"
     "                  per aircraft and of the outcomes, and the pilot's whole report\n"
     "                  or every pilot's sums\n"},
    {"--csv-for-spreadsheets", '\0', Takes::Flag, kOnReport | kOnSummary | kOnSorties,
     "  --csv-for-spreadsheets\n"
     "                  csv for a spreadsheet: a cell that starts with =, +, -, @, a tab\n"
     "                  or a CR (a clan tag like =WLF=, or a name written as a formula\n"
     "                  that fetches a web page) is quoted with a ' first, so it shows as\n"
     "                  text; without it every cell holds exactly what the log writes,\n"
     "                  and a spreadsheet takes such a cell for a formula\n"},
    {"--output", 'o', Takes::Value, kOnReport | kOnSummary | kOnSorties,
     "  -o, --output FILE\n"
     "                  writes the report to FILE, overwriting it: a text report in the\n"
     "                  log's code page with CR LF line ends, as the dialog's \"Save to\n"
     "                  File\" writes it; csv, json, html and summaries in UTF-8. FILE\n"
     "                  is replaced only once the report is written whole: a failed or\n"
     "                  interrupted run leaves it as it was. - is standard output\n"},
    {"--follow", '\0', Takes::Flag, kOnReport | kOnSummary | kOnSorties,
     "  --follow        reads the log to its end, then goes on reading as the server\n"
     "                  writes it: each line or row as soon as its mission ends (a\n"
     "                  later line of the mission can still change a sortie that has\n"
     "                  ended); json then one object a line. A report of several\n"
     "                  pilots comes in the order their missions end, not pilot by\n"
     "                  pilot. A summary is written again whole as missions end (in\n"
     "                  json too, the whole summary each time), at most once a\n"
     "                  second: on standard output after an empty line, to --output\n"
     "                  FILE in its place (the page then reloads itself and tells\n"
     "                  when it was brought up to date; the page of several pilots\n"
     "                  only to a FILE). Of several logs the last is followed; a log\n"
     "                  renamed away for a new one, or emptied, is followed on in the\n"
     "                  new text. Ctrl+C ends it, with exit 0\n"},
    {"--codepage", '\0', Takes::Value, kOnEvery,
     "  --codepage CP   the code page the log is written in: 1250, 1251 or 1252 (the\n"
     "                  default)\n"},
}};

// A command: its usage lines (after "Usage: "), and what it does, as --help lists it.
struct CommandSpec {
    Command command;
    std::string_view name;
    // Ends with a line break of its own, as the help does, because UsageText joins the pieces
    // without adding any.
    std::string_view usage;
    std::string_view help;
};

// Searched by name when the command line is parsed and by command when a message or the help is
// written. The order is the one in which the help lists the commands.
constexpr std::array<CommandSpec, 4> kCommands = {{
    {Command::Pilots, "pilots", "sortiebook-cli pilots LOG... [--codepage CP]\n",
     "  pilots          every pilot who takes a seat, one a line, sorted without regard\n"
     "                  to letter case\n"},
    {Command::Report, "report",
     "sortiebook-cli report LOG... (--pilot NAME... | --squadron TAG |\n"
     "                      --all-pilots) [--coop] [--dogfight] [--missions net|any]\n"
     "                      [--every-sortie] [--since DATE] [--until DATE]\n"
     "                      [--columns LIST] [--tabs] [--format text|csv|json]\n"
     "                      [--csv-for-spreadsheets] [--output FILE] [--follow]\n"
     "                      [--codepage CP]\n",
     "  report          one line per mission the pilot flew, in the order of the log\n"},
    {Command::Summary, "summary",
     "sortiebook-cli summary LOG... (--pilot NAME... | --squadron TAG |\n"
     "                      --all-pilots) [--coop] [--dogfight] [--missions net|any]\n"
     "                      [--every-sortie] [--since DATE] [--until DATE] [--combat]\n"
     "                      [--format text|csv|json|html] [--csv-for-spreadsheets]\n"
     "                      [--output FILE] [--follow] [--codepage CP]\n",
     "  summary         missions reported, time flown, and both per aircraft (with\n"
     "                  --all-pilots and in json, the first and last mission's date too)\n"
     "                  A mission whose end clock is earlier than its start by less\n"
     "                  than 12 hours is lines out of order: it adds no time flown and\n"
     "                  is counted as \"clock out of order\" (shown when there are any)\n"},
    {Command::Sorties, "sorties",
     "sortiebook-cli sorties LOG... (--pilot NAME | --all-pilots) [--coop]\n"
     "                      [--dogfight] [--format text|csv|json]\n"
     "                      [--csv-for-spreadsheets] [--output FILE] [--follow]\n"
     "                      [--codepage CP]\n",
     "  sorties         one row per sortie, missions in every folder: the aircraft, army,\n"
     "                  seat, takeoff and end clocks, time airborne, what became of the\n"
     "                  aircraft and of the pilot, who shot it down, and its air, shared\n"
     "                  and ground victories (json lists the victims)\n"},
}};

constexpr std::string_view kAbout =
    "Reads a flight simulator server's event log and reports a pilot's missions.\n"
    "Several LOG files are read in the order given, as one log. A LOG of - is read\n"
    "from standard input; a log compressed with gzip is read as it is.\n";

// For the help of the whole program; the help of a single command takes the shorter text below,
// which leaves out --version.
constexpr std::string_view kHelpOptions =
    "  -h, --help      shows this text\n"
    "  -V, --version   shows the program's version\n";

constexpr std::string_view kCommandHelpOption = "  -h, --help      shows this text\n";

// Shown in the whole help and in that of report and summary, and left out for pilots and sorties.
constexpr std::string_view kEnvironment =
    "Environment:\n"
    "  SORTIEBOOK_THREADS  how many parts a log of 8 MiB or more is read in, side by\n"
    "                  side: one a processor by default (at most eight); 1 reads it\n"
    "                  in one go. sorties reads parts of 16 MiB, as many at once.\n"
    "                  The output is the same either way\n"
    "  SORTIEBOOK_MIN_PART_BYTES  the smallest part worth a thread of its own, in\n"
    "                  bytes: 4194304 by default. Tests set it lower to cut small logs\n"
    "  TMPDIR          the folder of the scratch files a large report passes through\n"
    "                  (/tmp when unset; on Windows, the folder TMP names)\n";

constexpr std::string_view kExitStatus =
    "Exit status: 0 on success, 1 on a failure (a log that does not open, a pilot who\n"
    "takes no seat in the log, a write error), 2 on a usage error.\n";

// The word typed for a command, for messages and usage lines. Help and Version have no entry in
// the table and give an empty text.
std::string_view CommandName(Command command) {
    for (const CommandSpec& spec : kCommands) {
        if (spec.command == command) return spec.name;
    }
    return "";
}

// True when the command's bit is in the option's set: for --columns, which is on report alone (2),
// report gives 2 & 2 and passes, summary gives 2 & 4 = 0 and does not.
bool AppliesTo(const OptionSpec& spec, Command command) {
    return (spec.commands & Bit(command)) != 0;
}

// "all" and "none" count only as the whole list; within a list they are unknown columns. Names may
// come in any order and may repeat, since each just sets its switch. An empty name is refused, so
// an empty list, "date,,time" and "date," all throw.
ColumnOptions ParseColumns(std::string_view list) {
    if (list == "all") return ColumnOptions::All();
    ColumnOptions columns;
    if (list == "none") return columns;
    for (std::size_t from = 0;;) {
        // Without a further comma the name runs to the end of the list. For "date,time" the first
        // turn takes 0 to 4, the second 5 to 9, and 9 being the list's size ends the loop. After a
        // trailing comma the start equals the size, which substr still allows.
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

// The match is exact, so "CSV" is refused. That html belongs to summary alone is checked in
// ParseCommandLine, once the whole line is read.
Format ParseFormat(std::string_view name) {
    if (name == "text") return Format::Text;
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    if (name == "html") return Format::Html;
    throw UsageError("unknown format " + Quoted(name) + " (use text, csv or json)");
}

// Decides which folders count as missions at all; the choice between cooperative and dogfight
// missions is made separately by --coop and --dogfight.
MissionFolders ParseMissions(std::string_view name) {
    if (name == "net") return MissionFolders::Net;
    if (name == "any") return MissionFolders::Any;
    throw UsageError("unknown mission folders " + Quoted(name) + " (use net or any)");
}

// Serves --since and --until alike; the option's name is passed in just for the message. Whether
// the two dates are in order is checked later, when both are known.
int ParseDate(std::string_view name, std::string_view value) {
    const std::optional<int> date = ParseIsoDate(value);
    if (!date) {
        throw UsageError("option " + Quoted(name) + " needs a date as YYYY-MM-DD, not " +
                         Quoted(value));
    }
    return *date;
}

// Compared as text and not converted to a number, so forms such as "01252" or "cp1252" are
// refused.
int ParseCodePage(std::string_view number) {
    if (number == "1250") return 1250;
    if (number == "1251") return 1251;
    if (number == "1252") return 1252;
    throw UsageError("unsupported code page " + Quoted(number) + " (use 1250, 1251 or 1252)");
}

}  // namespace

// Expects the arguments without the program's name, the command first. Help and version requests
// return at once, before the checks at the end, so they need neither a log nor a pilot. Arguments
// are taken from left to right: in "report --bogus --help" the unknown option throws before the
// help is reached, while "report --help --bogus" gives the help.
CliOptions ParseCommandLine(std::span<const std::string_view> args) {
    CliOptions options;
    if (args.empty()) throw UsageError("no command given");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") return options;
    if (first == "--version" || first == "-V") {
        options.command = Command::Version;
        return options;
    }
    // The command must match a table name in full; abbreviations are not accepted. A first
    // argument that starts with a dash gets a message of its own, as an option was probably put
    // before the command.
    const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                      [&](const CommandSpec& c) { return c.name == first; });
    if (command != kCommands.end()) {
        options.command = command->command;
    } else if (first.starts_with("-")) {
        throw UsageError("unknown option " + Quoted(first) + " (a command comes first)");
    } else {
        throw UsageError("unknown command " + Quoted(first) +
                         " (use pilots, report, summary or sorties)");
    }

    // Gathered apart from the options, because naming one kind shuts out the other while naming
    // neither leaves the default; that can be told only after the last argument.
    bool coop = false;
    bool dogfight = false;
    bool optionsEnded = false;
    // Long names of the value options seen so far, so "-o a --output b" counts as the same option
    // twice. The views point into the option table, which outlives the call.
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
        // The command has to be saved in helpOn before it is overwritten, or the help could not be
        // limited to it. A "--help" that follows an option needing a value does not arrive here,
        // since it was taken as that value.
        if (arg == "--help" || arg == "-h") {
            options.helpOn = options.command;
            options.command = Command::Help;
            return options;
        }
        if (arg == "--version" || arg == "-V") {
            options.command = Command::Version;
            return options;
        }
        // A short option stands alone ("-p NAME"): "-pilot" is no pilot named "ilot", and
        // only a long one takes "=VALUE".
        const bool isShort = arg.size() == 2 && arg[1] != '-';
        // The first "=" splits a long option: "--output=a=b" gives the name "--output" and the
        // value "a=b". For anything with a single dash this stays npos, so substr keeps the whole
        // argument; "-p=Name" then matches no entry and is reported as unknown.
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const auto spec = std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionSpec& s) {
            return isShort ? s.shortName == arg[1] : s.name == arg.substr(0, equals);
        });
        if (spec == kOptions.end())
            throw UsageError("unknown option " + Quoted(arg.substr(0, equals)));
        // Messages name the option by its long name, however it was given.
        const std::string_view name = spec->name;
        // Checked before the value is looked at, so a misplaced option is reported as such and not
        // as lacking a value.
        if (!AppliesTo(*spec, options.command)) {
            throw UsageError("option " + Quoted(name) + " does not apply to " +
                             Quoted(CommandName(options.command)));
        }
        // Flags may be repeated without harm, as they skip the check for options given twice.
        // Those not handled by name are set through the chain below, which picks the variable to
        // make true. Its last case is --tabs, so a new flag without a case of its own would switch
        // on tabs.
        if (spec->takes == Takes::Flag) {
            if (equals != std::string_view::npos) {
                throw UsageError("option " + Quoted(name) + " takes no value");
            }
            if (name == "--csv-for-spreadsheets") {
                options.csvForSpreadsheets = true;
                continue;
            }
            if (name == "--follow") {
                options.follow = true;
                continue;
            }
            (name == "--coop"           ? coop
             : name == "--dogfight"     ? dogfight
             : name == "--every-sortie" ? options.modes.everySortie
             : name == "--all-pilots"   ? options.allPilots
             : name == "--combat"       ? options.combat
                                        : options.tabs) = true;
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            // May be empty, as in "--output="; the options that cannot use an empty value refuse
            // it themselves.
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];  // taken whatever it looks like: a name may begin with "-"
        } else {
            throw UsageError("option " + Quoted(name) + " needs a value");
        }
        // Several pilots may be asked for.
        if (name != "--pilot" && std::find(given.begin(), given.end(), name) != given.end()) {
            throw UsageError("option " + Quoted(name) + " given twice");
        }
        // Noted before the value is parsed; --pilot is noted too but exempt from the check above,
        // as it has its own.
        given.push_back(name);
        if (name == "--pilot") {
            // Different names add up in the order given; the same name a second time is refused,
            // as it would ask for the same pilot twice.
            if (std::find(options.pilots.begin(), options.pilots.end(), value) !=
                options.pilots.end()) {
                throw UsageError("option " + Quoted(name) + " given twice");
            }
            options.pilots.emplace_back(value);
        } else if (name == "--squadron") {
            if (value.empty()) throw UsageError("option '--squadron' needs a tag");
            // The tag is kept as typed, since it is matched against names with regard to letter
            // case.
            options.squadron = std::string(value);
        } else if (name == "--since") {
            options.dates.since = ParseDate(name, value);
        } else if (name == "--until") {
            options.dates.until = ParseDate(name, value);
        } else if (name == "--columns") {
            options.columns = ParseColumns(value);
        } else if (name == "--missions") {
            options.modes.missions = ParseMissions(value);
        } else if (name == "--format") {
            options.format = ParseFormat(value);
        } else if (name == "--output") {
            if (value.empty()) throw UsageError("option '--output' needs a file name");
            // "-" is standard output, as if no file were named.
            if (value != "-") options.output = std::string(value);
        } else {
            // The remaining value option is --codepage. A new option with a value needs a branch
            // above, or its value would be read as a code page.
            options.codePage = ParseCodePage(value);
        }
    }

    // From here on the checks concern the line as a whole. This one comes first because a later
    // check looks at the last log, which must exist.
    if (options.logs.empty()) throw UsageError("no log given");
    if (options.format == Format::Html && options.command != Command::Summary) {
        throw UsageError("--format html is a format of summary");
    }
    // Text is the default format, so the option also fails when --format is missing altogether.
    if (options.csvForSpreadsheets && options.format != Format::Csv) {
        throw UsageError("--csv-for-spreadsheets is an option of --format csv");
    }
    // A single name without a tag is the one-pilot case, and the checks below rely on this field
    // being set by now. With --squadron even one name stays a choice of several pilots: "--pilot A
    // --squadron =B=" leaves the field empty.
    if (options.pilots.size() == 1 && !options.squadron) options.pilot = options.pilots.front();
    if (!options.pilots.empty() && options.allPilots) {
        throw UsageError("--pilot and --all-pilots exclude each other");
    }
    // Several --pilot options are what this refuses; --squadron has already been turned away for
    // sorties by the option table.
    if (options.command == Command::Sorties && ChoosesPilots(options)) {
        throw UsageError("sorties takes one --pilot or --all-pilots");
    }
    if (options.squadron && options.allPilots) {
        throw UsageError("--squadron and --all-pilots exclude each other");
    }
    // The pilots command lists the whole roster and so needs no pilot. The others need one name,
    // all pilots, or a choice of several.
    if (options.command != Command::Pilots && !options.pilot && !options.allPilots &&
        !ChoosesPilots(options)) {
        throw UsageError("--pilot NAME or --all-pilots is required");
    }
    // One pilot's page may still go to standard output. Giving "--output -" does not help here, as
    // it leaves the output unset.
    if (options.follow && options.command == Command::Summary && !options.pilot &&
        options.format == Format::Html && !options.output) {
        throw UsageError("summary --follow of several pilots writes its page to --output FILE");
    }
    if (options.follow && options.combat) {
        throw UsageError("--combat reads the logs to their end, it does not follow them");
    }
    // Just the last log is followed, so standard input may still come earlier in the list: "-
    // game.log" passes this check, "game.log -" does not.
    if (options.follow && options.logs.back() == "-") {
        throw UsageError("--follow follows a log file, not standard input");
    }
    // Equal dates are allowed and select a single day; with one of the two missing there is
    // nothing to compare.
    if (options.dates.since && options.dates.until && *options.dates.since > *options.dates.until) {
        throw UsageError("--since comes after --until");
    }
    // Unlike the check for --follow, this one looks at all the logs, since each of them is read a
    // second time for the combat figures.
    if (options.combat && ReadsStandardInput(options)) {
        throw UsageError("--combat reads the logs twice, and standard input only once");
    }
    // With --coop alone the kinds become {true, false}, with both options {true, true}. With
    // neither the default stays, instead of a pair of false that would ask for no missions.
    if (coop || dogfight) options.kinds = {coop, dogfight};
    return options;
}

// Help stands for the whole program: every command, every option. Any other command gets its own
// usage, its description and the options that apply to it. The sections come from the tables
// above, so an option's help cannot be shown for a command that refuses the option.
std::string UsageText(Command command) {
    const bool whole = command == Command::Help;
    std::string text;
    for (const CommandSpec& spec : kCommands) {
        if (!whole && spec.command != command) continue;
        // The first usage line carries the label; the following ones get seven blanks, the label's
        // width, so that the commands stand below each other.
        text += text.empty() ? "Usage: " : "       ";
        text += spec.usage;
    }
    // The closing usage line names the ways to ask for help: for the whole program with --version,
    // for one command with that command's name.
    text += whole ? std::string("       sortiebook-cli --help | --version\n")
                  : "       sortiebook-cli " + std::string(CommandName(command)) + " --help\n";
    text += "\n";
    text += kAbout;
    text += whole ? "\nCommands:\n" : "\nCommand:\n";
    for (const CommandSpec& spec : kCommands) {
        if (whole || spec.command == command) text += spec.help;
    }
    text += "\nOptions:\n";
    for (const OptionSpec& spec : kOptions) {
        if (whole || AppliesTo(spec, command)) text += spec.help;
    }
    text += whole ? kHelpOptions : kCommandHelpOption;
    // Only report and summary read a log in parts.
    if (command != Command::Pilots && command != Command::Sorties) {
        text += "\n";
        text += kEnvironment;
    }
    text += "\n";
    text += kExitStatus;
    return text;
}

// True if "-" stands anywhere among the logs, also after "--", which ends the options but does not
// change what "-" means.
bool ReadsStandardInput(const CliOptions& options) {
    return std::find(options.logs.begin(), options.logs.end(), "-") != options.logs.end();
}

// Expects options that ParseCommandLine has checked. The logs, the output file, the code page,
// --follow and --combat are not carried over; callers such as RunAllPilots take those from
// CliOptions directly.
RunOptions RunOptionsOf(const CliOptions& options) {
    RunOptions run;
    run.summary = options.command == Command::Summary;
    run.format = options.format;
    run.kinds = options.kinds;
    run.modes = options.modes;
    run.dates = options.dates;
    run.columns = options.columns;
    run.tabs = options.tabs;
    run.csvForSpreadsheets = options.csvForSpreadsheets;
    run.pilots = options.pilots;
    run.squadron = options.squadron;
    // Worked out once here, so that the run can tell a choice of several pilots from one pilot or
    // all of them without repeating the rule.
    run.choosesPilots = ChoosesPilots(options);
    // How finely a log is cut does not come from the command line: these two limits are asked for
    // at this point, and the help describes them under its environment variables.
    run.parts = PartsWanted();
    run.minPartBytes = MinPartBytes();
    return run;
}

}  // namespace sortiebook::cli
