/*
 * Writes a pilot's missions as text lines, csv, json or a summary table. A caller makes one
 * printer, passes it each mission through OnMission and calls Finish once at the end; the summary
 * holds everything back until then, while the others write as they go. Most printers send UTF-8 to
 * a ByteOutput, whose standard output and file forms remember a failed write, so success is known
 * only from the result of Finish. The text file printer encodes its lines in a code page and
 * writes to the file itself.
 */
#include "cli/ReportWriters.h"

#include <algorithm>
#include <cstdio>

#include "log/Clock.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook::cli {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr long long kSecondsPerDay = 86400;

// Keeps the wide and the UTF-8 line as members so that their memory is used again for each
// mission. The separator is copied, as the view passed in may not live as long as the printer.
class TextPrinter final : public ReportPrinter {
  public:
    TextPrinter(ByteOutput& out, ColumnOptions columns, WideView separator)
        : out_(out), columns_(columns), separator_(separator) {}
    void OnMission(const MissionRecord& mission) override {
        ComposeReportLine(mission, columns_, separator_, wide_);
        line_.clear();
        AppendUtf8(wide_, line_);
        line_.push_back('\n');
        out_.Write(line_);
    }
    bool Finish() override { return out_.Finish(); }

  private:
    ByteOutput& out_;
    ColumnOptions columns_;
    WideText separator_;
    WideText wide_;
    std::string line_;
};

// Holds the file and the code page by reference, so both must outlive the printer.
class TextFilePrinter final : public ReportPrinter {
  public:
    TextFilePrinter(OutputFile& file, const CodePage& codePage, ColumnOptions columns,
                    WideView separator)
        : file_(file),
          writer_(file),
          codePage_(codePage),
          columns_(columns),
          separator_(separator) {}
    void OnMission(const MissionRecord& mission) override {
        writer_.WriteLine(
            codePage_.EncodeOrEmpty(ComposeReportLine(mission, columns_, separator_)));
    }
    bool Finish() override {
        // The writer's state is read first, and Close stands first in the result, so the file is
        // closed even after a failed write.
        const bool written = !writer_.Failed();
        return file_.Close() && written;
    }

  private:
    OutputFile& file_;
    TextWriter writer_;
    const CodePage& codePage_;
    ColumnOptions columns_;
    WideText separator_;
};

// The fields of a record in the order of the csv header and the json keys.
struct Field {
    const char* name;
    WideText value;
};

// The order here must match the header that CsvPrinter writes as fixed text; a field added or
// moved here has to change there as well.
std::vector<Field> Fields(const MissionRecord& m) {
    return {{"date", m.dateStamp},   {"mission", m.missionName},    {"start", m.startClock},
            {"end", m.endClock},     {"elapsed", ElapsedColumn(m)}, {"aircraft", m.aircraft},
            {"status", m.statusText}};
}

class CsvPrinter final : public ReportPrinter {
  public:
    explicit CsvPrinter(ByteOutput& out) : out_(out) {}
    void OnMission(const MissionRecord& mission) override {
        Begin();
        std::string record;
        for (const Field& field : Fields(mission)) {
            if (!record.empty()) record.push_back(',');
            record += CsvField(ToUtf8(field.value));
        }
        out_.Write(record + "\r\n");
    }
    bool Finish() override {
        // Without any mission the header has not been written yet, so an empty report still gives
        // a csv with its column names.
        Begin();
        return out_.Finish();
    }

  private:
    void Begin() {
        if (begun_) return;
        begun_ = true;
        out_.Write("date,mission,start,end,elapsed,aircraft,status\r\n");
    }
    ByteOutput& out_;
    bool begun_ = false;
};

class JsonPrinter final : public ReportPrinter {
  public:
    explicit JsonPrinter(ByteOutput& out) : out_(out) {}
    void OnMission(const MissionRecord& mission) override {
        // The separator goes before each object but the first, so no comma is left over at the
        // end, and the first object also opens the array.
        std::string object = count_++ == 0 ? "[\n  {" : ",\n  {";
        bool first = true;
        for (const Field& field : Fields(mission)) {
            if (!first) object += ", ";
            first = false;
            object += JsonString(field.name) + ": ";
            // A mission without a status gives null, which readers can tell from a status that is
            // an empty string.
            const bool isNull = std::string_view(field.name) == "status" && !mission.hasStatus;
            object += isNull ? "null" : JsonString(ToUtf8(field.value));
        }
        object.push_back('}');
        out_.Write(object);
    }
    bool Finish() override {
        // With no mission the bracket was never opened, so the whole empty array is written here.
        out_.Write(count_ == 0 ? "[]\n" : "\n]\n");
        return out_.Finish();
    }

  private:
    ByteOutput& out_;
    long long count_ = 0;
};

// Adds up missions and time for each aircraft and prints only in Finish, because the column widths
// and the order depend on all rows.
class SummaryPrinter final : public ReportPrinter {
  public:
    SummaryPrinter(ByteOutput& out, WideView pilot) : out_(out), pilot_(pilot) {}
    void OnMission(const MissionRecord& mission) override {
        ++missions_;
        auto it = std::find_if(aircraft_.begin(), aircraft_.end(),
                               [&](const Row& row) { return row.aircraft == mission.aircraft; });
        // New rows go to the end, so the list stays in order of first appearance, which the stable
        // sort in Finish relies on for ties.
        if (it == aircraft_.end()) it = aircraft_.insert(it, Row{mission.aircraft, 0, 0});
        ++it->missions;
        // A mission lacking a start or end clock still counts as a mission but adds no time.
        if (const auto seconds = ElapsedSeconds(mission)) {
            it->seconds += *seconds;
            seconds_ += *seconds;
        }
    }
    bool Finish() override {
        out_.Write("Pilot:       " + ToUtf8(pilot_) + "\n");
        out_.Write("Missions:    " + std::to_string(missions_) + "\n");
        out_.Write("Time flown:  " + FormatDuration(seconds_) + "\n");
        if (aircraft_.empty()) return out_.Finish();

        // The most flown aircraft first; equal ones in order of first appearance.
        std::stable_sort(aircraft_.begin(), aircraft_.end(), [](const Row& a, const Row& b) {
            return a.seconds != b.seconds ? a.seconds > b.seconds : a.missions > b.missions;
        });
        // The widths start from the headings and grow to the longest cell. The subtractions in
        // line below need this: a cell wider than its column would wrap around to a huge count of
        // blanks. An aircraft of 5 characters under the 8 of "Aircraft" gets 3.
        const std::string kName = "Aircraft", kMissions = "Missions", kTime = "Time flown";
        std::size_t nameWidth = kName.size();
        std::size_t missionsWidth = kMissions.size();
        std::size_t timeWidth = kTime.size();
        for (const Row& row : aircraft_) {
            nameWidth = std::max(nameWidth, row.aircraft.size());
            missionsWidth = std::max(missionsWidth, std::to_string(row.missions).size());
            timeWidth = std::max(timeWidth, FormatDuration(row.seconds).size());
        }
        auto line = [&](WideView name, const std::string& missions, const std::string& time) {
            // Widths count characters: one code unit is one character in the log's pages.
            std::string text = ToUtf8(name) + std::string(nameWidth - name.size(), ' ');
            text += "  " + std::string(missionsWidth - missions.size(), ' ') + missions;
            text += "  " + std::string(timeWidth - time.size(), ' ') + time + "\n";
            out_.Write(text);
        };
        out_.Write("\n");
        line(Wide(kName), kMissions, kTime);
        for (const Row& row : aircraft_) {
            line(row.aircraft, std::to_string(row.missions), FormatDuration(row.seconds));
        }
        return out_.Finish();
    }

  private:
    struct Row {
        WideText aircraft;
        long long missions;
        long long seconds;
    };
    ByteOutput& out_;
    WideText pilot_;
    long long missions_ = 0;
    long long seconds_ = 0;
    std::vector<Row> aircraft_;
};

}  // namespace

void StdoutOutput::Write(std::string_view bytes) {
    // The failure is kept, not returned, so callers can go on writing and ask once in Finish.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) failed_ = true;
}

// The flush comes first because bytes still in the stream's buffer can fail only when they are
// written out.
bool StdoutOutput::Finish() { return std::fflush(stdout) == 0 && !std::ferror(stdout) && !failed_; }

void FileOutput::Write(std::string_view bytes) {
    buffer_.append(bytes);
    // The size is checked after appending, so the buffer can pass 64 KiB by the last piece; pieces
    // are never split.
    if (buffer_.size() >= kBufferSize) Flush();
}

void FileOutput::Flush() {
    // After a failure nothing more is written, but the buffer is still emptied so that it does not
    // grow with the rest of the report.
    if (!failed_ && !buffer_.empty() && !file_.Write(buffer_)) failed_ = true;
    buffer_.clear();
}

bool FileOutput::Finish() {
    Flush();
    // Close is called before failed_ is looked at, so the file is closed whether or not the writes
    // worked.
    return file_.Close() && !failed_;
}

std::unique_ptr<ReportPrinter> MakeTextPrinter(ByteOutput& out, ColumnOptions columns,
                                               WideView separator) {
    return std::make_unique<TextPrinter>(out, columns, separator);
}

std::unique_ptr<ReportPrinter> MakeTextFilePrinter(OutputFile& file, const CodePage& codePage,
                                                   ColumnOptions columns, WideView separator) {
    return std::make_unique<TextFilePrinter>(file, codePage, columns, separator);
}

std::unique_ptr<ReportPrinter> MakeCsvPrinter(ByteOutput& out) {
    return std::make_unique<CsvPrinter>(out);
}

std::unique_ptr<ReportPrinter> MakeJsonPrinter(ByteOutput& out) {
    return std::make_unique<JsonPrinter>(out);
}

std::unique_ptr<ReportPrinter> MakeSummaryPrinter(ByteOutput& out, WideView pilot) {
    return std::make_unique<SummaryPrinter>(out, pilot);
}

std::string CsvField(std::string_view utf8) {
    // Only a comma, a quote or a line break calls for quoting. Inside quotes each quote is
    // doubled: a"b becomes "a""b".
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
    std::string quoted = "\"";
    for (const char c : utf8) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string JsonString(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : utf8) {
        // The byte is taken as unsigned because char may be signed: the bytes of a UTF-8 character
        // beyond ASCII would then be negative and pass for control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

// Nothing is returned when a clock is missing, so that callers can tell it from a flight of 0
// seconds. A start of 85800 and an end of 600 give 87000 - 85800 = 1200. Equal clocks count as 0,
// not as a full day.
std::optional<long long> ElapsedSeconds(const MissionRecord& mission) {
    if (mission.startClock.empty() || mission.endClock.empty()) return std::nullopt;
    const long long start = ClockToSeconds(mission.startClock);
    long long end = ClockToSeconds(mission.endClock);
    if (end < start) end += kSecondsPerDay;  // past midnight, as FormatElapsed takes it
    return end - start;
}

// Hours are not cut at a day: 90061 seconds are 25 hours, 1 minute and 1 second.
std::string FormatDuration(long long seconds) {
    return ToUtf8(FormatTwoDigits(seconds / 3600) + u":" + FormatTwoDigits(seconds / 60 % 60) +
                  u":" + FormatTwoDigits(seconds % 60));
}

}  // namespace sortiebook::cli
