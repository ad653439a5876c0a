// The report's outputs: report lines for the terminal or for a report file, csv and json
// records. Each is a sink of the history scan that writes as the missions arrive, so nothing
// grows with the size of the log. (The summaries' writers are in SummaryWriter.h.)
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/File.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"

namespace sortiebook {

// How csv cells are written: exactly as the log gives them, or for a spreadsheet, which takes
// a cell that starts with = + - @ (or a tab or a carriage return) for a formula: a name such
// as "=WLF=Rannoch" would show as #NAME?, and a name can be a formula that fetches a web page.
// For a spreadsheet such a cell is quoted with a ' before its text, which shows it as text.
enum class CsvCells { Exact, ForSpreadsheets };

// A report in one of the formats. The first bytes are written with the first mission or at
// Finish, so a run that ends in an error before Finish writes nothing at all.
class ReportPrinter : public MissionSink {
  public:
    // Ends the report; false when writing failed.
    virtual bool Finish() = 0;
    // Writes the report of the missions so far to `out`, whole, and goes on: a summary or a
    // page written again as a followed log grows. The other reports write nothing.
    virtual void WriteSoFar(BufferedWriter& out) { static_cast<void>(out); }
};

// The report lines as the dialog lists them, in UTF-8, one a line.
std::unique_ptr<ReportPrinter> MakeTextPrinter(BufferedWriter& out, ColumnOptions columns,
                                               WideView separator);
// The report lines as "Save to File" writes them: in the log's code page, CR LF line ends
// (a line the page cannot hold is written empty). Closes the file at Finish.
std::unique_ptr<ReportPrinter> MakeTextFilePrinter(BufferedWriter& out, const CodePage& codePage,
                                                   ColumnOptions columns, WideView separator);
// RFC 4180 records with a header; every field of every mission.
std::unique_ptr<ReportPrinter> MakeCsvPrinter(BufferedWriter& out,
                                              CsvCells cells = CsvCells::Exact);
// An array of objects; "status" is null for a line without a Status column.
std::unique_ptr<ReportPrinter> MakeJsonPrinter(BufferedWriter& out);
// The same objects one a line, nothing around them, for output that never ends.
std::unique_ptr<ReportPrinter> MakeJsonLinesPrinter(BufferedWriter& out);

// The fields of a csv report's header, and of one mission's record (without its line end).
extern const char kCsvReportHeader[];
std::string CsvRecord(const MissionRecord& mission, CsvCells cells = CsvCells::Exact);
void AppendCsvRecord(const MissionRecord& mission, std::string& out,
                     CsvCells cells = CsvCells::Exact);
// The record's first fields, the mission's own with their commas, and the rest.
void AppendCsvMission(const MissionRecord& mission, std::string& out,
                      CsvCells cells = CsvCells::Exact);
void AppendCsvSortie(const MissionRecord& mission, std::string& out,
                     CsvCells cells = CsvCells::Exact);
// The members of one mission's json object, without its braces.
std::string JsonFields(const MissionRecord& mission);

// One field of a csv record, quoted when it holds a comma, a quote or a line end.
// For a spreadsheet, also quoted with a ' first when it starts like a formula.
std::string CsvField(std::string_view utf8, CsvCells cells = CsvCells::Exact);
// The same, appended to `out`.
void AppendCsvField(std::string_view utf8, std::string& out, CsvCells cells = CsvCells::Exact);
// The same of a wide text, appended to `out` in UTF-8.
void AppendCsvField(WideView text, std::string& out, CsvCells cells = CsvCells::Exact);
// The same of text that may be in a code page, written at `to` (room for its bytes) when it
// is ASCII written as it is: without quotes, without a control character and, for a
// spreadsheet, not starting like a formula. Returns the end of the bytes written, or nullptr
// for any other text (some of its bytes written perhaps).
char* WritePlainCsvField(std::string_view bytes, char* to, CsvCells cells = CsvCells::Exact);
// A json string, quotes included.
std::string JsonString(std::string_view utf8);
// The same, appended to `out`.
void AppendJsonString(std::string_view utf8, std::string& out);
// The same of text that may be in a code page, written at `to` (room for its bytes and the
// quotes) when it is ASCII without a control character, a quote or a backslash. Returns the
// end of the bytes written, or nullptr for any other text (some bytes written perhaps).
char* WritePlainJsonString(std::string_view bytes, char* to);

}  // namespace sortiebook
