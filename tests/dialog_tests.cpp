// The dialog controller notification by notification: start-up, routing, log selection,
// the toggles, the file export, the logbook page and the note on an empty list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "DialogFixture.h"
#include "ForwardingFiles.h"
#include "ModesLog.h"
#if defined(SORTIEBOOK_CLI)
#include "Process.h"
#endif
#include "ui/CommandLine.h"
#include "ui/HandlerGuard.h"
#include "ui/MinimisedIcon.h"

namespace sortiebook::testing {
namespace {

const char* const kLog =
    "[Sep 15, 2013 8:33:05 PM] Mission: net/coop/Kuban/Day1.mis is Playing\r\n"
    "09:45:00 I_KG1000(0) seat occupied by Cendic at 16530.281 42632.727\r\n"
    "10:15:30 Mission END\r\n"
    "Name: \tCendic\r\n"
    "State: \tLanded at Airfield\r\n"
    "[Sep 16, 2013 9:00:00 PM] Mission: net/dogfight/x/Arena.mis is Playing\r\n"
    "[9:01:00 PM] Cendic:Yak-3 seat occupied by Cendic at 1 2\r\n"
    "[9:05:00 PM] Cendic:Yak-3 shot down by Bob:P-39 at 1 2\r\n"
    "[9:06:00 PM] Cendic has left\r\n"
    "[9:07:00 PM] Ace:Yak-9 seat occupied by Ace at 1 2\r\n";

class Dialog : public DialogTest {
  protected:
    // Cendic chosen, both kinds and the Date, Aircraft and Status columns on.
    void StartWithReport() {
        StartWithLog(kLog);
        Choose("Cendic");
        for (const int id :
             {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_DATE, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
            Click(id);
        }
        ASSERT_EQ(Lines(), kScreenLines);
    }

    const std::vector<std::string> kScreenLines = {
        "[Sep 15, 2013 8:33:05 PM]    I_KG1000    Landed at Airfield    ",
        "[Sep 16, 2013 9:00:00 PM]    Yak-3    shot down by Bob:P-39    "};
    const std::string kTabFile =
        "[Sep 15, 2013 8:33:05 PM]\tI_KG1000\tLanded at Airfield\t\r\n"
        "[Sep 16, 2013 9:00:00 PM]\tYak-3\tshot down by Bob:P-39\t\r\n";
};

TEST_F(Dialog, StartedWithoutArgument) {
    ops.commandLine = u"\"C:\\Games\\Sortiebook.exe\"";
    EXPECT_TRUE(dialog.PrepareDialog());
    EXPECT_EQ(ops.title, u"Sortiebook 1.3");
    EXPECT_EQ(ops.bigIcon, dialog.m_icon);
    EXPECT_EQ(ops.smallIcon, dialog.m_icon);
    EXPECT_NE(dialog.m_icon, nullptr);
    EXPECT_TRUE(ops.useTabsChecked);
    EXPECT_TRUE(ops.pilots.empty());
    EXPECT_TRUE(ops.reportLines.empty());
    EXPECT_TRUE(ops.messages.empty());
    const ColumnOptions columns = dialog.Columns();
    for (const bool flag : {dialog.m_optCoop, dialog.m_optDogfight, columns.date, columns.mission,
                            columns.time, columns.elapsed, columns.aircraft, columns.status}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_FALSE(dialog.m_writingToFile);
    EXPECT_EQ(dialog.m_separator, u"    ");
    EXPECT_TRUE(dialog.m_logPath.empty());
    EXPECT_TRUE(dialog.m_pilotCombo.IsBound() && dialog.m_reportList.IsBound() &&
                dialog.m_useTabsCheck.IsBound());
}

TEST_F(Dialog, StartedWithALogListsItsPilotsAndNoReport) {
    StartWithLog(kLog);
    EXPECT_EQ(Pilots(), (std::vector<std::string>{"Ace", "Cendic"}));
    EXPECT_EQ(ops.selectedPilot, 0);
    EXPECT_TRUE(ops.reportLines.empty());
    EXPECT_EQ(ops.title, u"Sortiebook 1.3") << "a path from the command line never shows";
    Click(IDC_OPT_DATE);
    EXPECT_TRUE(ops.reportLines.empty()) << "no mission kind is on";
}

TEST_F(Dialog, StartedWithALogThatDoesNotOpen) {
    ops.commandLine = u"\"C:\\Games\\Sortiebook.exe\" /nowhere/server.lst";
    EXPECT_TRUE(dialog.PrepareDialog());
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Error opening '/nowhere/server.lst' for name list"}));
    EXPECT_EQ(dialog.m_logPath, u"/nowhere/server.lst");
    EXPECT_TRUE(ops.pilots.empty());
}

// Each notification, sent as the window layer sends it, runs what it should: seen in the
// flags, the report list, the choosers and the dialog's end.
TEST_F(Dialog, EachNotificationReachesItsOperation) {
    // Nothing: routed to an operation that does nothing; Unknown: not routed at all.
    enum class Effect { Rebuild, Chooser, Close, Nothing, Unknown };
    struct Route {
        int id;
        int code;
        Effect effect;
        bool CHangarDlg::*flag;  // flipped before the rebuild; null for none
        const char16_t* chooser = nullptr;
        int result = 0;  // the dialog's end
    };
    const Route routes[] = {
        {IDC_PILOT_NAME, CBN_SELCHANGE, Effect::Rebuild, nullptr},
        {IDC_PILOT_NAME, CBN_DROPDOWN, Effect::Nothing, nullptr},
        {IDC_OPT_DOGFIGHT, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optDogfight},
        {IDC_OPT_COOP, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optCoop},
        {IDC_OPT_AIRCRAFT, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optAircraft},
        {IDC_OPT_ELAPSED, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optElapsed},
        {IDC_OPT_MISSION, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optMission},
        {IDC_OPT_TIME, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optTime},
        {IDC_OPT_STATUS, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optStatus},
        {IDC_OPT_DATE, BN_CLICKED, Effect::Rebuild, &CHangarDlg::m_optDate},
        {IDC_USE_TABS, BN_CLICKED, Effect::Rebuild, nullptr},
        {IDC_SAVE_TO_FILE, BN_CLICKED, Effect::Chooser, nullptr, u"Save As"},
        {IDC_READ_FROM, BN_CLICKED, Effect::Chooser, nullptr, u"Read From"},
        {IDOK, BN_CLICKED, Effect::Close, nullptr, nullptr, IDOK},
        {IDCANCEL, BN_CLICKED, Effect::Close, nullptr, nullptr, IDCANCEL},
        // Not in the table: the report list's selection, a toggle's other codes.
        {IDC_REPORT_LIST, 1, Effect::Unknown, nullptr},
        {IDC_OPT_COOP, 5, Effect::Unknown, nullptr},
        {IDC_OPT_COOP, CBN_SELCHANGE, Effect::Unknown, nullptr},
        {IDC_PILOT_NAME, BN_CLICKED, Effect::Unknown, nullptr},
        {1013, BN_CLICKED, Effect::Unknown, nullptr},
    };
    const auto logPath = dir.Write("routes.lst", kLog);
    // Cendic chosen, both kinds and the Date column on.
    auto start = [&](DialogDriver& d) {
        d.Start(logPath);
        d.ops.UserSelects(u"Cendic");
        d.dialog.m_optCoop = d.dialog.m_optDogfight = d.dialog.m_optDate = true;
    };
    auto Flags = [](const CHangarDlg& dlg) {
        return std::vector<bool>{dlg.m_optDogfight, dlg.m_optCoop,    dlg.m_optAircraft,
                                 dlg.m_optElapsed,  dlg.m_optMission, dlg.m_optTime,
                                 dlg.m_optStatus,   dlg.m_optDate};
    };
    const std::vector<WideText> stale = {u"stale"};
    for (const Route& route : routes) {
        SCOPED_TRACE(std::to_string(route.id) + " / " + std::to_string(route.code));
        DialogDriver routed;
        start(routed);
        routed.ops.reportLines = stale;
        // What the operation itself gives, run directly on a dialog in the same state.
        DialogDriver direct;
        start(direct);
        if (route.flag) direct.dialog.*route.flag = !(direct.dialog.*route.flag);
        direct.dialog.RebuildReport();

        EXPECT_EQ(routed.dialog.OnCommand(route.id, route.code), route.effect != Effect::Unknown);
        EXPECT_EQ(Flags(routed.dialog), Flags(direct.dialog)) << "only its own flag flips";
        EXPECT_EQ(routed.ops.reportLines,
                  route.effect == Effect::Rebuild ? direct.ops.reportLines : stale);
        ASSERT_EQ(routed.ops.chooserRequests.size(), route.chooser ? 1u : 0u);
        if (route.chooser) {
            EXPECT_EQ(routed.ops.chooserRequests[0].title, route.chooser);
        }
        EXPECT_EQ(routed.ops.closedWith,
                  route.result ? std::optional<int>(route.result) : std::nullopt);
        EXPECT_TRUE(routed.ops.messages.empty());
    }
}

TEST_F(Dialog, MinimisedPictureIsCentred) {
    static_assert(CentredIconOffset(33, 32) == 1);
    static_assert(CentredIconOffset(32, 32) == 0);
    static_assert(CentredIconOffset(30, 32) == 0, "truncates toward zero");
    static_assert(CentredIconOffset(28, 32) == -1);
    ops.commandLine = u"x.exe";
    dialog.PrepareDialog();
    dialog.PaintWindow();
    EXPECT_TRUE(ops.paintedDefault);
    ops.minimised = true;
    ops.paintMetrics = {160, 29, 32, 32};
    dialog.PaintWindow();
    ASSERT_TRUE(ops.painted);
    EXPECT_EQ(ops.painted->x, 64);
    EXPECT_EQ(ops.painted->y, -1);
    EXPECT_EQ(ops.painted->icon, dialog.QueryDragIcon());
}

TEST(CommandLine, LogPath) {
    struct Case {
        const char16_t* commandLine;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"\"C:\\Games\\Sortiebook.exe\"", u""},
        {u"\"C:\\Games\\Sortiebook.exe\"  \" \"\" ", u""},
        {u"\"C:\\Games\\Sortiebook.exe\" \"D:\\logs\\server log.lst\"",
         u"D:\\logs\\server log.lst"},
        {u"C:\\Games\\Sortiebook.exe D:\\a.lst D:\\b.lst", u"D:\\a.lst D:\\b.lst"},
        {u"C:\\x.exe.d\\Sortiebook.exe D:\\a.lst", u".d\\Sortiebook.exe D:\\a.lst"},
        {u"\"C:\\Games\\Sortiebook.exe\" \tD:\\a.lst", u"\tD:\\a.lst"},
        {u"C:\\Games\\SORTIEBOOK.EXE D:\\a.lst", u"D:\\a.lst"},
        {u"\"C:\\My Games\\Sortiebook\" \"D:\\a.lst\"", u"D:\\a.lst"},
        {u"sortiebook /home/me/server log.lst", u"/home/me/server log.lst"},
        {u"sortiebook\t/home/me/a.lst", u"\t/home/me/a.lst"},
        {u"", u""},
        {u"Sortiebook.exe \u0416\u65E5.lst", u"\u0416\u65E5.lst"},
    };
    for (const Case& c : cases) EXPECT_EQ(LogPathInCommandLine(c.commandLine), c.path);
    // Any length is read whole.
    const WideText longPath = u"/" + WideText(5000, u'a');
    EXPECT_EQ(LogPathInCommandLine(u"Sortiebook.exe " + longPath), longPath);
}

TEST_F(Dialog, ReadFrom) {
    StartWithLog(kLog);
    Click(IDC_OPT_COOP);
    Choose("Cendic");
    ASSERT_FALSE(ops.reportLines.empty());

    // Cancelled: nothing changes.
    Click(IDC_READ_FROM);
    ASSERT_EQ(ops.chooserRequests.size(), 1u);
    const FileChooserParams& params = ops.chooserRequests[0];
    EXPECT_EQ(params.title, u"Read From");
    ASSERT_EQ(params.filters.size(), 2u);
    EXPECT_EQ(params.filters[0].name, u"lst Files");
    EXPECT_EQ(params.filters[0].pattern, u"*.lst");
    EXPECT_EQ(params.filters[1].name, u"All Files");
    EXPECT_EQ(params.filters[1].pattern, u"*.*");
    EXPECT_EQ(params.filterIndex, 1);
    EXPECT_EQ(params.flags, static_cast<std::uint32_t>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
    EXPECT_EQ(params.defaultExtension, u"");
    EXPECT_EQ(ops.title, u"Sortiebook 1.3");
    EXPECT_FALSE(ops.reportLines.empty());

    // Confirmed: the new log's names, the title, an empty report.
    const auto other = dir.Write(
        "other.lst", "[t] A:B seat occupied by Zed at 1\n[t] A:B seat occupied by Kay at 1\n");
    ReadFrom(other);
    EXPECT_EQ(ops.title, u"Sortiebook ver 1.3 - " + WidePath(other));
    EXPECT_EQ(dialog.m_logPath, WidePath(other));
    EXPECT_EQ(Pilots(), (std::vector<std::string>{"Kay", "Zed"}));
    EXPECT_EQ(ops.selectedPilot, 0);
    EXPECT_TRUE(ops.reportLines.empty());
    EXPECT_TRUE(ops.messages.empty());
}

TEST_F(Dialog, ToggleTwiceGivesBackTheReport) {
    StartWithReport();
    for (const int id : {IDC_OPT_MISSION, IDC_OPT_MISSION, IDC_OPT_COOP, IDC_OPT_COOP}) Click(id);
    EXPECT_EQ(Lines(), kScreenLines);
}

TEST_F(Dialog, SaveWithTabsOntoANewName) {
    StartWithReport();
    const auto file = dir / "report.txt";
    SaveTo(file);
    ASSERT_EQ(ops.chooserRequests.size(), 1u);
    const FileChooserParams& params = ops.chooserRequests[0];
    EXPECT_EQ(params.title, u"Save As");
    EXPECT_EQ(params.flags,
              static_cast<std::uint32_t>(OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    EXPECT_EQ(params.filters.size(), 2u);
    EXPECT_TRUE(ops.messages.empty()) << "no question for a new file, no message on success";
    EXPECT_EQ(ReadBytes(file), kTabFile);
    EXPECT_EQ(dialog.m_savePath, WidePath(file));
    ExpectNormalMode(*this, kScreenLines);
}

TEST_F(Dialog, SaveWithBlanks) {
    StartWithReport();
    ops.useTabsChecked = false;
    const auto file = dir / "report.txt";
    SaveTo(file);
    EXPECT_EQ(ReadBytes(file),
              "[Sep 15, 2013 8:33:05 PM]    I_KG1000    Landed at Airfield    \r\n"
              "[Sep 16, 2013 9:00:00 PM]    Yak-3    shot down by Bob:P-39    \r\n");
    ExpectNormalMode(*this, kScreenLines);
}

TEST_F(Dialog, SaveCancelledTouchesNothing) {
    StartWithReport();
    dialog.m_savePath = u"earlier";
    Click(IDC_SAVE_TO_FILE);
    EXPECT_EQ(dialog.m_savePath, u"earlier");
    EXPECT_TRUE(ops.messages.empty());
    ExpectNormalMode(*this, kScreenLines);
}

TEST_F(Dialog, SaveOntoAnExistingFileAsksFirst) {
    StartWithReport();
    const auto file = dir.Write("report.txt", "old content\r\n");
    for (const Answer answer : {Answer::No, Answer::Cancel}) {
        ops.questionAnswers.push_back(answer);
        SaveTo(file);
        EXPECT_EQ(ReadBytes(file), "old content\r\n");
        ExpectNormalMode(*this, kScreenLines);
    }
    // The file looked at to see whether it exists is closed while the question is asked, so
    // the user may move or edit it meanwhile.
    ops.onQuestion = [&file] {
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            EXPECT_NE(std::filesystem::read_symlink(fd.path(), ignored), file);
        }
    };
    ops.questionAnswers.push_back(Answer::Yes);
    SaveTo(file);
    ops.onQuestion = nullptr;
    EXPECT_EQ(ReadBytes(file), kTabFile);
    const std::string question = "WARNING: Overwrite " + file.string() + "?";
    EXPECT_EQ(Messages(), (std::vector<std::string>{question, question, question}));
    EXPECT_EQ(ops.messages[0].kind, FakeWindowOps::Message::Question);
    ExpectNormalMode(*this, kScreenLines);
}

TEST_F(Dialog, SaveFailures) {
    StartWithReport();
    const auto missingFolder = dir / "missing" / "report.txt";
    SaveTo(missingFolder);
    SaveTo(dir.path());
    SaveTo(logFile);
    EXPECT_EQ(
        Messages(),
        (std::vector<std::string>{
            "Error creating " + missingFolder.string(), "Error creating " + dir.path().string(),
            "Cannot save the report to " + logFile.string() + ": it is the log being read"}));
    EXPECT_EQ(ReadBytes(logFile), kLog) << "the log is untouched";
    ExpectNormalMode(*this, kScreenLines);
}

TEST_F(Dialog, SaveOntoAFullDiskIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    StartWithReport();
    SaveTo("/dev/full");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error writing /dev/full"}));
    ExpectNormalMode(*this, kScreenLines);
}

// Hands out report files that fail on their nth write, or raises inside a write.
class FailingFiles : public ForwardingFiles {
  public:
    int failOnWrite = 0;
    bool throwOnWrite = false;
    bool failOnClose = false;
    std::string written;

    std::unique_ptr<OutputFile> CreateForWriting(const Path&, FileError*) override {
        return std::make_unique<File>(*this);
    }

  private:
    struct File : OutputFile {
        explicit File(FailingFiles& files) : owner(files) {}
        bool Write(std::string_view bytes) override {
            if (owner.throwOnWrite) throw std::bad_alloc();
            if (--owner.failOnWrite == 0) return false;
            owner.written += bytes;
            return true;
        }
        bool Close() override { return !owner.failOnClose; }
        FailingFiles& owner;
    };
};

TEST_F(Dialog, FailedWriteOrFailureInsideTheExportLeavesExportMode) {
    FailingFiles files;
    DialogDriver d(files);
    d.Start(dir.Write("server.lst", kLog));
    d.ops.UserSelects(u"Cendic");
    d.Click(IDC_OPT_COOP);
    d.Click(IDC_OPT_DOGFIGHT);
    // As a window layer sends a click: a failure inside the handler is shown.
    auto save = [&](const std::filesystem::path& file) {
        d.ops.chooserAnswers.push_back(WidePath(file));
        DispatchCommand(d.dialog, d.ops, IDC_SAVE_TO_FILE, BN_CLICKED);
    };

    // The report's lines reach the file in one write; when it fails, nothing is written.
    files.failOnWrite = 1;
    save(dir / "out.txt");
    ASSERT_EQ(d.Messages(),
              std::vector<std::string>{"Error writing " + (dir / "out.txt").string()});
    EXPECT_EQ(files.written, "");

    files.throwOnWrite = true;
    save(dir / "out2.txt");
    EXPECT_EQ(d.Messages().back(), "Out of memory.");
    ExpectNormalMode(d, {"", ""});

    // The next rebuild goes to the list again.
    files.throwOnWrite = false;
    d.Click(IDC_OPT_DATE);
    EXPECT_EQ(d.ops.reportLines.size(), 2u);

    // Every write taken but the close failing (a full disk met at the last flush) is an error.
    files.failOnClose = true;
    save(dir / "out3.txt");
    EXPECT_EQ(d.Messages().back(), "Error writing " + (dir / "out3.txt").string());
}

TEST_F(Dialog, ExportReadsTheLogAsItIsNow) {
    StartWithReport();
    std::ofstream(logFile, std::ios::app | std::ios::binary)
        << "[Sep 17, 2013 1:00:00 PM] Mission: net/coop/x/Two.mis is Playing\r\n"
           "13:00:00 B(0) seat occupied by Cendic at 1 2\r\n"
           "13:30:00 Mission END\r\n";
    const auto file = dir / "report.txt";
    SaveTo(file);
    EXPECT_EQ(ReadBytes(file), kTabFile + "[Sep 17, 2013 1:00:00 PM]\tB\t\r\n");
    ExpectNormalMode(*this, kScreenLines);
}

class DialogModes : public DialogTest {
  protected:
    // Kite chosen, both kinds and the Date, Mission, Aircraft and Status columns on.
    void StartWithKite() {
        StartWithLog(kModesLog);
        Choose("Kite");
        for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_DATE, IDC_OPT_MISSION,
                             IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
            Click(id);
        }
    }
    static std::vector<MenuItem> Items(bool anyFolder, bool everySortie) {
        return {{IDM_MISSIONS_ANY_FOLDER, u"Missions in every folder", anyFolder},
                {IDM_EVERY_SORTIE, u"Every sortie", everySortie},
                {IDM_FOLLOW_LOG, u"Follow the Log", false}};
    }
    // The user opens the report list's menu and picks `id`.
    void Pick(int id) {
        ops.menuAnswers.push_back(id);
        dialog.OnReportMenu();
    }

    static inline const std::string kOther =
        "[Sep 20, 2013 8:00:00 PM]    Ezh/targets    Yak-3    landed    ";
    static inline const std::string kFirst =
        "[Sep 21, 2013 9:00:00 PM]    /dogfight/1/Arena    Yak-3    shot down by Bosco:Bf-109    ";
    static inline const std::string kSecond =
        "[Sep 21, 2013 9:00:00 PM]    /dogfight/1/Arena    P-39    landed    ";
    // With missions in every folder the Mission column shows the name whole.
    static inline const std::string kFirstWhole =
        "[Sep 21, 2013 9:00:00 PM]    net/dogfight/1/Arena    Yak-3    shot down by "
        "Bosco:Bf-109    ";
    static inline const std::string kSecondWhole =
        "[Sep 21, 2013 9:00:00 PM]    net/dogfight/1/Arena    P-39    landed    ";
};

TEST_F(DialogModes, MenuStartsUncheckedAndADismissedMenuChangesNothing) {
    StartWithKite();
    EXPECT_EQ(Lines(), (std::vector<std::string>{kFirst}));
    dialog.OnReportMenu();  // dismissed
    ASSERT_EQ(ops.reportMenus.size(), 1u);
    EXPECT_EQ(ops.reportMenus[0], Items(false, false));
    EXPECT_EQ(Lines(), (std::vector<std::string>{kFirst}));
    // Other ids are no menu commands: a control's id, an id next to the items'.
    EXPECT_FALSE(dialog.OnMenuCommand(IDC_OPT_COOP));
    EXPECT_FALSE(dialog.OnMenuCommand(IDM_MISSIONS_ANY_FOLDER + 1));
    dialog.OnReportMenu();
    EXPECT_EQ(ops.reportMenus.back(), Items(false, false));
    EXPECT_EQ(Lines(), (std::vector<std::string>{kFirst}));
}

TEST_F(DialogModes, EachModeRebuildsTheReportAndTheMenuFollows) {
    StartWithKite();
    // Each item picked from the report list's menu, and the modes and report after it.
    struct Step {
        int command;
        bool anyFolder, everySortie;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {IDM_MISSIONS_ANY_FOLDER, true, false, {kOther, kFirstWhole}},
        {IDM_EVERY_SORTIE, true, true, {kOther, kFirstWhole, kSecondWhole}},
        {IDM_MISSIONS_ANY_FOLDER, false, true, {kFirst, kSecond}},
        {IDM_EVERY_SORTIE, false, false, {kFirst}},
    };
    bool anyFolder = false, everySortie = false;
    for (const Step& step : steps) {
        Pick(step.command);
        EXPECT_EQ(ops.reportMenus.back(), Items(anyFolder, everySortie))
            << "the menu shows the modes as they were";
        anyFolder = step.anyFolder;
        everySortie = step.everySortie;
        EXPECT_EQ(Lines(), step.lines) << step.command;
        dialog.OnReportMenu();  // opened again and dismissed
        EXPECT_EQ(ops.reportMenus.back(), Items(anyFolder, everySortie)) << step.command;
        EXPECT_EQ(Lines(), step.lines) << "a dismissed menu changes nothing";
    }
}

TEST_F(DialogModes, SaveExportsWithTheModesThatAreOn) {
    StartWithKite();
    Pick(IDM_MISSIONS_ANY_FOLDER);
    Pick(IDM_EVERY_SORTIE);
    const auto file = dir / "report.txt";
    SaveTo(file);
    std::string expected;
    for (std::string line : {kOther, kFirstWhole, kSecondWhole}) {
        for (std::size_t at; (at = line.find("    ")) != std::string::npos;) {
            line.replace(at, 4, "\t");
        }
        expected += line + "\r\n";
    }
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(Lines(), (std::vector<std::string>{kOther, kFirstWhole, kSecondWhole}));
    EXPECT_TRUE(ops.messages.empty());
}

// A log of 2 MiB and more, read in several buffers: Cendic's two missions over and over.
class DialogProgress : public Dialog {
  protected:
    void StartWithBigLog() {
        std::string log;
        while (log.size() < (std::size_t{2} << 20)) log += kLog;
        repeats = log.size() / std::string_view(kLog).size();
        StartWithLog(log);
        Choose("Cendic");
        Click(IDC_OPT_COOP);
        ops.titles.clear();
        ops.paints = 0;
    }
    // Progress at every refill of the reader.
    void ShowProgressAtOnce() {
        dialog.m_progressPacing = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 1};
    }
    // The percentages the titles showed, each title checked against `base`.
    std::vector<int> Percentages(const WideText& base) const {
        std::vector<int> shown;
        for (const WideText& title : ops.titles) {
            if (title == base) continue;
            const std::string text = ToUtf8(title);
            const std::string prefix = ToUtf8(base) + " - ";
            EXPECT_EQ(text.substr(0, prefix.size()), prefix);
            EXPECT_EQ(text.substr(text.size() - 2), " %");
            shown.push_back(std::stoi(text.substr(prefix.size())));
        }
        return shown;
    }
    std::size_t repeats = 0;
};

TEST_F(DialogProgress, ALongRebuildShowsTheShareReadRisingTo100AndGivesTheTitleBack) {
    StartWithBigLog();
    ASSERT_EQ(Lines().size(), repeats) << "the coop mission of each repeat";
    ShowProgressAtOnce();
    Click(IDC_OPT_DOGFIGHT);
    EXPECT_EQ(Lines().size(), 2 * repeats);
    const std::vector<int> shown = Percentages(kAppTitle);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), shown.size()) << "each once";
    EXPECT_GT(shown.front(), 0);
    EXPECT_LT(shown.front(), 50);
    EXPECT_EQ(shown.back(), 100);
    EXPECT_EQ(ops.titles.back(), kAppTitle);
    EXPECT_EQ(ops.title, kAppTitle);
    EXPECT_GE(ops.paints, 4);
    EXPECT_EQ(ops.busyDepth, 0);
}

TEST_F(DialogProgress, AQuickRebuildLeavesTheTitleAlone) {
    StartWithBigLog();
    Click(IDC_OPT_DOGFIGHT);  // the usual pacing: a 2 MiB log is read before it shows anything
    EXPECT_EQ(Lines().size(), 2 * repeats);
    EXPECT_TRUE(ops.titles.empty());
    EXPECT_EQ(ops.paints, 0);
}

TEST_F(DialogProgress, TheTitleComesBackExactlyWhenTheRebuildThrows) {
    StartWithBigLog();
    std::string log;
    while (log.size() < (std::size_t{2} << 20)) log += kLog;
    const auto other = dir.Write("other server.lst", log);
    ReadFrom(other);
    const WideText readFromTitle = ops.title;
    ASSERT_EQ(readFromTitle, kReadFromTitlePrefix + WidePath(other));
    Choose("Cendic");
    ops.titles.clear();
    ShowProgressAtOnce();
    ops.onPaintDuringWork = [&] {
        if (ops.paints == 3) throw std::runtime_error("no memory for the list");
    };
    EXPECT_THROW(Click(IDC_OPT_DOGFIGHT), std::runtime_error);
    ASSERT_GE(ops.titles.size(), 2u);
    EXPECT_NE(ops.titles.front(), readFromTitle) << "progress was shown";
    EXPECT_EQ(ops.title, readFromTitle);
    EXPECT_EQ(ops.busyDepth, 0);
    // The next rebuild runs as ever: the dogfight missions alone now.
    ops.onPaintDuringWork = nullptr;
    Click(IDC_OPT_COOP);
    EXPECT_EQ(ops.title, readFromTitle);
    EXPECT_EQ(Lines().size(), repeats);
}

TEST_F(DialogProgress, NothingTheUserDoesWhileTheWindowPaintsStartsAnotherOperation) {
    StartWithBigLog();
    ShowProgressAtOnce();
    ops.onPaintDuringWork = [&] {
        if (ops.paints != 1) return;
        EXPECT_TRUE(dialog.OnCommand(IDC_OPT_DATE, BN_CLICKED));
        dialog.OnReportMenu();
        EXPECT_TRUE(dialog.OnCommand(IDCANCEL, BN_CLICKED));
    };
    Click(IDC_OPT_DOGFIGHT);
    EXPECT_GE(ops.paints, 1);
    EXPECT_FALSE(dialog.m_optDate);
    EXPECT_TRUE(ops.reportMenus.empty());
    EXPECT_FALSE(ops.closedWith);
    EXPECT_EQ(Lines().size(), 2 * repeats);
    // Once the rebuild has ended, a click acts again.
    Click(IDC_OPT_DATE);
    EXPECT_TRUE(dialog.m_optDate);
}

TEST_F(Dialog, SaveWithEmptyPilotListWritesAnEmptyFile) {
    ops.commandLine = u"sortiebook.exe";
    dialog.PrepareDialog();
    const auto file = dir / "empty.txt";
    SaveTo(file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_TRUE(ops.messages.empty());
}

// ---- The logbook page and the reason for an empty list -------------------------------------

// The whole report-list menu as the window shows it: the note first when there is one, the
// modes, then the logbook page.
std::vector<MenuItem> WholeMenu(std::optional<std::u16string> note, bool anyFolder,
                                bool everySortie) {
    std::vector<MenuItem> items;
    if (note) items.push_back({IDM_EMPTY_REASON, *note, false, MenuItemKind::Note});
    items.push_back({IDM_MISSIONS_ANY_FOLDER, u"Missions in every folder", anyFolder});
    items.push_back({IDM_EVERY_SORTIE, u"Every sortie", everySortie});
    items.push_back({IDM_FOLLOW_LOG, u"Follow the Log", false});
    items.push_back({IDM_LOGBOOK_PAGE, u"Logbook Page...", false, MenuItemKind::Command});
    return items;
}

TEST_F(DialogModes, LogbookPageIsWrittenWithTheModesInForceAndOpened) {
    StartWithKite();
    Pick(IDM_EVERY_SORTIE);
    const auto page = dir / "kite.html";
    ops.chooserAnswers.push_back(FromUtf8(page.string()));
    Pick(IDM_LOGBOOK_PAGE);
    EXPECT_EQ(ops.wholeMenus.back(), WholeMenu(std::nullopt, false, true));
    ASSERT_EQ(ops.chooserRequests.size(), 1u);
    const FileChooserParams& asked = ops.chooserRequests[0];
    EXPECT_EQ(asked.title, u"Logbook Page");
    EXPECT_EQ(asked.fileName, FromUtf8((dir / "server.html").string()))
        << "the log's name with .html, beside the log";
    EXPECT_EQ(asked.defaultExtension, u"html");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ops.opened, std::vector<WideText>{FromUtf8(page.string())});
    const std::string html = ReadBytes(page);
    // The log by its name, the selection in force, and both sorties of the dogfight.
    for (const char* held : {"server.lst",
                             "cooperative and dogfight missions under net/coop and "
                             "net/dogfight, every sortie",
                             "shot down by Bosco:Bf-109", "P-39"}) {
        EXPECT_NE(html.find(held), std::string::npos) << held;
    }
    EXPECT_EQ(html.find("Ezh/targets"), std::string::npos) << "a mission in another folder";
    EXPECT_EQ(Lines(), (std::vector<std::string>{kFirst, kSecond})) << "the list is as it was";
    EXPECT_EQ(ops.busyDepth, 0);
}

TEST_F(DialogModes, LogbookPageFailuresAreReportedAndLeaveNothingHalfWritten) {
    StartWithKite();
    const auto missing = dir / "missing" / "kite.html";
    const auto earlier = dir / "earlier.html";
    dir.Write("earlier.html", "an earlier page");
    struct Case {
        std::filesystem::path chosen;
        std::optional<Answer> overwrite;  // the answer to the question, when one is asked
        std::string message;              // none: the page is written
    };
    const Case cases[] = {
        {missing, std::nullopt,
         "Cannot create " + missing.string() + ": No such file or directory"},
        {logFile, std::nullopt,
         "Cannot save the logbook page to " + logFile.string() + ": it is the log being read"},
        {earlier, Answer::No, "WARNING: Overwrite " + earlier.string() + "?"},
    };
    for (const Case& c : cases) {
        ops.messages.clear();
        ops.chooserAnswers.push_back(FromUtf8(c.chosen.string()));
        if (c.overwrite) ops.questionAnswers.push_back(*c.overwrite);
        Pick(IDM_LOGBOOK_PAGE);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.chosen;
    }
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    EXPECT_EQ(ReadBytes(logFile), kModesLog) << "the log is untouched";
    EXPECT_EQ(ReadBytes(earlier), "an earlier page");
    EXPECT_TRUE(ops.opened.empty());

    // A page written whole but no browser to show it.
    ops.messages.clear();
    ops.browserOpens = false;
    const auto page = dir / "page.html";
    ops.chooserAnswers.push_back(FromUtf8(page.string()));
    Pick(IDM_LOGBOOK_PAGE);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Cannot open " + page.string() + " in the browser"});
    EXPECT_NE(ReadBytes(page).find("</html>"), std::string::npos);
    EXPECT_EQ(ops.busyDepth, 0);
}

#if defined(SORTIEBOOK_CLI)
// A mission outside net/, a dogfight in which Kite destroys a column member, is shot down and
// killed, then shoots Bosco down in another aircraft, and a coop in which Kite destroys a
// static unit: victories of each kind, a death, losses, and a pilot without a death.
const char* const kCombatLog =
    "[Sep 20, 2013 8:00:00 PM] Mission: Ezh/targets.mis is Playing\r\n"
    "[8:01:00 PM] Kite:Yak-3 seat occupied by Kite at 1 2\r\n"
    "[8:02:00 PM] Kite:Yak-3 in flight at 1 2\r\n"
    "[8:10:00 PM] r01000 shot down by Kite:Yak-3 at 1 2\r\n"
    "[8:20:00 PM] Kite:Yak-3 landed at 3 4\r\n"
    "[8:21:00 PM] Kite has left\r\n"
    "[Sep 21, 2013 9:00:00 PM] Mission: net/dogfight/1/Arena.mis is Playing\r\n"
    "[9:01:00 PM] Kite:Yak-3 seat occupied by Kite at 1 2\r\n"
    "[9:01:30 PM] Bosco:Bf-109 seat occupied by Bosco at 1 2\r\n"
    "[9:02:00 PM] Kite:Yak-3 in flight at 1 2\r\n"
    "[9:02:10 PM] Bosco:Bf-109 in flight at 1 2\r\n"
    "[9:04:00 PM] 0_Chief3 destroyed by Kite:Yak-3 at 1 2\r\n"
    "[9:05:00 PM] Kite:Yak-3 shot down by Bosco:Bf-109 at 1 2\r\n"
    "[9:05:10 PM] Kite:Yak-3(0) was killed at 1 2\r\n"
    "[9:06:00 PM] Kite:P-39 seat occupied by Kite at 1 2\r\n"
    "[9:07:00 PM] Kite:P-39 in flight at 1 2\r\n"
    "[9:20:00 PM] Bosco:Bf-109 shot down by Kite:P-39 at 1 2\r\n"
    "[9:30:00 PM] Kite:P-39 landed at 3 4\r\n"
    "[9:31:00 PM] Kite has left\r\n"
    "[9:40:00 PM] Mission END\r\n"
    "[Oct 2, 2013 7:00:00 PM] Mission: net/coop/D.mis is Playing\r\n"
    "19:01:00 I_KG1000(0) seat occupied by Kite at 1 2\r\n"
    "19:02:00 I_KG1000 in flight at 1 2\r\n"
    "19:05:00 0_Static destroyed by I_KG1000 at 1 2\r\n"
    "19:20:00 I_KG1000 landed at 1 2\r\n"
    "19:25:00 Mission END\r\n"
    "Name: \tKite\r\n"
    "State: \tLanded at Airfield\r\n";

// The dialog's logbook page holds the pilot's combat figures: it is, byte for byte, the page
// summary --format html --combat writes for the same pilot, kinds and modes.
TEST_F(DialogModes, LogbookPageIsTheCommandLinesPageWithTheCombatFigures) {
    StartWithLog(kCombatLog);
    struct Case {
        const char* pilot;
        bool coop, dogfight, anyFolder, everySortie;
    };
    const Case cases[] = {
        {"Kite", true, true, false, false},  {"Kite", true, true, true, true},
        {"Kite", false, true, true, false},  {"Kite", true, false, false, true},
        {"Bosco", true, true, false, false},
    };
    int made = 0;
    for (const Case& c : cases) {
        Choose(c.pilot);
        // The boxes and the modes as the case has them.
        if (dialog.m_optCoop != c.coop) Click(IDC_OPT_COOP);
        if (dialog.m_optDogfight != c.dogfight) Click(IDC_OPT_DOGFIGHT);
        if (dialog.m_missionsAnyFolder != c.anyFolder) Pick(IDM_MISSIONS_ANY_FOLDER);
        if (dialog.m_everySortie != c.everySortie) Pick(IDM_EVERY_SORTIE);
        const auto page = dir / ("page" + std::to_string(++made) + ".html");
        ops.chooserAnswers.push_back(FromUtf8(page.string()));
        Pick(IDM_LOGBOOK_PAGE);
        EXPECT_TRUE(Messages().empty());

        std::vector<std::string> args = {"summary",  logFile.string(), "--pilot", c.pilot,
                                         "--format", "html",           "--combat"};
        if (c.coop != c.dogfight) args.push_back(c.coop ? "--coop" : "--dogfight");
        if (c.anyFolder) args.insert(args.end(), {"--missions", "any"});
        if (c.everySortie) args.push_back("--every-sortie");
        const ProgramRun run = RunProgram(SORTIEBOOK_CLI, args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("aria-label=\"Combat\""), std::string::npos);
        EXPECT_EQ(ReadBytes(page), run.out) << c.pilot << " case " << made;
    }
}
#endif

// The combat figures come from a second read of the log, on a thread beside the dialog's own
// read: when it cannot open the log or fails to read it, the dialog says so as for its own
// read, and writes no page.
TEST_F(DialogModes, LogbookPageWhenTheCombatReadFails) {
    ForwardingFiles files;
    DialogDriver d(files);
    ASSERT_TRUE(d.Start(dir.Write("server.lst", kModesLog)));
    d.Choose("Kite");
    d.Click(IDC_OPT_COOP);
    d.Click(IDC_OPT_DOGFIGHT);
    struct FailingLog final : InputFile {
        std::ptrdiff_t Read(char*, std::size_t) override { return -1; }
        std::string ReadFailure() const override { return "the disk is gone"; }
    };
    const std::string log = d.logFile.string();
    const struct {
        bool opens;
        std::string message;
    } cases[] = {
        {false, "Error opening '" + log + "' for the logbook page"},
        {true, "Error reading '" + log + "': the disk is gone"},
    };
    const auto page = dir / "page.html";
    const std::thread::id dialogThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        // The dialog's own read opens the log on its thread; the other read fails.
        std::atomic<int> beside{0};
        files.openForReading = [&](const ForwardingFiles::Path& path,
                                   FileError* error) -> std::unique_ptr<InputFile> {
            if (path == d.logFile && std::this_thread::get_id() != dialogThread) {
                ++beside;
                return c.opens ? std::make_unique<FailingLog>() : nullptr;
            }
            return NativeFileSystem().OpenForReading(path, error);
        };
        d.ops.chooserAnswers.push_back(WidePath(page));
        d.ops.menuAnswers.push_back(IDM_LOGBOOK_PAGE);
        d.dialog.OnReportMenu();
        files.openForReading = nullptr;
        EXPECT_EQ(beside, 1);
        EXPECT_EQ(d.Messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(page));
        EXPECT_TRUE(d.ops.opened.empty());
        EXPECT_EQ(d.ops.busyDepth, 0);
        d.ops.messages.clear();
    }
}

TEST_F(Dialog, AnEmptyListShowsTheCommandLinesReasonFirstInTheMenu) {
    StartWithReport();
    dialog.OnReportMenu();
    EXPECT_EQ(ops.wholeMenus.back(), WholeMenu(std::nullopt, false, false))
        << "a list with lines has no note";
    // Ace takes a seat as the log ends.
    const std::u16string flying =
        u"'Ace' is still flying when the log ends, and a sortie the log does not end is not "
        u"reported";
    Choose("Ace");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(dialog.EmptyReason(), flying);
    dialog.OnReportMenu();
    EXPECT_EQ(ops.wholeMenus.back(), WholeMenu(flying, false, false));
    Click(IDC_OPT_COOP);
    Click(IDC_OPT_DOGFIGHT);
    EXPECT_EQ(dialog.EmptyReason(), u"neither coop nor dogfight is checked");
    Click(IDC_OPT_COOP);
    Choose("Cendic");
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(dialog.EmptyReason(), std::nullopt) << "the note goes with the lines";
    EXPECT_EQ(ops.title, u"Sortiebook 1.3") << "the title is left alone";
}

TEST_F(DialogModes, TheReasonNamesTheKindNotAskedFor) {
    StartWithKite();
    Click(IDC_OPT_DOGFIGHT);  // coop only
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(dialog.EmptyReason(),
              u"'Kite' flies only in dogfight missions, a kind not asked for: try without --coop");
    // The note is no command: picking its id changes nothing.
    EXPECT_FALSE(dialog.OnMenuCommand(IDM_EMPTY_REASON));
}

// A log cut into parts read side by side gives the list the lines of one read, in order, and
// the same note when the list stays empty.
TEST_F(Dialog, ALogReadInPartsGivesTheLinesOfOneRead) {
    std::string log;
    for (int day = 10; day < 28; ++day) {
        const std::string date = "[Oct " + std::to_string(day) + ", 2013 ";
        log += date + "8:00:00 PM] Mission: net/dogfight/x/Arena.mis is Playing\r\n";
        log += "[8:01:00 PM] Cendic:Yak-3 seat occupied by Cendic at 1 2\r\n";
        log += "[8:05:00 PM] Cendic:Yak-3 shot down by Bob:P-39 at 1 2\r\n";
        log += "[8:06:00 PM] Cendic:Yak-9 seat occupied by Cendic at 1 2\r\n";
        log += "[8:09:00 PM] Cendic:Yak-9 landed at 1 2\r\n";
        log += "[8:10:00 PM] Cendic has left\r\n";
        log += "[8:11:00 PM] Ace:Yak-9 seat occupied by Ace at 1 2\r\n";
    }
    StartWithLog(log);
    Choose("Cendic");
    for (const int id :
         {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_DATE, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
        Click(id);
    }
    const auto read = [&](bool inParts, const char* pilot) {
        if (inParts) {
            setenv("SORTIEBOOK_THREADS", "4", 1);
            setenv("SORTIEBOOK_MIN_PART_BYTES", "1", 1);
        }
        Choose(pilot);
        unsetenv("SORTIEBOOK_THREADS");
        unsetenv("SORTIEBOOK_MIN_PART_BYTES");
        return std::make_pair(Lines(), dialog.EmptyReason());
    };
    const auto whole = read(false, "Cendic");
    ASSERT_EQ(whole.first.size(), 18u);
    EXPECT_EQ(read(true, "Cendic"), whole);
    // Every sortie: the second aircraft of each mission too.
    dialog.OnMenuCommand(IDM_EVERY_SORTIE);
    const auto every = read(false, "Cendic");
    ASSERT_EQ(every.first.size(), 36u);
    EXPECT_EQ(read(true, "Cendic"), every);
    // Coop alone: the list stays empty, for a reason found in one read of the whole log.
    Click(IDC_OPT_DOGFIGHT);
    const auto coop = read(false, "Cendic");
    ASSERT_TRUE(coop.first.empty());
    ASSERT_TRUE(coop.second.has_value());
    EXPECT_EQ(read(true, "Cendic"), coop);
}

// ---- Following the log ------------------------------------------------------------------

class DialogFollow : public DialogTest {
  protected:
    // Every column and both kinds on, the pilot chosen.
    static void Report(DialogDriver& d, std::string_view pilot, bool anyFolder = false,
                       bool everySortie = false) {
        d.Choose(pilot);
        for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_DATE, IDC_OPT_MISSION,
                             IDC_OPT_TIME, IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
            d.Click(id);
        }
        if (anyFolder) d.dialog.OnMenuCommand(IDM_MISSIONS_ANY_FOLDER);
        if (everySortie) d.dialog.OnMenuCommand(IDM_EVERY_SORTIE);
    }
    // The user checks (or unchecks) the item in the report list's menu.
    static void FollowItem(DialogDriver& d) {
        d.ops.menuAnswers.push_back(IDM_FOLLOW_LOG);
        d.dialog.OnReportMenu();
    }
    static bool FollowChecked(DialogDriver& d) {
        d.dialog.OnReportMenu();  // dismissed
        for (const MenuItem& item : d.ops.reportMenus.back()) {
            if (item.id == IDM_FOLLOW_LOG) return item.checked;
        }
        ADD_FAILURE() << "no follow item in the menu";
        return false;
    }
    static void Append(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The list a dialog that reads `log` whole shows, on the same choices.
    std::vector<std::string> RebuildOf(std::string_view log, std::string_view pilot,
                                       bool anyFolder = false, bool everySortie = false) {
        DialogDriver whole;
        EXPECT_TRUE(whole.Start(dir.Write("whole.lst", log)));
        Report(whole, pilot, anyFolder, everySortie);
        return whole.Lines();
    }
};

// A log written in bursts that cut lines anywhere, replaced part way (renamed away for a new
// file, or emptied and written again), grows the list line by line to what a rebuild of the
// whole log shows: each line once, in place, whatever its kind and the modes.
TEST_F(DialogFollow, GrowsToTheListOfARebuildOfTheWholeLog) {
    std::string sample = ReadBytes(SORTIEBOOK_SAMPLE);
    // A line longer than a piece, and a start that closes the last mission.
    const std::size_t middle = sample.find('\n', sample.size() / 3) + 1;
    sample.insert(middle, "[9:00:00 PM] " + std::string(3000, 'x') + " Kite has connected\r\n");
    sample += "[May 9, 2014 9:00:00 PM] Mission: net/dogfight/x/Last.mis is Playing\r\n";
    struct Case {
        const char* pilot;
        bool anyFolder, everySortie;
        bool emptied;  // the log is emptied rather than renamed away
        unsigned seed;
        // The log is first written to the line that holds this, past a fifth of it, or to
        // the last before `before`.
        const char* startAt;
        const char* before;
    };
    const Case cases[] = {
        {"Kite", false, false, false, 1, "seat occupied by Kite ", nullptr},
        {"Kite", true, true, true, 2, "seat occupied by Kite ", nullptr},
        {"Vasska", false, true, false, 3, "Mission END", "Name: \tVasska"},
        {"Tinman", true, false, true, 4, "Tinman:", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pilot + std::string(c.emptied ? " emptied" : " renamed"));
        const std::size_t startAt = c.before ? sample.rfind(c.startAt, sample.find(c.before))
                                             : sample.find(c.startAt, sample.size() / 5);
        ASSERT_NE(startAt, std::string::npos);
        const std::size_t start = sample.find('\n', startAt) + 1;
        DialogDriver d;
        TempDir folder;
        const auto log = folder.Write("server.lst", sample.substr(0, start));
        ASSERT_TRUE(d.Start(log));
        Report(d, c.pilot, c.anyFolder, c.everySortie);
        FollowItem(d);
        ASSERT_EQ(d.ops.followTimer, std::optional<int>(500));
        const std::vector<std::string> expected =
            RebuildOf(sample, c.pilot, c.anyFolder, c.everySortie);
        const std::size_t first = d.Lines().size();

        std::mt19937 random(c.seed);
        std::uniform_int_distribution<std::size_t> burst(1, 9000);
        const std::size_t switchAt = sample.find('\n', sample.size() / 2) + 1;
        for (std::size_t at = start; at < sample.size();) {
            if (at == switchAt) {
                if (c.emptied) {
                    std::ofstream(log, std::ios::binary | std::ios::trunc);
                } else {
                    std::filesystem::rename(log, folder / "server.lst.1");
                    std::ofstream(log, std::ios::binary);
                }
                d.dialog.OnFollowTimer();
            }
            const std::size_t end = std::min(
                {at + burst(random), sample.size(), at < switchAt ? switchAt : sample.size()});
            Append(log, std::string_view(sample).substr(at, end - at));
            at = end;
            d.dialog.OnFollowTimer();
            // Every line shown is in its place; the last may yet be replaced by its mission's
            // result.
            const std::vector<std::string> lines = d.Lines();
            ASSERT_LE(lines.size(), expected.size());
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]);
        }
        EXPECT_EQ(d.Lines(), expected);
        EXPECT_LT(first, expected.size()) << "the test follows missions that close";
        EXPECT_TRUE(d.Messages().empty());
        EXPECT_EQ(d.ops.followTimer, std::optional<int>(500)) << "still following";
    }
}

// A mission shows nothing while it is open: its line comes when it closes, and a last line
// waits for its line end. A mission the report saw end but not yet given its result shows the
// line a rebuild shows, replaced by the whole one when the result comes; the list's selection,
// its scroll and the note on an empty list go as the lines come.
TEST_F(DialogFollow, AMissionShowsItsLineWhenItCloses) {
    const std::string coopStart =
        "[Sep 15, 2013 8:33:05 PM] Mission: net/coop/Kuban/Day1.mis is Playing\r\n"
        "09:45:00 I_KG1000(0) seat occupied by Cendic at 1 2\r\n";
    const std::string coopEnd = "10:15:30 Mission END\r\n";
    const std::string result = "Name: \tCendic\r\nState: \tLanded at Airfield\r\n";
    const std::string dogfight =
        "[Sep 16, 2013 9:00:00 PM] Mission: net/dogfight/x/Arena.mis is Playing\r\n"
        "[9:01:00 PM] Cendic:Yak-3 seat occupied by Cendic at 1 2\r\n"
        "[9:05:00 PM] Cendic:Yak-3 shot down by Bob:P-39 at 1 2\r\n";
    const std::string left = "[9:06:00 PM] Cendic has left\r\n";
    // The lines as rebuilds of the whole missions show them.
    const std::string withResult = RebuildOf(coopStart + coopEnd + result, "Cendic").at(0);
    const std::string withoutResult = RebuildOf(coopStart + coopEnd, "Cendic").at(0);
    const std::string shotDown = RebuildOf(dogfight + left, "Cendic").at(0);
    ASSERT_NE(withResult, withoutResult);

    // Followed from the mission's start: nothing until the result's last line is whole.
    StartWithLog(coopStart);
    Report(*this, "Cendic");
    ASSERT_TRUE(dialog.EmptyReason().has_value());
    FollowItem(*this);
    struct Step {
        std::string appended;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {coopEnd, {}},
        {result.substr(0, result.size() - 5), {}},
        {result.substr(result.size() - 5, 4), {}},
        {"\n", {withResult}},
        {dogfight, {withResult}},
        {left.substr(0, 10), {withResult}},
        {left.substr(10), {withResult, shotDown}},
    };
    for (const Step& step : steps) {
        Append(logFile, step.appended);
        dialog.OnFollowTimer();
        EXPECT_EQ(Lines(), step.lines) << step.appended;
        if (!step.lines.empty()) {
            EXPECT_EQ(dialog.EmptyReason(), std::nullopt) << "the note goes with the lines";
        }
    }
    EXPECT_EQ(Lines(), RebuildOf(coopStart + coopEnd + result + dogfight + left, "Cendic"));

    // Followed after the mission's end: the line without the result, then with it, where it
    // stood, the selection and the list's top left as they were.
    DialogDriver late;
    ASSERT_TRUE(late.Start(dir.Write("late.lst", dogfight + left + coopStart + coopEnd)));
    Report(late, "Cendic");
    FollowItem(late);
    ASSERT_EQ(late.Lines(), (std::vector<std::string>{shotDown, withoutResult}));
    for (const int selected : {1, 0, -1}) {
        late.ops.selectedLine = selected;
        late.ops.topLine = 1;
        late.dialog.OnFollowTimer();  // nothing new
        EXPECT_EQ(late.ops.selectedLine, selected);
    }
    late.ops.selectedLine = 1;
    Append(late.logFile, result);
    late.dialog.OnFollowTimer();
    EXPECT_EQ(late.Lines(), (std::vector<std::string>{shotDown, withResult}));
    EXPECT_EQ(late.ops.selectedLine, 1) << "the replaced line stays selected";
    EXPECT_EQ(late.ops.topLine, 1);
    Append(late.logFile, dogfight + left);
    late.dialog.OnFollowTimer();
    EXPECT_EQ(late.Lines(), (std::vector<std::string>{shotDown, withResult, shotDown}));
    EXPECT_EQ(late.ops.selectedLine, 1);
    EXPECT_EQ(late.ops.topLine, 1);
}

// Following stops, the item unchecked and the timer stopped, when the pilot, the log, a
// toggle, the tabs box or a mode changes, when the item is unchecked, and on OK and Cancel;
// from then on what the server writes changes nothing. Saving the report does not stop it.
TEST_F(DialogFollow, EachChangeStopsFollowing) {
    const std::string log = std::string(kLog) + "[9:08:00 PM] Ace has left\r\n";
    const std::string more =
        "[Sep 17, 2013 9:00:00 PM] Mission: net/dogfight/x/Arena.mis is Playing\r\n"
        "[9:01:00 PM] Cendic:Yak-3 seat occupied by Cendic at 1 2\r\n"
        "[9:05:00 PM] Cendic:Yak-3 landed at 1 2\r\n"
        "[9:06:00 PM] Cendic has left\r\n";
    const auto start = [&](DialogDriver& d) {
        ASSERT_TRUE(d.Start(dir.Write("server.lst", log)));
        Report(d, "Cendic");
        FollowItem(d);
        ASSERT_TRUE(FollowChecked(d));
        ASSERT_EQ(d.ops.followTimer, std::optional<int>(500));
        ASSERT_EQ(d.Lines().size(), 2u);
    };
    struct Cause {
        const char* name;
        std::function<void(DialogDriver&)> act;
    };
    const auto click = [](int id) { return [id](DialogDriver& d) { d.Click(id); }; };
    const auto pick = [](int id) { return [id](DialogDriver& d) { d.dialog.OnMenuCommand(id); }; };
    const Cause causes[] = {
        {"another pilot", [](DialogDriver& d) { d.Choose("Ace"); }},
        {"another log", [&](DialogDriver& d) { d.ReadFrom(dir.Write("other.lst", log)); }},
        {"coop", click(IDC_OPT_COOP)},
        {"dogfight", click(IDC_OPT_DOGFIGHT)},
        {"date", click(IDC_OPT_DATE)},
        {"mission", click(IDC_OPT_MISSION)},
        {"time", click(IDC_OPT_TIME)},
        {"elapsed", click(IDC_OPT_ELAPSED)},
        {"aircraft", click(IDC_OPT_AIRCRAFT)},
        {"status", click(IDC_OPT_STATUS)},
        {"tabs", click(IDC_USE_TABS)},
        {"any folder", pick(IDM_MISSIONS_ANY_FOLDER)},
        {"every sortie", pick(IDM_EVERY_SORTIE)},
        {"the item", pick(IDM_FOLLOW_LOG)},
        {"OK", click(IDOK)},
        {"Cancel", click(IDCANCEL)},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        DialogDriver d;
        start(d);
        cause.act(d);
        EXPECT_FALSE(d.ops.followTimer.has_value());
        EXPECT_FALSE(FollowChecked(d));
        EXPECT_FALSE(d.dialog.Following());
        const std::vector<std::string> before = d.Lines();
        Append(d.logFile, more);
        d.dialog.OnFollowTimer();
        EXPECT_EQ(d.Lines(), before);
    }

    // Saving writes a rebuild of the report, as without following, which goes on.
    DialogDriver d;
    start(d);
    const auto file = dir / "report.txt";
    d.SaveTo(file);
    EXPECT_EQ(d.ops.followTimer, std::optional<int>(500));
    EXPECT_TRUE(FollowChecked(d));
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2);
    EXPECT_NE(saved.find("\tLanded at Airfield\t\r\n"), std::string::npos);
    Append(d.logFile, more);
    d.dialog.OnFollowTimer();
    EXPECT_EQ(d.Lines().size(), 3u) << "the list and its follow are as they were";
}

// A file whose reads in place move where its own reads stand, as a file on Windows does: the
// report that is then followed is the report as before.
TEST_F(DialogFollow, FollowingStartsFromTheSameReportWhereReadsInPlaceMoveTheFile) {
    class MovedByReadsInPlace final : public InputFile {
      public:
        explicit MovedByReadsInPlace(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
        std::ptrdiff_t Read(char* buffer, std::size_t size) override {
            const std::ptrdiff_t n = file_->ReadAt(buffer, size, at_);
            if (n > 0) at_ += static_cast<std::uint64_t>(n);
            return n;
        }
        std::optional<std::uint64_t> Size() override { return file_->Size(); }
        std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
            const std::ptrdiff_t n = file_->ReadAt(buffer, size, offset);
            at_ = offset + static_cast<std::uint64_t>(std::max<std::ptrdiff_t>(n, 0));
            return n;
        }

      private:
        std::unique_ptr<InputFile> file_;
        std::uint64_t at_ = 0;
    };
    ForwardingFiles files;
    files.openForReading = [](const ForwardingFiles::Path& path, FileError* error) {
        std::unique_ptr<InputFile> file = NativeFileSystem().OpenForReading(path, error);
        return file ? std::make_unique<MovedByReadsInPlace>(std::move(file)) : nullptr;
    };
    DialogDriver d(files);
    ASSERT_TRUE(d.Start(dir.Write("server.lst", kLog)));
    Report(d, "Cendic");
    const std::vector<std::string> before = d.Lines();
    ASSERT_EQ(before.size(), 2u);
    FollowItem(d);
    EXPECT_EQ(d.Lines(), before);
    EXPECT_EQ(d.ops.followTimer, std::optional<int>(500));
}

// A log that cannot be followed says why, and the item stays unchecked.
TEST_F(DialogFollow, ALogEndedByItsMarkIsNotFollowed) {
    StartWithLog(std::string(kLog) + "\x1A[9:08:00 PM] Ace has left\r\n");
    Report(*this, "Cendic");
    FollowItem(*this);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot follow '" + logFile.string() +
                                                   "': it ends at an end-of-file mark (byte "
                                                   "0x1A)"});
    EXPECT_FALSE(ops.followTimer.has_value());
    EXPECT_FALSE(FollowChecked(*this));
}

}  // namespace
}  // namespace sortiebook::testing
