#include "ui/HangarDlg.h"

#include "log/Roster.h"
#include "report/HistoryScan.h"
#include "text/LogReader.h"
#include "ui/CommandLine.h"
#include "ui/MinimisedIcon.h"
#include "ui/RoutingTable.h"
#include "ui/resource.h"

namespace sortiebook {

namespace {

const std::vector<FileFilter>& LogFilters() {
    static const std::vector<FileFilter> filters = {{u"lst Files", u"*.lst"},
                                                    {u"All Files", u"*.*"}};
    return filters;
}

// The text up to its first zero code unit, as a chooser's buffer holds it.
WideText UpToZero(const WideText& text) { return text.substr(0, text.find(u'\0')); }

}  // namespace

// Composes each mission's line from the dialog's columns and separator and writes it.
class CHangarDlg::LineSink final : public MissionSink {
  public:
    explicit LineSink(CHangarDlg& dialog) : dialog_(dialog), columns_(dialog.Columns()) {}
    void OnMission(const MissionRecord& mission) override {
        dialog_.WriteReportLine(ComposeReportLine(mission, columns_, dialog_.m_separator));
    }

  private:
    CHangarDlg& dialog_;
    ColumnOptions columns_;
};

CHangarDlg::CHangarDlg(WindowOps& ops, const CodePage& codePage, FileSystem& files)
    : ops_(ops), codePage_(codePage), files_(files) {
    m_icon = ops_.LoadAppIcon();
}

CHangarDlg::~CHangarDlg() = default;

void CHangarDlg::BindControls(Exchange direction) {
    // Nothing is exchanged: binding attaches the members, storing has nothing to store.
    if (direction != Exchange::Bind) return;
    m_pilotCombo.Bind(ops_, IDC_PILOT_NAME);
    m_reportList.Bind(ops_, IDC_REPORT_LIST);
    m_useTabsCheck.Bind(ops_, IDC_USE_TABS);
}

bool CHangarDlg::PrepareDialog() {
    BindControls(Exchange::Bind);
    ops_.SetBigIcon(m_icon);
    ops_.SetSmallIcon(m_icon);
    ops_.SetTitle(kAppTitle);
    m_useTabsCheck.SetCheck(true);
    m_writingToFile = false;
    m_separator = kBlankSeparator;
    m_logPath.clear();
    if (WideText path = CommandLineLogPath(); !path.empty()) m_logPath = std::move(path);
    LoadPilotRoster();
    return true;
}

void CHangarDlg::PaintWindow() {
    if (!ops_.IsMinimised()) {
        ops_.PaintDefault();
        return;
    }
    const IconPaintMetrics m = ops_.MinimisedPaintMetrics();
    ops_.PaintMinimisedIcon(m_icon, CentredIconOffset(m.clientWidth, m.iconWidth),
                            CentredIconOffset(m.clientHeight, m.iconHeight));
}

bool CHangarDlg::OnCommand(int controlId, int notificationCode) {
    for (const CommandRoute& route : CommandRoutes()) {
        if (route.controlId == controlId && route.notificationCode == notificationCode) {
            (this->*route.operation)();
            return true;
        }
    }
    return false;
}

void CHangarDlg::OnOK() {
    BindControls(Exchange::Store);
    ops_.CloseDialog(IDOK);
}

void CHangarDlg::OnCancel() { ops_.CloseDialog(IDCANCEL); }

std::unique_ptr<InputFile> CHangarDlg::OpenLog() {
    const auto path = NativePath(m_logPath);
    return path ? files_.OpenForReading(*path, nullptr) : nullptr;
}

void CHangarDlg::LoadPilotRoster() {
    if (m_logPath.empty()) return;
    const auto file = OpenLog();
    if (!file) {
        ops_.ShowError(u"Error opening '" + m_logPath + u"' for name list");
        return;
    }
    BusyScope busy(ops_);
    m_pilotCombo.ResetContent();
    m_reportList.ResetContent();
    LogReader reader(*file);
    const std::vector<std::string> names = CollectPilotNames(reader);
    // The list places each name at its sorted place.
    for (const std::string& name : names) m_pilotCombo.AddString(DecodeAnsi(name, codePage_));
    if (!names.empty()) m_pilotCombo.SetCurSel(0);
}

void CHangarDlg::RebuildReport() {
    if (!m_writingToFile) m_reportList.ResetContent();
    const std::optional<WideText> pilot = m_pilotCombo.GetSelectedText();
    if (!pilot) return;
    const auto file = OpenLog();
    if (!file) {
        ops_.ShowError(u"Error opening '" + m_logPath + u"' for data search");
        return;
    }
    // The name is compared as the log's bytes; a name this code page cannot hold takes no
    // seat in the log.
    const std::optional<std::string> pilotBytes = EncodeNarrow(*pilot, codePage_);
    if (!pilotBytes) return;
    BusyScope busy(ops_);
    LogReader reader(*file);
    LineSink sink(*this);
    ScanPilotHistory(reader, *pilotBytes, {m_optCoop, m_optDogfight}, codePage_, sink, Modes());
}

std::vector<MenuItem> CHangarDlg::ModeMenuItems() const {
    return {{IDM_MISSIONS_ANY_FOLDER, kMissionsAnyFolderItem, m_missionsAnyFolder},
            {IDM_EVERY_SORTIE, kEverySortieItem, m_everySortie}};
}

void CHangarDlg::OnReportMenu() {
    if (const std::optional<int> chosen = ops_.ShowReportMenu(ModeMenuItems())) {
        OnMenuCommand(*chosen);
    }
}

bool CHangarDlg::OnMenuCommand(int commandId) {
    bool* mode = commandId == IDM_MISSIONS_ANY_FOLDER ? &m_missionsAnyFolder
                 : commandId == IDM_EVERY_SORTIE      ? &m_everySortie
                                                      : nullptr;
    if (mode == nullptr) return false;
    *mode = !*mode;
    RebuildReport();
    return true;
}

void CHangarDlg::WriteReportLine(const WideText& reportLine) {
    if (!m_writingToFile) {
        m_reportList.AddString(reportLine);
        return;
    }
    // A line with a character the log's code page cannot hold is written empty.
    if (outWriter_) outWriter_->WriteLine(EncodeNarrow(reportLine, codePage_).value_or(""));
}

WideText CHangarDlg::CommandLineLogPath() { return LogPathInCommandLine(ops_.CommandLine()); }

void CHangarDlg::OnReadFrom() {
    const FileChooserParams params{u"Read From", LogFilters(), 1,
                                   OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, u""};
    const std::optional<WideText> chosen = ops_.ChooseFile(params);
    if (!chosen) return;
    m_logPath = UpToZero(*chosen);
    ops_.SetTitle(kReadFromTitlePrefix + m_logPath);
    LoadPilotRoster();
}

void CHangarDlg::OnSaveToFile() {
    const FileChooserParams params{u"Save As", LogFilters(), 1,
                                   OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u""};
    const std::optional<WideText> chosen = ops_.ChooseFile(params);
    if (!chosen) return;
    m_savePath = UpToZero(*chosen);
    const auto path = NativePath(m_savePath);

    // The log is never emptied by writing its own report over it.
    if (path && !m_logPath.empty()) {
        const auto logPath = NativePath(m_logPath);
        if (logPath && files_.SameFile(*path, *logPath)) {
            ops_.ShowError(u"Cannot save the report to " + m_savePath +
                           u": it is the log being read");
            return;
        }
    }
    // The file is closed again before the question, which may stay on the screen a while.
    const bool exists = path && files_.OpenForReading(*path, nullptr) != nullptr;
    if (exists && ops_.AskYesNoCancel(u"WARNING: Overwrite " + m_savePath + u"?") != Answer::Yes) {
        return;
    }
    m_outFile = path ? files_.CreateForWriting(*path, nullptr) : nullptr;
    if (!m_outFile) {
        ops_.ShowError(u"Error creating " + m_savePath);
        return;
    }
    m_writingToFile = true;
    outWriter_.emplace(*m_outFile);
    if (m_useTabsCheck.GetCheck()) m_separator = u"\t";
    ExportReport();
}

void CHangarDlg::ExportReport() {
    auto leaveExportMode = [this] {
        const bool written = !outWriter_->Failed();
        outWriter_.reset();
        const bool closed = m_outFile->Close();
        m_outFile.reset();
        m_writingToFile = false;
        m_separator = kBlankSeparator;
        return written && closed;
    };
    try {
        RebuildReport();
    } catch (...) {
        leaveExportMode();
        throw;
    }
    if (!leaveExportMode()) ops_.ShowError(u"Error writing " + m_savePath);
}

}  // namespace sortiebook
