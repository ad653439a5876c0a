// The main dialog's controller: all state of the program, its operations (the pilot roster,
// the report, log selection and the file export) and the entry point for control
// notifications. It talks to its window only through WindowOps.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "files/File.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "scan/PilotFollow.h"
#include "text/CodePage.h"
#include "ui/Controls.h"
#include "ui/WindowOps.h"

namespace sortiebook {

inline constexpr char16_t kAppTitle[] = u"Sortiebook 1.3";
inline constexpr char16_t kReadFromTitlePrefix[] = u"Sortiebook ver 1.3 - ";
inline constexpr char16_t kMissionsAnyFolderItem[] = u"Missions in every folder";
inline constexpr char16_t kEverySortieItem[] = u"Every sortie";
inline constexpr char16_t kLogbookPageItem[] = u"Logbook Page...";
inline constexpr char16_t kFollowLogItem[] = u"Follow the Log";
// How often a followed log is looked at.
inline constexpr int kFollowTickMilliseconds = 500;

// How a long rebuild shows that it works; tests shorten the times.
struct ProgressPacing {
    // The share of the log read appears in the title once a rebuild has run this long.
    std::chrono::milliseconds showAfter{500};
    // The window paints at most this often while a rebuild runs.
    std::chrono::milliseconds every{100};
    // Bytes read between two looks at the clock.
    std::uint64_t step = std::uint64_t{4} << 20;
};

class CHangarDlg {
  public:
    explicit CHangarDlg(WindowOps& ops, const CodePage& codePage = DefaultCodePage(),
                        FileSystem& files = NativeFileSystem());
    virtual ~CHangarDlg();
    CHangarDlg(const CHangarDlg&) = delete;
    CHangarDlg& operator=(const CHangarDlg&) = delete;

    virtual void BindControls(Exchange direction);
    virtual bool PrepareDialog();

    // Window messages.
    void PaintWindow();
    IconHandle QueryDragIcon() const { return m_icon; }

    // The one entry point for control notifications: runs the operation the routing table
    // names for (control id, notification code). False when the table names none.
    bool OnCommand(int controlId, int notificationCode);

    // Operations of the routing table.
    void RebuildReport();
    void OnPilotDropDown() {}
    void OnOptDogfight() { Flip(m_optDogfight); }
    void OnOptCoop() { Flip(m_optCoop); }
    void OnOptAircraft() { Flip(m_optAircraft); }
    void OnOptElapsed() { Flip(m_optElapsed); }
    void OnOptMission() { Flip(m_optMission); }
    void OnOptTime() { Flip(m_optTime); }
    void OnOptStatus() { Flip(m_optStatus); }
    void OnOptDate() { Flip(m_optDate); }
    void OnSaveToFile();
    void OnReadFrom();
    void OnUseTabs() { RebuildReport(); }
    void OnOK();
    void OnCancel();

    // The window's follow timer: reads what the server appended to a followed log, and adds
    // a line to the list for each of the pilot's missions it closes.
    void OnFollowTimer();
    // Following the log: the report goes on as the server writes the log.
    bool Following() const { return follow_ != nullptr; }

    // The user asked for the report list's menu: shows it and carries out the choice.
    void OnReportMenu();
    // A command of the report list's menu: flips its mode and rebuilds the report, starts or
    // stops following the log, or writes the logbook page. False for any other id.
    bool OnMenuCommand(int commandId);
    // The mode items, checked as the modes are now.
    std::vector<MenuItem> ModeMenuItems() const;
    // The whole menu: the note on an empty report first when there is one, the mode items,
    // the follow item, and the logbook page.
    std::vector<MenuItem> ReportMenuItems() const;

    // Asks where to save the selected pilot's logbook page, writes it with the kinds and modes
    // in force and opens it in the browser.
    void OnLogbookPage();
    // Why the report list stayed empty for the selected pilot, as the command line says it;
    // nothing when it has lines or no pilot was read.
    const std::optional<WideText>& EmptyReason() const { return emptyReason_; }

    void LoadPilotRoster();
    WideText CommandLineLogPath();

    ColumnOptions Columns() const {
        return {m_optDate, m_optMission, m_optTime, m_optElapsed, m_optAircraft, m_optStatus};
    }
    ScanModes Modes() const {
        return {m_missionsAnyFolder ? MissionFolders::Any : MissionFolders::Net, m_everySortie};
    }

    // The dialog's state, in declaration order.
    IconHandle m_icon = nullptr;
    CComboBox m_pilotCombo;
    CListBox m_reportList;
    CButton m_useTabsCheck;
    bool m_optDogfight = false;
    bool m_optCoop = false;
    bool m_optAircraft = false;
    bool m_optElapsed = false;
    bool m_optMission = false;
    bool m_optTime = false;
    bool m_optStatus = false;
    bool m_optDate = false;
    WideText m_logPath;
    WideText m_savePath;
    bool m_writingToFile = false;
    std::unique_ptr<OutputFile> m_outFile;
    WideText m_separator;
    // The scan's modes, from the report list's menu; both off is the plain reading of a log.
    bool m_missionsAnyFolder = false;
    bool m_everySortie = false;
    ProgressPacing m_progressPacing;

  private:
    class LineSink;
    class FollowSink;
    class Progress;
    struct PilotRead;

    // Reads the pilot's missions from the log into `sink`, in parts side by side when the log
    // is large, with the progress in the title. Null when the log does not open (reported,
    // `purpose` naming what it was opened for) or the log's code page cannot hold the name.
    // With `toFollow`, only the log's whole lines are read, for a follow to go on from.
    std::unique_ptr<PilotRead> ReadPilot(const WideText& pilot, MissionSink& sink,
                                         const char16_t* purpose, bool toFollow = false);
    // Builds the report (following the log after it when the follow item is checked), or
    // writes it to the report file while exporting.
    void BuildReport();
    // Starts following the log after the report `read` built; unchecks the item, saying why,
    // when it cannot.
    void BeginFollow(const WideText& pilot, const PilotRead& read);
    // Stops following the log, and unchecks the item.
    void EndFollow();

    // Sets the window's title and remembers it, to give it back after a rebuild's progress.
    void ShowTitle(WideText title);

    void Flip(bool& option) {
        option = !option;
        RebuildReport();
    }
    // Sends a finished line to the report list, or to the report file while exporting.
    void WriteReportLine(const WideText& reportLine);
    // Opens the log for reading; null when it does not open.
    std::unique_ptr<InputFile> OpenLog();
    // Runs the export's rebuild and leaves export mode, whatever ends the rebuild.
    void ExportReport();

    WindowOps& ops_;
    const CodePage& codePage_;
    FileSystem& files_;
    std::optional<BufferedWriter> outWriter_;
    WideText title_;
    // A rebuild runs: the window paints meanwhile, but nothing else starts.
    bool rebuilding_ = false;
    std::optional<WideText> emptyReason_;
    // The follow item is checked; while it is, a follow of the log runs unless it could not
    // start.
    bool followChecked_ = false;
    std::unique_ptr<FollowSink> followSink_;
    std::unique_ptr<PilotFollow> follow_;
    // A tick of the follow timer runs: a tick that comes meanwhile (while a message is
    // shown) does nothing.
    bool ticking_ = false;
};

}  // namespace sortiebook
