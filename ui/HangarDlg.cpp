#include "ui/HangarDlg.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/ReportNotes.h"
#include "log/LogParts.h"
#include "log/LogReader.h"
#include "log/Roster.h"
#include "report/CombatRead.h"
#include "report/LogbookPage.h"
#include "report/SummaryWriter.h"
#include "scan/HistoryScan.h"
#include "scan/PilotRun.h"
#include "text/Utf8.h"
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

const std::vector<FileFilter>& PageFilters() {
    static const std::vector<FileFilter> filters = {{u"HTML Files", u"*.html"},
                                                    {u"All Files", u"*.*"}};
    return filters;
}

// The text up to its first zero code unit, as a chooser's buffer holds it.
WideText UpToZero(const WideText& text) { return text.substr(0, text.find(u'\0')); }

// The path with its extension, if any, changed to ".html".
WideText WithHtmlExtension(const WideText& path) {
    const std::size_t name = path.find_last_of(u"/\\");
    const std::size_t dot = path.rfind(u'.');
    const bool hasExtension = dot != WideText::npos && (name == WideText::npos || dot > name + 1);
    return (hasExtension ? path.substr(0, dot) : path) + u".html";
}

// The system's words in a message: ": reason", or nothing when the reason is not known.
WideText Reason(const std::string& reason) {
    return reason.empty() ? WideText() : u": " + FromUtf8(reason);
}

// Adds each mission to the pilot's logbook.
class LogbookSink final : public MissionSink {
  public:
    explicit LogbookSink(PilotLogbook& logbook) : logbook_(logbook) {}
    void OnMission(const MissionRecord& mission) override { logbook_.Add(mission); }

  private:
    PilotLogbook& logbook_;
};

}  // namespace

// Composes each mission's line from the dialog's columns and separator and writes it.
class CHangarDlg::LineSink final : public MissionSink {
  public:
    explicit LineSink(CHangarDlg& dialog) : dialog_(dialog), columns_(dialog.Columns()) {}
    void OnMission(const MissionRecord& mission) override {
        // One line's storage serves every line.
        ComposeReportLine(mission, columns_, dialog_.m_separator, line_);
        dialog_.WriteReportLine(line_);
    }

  private:
    CHangarDlg& dialog_;
    ColumnOptions columns_;
    WideText line_;
};

// Adds each mission a follow of the log closes to the list, composed as a rebuild composes
// it.
class CHangarDlg::FollowSink final : public FollowedReportSink {
  public:
    explicit FollowSink(CHangarDlg& dialog)
        : dialog_(dialog), columns_(dialog.Columns()), separator_(dialog.m_separator) {}
    void OnMission(const MissionRecord& mission, bool replacesLast) override {
        ComposeReportLine(mission, columns_, separator_, line_);
        const CListBox& list = dialog_.m_reportList;
        if (replacesLast && list.GetCount() > 0) list.DeleteString(list.GetCount() - 1);
        list.AddString(line_);
        dialog_.emptyReason_.reset();
        changed = true;
    }
    // A line was added or changed since this was last cleared.
    bool changed = false;

  private:
    CHangarDlg& dialog_;
    ColumnOptions columns_;
    WideText separator_;
    WideText line_;
};

// While a rebuild runs: lets the window paint now and then and, once the rebuild has run a
// while, shows the share of the log read in the title, which comes back however it ends.
class CHangarDlg::Progress {
  public:
    using Clock = std::chrono::steady_clock;

    Progress(CHangarDlg& dialog, std::optional<std::uint64_t> size)
        : dialog_(dialog), size_(size), start_(Clock::now()), lastPaint_(start_) {
        dialog_.rebuilding_ = true;
    }
    ~Progress() {
        dialog_.rebuilding_ = false;
        if (percent_ >= 0) dialog_.ops_.SetTitle(dialog_.title_);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void At(std::uint64_t consumed) {
        const ProgressPacing& pacing = dialog_.m_progressPacing;
        const Clock::time_point now = Clock::now();
        if (now - lastPaint_ < pacing.every) return;
        lastPaint_ = now;
        if (size_ && *size_ != 0 && now - start_ >= pacing.showAfter) {
            Show(static_cast<int>(std::min<std::uint64_t>(consumed * 100 / *size_, 100)));
        }
        dialog_.ops_.LetPaint();
    }
    // The log has been read to its end.
    void Done() {
        if (percent_ >= 0) Show(100);
    }

  private:
    void Show(int percent) {
        if (percent == percent_) return;
        percent_ = percent;
        WideText title = dialog_.title_ + u" - ";
        for (const char digit : std::to_string(percent)) title += static_cast<char16_t>(digit);
        dialog_.ops_.SetTitle(title + u" %");
    }

    CHangarDlg& dialog_;
    std::optional<std::uint64_t> size_;
    Clock::time_point start_;
    Clock::time_point lastPaint_;
    int percent_ = -1;  // the percentage in the title; -1 while none is shown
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
    ShowTitle(kAppTitle);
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

void CHangarDlg::ShowTitle(WideText title) {
    title_ = std::move(title);
    ops_.SetTitle(title_);
}

bool CHangarDlg::OnCommand(int controlId, int notificationCode) {
    // What arrives while a rebuild paints the window starts nothing.
    if (rebuilding_) return true;
    for (const CommandRoute& route : CommandRoutes()) {
        if (route.controlId == controlId && route.notificationCode == notificationCode) {
            (this->*route.operation)();
            return true;
        }
    }
    return false;
}

void CHangarDlg::OnOK() {
    EndFollow();
    BindControls(Exchange::Store);
    ops_.CloseDialog(IDOK);
}

void CHangarDlg::OnCancel() {
    EndFollow();
    ops_.CloseDialog(IDCANCEL);
}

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
    for (const std::string& name : names) m_pilotCombo.AddString(codePage_.Decode(name));
    if (!names.empty()) m_pilotCombo.SetCurSel(0);
}

// A read of the pilot's missions: what was read with, and what it found.
struct CHangarDlg::PilotRead {
    std::unique_ptr<InputFile> file;
    // What was read of it, for a follow: its whole lines. None for a file that cannot be
    // read in place.
    std::unique_ptr<LogBefore> before;
    PilotRunOptions options;
    std::optional<PilotRun> run;
    bool read = false;
};

std::unique_ptr<CHangarDlg::PilotRead> CHangarDlg::ReadPilot(const WideText& pilot,
                                                             MissionSink& sink,
                                                             const char16_t* purpose,
                                                             bool toFollow) {
    auto file = OpenLog();
    if (!file) {
        ops_.ShowError(u"Error opening '" + m_logPath + u"' for " + purpose);
        return nullptr;
    }
    // The name is compared as the log's bytes; a name this code page cannot hold takes no
    // seat in the log.
    if (!codePage_.Encode(pilot)) return nullptr;
    BusyScope busy(ops_);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(*NativePath(m_logPath), error);
    Progress progress(*this, error ? std::nullopt : std::optional<std::uint64_t>(size));
    auto read = std::make_unique<PilotRead>();
    read->file = std::move(file);
    if (toFollow) {
        if (const std::optional<std::uint64_t> whole = read->file->Size()) {
            read->before =
                std::make_unique<LogBefore>(*read->file, WholeLinesEnd(*read->file, *whole));
        }
    }
    PilotRunOptions& options = read->options;
    options.kinds = {m_optCoop, m_optDogfight};
    options.modes = Modes();
    // A large log is read in parts side by side, as the command line reads it.
    options.parts = PartsWanted();
    options.minPartBytes = MinPartBytes();
    options.progressStep = m_progressPacing.step;
    options.progress = [&progress](std::uint64_t consumed) { progress.At(consumed); };
    read->run.emplace(pilot, options, codePage_, sink);
    InputFile* const files[] = {read->before ? static_cast<InputFile*>(read->before.get())
                                             : read->file.get()};
    read->read = read->run->Read(files);
    options.progress = nullptr;
    progress.Done();
    return read;
}

void CHangarDlg::RebuildReport() {
    // A report built again on other choices is followed no more.
    if (!m_writingToFile) EndFollow();
    BuildReport();
}

void CHangarDlg::BuildReport() {
    const bool toFollow = followChecked_ && !m_writingToFile;
    // Following goes on from the report built here, or not at all.
    if (toFollow) followChecked_ = false;
    if (!m_writingToFile) {
        m_reportList.ResetContent();
        emptyReason_.reset();
    }
    const std::optional<WideText> pilot = m_pilotCombo.GetSelectedText();
    if (!pilot) return;
    LineSink sink(*this);
    const std::unique_ptr<PilotRead> read = ReadPilot(*pilot, sink, u"data search", toFollow);
    if (!read) return;
    const PilotRun& run = *read->run;
    if (const auto& failure = run.Failure(); failure && failure->scratch) {
        ops_.ShowError(u"Error keeping the report's lines in a scratch file in " +
                       FromUtf8(failure->scratch->folder) + Reason(failure->scratch->reason));
    }
    if (!read->read || m_writingToFile) return;
    // Why the list stays empty, in the command line's words.
    if (!m_optCoop && !m_optDogfight) {
        emptyReason_ = u"neither coop nor dogfight is checked";
    } else if (!run.Seated()) {
        emptyReason_ = FromUtf8(cli::NotSeatedText(run.NotSeated(), ToUtf8(*pilot)));
    } else if (const std::optional<EmptyReportFacts> facts = run.EmptyReport()) {
        emptyReason_ = FromUtf8(cli::PilotEmptyReportText(*facts, ToUtf8(*pilot)));
    }
    if (toFollow) BeginFollow(*pilot, *read);
}

void CHangarDlg::BeginFollow(const WideText& pilot, const PilotRead& read) {
    WideText why;
    const auto path = NativePath(m_logPath);
    const std::optional<std::string> pilotBytes = codePage_.Encode(pilot);
    if (!read.before || !path || !pilotBytes) {
        why = u"it can only be read from start to end";
    } else if (read.before->EndMarkMet()) {
        why = u"it ends at an end-of-file mark (byte 0x1A)";
    } else {
        followSink_ = std::make_unique<FollowSink>(*this);
        const PilotFollow::Report report{*pilotBytes, read.options.kinds, read.options.modes,
                                         read.before->End()};
        FileError error;
        follow_ = PilotFollow::Start(*path, report, codePage_, *followSink_, &error);
        if (follow_) {
            followChecked_ = true;
            ops_.StartFollowTimer(kFollowTickMilliseconds);
            return;
        }
        followSink_.reset();
        why = error.reason.empty() ? WideText(u"it cannot be read") : FromUtf8(error.reason);
    }
    ops_.ShowError(u"Cannot follow '" + m_logPath + u"': " + why);
}

void CHangarDlg::EndFollow() {
    followChecked_ = false;
    if (!follow_) return;
    follow_.reset();
    followSink_.reset();
    ops_.StopFollowTimer();
}

void CHangarDlg::OnFollowTimer() {
    // Nothing is read while a rebuild or an export runs, or while a tick shows a message.
    if (!follow_ || rebuilding_ || m_writingToFile || ticking_) return;
    struct Tick {
        bool& ticking;
        explicit Tick(bool& flag) : ticking(flag) { ticking = true; }
        ~Tick() { ticking = false; }
    } tick(ticking_);
    const WindowOps::ReportPlace place = m_reportList.GetPlace();
    followSink_->changed = false;
    const bool read = follow_->ReadOn();
    // The new lines leave the selected line and the list's scroll as they were.
    if (followSink_->changed) m_reportList.SetPlace(place);
    if (!read) {
        EndFollow();
        ops_.ShowError(u"Error reading '" + m_logPath + u"': following it stopped");
    }
}

std::vector<MenuItem> CHangarDlg::ModeMenuItems() const {
    return {{IDM_MISSIONS_ANY_FOLDER, kMissionsAnyFolderItem, m_missionsAnyFolder},
            {IDM_EVERY_SORTIE, kEverySortieItem, m_everySortie}};
}

std::vector<MenuItem> CHangarDlg::ReportMenuItems() const {
    std::vector<MenuItem> items;
    if (emptyReason_) items.push_back({IDM_EMPTY_REASON, *emptyReason_, false, MenuItemKind::Note});
    for (MenuItem& item : ModeMenuItems()) items.push_back(std::move(item));
    items.push_back({IDM_FOLLOW_LOG, kFollowLogItem, followChecked_});
    items.push_back({IDM_LOGBOOK_PAGE, kLogbookPageItem, false, MenuItemKind::Command});
    return items;
}

void CHangarDlg::OnReportMenu() {
    if (rebuilding_) return;
    if (const std::optional<int> chosen = ops_.ShowReportMenu(ReportMenuItems())) {
        OnMenuCommand(*chosen);
    }
}

bool CHangarDlg::OnMenuCommand(int commandId) {
    if (commandId == IDM_LOGBOOK_PAGE) {
        OnLogbookPage();
        return true;
    }
    if (commandId == IDM_FOLLOW_LOG) {
        if (followChecked_) {
            EndFollow();
        } else {
            // The report is built again, to be followed from its end.
            followChecked_ = true;
            BuildReport();
        }
        return true;
    }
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
    if (outWriter_) outWriter_->WriteLine(FileLineBytes(reportLine, codePage_));
}

void CHangarDlg::OnLogbookPage() {
    const std::optional<WideText> pilot = m_pilotCombo.GetSelectedText();
    if (!pilot || m_logPath.empty()) return;
    const FileChooserParams params{u"Logbook Page",
                                   PageFilters(),
                                   1,
                                   OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                   u"html",
                                   WithHtmlExtension(m_logPath)};
    const std::optional<WideText> chosen = ops_.ChooseFile(params);
    if (!chosen) return;
    const WideText name = UpToZero(*chosen);
    const auto path = NativePath(name);
    const auto logPath = NativePath(m_logPath);
    if (!path) {
        ops_.ShowError(u"Cannot create " + name + u": not a path this system can open");
        return;
    }
    // The log is never emptied by writing the page over it.
    if (logPath && files_.SameFile(*path, *logPath)) {
        ops_.ShowError(u"Cannot save the logbook page to " + name + u": it is the log being read");
        return;
    }
    const bool exists = files_.OpenForReading(*path, nullptr) != nullptr;
    if (exists && ops_.AskYesNoCancel(u"WARNING: Overwrite " + name + u"?") != Answer::Yes) return;

    // The combat figures, read beside the pilot's missions as summary --combat reads them. A
    // name the log's code page cannot hold takes no seat: nothing is read.
    const std::optional<std::string> pilotBytes = codePage_.Encode(*pilot);
    if (!pilotBytes) return;
    std::unique_ptr<InputFile> combatLog;
    CombatRead combat(
        [this, &combatLog]() -> std::optional<std::vector<InputFile*>> {
            combatLog = OpenLog();
            if (!combatLog) return std::nullopt;
            return std::vector<InputFile*>{combatLog.get()};
        },
        {pilotBytes, {m_optCoop, m_optDogfight}, Modes().missions, {}}, codePage_);

    PilotLogbook logbook(ToUtf8(*pilot), true, m_everySortie);
    LogbookSink sink(logbook);
    const std::unique_ptr<PilotRead> read = ReadPilot(*pilot, sink, u"the logbook page");
    if (!read) return;
    const CombatReadEnd combatEnd = combat.Finish();
    if (const auto& failure = read->run->Failure(); failure) {
        if (failure->scratch) {
            ops_.ShowError(u"Error keeping the report's lines in a scratch file in " +
                           FromUtf8(failure->scratch->folder) + Reason(failure->scratch->reason));
        } else {
            ops_.ShowError(u"Error reading '" + m_logPath + u"'" +
                           Reason(read->file->ReadFailure()));
        }
        return;
    }
    if (combatEnd.notOpened) {
        ops_.ShowError(u"Error opening '" + m_logPath + u"' for the logbook page");
        return;
    }
    if (combatEnd.failedFile) {
        ops_.ShowError(u"Error reading '" + m_logPath + u"'" + Reason(combatLog->ReadFailure()));
        return;
    }
    if (combatEnd.keepingFailed) {
        const std::optional<ScratchFailure>& scratch = combatEnd.keepingFailure;
        ops_.ShowError(
            u"Error keeping the combat figures in a scratch file" +
            (scratch ? u" in " + FromUtf8(scratch->folder) + Reason(scratch->reason) : WideText()));
        return;
    }
    PageSource source;
    const std::u8string logName = logPath ? logPath->filename().u8string() : std::u8string();
    source.logs.assign(logName.begin(), logName.end());
    source.selection = PageSelection(read->options.kinds, read->options.modes, {});

    // Written beside the page's place and moved over it whole, so a failure leaves an
    // earlier page as it was.
    FileError error;
    const std::unique_ptr<OutputFile> out = files_.CreateWhole(*path, &error);
    if (!out) {
        ops_.ShowError(u"Cannot create " + name + Reason(error.reason));
        return;
    }
    BufferedWriter writer(*out);
    WritePilotPageWith(writer, *pilot, logbook, source, &combat.Book());
    if (!writer.Finish()) {
        ops_.ShowError(u"Error writing " + name + Reason(out->FailureReason()));
        return;
    }
    if (!ops_.OpenInBrowser(name)) ops_.ShowError(u"Cannot open " + name + u" in the browser");
}

WideText CHangarDlg::CommandLineLogPath() { return LogPathInCommandLine(ops_.CommandLine()); }

void CHangarDlg::OnReadFrom() {
    const FileChooserParams params{
        u"Read From", LogFilters(), 1, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, u"", u""};
    const std::optional<WideText> chosen = ops_.ChooseFile(params);
    if (!chosen) return;
    EndFollow();
    m_logPath = UpToZero(*chosen);
    ShowTitle(kReadFromTitlePrefix + m_logPath);
    LoadPilotRoster();
}

void CHangarDlg::OnSaveToFile() {
    const FileChooserParams params{
        u"Save As", LogFilters(), 1, OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        u"",        u""};
    const std::optional<WideText> chosen = ops_.ChooseFile(params);
    if (!chosen) return;
    m_savePath = UpToZero(*chosen);
    const auto path = NativePath(m_savePath);

    // The log is never emptied by writing its own report over it.
    if (path && !m_logPath.empty()) {
        const auto logPath = NativePath(m_logPath);
        if (logPath && OutputOverLog(files_, *path, std::span(&*logPath, 1))) {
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
    // The dialog leaves the export however it ends: a failure inside it (out of memory while
    // writing) must not leave the next rebuild writing to the file.
    struct LeaveExportMode {
        CHangarDlg& dialog;
        bool finished = false;
        ~LeaveExportMode() {
            if (!finished) {
                try {
                    dialog.outWriter_->Finish();  // what is held, and the close
                } catch (...) {
                }
            }
            dialog.outWriter_.reset();
            dialog.m_outFile.reset();
            dialog.m_writingToFile = false;
            dialog.m_separator = kBlankSeparator;
        }
    };
    bool written = false;
    {
        LeaveExportMode leave{*this};
        RebuildReport();
        leave.finished = true;
        written = outWriter_->Finish();
    }
    if (!written) ops_.ShowError(u"Error writing " + m_savePath);
}

}  // namespace sortiebook
