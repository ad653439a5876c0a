// The sorties command's rows: the facts of a sortie worded for the terminal, csv and json.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/File.h"
#include "report/ReportWriters.h"
#include "scan/SortieScan.h"
#include "text/CodePage.h"

namespace sortiebook {

// The words of the fates, as every output writes them.
std::string_view AircraftFateText(AircraftFate fate);
std::string_view PilotFateText(PilotFate fate);
std::string_view ArmyText(Army army);

// A sink that writes each sortie as it arrives; Finish ends the output (false when writing
// failed). `onFirst` is called before the first row is written.
class SortiePrinter : public SortieSink {
  public:
    virtual bool Finish() = 0;
};

// JsonLines: one object a line, nothing around them, for output that never ends.
enum class SortieFormat { Text, Csv, Json, JsonLines };

std::unique_ptr<SortiePrinter> MakeSortiePrinter(BufferedWriter& out, const CodePage& codePage,
                                                 SortieFormat format, CsvCells cells,
                                                 std::function<void()> onFirst);

extern const char kSortieCsvHeader[];

}  // namespace sortiebook
