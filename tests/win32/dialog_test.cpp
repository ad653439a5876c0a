// Drives the real dialog by window messages, as a user's clicks and keys arrive: the real
// sortiebook.exe (beside this program) for the template's controls, the pilot list, the
// report the toggles produce (compared with the core's own lines), "Read From" and "Save to
// File" through the real file chooser, the keys, the error box for a log that does not open
// and the program's resources; and the same window code run in this process, where its menus
// can be read and its files made to fail, for the report list's menu and the message boxes.
// Prints one line per failed check and a closing count; exits non-zero on any failure.
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Checks.h"
#include "CoreReport.h"
#include "Driver.h"
#include "ForwardingFiles.h"
#include "ModesLog.h"
#include "TemplateChecks.h"
#include "files/File.h"
#include "text/CodePage.h"
#include "text/Utf8.h"
#include "ui/HangarDlg.h"
#include "ui/resource.h"
#include "ui/win32/HangarDialogProc.h"
#include "ui/win32/Win32WindowOps.h"

namespace {

using namespace sortiebook;
using namespace sortiebook::win32test;

// ---- The logs ----------------------------------------------------------------------------

// Three pilots whose names sort differently by case and by code unit; a dogfight and a
// cooperative mission; one line longer than the list is wide.
const char kLog[] =
    "[8:00:00 PM] Mission: net/dogfight/arena/Canyon.mis is Playing\r\n"
    "[8:00:05 PM] Kestrel:Bf-109G-6 seat occupied by Kestrel at 100 200\r\n"
    "[8:00:09 PM] ace:Spitfire(2) seat occupied by ace at 300 400\r\n"
    "[8:10:00 PM] Kestrel:Bf-109G-6 shot down by ace:Spitfire at 1 2\r\n"
    "[8:10:05 PM] Kestrel has left the game\r\n"
    "[8:20:00 PM] Mission END\r\n"
    "[9:00:00 PM] Mission: net/coop/campaign/"
    "Dawn_patrol_along_the_long_river_valley_towards_the_old_bridge_and_back_again_before_"
    "sunrise_on_the_third_day.mis is Playing\r\n"
    "[9:00:10 PM] Bob:P-51D seat occupied by Bob at 5 5\r\n"
    "[9:00:12 PM] Kestrel:Fw-190A seat occupied by Kestrel at 6 6\r\n"
    "[9:45:30 PM] Mission END\r\n"
    " Name: Bob\r\n"
    " State: Landed\r\n"
    " Name: Kestrel\r\n"
    " State: KIA\r\n";

// Kestrel's report with every column, as the list shows it.
const wchar_t* const kKestrelReport[] = {
    L"[8:00:00 PM]    /dogfight/arena/Canyon    [8:00:05 PM->8:10:00 PM]    00:09:55    "
    L"Bf-109G-6    shot down by ace:Spitfire    ",
    L"[9:00:00 PM]    /coop/campaign/Dawn_patrol_along_the_long_river_valley_towards_the_old_"
    L"bridge_and_back_again_before_sunrise_on_the_third_day    [9:00:12 PM->9:45:30 PM]    "
    L"00:45:18    Fw-190A    KIA    ",
};

struct Paths {
    std::wstring program;
    std::wstring folder;  // the test's own files, emptied first
    std::wstring log;
    std::wstring secondLog;
    std::wstring modesLog;
    std::wstring bigLog;
    std::wstring followedLog;
    std::wstring report;
};

// ---- The dialog in this process -----------------------------------------------------------
// Menus and the system's icons belong to their process: to read them, the dialog runs here,
// on a thread of its own, with the program's resources, through the same window code.

// The dialog running on a thread of this process until it is closed (by Cancel at the end).
class DialogHere {
  public:
    DialogHere(const std::wstring& program, FileSystem& files, ProgressPacing pacing = {})
        : files_(files), pacing_(pacing) {
        resources_ = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (!Check(resources_ != nullptr, "load the program's resources")) return;
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        window_ = thread_ ? FindDialog(GetCurrentProcessId(), L"Sortiebook 1.3") : nullptr;
        Check(window_ != nullptr, "the dialog opens in this process");
    }
    ~DialogHere() {
        if (window_) Click(window_, IDCANCEL);
        if (thread_) {
            Check(WaitForSingleObject(thread_, kWaitMs) == WAIT_OBJECT_0, "the dialog closes");
            CloseHandle(thread_);
        }
        if (resources_) FreeLibrary(resources_);
    }
    DialogHere(const DialogHere&) = delete;
    DialogHere& operator=(const DialogHere&) = delete;

    HWND Window() const { return window_; }

  private:
    static DWORD WINAPI Run(LPVOID self) {
        auto& here = *static_cast<DialogHere*>(self);
        Win32WindowOps ops(here.resources_);
        CHangarDlg dialog(ops, DefaultCodePage(), here.files_);
        dialog.m_progressPacing = here.pacing_;
        RunHangarDialog(here.resources_, dialog, ops);
        return 0;
    }

    FileSystem& files_;
    ProgressPacing pacing_;
    HMODULE resources_ = nullptr;
    HANDLE thread_ = nullptr;
    HWND window_ = nullptr;
};

// The message box the dialog shows now, as seen; its button `press` is then pressed and the
// dialog has gone on.
SeenBox AnswerBox(HWND dialog, int press) {
    const HWND box = FindDialog(GetCurrentProcessId(), ApplicationName());
    if (!Check(box != nullptr, "a box captioned with the program's name opens")) return {};
    const SeenBox seen = ReadMessageBox(box);
    PostMessageW(GetDlgItem(box, press), BM_CLICK, 0, 0);
    Check(WaitUntilHidden(box), "the box closes");
    Send(dialog, WM_NULL);
    return seen;
}

// The message boxes of the window layer: the overwrite question, a report that cannot be
// created, and a failure inside a handler, by lack of memory or by the system's error.
void RunBoxes(const Paths& paths) {
    // The native file system, made to fail on request: the next open for reading throws, or
    // every creation fails.
    enum Failure { None, OutOfMemory, InvalidArgument };
    std::atomic<Failure> nextOpen{None};
    std::atomic<bool> failCreate{false};
    testing::ForwardingFiles files;
    files.openForReading = [&](const std::filesystem::path& path, FileError* error) {
        switch (nextOpen.exchange(None)) {
            case OutOfMemory:
                throw std::bad_alloc();
            case InvalidArgument:
                throw std::system_error(std::make_error_code(std::errc::invalid_argument));
            case None:
                break;
        }
        return NativeFileSystem().OpenForReading(path, error);
    };
    files.createForWriting = [&](const std::filesystem::path& path, FileError* error) {
        return failCreate ? nullptr : NativeFileSystem().CreateForWriting(path, error);
    };
    DialogHere here(paths.program, files);
    const HWND dialog = here.Window();
    if (!dialog) return;
    ClickLater(dialog, IDC_READ_FROM);
    AnswerChooser(GetCurrentProcessId(), L"Read From", paths.log);
    ChoosePilot(dialog, 2);  // Kestrel
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    Options options;
    options.kinds.dogfight = true;
    Click(dialog, IDC_OPT_DOGFIGHT);
    const auto dogfight = CoreReport(paths.log, L"Kestrel", options, u"    ");
    Check(!dogfight.empty() && ListItems(list) == dogfight, "the list holds the core's lines");

    // Save to File onto an existing file: the question, answered No, then Yes.
    std::string wantFile;
    for (const auto& line : dogfight) {
        std::wstring tabbed = line;
        for (std::size_t at; (at = tabbed.find(L"    ")) != std::wstring::npos;)
            tabbed.replace(at, 4, L"\t");
        wantFile += DefaultCodePage()
                        .Encode(WideText(tabbed.begin(), tabbed.end()))
                        .value_or(std::string()) +
                    "\r\n";
    }
    for (const int answer : {IDNO, IDYES}) {
        Check(WriteFileBytes(paths.report, "old report\r\n"), "write an old report");
        ClickLater(dialog, IDC_SAVE_TO_FILE);
        AnswerChooser(GetCurrentProcessId(), L"Save As", paths.report);
        CheckBox(AnswerBox(dialog, answer), L"WARNING: Overwrite " + paths.report + L"?",
                 {IDCANCEL, IDYES, IDNO}, IDI_EXCLAMATION, "the overwrite question");
        Check(ReadFileBytes(paths.report) == (answer == IDYES ? wantFile : "old report\r\n"),
              answer == IDYES ? "answered Yes, the report is written"
                              : "answered No, the file is untouched");
    }

    // A report that cannot be created, under a new name: no question comes first.
    DeleteFileW(paths.report.c_str());
    failCreate = true;
    ClickLater(dialog, IDC_SAVE_TO_FILE);
    AnswerChooser(GetCurrentProcessId(), L"Save As", paths.report);
    CheckBox(AnswerBox(dialog, IDOK), L"Error creating " + paths.report, {IDOK}, IDI_EXCLAMATION,
             "the creation error");
    failCreate = false;

    // A failure inside a handler is shown and the program goes on: the next toggle works.
    const struct {
        Failure failure;
        std::wstring text;
        const wchar_t* icon;
    } failures[] = {
        {OutOfMemory, L"Out of memory.", IDI_EXCLAMATION},
        {InvalidArgument, W(FromUtf8(std::make_error_code(std::errc::invalid_argument).message())),
         IDI_HAND},
    };
    for (const auto& f : failures) {
        nextOpen = f.failure;
        ClickLater(dialog, IDC_OPT_DATE);
        options.columns.date = !options.columns.date;
        CheckBox(AnswerBox(dialog, IDOK), f.text, {IDOK}, f.icon, "the failure " + Utf8(f.text));
        Click(dialog, IDC_OPT_MISSION);
        options.columns.mission = !options.columns.mission;
        Check(ListItems(list) == CoreReport(paths.log, L"Kestrel", options, u"    "),
              "after " + Utf8(f.text) + ", the next toggle gives the core's lines");
    }
}

// What the dialog window is told while a rebuild runs, on the dialog's thread.
WNDPROC dialogProc = nullptr;
std::vector<std::wstring> titlesSet;
int paintsAfterTitle = 0;

LRESULT CALLBACK WatchDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        titlesSet.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
        InvalidateRect(window, nullptr, FALSE);
    }
    if (message == WM_PAINT && !titlesSet.empty()) ++paintsAfterTitle;
    return CallWindowProcW(dialogProc, window, message, wParam, lParam);
}

// A rebuild long enough to show its progress (the times shortened): the title shows the share
// of the log read rising to 100 while the window paints, and comes back exactly.
void RunProgress(const Paths& paths) {
    std::string log;
    std::size_t repeats = 0;
    for (; log.size() < (std::size_t{2} << 20); ++repeats) log += kLog;
    Check(WriteFileBytes(paths.bigLog, log), "write a log of 2 MiB");
    DialogHere here(paths.program, NativeFileSystem(),
                    {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 1});
    const HWND dialog = here.Window();
    if (!dialog) return;
    ClickLater(dialog, IDC_READ_FROM);
    AnswerChooser(GetCurrentProcessId(), L"Read From", paths.bigLog);
    ChoosePilot(dialog, 2);  // Kestrel
    const std::wstring title = WindowText(dialog);
    CheckText(title, L"Sortiebook ver 1.3 - " + paths.bigLog, "the title after Read From");

    titlesSet.clear();
    paintsAfterTitle = 0;
    dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchDialog)));
    Click(dialog, IDC_OPT_DOGFIGHT);
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProc));

    CheckEqual(ListItems(GetDlgItem(dialog, IDC_REPORT_LIST)).size(), repeats,
               "Kestrel's dogfights in the big log");
    CheckText(WindowText(dialog), title, "the title after the rebuild");
    if (!Check(titlesSet.size() >= 4, "the title showed progress at least three times")) return;
    CheckText(titlesSet.back(), title, "the last title set");
    int previous = 0;
    for (std::size_t i = 0; i + 1 < titlesSet.size(); ++i) {
        const std::wstring& shown = titlesSet[i];
        const std::wstring prefix = title + L" - ";
        const bool framed =
            shown.size() > prefix.size() + 2 && shown.starts_with(prefix) && shown.ends_with(L" %");
        if (!Check(framed, "a progress title: " + Utf8(shown))) return;
        const int percent = std::stoi(shown.substr(prefix.size()));
        Check(percent > previous, "the share read rises: " + Utf8(shown));
        previous = percent;
    }
    CheckEqual(previous, 100, "the last share shown");
    Check(paintsAfterTitle > 0, "the dialog painted while the log was read");
}

// ---- The program itself ------------------------------------------------------------------

void RunWithLog(const Paths& paths, const UnitProbe& probe) {
    Program program(paths.program, L" \"" + paths.log + L"\"");
    if (!program.Started()) return;
    const HWND dialog = FindDialog(program.Id(), L"Sortiebook 1.3");
    if (!Check(dialog != nullptr, "the main dialog opens titled \"Sortiebook 1.3\"")) return;

    CheckWindows(dialog, probe);
    Check(FocusOf(program.ThreadId()) == GetDlgItem(dialog, IDOK),
          "the focus starts on OK, the first tab stop");

    const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    // Sorted by the list itself, without regard to case.
    const std::vector<std::wstring> pilots = {L"ace", L"Bob", L"Kestrel"};
    Check(ComboItems(combo) == pilots, "pilot list holds ace, Bob, Kestrel in that order");
    CheckEqual(static_cast<int>(Send(combo, CB_GETCURSEL)), 0, "first pilot selected");
    CheckEqual(static_cast<int>(Send(list, LB_GETCOUNT)), 0, "report list empty at start");
    CheckEqual(static_cast<int>(Send(GetDlgItem(dialog, IDC_USE_TABS), BM_GETCHECK)), BST_CHECKED,
               "\"Use Tabs when writing to file\" checked");
    for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_AIRCRAFT, IDC_OPT_ELAPSED,
                         IDC_OPT_MISSION, IDC_OPT_TIME, IDC_OPT_STATUS, IDC_OPT_DATE}) {
        CheckEqual(static_cast<int>(Send(GetDlgItem(dialog, id), BM_GETCHECK)), BST_UNCHECKED,
                   "toggle " + std::to_string(id) + " released at start");
    }

    // The user picks Kestrel: with no mission kind on, nothing is listed.
    ChoosePilot(dialog, 2);
    CheckEqual(static_cast<int>(Send(list, LB_GETCOUNT)), 0, "no mission kind, no lines");

    // Each toggle pressed in turn; after each the list holds what the core makes.
    Options options;
    const struct {
        int id;
        bool* flag;
    } toggles[] = {
        {IDC_OPT_DOGFIGHT, &options.kinds.dogfight},   {IDC_OPT_DATE, &options.columns.date},
        {IDC_OPT_MISSION, &options.columns.mission},   {IDC_OPT_COOP, &options.kinds.coop},
        {IDC_OPT_TIME, &options.columns.time},         {IDC_OPT_ELAPSED, &options.columns.elapsed},
        {IDC_OPT_AIRCRAFT, &options.columns.aircraft}, {IDC_OPT_STATUS, &options.columns.status},
    };
    for (const auto& toggle : toggles) {
        Click(dialog, toggle.id);
        *toggle.flag = true;
        const std::string what = "after pressing toggle " + std::to_string(toggle.id);
        CheckEqual(static_cast<int>(Send(GetDlgItem(dialog, toggle.id), BM_GETCHECK)), BST_CHECKED,
                   what + ", it is down");
        const auto want = CoreReport(paths.log, L"Kestrel", options, u"    ");
        Check(!want.empty() && ListItems(list) == want, what + ", the list holds the core's lines");
    }
    const std::vector<std::wstring> full(std::begin(kKestrelReport), std::end(kKestrelReport));
    const auto shown = ListItems(list);
    Check(shown == full, "Kestrel's full report");
    for (std::size_t i = 0; i < shown.size() && i < full.size(); ++i)
        CheckText(shown[i], full[i], "report line " + std::to_string(i));

    // The horizontal scroll bar reaches the end of the widest line.
    int widest = 0;
    for (const auto& line : full) widest = std::max(widest, probe.TextWidth(line));
    const auto extent = static_cast<int>(Send(list, LB_GETHORIZONTALEXTENT));
    Check(extent >= widest && extent <= widest + 16, "horizontal extent " + std::to_string(extent) +
                                                         " fits the widest line " +
                                                         std::to_string(widest));

    // Pressing a toggle again gives back the earlier report.
    Click(dialog, IDC_OPT_STATUS);
    options.columns.status = false;
    Check(ListItems(list) == CoreReport(paths.log, L"Kestrel", options, u"    "),
          "Status released: the lines lose their Status column");
    Click(dialog, IDC_OPT_STATUS);
    options.columns.status = true;
    Check(ListItems(list) == full, "Status pressed again: the full report is back");

    // "Use Tabs when writing to file" reruns the report; the list keeps four blanks.
    Click(dialog, IDC_USE_TABS);
    CheckEqual(static_cast<int>(Send(GetDlgItem(dialog, IDC_USE_TABS), BM_GETCHECK)), BST_UNCHECKED,
               "the tabs box unchecked by a click");
    Check(ListItems(list) == full, "the tabs box changes no line of the list");
    Click(dialog, IDC_USE_TABS);

    // "Save to File" through the real chooser: the report with tabs, CR LF line ends.
    ClickLater(dialog, IDC_SAVE_TO_FILE);
    AnswerChooser(program.Id(), L"Save As", paths.report);
    std::string wantFile;
    const CodePage& page = DefaultCodePage();
    for (const auto& line : CoreReport(paths.log, L"Kestrel", options, u"\t"))
        wantFile +=
            page.Encode(WideText(line.begin(), line.end())).value_or(std::string()) + "\r\n";
    const DWORD start = GetTickCount();
    std::optional<std::string> written;
    while ((written = ReadFileBytes(paths.report)) != wantFile && GetTickCount() - start < kWaitMs)
        Sleep(25);
    Check(written == wantFile, "the saved report holds the core's lines with tabs, CR LF ended");
    Check(ListItems(list) == full, "after saving, the list shows the same lines");

    // "Read From" another log: the title names it, the pilots are its own.
    ClickLater(dialog, IDC_READ_FROM);
    AnswerChooser(program.Id(), L"Read From", paths.secondLog);
    CheckText(WindowText(dialog), L"Sortiebook ver 1.3 - " + paths.secondLog,
              "title after \"Read From\"");
    // Names equal but for case: each new one in front of the equal name the list meets first.
    Check(ComboItems(combo) == std::vector<std::wstring>{L"Bob", L"BOB", L"bob", L"Zed"},
          "pilots of the second log: Bob, BOB, bob, Zed");
    CheckEqual(static_cast<int>(Send(list, LB_GETCOUNT)), 0, "report emptied by \"Read From\"");

    // Enter with the focus on another push button presses that button, not OK.
    for (const auto& [id, title] :
         {std::pair{IDC_READ_FROM, L"Read From"}, std::pair{IDC_SAVE_TO_FILE, L"Save As"}}) {
        Send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
        PostMessageW(GetDlgItem(dialog, id), WM_KEYDOWN, VK_RETURN, 0);
        AnswerChooser(program.Id(), title, L"");
        Check(IsWindowVisible(dialog), "Enter on \"" + Utf8(title) + "\" leaves the dialog open");
    }

    // Enter with the focus on the report list presses the default button, OK, which closes
    // the program.
    Send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    const auto code = program.WaitForExit();
    Check(code.has_value(), "Enter on the report list ends the program");
    if (code) CheckEqual(static_cast<int>(*code), 0, "exit code");
}

// ---- The report's menus -------------------------------------------------------------------

struct MenuEntry {
    UINT id;
    std::wstring text;
    bool checked;
    bool operator==(const MenuEntry&) const = default;
};

// The check items of the menu from `first`: the lines, the greyed note and the logbook page
// are left out.
std::vector<MenuEntry> MenuEntries(HMENU menu, int first) {
    std::vector<MenuEntry> entries;
    for (int i = first; i < GetMenuItemCount(menu); ++i) {
        const UINT kind = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if ((kind & (MF_SEPARATOR | MF_GRAYED)) != 0 || GetMenuItemID(menu, i) == IDM_LOGBOOK_PAGE)
            continue;
        std::array<wchar_t, 128> text{};
        GetMenuStringW(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()),
                       MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        entries.push_back({GetMenuItemID(menu, i), text.data(), (state & MF_CHECKED) != 0});
    }
    return entries;
}

std::vector<MenuEntry> ModeEntries(bool anyFolder, bool everySortie) {
    return {{IDM_MISSIONS_ANY_FOLDER, L"Missions in every folder", anyFolder},
            {IDM_EVERY_SORTIE, L"Every sortie", everySortie},
            {IDM_FOLLOW_LOG, L"Follow the Log", false}};
}

// Asks for the report list's menu (by a right click on the list, or as the menu key does),
// reads its items, and picks the item at `pick` with the arrow keys and Enter, or dismisses
// the menu with Escape when `pick` is -1.
std::vector<MenuEntry> UseReportMenu(HWND dialog, bool byKeyboard, int pick) {
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    if (byKeyboard) {
        PostMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
    } else {
        PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 10));
        PostMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(40, 10));
    }
    const HWND popup = FindPopupMenu(GetCurrentProcessId());
    if (!Check(popup != nullptr, "the report list's menu opens")) return {};
    const auto menu = reinterpret_cast<HMENU>(Send(popup, MN_GETHMENU));
    std::vector<MenuEntry> entries = MenuEntries(menu, 0);
    if (pick < 0) {
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
        for (int i = 0; i <= pick; ++i) PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    }
    Check(WaitUntilHidden(popup), "the report list's menu closes");
    Send(dialog, WM_NULL);  // the choice has been carried out
    return entries;
}

void RunMenus(const Paths& paths) {
    DialogHere here(paths.program, NativeFileSystem());
    if (const HWND dialog = here.Window()) {
        ClickLater(dialog, IDC_READ_FROM);
        AnswerChooser(GetCurrentProcessId(), L"Read From", paths.modesLog);
        const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
        const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
        Check(ComboItems(combo) == std::vector<std::wstring>{L"Kite"}, "pilots of the modes log");
        ChoosePilot(dialog, 0);
        Options options;
        options.kinds = {true, true};
        options.columns.mission = options.columns.aircraft = true;
        for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION, IDC_OPT_AIRCRAFT})
            Click(dialog, id);
        const auto plain = CoreReport(paths.modesLog, L"Kite", options, u"    ");
        Check(plain == std::vector<std::wstring>{L"/dogfight/1/Arena    Yak-3    "},
              "both modes off: the plain report");
        Check(ListItems(list) == plain, "the list holds the plain report");

        Check(UseReportMenu(dialog, false, -1) == ModeEntries(false, false),
              "report list's menu items unchecked at start");
        Check(ListItems(list) == plain, "a dismissed menu changes nothing");

        // Each mode flipped from the menu, opened by a right click or from the keyboard: the
        // report is rebuilt and the menu shows the new state.
        const struct {
            const char* how;
            UINT command;
        } steps[] = {
            {"right click", IDM_MISSIONS_ANY_FOLDER},
            {"menu key", IDM_EVERY_SORTIE},
            {"menu key", IDM_MISSIONS_ANY_FOLDER},
            {"right click", IDM_EVERY_SORTIE},
        };
        for (const auto& step : steps) {
            const std::string what =
                std::string(step.how) + ", command " + std::to_string(step.command);
            const auto before = ModeEntries(options.modes.missions == MissionFolders::Any,
                                            options.modes.everySortie);
            const int pick = step.command == IDM_MISSIONS_ANY_FOLDER ? 0 : 1;
            Check(UseReportMenu(dialog, std::string(step.how) == "menu key", pick) == before,
                  what + ": the menu shows the modes as they were");
            if (step.command == IDM_MISSIONS_ANY_FOLDER) {
                options.modes.missions = options.modes.missions == MissionFolders::Any
                                             ? MissionFolders::Net
                                             : MissionFolders::Any;
            } else {
                options.modes.everySortie = !options.modes.everySortie;
            }
            const auto after = ModeEntries(options.modes.missions == MissionFolders::Any,
                                           options.modes.everySortie);
            Check(UseReportMenu(dialog, true, -1) == after,
                  what + ": the report list's menu's checks follow");
            const auto want = CoreReport(paths.modesLog, L"Kite", options, u"    ");
            Check(ListItems(list) == want, what + ": the list holds the core's lines");
        }
        Check(ListItems(list) == plain, "both modes off again: the plain report");
        const auto both =
            CoreReport(paths.modesLog, L"Kite",
                       {options.kinds, options.columns, {MissionFolders::Any, true}}, u"    ");
        Check(both == std::vector<std::wstring>{L"Ezh/targets    Yak-3    ",
                                                L"net/dogfight/1/Arena    Yak-3    ",
                                                L"net/dogfight/1/Arena    P-39    "},
              "both modes on: three lines from two missions");
    }
}

// Appends the bytes as a server does, sharing the file with its readers.
bool AppendFileBytes(const std::wstring& path, const std::string& bytes) {
    const HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    CloseHandle(h);
    return ok;
}

// "Follow the Log" from the menu: the window's timer reads what the server appends, and a
// mission that closes adds its line at the end of the list, the selected line left selected.
void RunFollow(const Paths& paths) {
    if (!Check(WriteFileBytes(paths.followedLog, testing::kModesLog), "write the followed log"))
        return;
    DialogHere here(paths.program, NativeFileSystem());
    const HWND dialog = here.Window();
    if (!dialog) return;
    ClickLater(dialog, IDC_READ_FROM);
    AnswerChooser(GetCurrentProcessId(), L"Read From", paths.followedLog);
    ChoosePilot(dialog, 0);
    Options options;
    options.kinds = {true, true};
    options.columns.mission = options.columns.aircraft = true;
    for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION, IDC_OPT_AIRCRAFT})
        Click(dialog, id);
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    const auto before = ListItems(list);
    Check(before.size() == 1, "Kite's report before following");
    Check(UseReportMenu(dialog, true, 2) == ModeEntries(false, false),
          "the follow item comes after the modes, unchecked");
    std::vector<MenuEntry> checked = ModeEntries(false, false);
    checked.back().checked = true;
    Check(UseReportMenu(dialog, true, -1) == checked, "the follow item shows checked");
    Check(ListItems(list) == before, "following starts from the same report");
    Sleep(1200);
    Check(ListItems(list) == before, "ticks while nothing is written change nothing");
    Send(list, LB_SETSEL, TRUE, 0);

    const std::string more =
        "[Sep 22, 2013 9:00:00 PM] Mission: net/dogfight/1/Arena.mis is Playing\r\n"
        "[9:01:00 PM] Kite:Yak-9 seat occupied by Kite at 1 2\r\n"
        "[9:20:00 PM] Kite:Yak-9 landed at 3 4\r\n"
        "[9:21:00 PM] Kite has left\r\n";
    Check(AppendFileBytes(paths.followedLog, more), "the server appends a mission");
    Check(ReadFileBytes(paths.followedLog) == std::string(testing::kModesLog) + more,
          "the log holds the appended mission after its start");
    std::vector<std::wstring> lines;
    for (int waited = 0; waited < 5000 && (lines = ListItems(list)).size() < 2; waited += 50)
        Sleep(50);
    const auto want = CoreReport(paths.followedLog, L"Kite", options, u"    ");
    std::string shown;
    for (const std::wstring& line : lines) shown += " [" + Utf8(line) + "]";
    Check(want.size() == 2 && lines == want,
          "a tick after the append adds the mission's line; the list holds" + shown);
    Check(Send(list, LB_GETSEL, 0) > 0, "the selected line stays selected");
    // A toggle stops following: the item is unchecked again.
    Click(dialog, IDC_OPT_AIRCRAFT);
    Check(UseReportMenu(dialog, true, -1) == ModeEntries(false, false), "a toggle stops following");
}

// Kite's list with coop alone is empty: the menu's first item, greyed, says why, the logbook
// page comes last, and a page that cannot be created is a box naming the file and the reason.
void RunLogbookPageAndNote(const Paths& paths) {
    DialogHere here(paths.program, NativeFileSystem());
    const HWND dialog = here.Window();
    if (!dialog) return;
    ClickLater(dialog, IDC_READ_FROM);
    AnswerChooser(GetCurrentProcessId(), L"Read From", paths.modesLog);
    ChoosePilot(dialog, 0);
    Click(dialog, IDC_OPT_COOP);
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    Check(ListItems(list).empty(), "coop alone: Kite's list is empty");

    PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 10));
    PostMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(40, 10));
    const HWND popup = FindPopupMenu(GetCurrentProcessId());
    if (!Check(popup != nullptr, "the report list's menu opens")) return;
    const auto menu = reinterpret_cast<HMENU>(Send(popup, MN_GETHMENU));
    const int count = GetMenuItemCount(menu);
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) {
        std::array<wchar_t, 256> text{};
        GetMenuStringW(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()),
                       MF_BYPOSITION);
        texts.push_back(text.data());
    }
    const std::vector<std::wstring> want = {
        L"'Kite' flies only in dogfight missions, a kind not asked for: try without --coop",
        L"",
        L"Missions in every folder",
        L"Every sortie",
        L"Follow the Log",
        L"",
        L"Logbook Page..."};
    Check(texts == want, "the note, the modes and the logbook page, parted by lines");
    Check(count > 0 && (GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) != 0,
          "the note is greyed");
    Check(count > 0 && GetMenuItemID(menu, count - 1) == IDM_LOGBOOK_PAGE,
          "the logbook page comes last");
    // Up from no item reaches the last one.
    for (const WPARAM key : {VK_UP, VK_RETURN}) PostMessageW(popup, WM_KEYDOWN, key, 0);
    const std::wstring missing = paths.folder + L"\\no folder\\kite.html";
    AnswerChooser(GetCurrentProcessId(), L"Logbook Page", missing);
    const SeenBox box = AnswerBox(dialog, IDOK);
    const std::wstring start = L"Cannot create " + missing + L": ";
    Check(box.text.size() > start.size() && box.text.compare(0, start.size(), start) == 0,
          "the box names the page and the reason: " + Utf8(box.text));
    Check(box.icon == IDI_EXCLAMATION, "an exclamation box");
}

void RunWithMissingLog(const Paths& paths) {
    const std::wstring missing = paths.folder + L"\\no such log.lst";
    Program program(paths.program, L" \"" + missing + L"\"");
    if (!program.Started()) return;
    // The error is shown before the main window.
    const HWND box = FindDialog(program.Id(), L"sortiebook");
    if (!Check(box != nullptr, "an error box captioned \"sortiebook\" opens")) return;
    CheckText(ReadMessageBox(box).text, L"Error opening '" + missing + L"' for name list",
              "error box text");
    const HWND hidden = FindDialog(program.Id(), L"Sortiebook 1.3", false);
    Check(hidden != nullptr && !IsWindowVisible(hidden), "main dialog not yet shown");
    Check(GetDlgItem(box, IDCANCEL) == nullptr && GetDlgItem(box, IDNO) == nullptr,
          "the error box has an OK button alone");
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);

    const HWND dialog = FindDialog(program.Id(), L"Sortiebook 1.3");
    if (!Check(dialog != nullptr, "the main dialog opens after the error")) return;
    CheckEqual(static_cast<int>(Send(GetDlgItem(dialog, IDC_PILOT_NAME), CB_GETCOUNT)), 0,
               "pilot list empty");
    CheckEqual(static_cast<int>(Send(GetDlgItem(dialog, IDC_REPORT_LIST), LB_GETCOUNT)), 0,
               "report list empty");

    // Escape closes the dialog, as Cancel does.
    const HWND focus = FocusOf(program.ThreadId());
    Check(focus != nullptr, "a control of the dialog has the focus");
    PostMessageW(focus ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto code = program.WaitForExit();
    Check(code.has_value(), "Escape ends the program");
}

}  // namespace

int wmain() {
    std::array<wchar_t, MAX_PATH + 1> temp{};
    GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());

    Paths paths;
    paths.program = ProgramBesideThis();
    paths.folder = std::wstring(temp.data()) + L"sortiebook-dialog-test";
    CreateDirectoryW(paths.folder.c_str(), nullptr);
    paths.log = paths.folder + L"\\hangar.lst";
    paths.secondLog = paths.folder + L"\\second.lst";
    paths.modesLog = paths.folder + L"\\modes.lst";
    paths.bigLog = paths.folder + L"\\big.lst";
    paths.followedLog = paths.folder + L"\\followed.lst";
    paths.report = paths.folder + L"\\report.txt";
    DeleteFileW(paths.report.c_str());
    Check(WriteFileBytes(paths.log, kLog), "write the test log");
    Check(WriteFileBytes(paths.modesLog, testing::kModesLog), "write the modes log");
    Check(WriteFileBytes(paths.secondLog,
                         "[1:00:00 AM] Mission: net/coop/x/Y.mis is Playing\r\n"
                         "[1:00:01 AM] Zed:Yak-3 seat occupied by Zed at 1 1\r\n"
                         "[1:00:02 AM] bob:Yak-3 seat occupied by bob at 1 1\r\n"
                         "[1:00:03 AM] Bob:Yak-3 seat occupied by Bob at 1 1\r\n"
                         "[1:00:04 AM] BOB:Yak-3 seat occupied by BOB at 1 1\r\n"),
          "write the second log");

    CheckResources(paths.program);
    {
        const UnitProbe probe;
        RunWithLog(paths, probe);
    }
    RunWithMissingLog(paths);
    RunMenus(paths);
    RunLogbookPageAndNote(paths);
    RunFollow(paths);
    RunBoxes(paths);
    RunProgress(paths);

    for (const auto& path : {paths.log, paths.secondLog, paths.modesLog, paths.bigLog,
                             paths.followedLog, paths.report})
        DeleteFileW(path.c_str());
    RemoveDirectoryW(paths.folder.c_str());

    return Finish("dialog");
}
