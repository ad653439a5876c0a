/*
 * Runs the core's own history scan over a log, without any window, and collects one composed line
 * for each mission the scan hands to the local sink, in the order they arrive.
 */
#include "CoreReport.h"

#include "Driver.h"
#include "files/File.h"
#include "log/LogReader.h"
#include "text/CodePage.h"

namespace sortiebook::win32test {

std::vector<std::wstring> CoreReport(const std::wstring& log, const std::wstring& pilot,
                                     const Options& options, WideView separator) {
    class Sink final : public MissionSink {
      public:
        Sink(const ColumnOptions& columns, WideView separator)
            : columns_(columns), separator_(separator) {}
        void OnMission(const MissionRecord& mission) override {
            lines.push_back(W(ComposeReportLine(mission, columns_, separator_)));
        }
        std::vector<std::wstring> lines;

      private:
        ColumnOptions columns_;
        WideView separator_;
    } sink(options.columns, separator);
    const auto file = NativeFileSystem().OpenForReading(log, nullptr);
    // A log that does not open counts as one failed check and gives an empty list.
    if (!Check(file != nullptr, "the core opens the log")) return {};
    LogReader reader(*file);
    const CodePage& page = DefaultCodePage();
    // When the encoding gives no value, the scan still runs, with an empty name.
    const auto name = page.Encode(WideText(pilot.begin(), pilot.end()));
    ScanPilotHistory(reader, name.value_or(""), options.kinds, page, sink, options.modes);
    return sink.lines;
}

}  // namespace sortiebook::win32test
