// Starts the real sortiebook.exe (beside this program) and drives its dialog by window
// messages, as a user's clicks arrive: the template's controls, the pilot list, the report
// the toggles produce (compared with the core's own lines), "Read From" and "Save to File"
// through the real file chooser, the error box for a log that does not open, and the
// program's resources. Prints one line per failed check and a closing count; exits non-zero
// on any failure. Every wait is bounded.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Checks.h"
#include "report/HistoryScan.h"
#include "report/ReportLine.h"
#include "text/CodePage.h"
#include "text/File.h"
#include "text/LogReader.h"
#include "text/Utf8.h"
#include "ui/HangarDlg.h"
#include "ui/resource.h"
#include "ui/win32/HangarDialogProc.h"
#include "ui/win32/Win32WindowOps.h"

namespace {

using namespace sortiebook;
using namespace sortiebook::win32test;

constexpr DWORD kWaitMs = 20000;    // for a window to appear or a process to end
constexpr UINT kMessageMs = 10000;  // for one message to be handled

std::string Utf8(const std::wstring& text) { return ToUtf8(WideText(text.begin(), text.end())); }

bool CheckText(const std::wstring& got, const std::wstring& want, const std::string& what) {
    return Check(got == want, what + ": got \"" + Utf8(got) + "\", want \"" + Utf8(want) + "\"");
}

template <class T>
bool CheckEqual(T got, T want, const std::string& what) {
    return Check(got == want,
                 what + ": got " + std::to_string(got) + ", want " + std::to_string(want));
}

std::wstring W(WideView text) { return std::wstring(text.begin(), text.end()); }

// ---- Talking to the program's windows ----------------------------------------------------

// Sends a message and waits for it to be handled; a hung program fails the check, not the run.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kMessageMs, &result)) {
        Check(false, "message " + std::to_string(message) + " was not handled in time");
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// The same for a window that may be going away meanwhile; nothing when it did.
std::optional<LRESULT> TrySend(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kMessageMs, &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

std::optional<std::wstring> TryWindowText(HWND window) {
    const auto length = TrySend(window, WM_GETTEXTLENGTH);
    if (!length) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(*length) + 1, L'\0');
    const auto copied =
        TrySend(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!copied) return std::nullopt;
    text.resize(static_cast<std::size_t>(*copied));
    return text;
}

std::wstring WindowText(HWND window) {
    const auto text = TryWindowText(window);
    Check(text.has_value(), "read a window's text");
    return text.value_or(L"");
}

std::wstring ClassName(HWND window) {
    std::array<wchar_t, 256> name{};
    const int length = GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return std::wstring(name.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const auto count = static_cast<int>(Send(combo, CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        const auto length = Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                                  reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

std::vector<std::wstring> ListItems(HWND list) {
    std::vector<std::wstring> items;
    const auto count = static_cast<int>(Send(list, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        const auto length = Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(i));
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

struct DialogSearch {
    DWORD processId;
    const std::wstring& title;
    bool mustBeVisible;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM lParam) {
    auto& s = *reinterpret_cast<DialogSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s.processId || ClassName(window) != L"#32770") return TRUE;
    if (s.mustBeVisible && !IsWindowVisible(window)) return TRUE;
    if (TryWindowText(window) != s.title) return TRUE;
    s.found = window;
    return FALSE;
}

// A top-level dialog window of the process with the given title, once it is visible.
HWND FindDialog(DWORD processId, const std::wstring& title, bool mustBeVisible = true) {
    DialogSearch search{processId, title, mustBeVisible, nullptr};
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(25);
    }
    return nullptr;
}

// The text of a message box: its one static control that holds text.
std::wstring MessageBoxText(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) != L"Static") continue;
        std::wstring text = WindowText(child);
        if (!text.empty()) return text;
    }
    return {};
}

// A click, as the user's: the button takes the focus, is pressed and released.
void Click(HWND dialog, int id) { Send(GetDlgItem(dialog, id), BM_CLICK); }

// A click on a button whose handler opens a window of its own and waits for it.
void ClickLater(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

class Program {
  public:
    Program(const std::wstring& exe, const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + exe + L"\"" + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &startup, &info_) != 0;
        Check(started_, "start " + Utf8(commandLine));
    }
    ~Program() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, kWaitMs);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }
    // The exit code once the program has ended, or nothing when it is still running.
    std::optional<DWORD> WaitForExit() {
        if (WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// ---- What the dialog must look like --------------------------------------------------------

struct ControlSpec {
    int id;
    const wchar_t* className;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
    const wchar_t* caption;
    RECT units;  // x, y, width, height in dialog units
};

constexpr DWORD kToggle = BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_CENTER | BS_LEFTTEXT | WS_TABSTOP;

// In template order, which is the tab order.
const ControlSpec kControls[] = {
    {IDOK, L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK", {413, 264, 50, 14}},
    {IDCANCEL, L"Button", BS_PUSHBUTTON | WS_TABSTOP, L"Cancel", {473, 264, 50, 14}},
    {IDC_PILOT_NAME,
     L"ComboBox",
     CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
     nullptr,
     {53, 7, 98, 27}},
    {0xFFFF, L"Static", SS_RIGHT | WS_GROUP, L"Pilot Name", {7, 7, 41, 9}},
    {IDC_REPORT_LIST,
     L"ListBox",
     LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
         WS_TABSTOP,
     nullptr,
     {7, 20, 516, 236}},
    {IDC_OPT_COOP, L"Button", kToggle, L"coop", {206, 7, 31, 10}},
    {IDC_OPT_DOGFIGHT, L"Button", kToggle, L"dogfight", {153, 7, 43, 10}},
    {IDC_OPT_AIRCRAFT, L"Button", kToggle, L"Aircraft", {429, 7, 40, 10}},
    {IDC_OPT_ELAPSED, L"Button", kToggle, L"Elapsed", {378, 7, 41, 10}},
    {IDC_OPT_MISSION, L"Button", kToggle, L"Mission", {288, 7, 39, 10}},
    {IDC_OPT_TIME, L"Button", kToggle, L"Time", {337, 7, 31, 10}},
    {IDC_OPT_STATUS, L"Button", kToggle, L"Status", {479, 7, 37, 10}},
    {IDC_OPT_DATE, L"Button", kToggle, L"Date", {247, 7, 31, 10}},
    {IDC_SAVE_TO_FILE, L"Button", BS_PUSHBUTTON | WS_TABSTOP, L"Save to File", {355, 264, 50, 14}},
    {IDC_READ_FROM, L"Button", BS_PUSHBUTTON | WS_TABSTOP, L"Read From", {293, 264, 50, 14}},
    {IDC_USE_TABS,
     L"Button",
     BS_AUTOCHECKBOX | WS_TABSTOP,
     L"Use Tabs when writing to file",
     {7, 262, 107, 16}},
};

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A dialog of this process with the main dialog's font, to turn dialog units into pixels as
// the system does for that font.
class UnitProbe {
  public:
    UnitProbe() {
        std::vector<WORD> t;
        auto dword = [&t](DWORD v) {
            t.push_back(LOWORD(v));
            t.push_back(HIWORD(v));
        };
        auto text = [&t](const wchar_t* s) {
            for (; *s; ++s) t.push_back(static_cast<WORD>(*s));
            t.push_back(0);
        };
        t.push_back(1);       // extended template, version 1
        t.push_back(0xFFFF);  // its signature
        dword(0);             // help id
        dword(0);             // extended style
        dword(DS_SHELLFONT | WS_POPUP);
        t.push_back(0);  // no controls
        for (int i = 0; i < 4; ++i) t.push_back(0);
        t.push_back(0);       // no menu
        t.push_back(0);       // the standard dialog class
        text(L"");            // no title
        t.push_back(8);       // points
        t.push_back(0);       // weight
        t.push_back(0x0100);  // not italic; character set 1
        text(L"MS Shell Dlg");
        window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                             IgnoreMessages, 0);
        Check(window_ != nullptr, "create a dialog with the shell dialog font");
    }
    ~UnitProbe() {
        if (window_) DestroyWindow(window_);
    }
    UnitProbe(const UnitProbe&) = delete;
    UnitProbe& operator=(const UnitProbe&) = delete;

    // x, y, width, height in dialog units to a rectangle in pixels, each value mapped on its
    // own as the dialog maps its controls.
    RECT Pixels(const RECT& units) const {
        RECT r = units;
        MapDialogRect(window_, &r);
        return {r.left, r.top, r.left + r.right, r.top + r.bottom};
    }
    // The width of a text in the dialog's font.
    int TextWidth(const std::wstring& text) const {
        const HDC dc = GetDC(window_);
        const HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(window_, dc);
        return size.cx;
    }

  private:
    HWND window_ = nullptr;
};

std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND control, HWND dialog) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The windows of the running dialog: the frame's styles, the controls in tab order with
// their ids, classes, captions and rectangles.
void CheckWindows(HWND dialog, const UnitProbe& probe) {
    const auto style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    const DWORD wanted =
        WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | DS_FIXEDSYS | WS_VISIBLE;
    Check((style & wanted) == wanted,
          "dialog style has pop-up, caption, modal frame, 3-D look, "
          "shell font, visible");
    // The system menu carries the report's two mode items.
    Check((style & WS_SYSMENU) != 0, "dialog has a system menu");
    Check((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) == 0,
          "dialog has no minimise or maximise box, no sizing frame");
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
    Check((exStyle & WS_EX_APPWINDOW) != 0, "dialog has WS_EX_APPWINDOW");

    // Centred on the screen's work area as it opens.
    RECT frame{}, work{};
    GetWindowRect(dialog, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const auto offCentre = [](LONG a, LONG b, LONG c, LONG d) {
        return std::abs((a + b) - (c + d));
    };
    Check(offCentre(frame.left, frame.right, work.left, work.right) <= 1 &&
              offCentre(frame.top, frame.bottom, work.top, work.bottom) <= 1,
          "dialog centred: " + RectText(frame) + " in " + RectText(work));

    RECT client{};
    GetClientRect(dialog, &client);
    const RECT size = probe.Pixels({0, 0, 530, 279});
    Check(EqualRect(&client, &size) != 0,
          "dialog client area is 530 x 279 units: " + RectText(client) + " vs " + RectText(size));

    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ControlSpec& spec : kControls) {
        const std::string name = "control " + std::to_string(spec.id);
        if (!Check(child != nullptr, name + " exists in template order")) return;
        CheckEqual(GetDlgCtrlID(child) & 0xFFFF, spec.id, name + " id in template order");
        CheckText(ClassName(child), spec.className, name + " class");
        // The lists draw their border as a 3-D edge and show a scroll bar only when needed,
        // and say so in their style; the template itself is checked whole elsewhere.
        const bool list = spec.id == IDC_PILOT_NAME || spec.id == IDC_REPORT_LIST;
        const DWORD own = list ? WS_BORDER | WS_VSCROLL | WS_HSCROLL : 0;
        const DWORD got = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & ~own;
        const DWORD want = (spec.style | WS_CHILD | WS_VISIBLE) & ~own;
        CheckEqual(got, want, name + " style");
        if (spec.caption) CheckText(WindowText(child), spec.caption, name + " caption");

        const RECT wantRect = probe.Pixels(spec.units);
        const RECT gotRect = ClientRectOf(child, dialog);
        const std::string rects = RectText(gotRect) + " vs " + RectText(wantRect);
        if (spec.id == IDC_PILOT_NAME) {
            // The closed box is one line high; the template's height includes its list.
            Check(gotRect.left == wantRect.left && gotRect.top == wantRect.top &&
                      gotRect.right == wantRect.right,
                  name + " position and width: " + rects);
        } else {
            Check(EqualRect(&gotRect, &wantRect) != 0, name + " rectangle: " + rects);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    Check(child == nullptr, "the dialog has no controls beyond the template's");
}

// Reads an extended dialog template as the resource holds it.
class TemplateReader {
  public:
    TemplateReader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
    bool Ok() const { return ok_; }
    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    BYTE Byte() { return Take<BYTE>(); }
    // A text, or an ordinal written as "#n".
    std::wstring TextOrOrdinal() {
        const WORD first = Word();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
        std::wstring text;
        for (WORD c = first; ok_ && c != 0; c = Word()) text.push_back(static_cast<wchar_t>(c));
        return text;
    }
    void AlignDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
    void Skip(std::size_t n) { at_ += n; }

  private:
    template <class T>
    T Take() {
        T value{};
        if (at_ + sizeof(T) > size_) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    const BYTE* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The class of a template control, its predefined ordinal turned into its name.
std::wstring TemplateClass(const std::wstring& name) {
    static const std::pair<const wchar_t*, const wchar_t*> kOrdinals[] = {
        {L"#128", L"Button"},  {L"#129", L"Edit"},      {L"#130", L"Static"},
        {L"#131", L"ListBox"}, {L"#132", L"ScrollBar"}, {L"#133", L"ComboBox"}};
    for (const auto& [ordinal, className] : kOrdinals)
        if (name == ordinal) return className;
    return name;
}

// The template IDD_MAIN, value for value.
void CheckDialogTemplate(HMODULE module) {
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    if (!Check(resource != nullptr, "dialog template IDD_MAIN exists")) return;
    TemplateReader t(static_cast<const BYTE*>(LockResource(LoadResource(module, resource))),
                     SizeofResource(module, resource));
    const WORD version = t.Word();
    const WORD signature = t.Word();
    Check(version == 1 && signature == 0xFFFF, "IDD_MAIN is an extended template");
    t.Dword();  // help id
    CheckEqual(t.Dword(), DWORD{WS_EX_APPWINDOW}, "template extended style");
    CheckEqual(t.Dword(),
               DWORD{DS_SHELLFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_VISIBLE | WS_CAPTION},
               "template style");
    const WORD count = t.Word();
    CheckEqual(static_cast<std::size_t>(count), std::size(kControls), "template controls");
    const short x = t.Short(), y = t.Short(), cx = t.Short(), cy = t.Short();
    Check(x == 0 && y == 0 && cx == 530 && cy == 279, "template size 530 x 279");
    CheckText(t.TextOrOrdinal(), L"", "template menu");
    CheckText(t.TextOrOrdinal(), L"", "template class");
    t.TextOrOrdinal();  // the caption, replaced at initialisation
    CheckEqual(static_cast<int>(t.Word()), 8, "template font size");
    t.Word();  // weight
    t.Byte();  // italic
    t.Byte();  // character set
    CheckText(t.TextOrOrdinal(), L"MS Shell Dlg", "template font");
    for (std::size_t i = 0; i < count && i < std::size(kControls) && t.Ok(); ++i) {
        const ControlSpec& spec = kControls[i];
        const std::string name = "template control " + std::to_string(i);
        t.AlignDword();
        t.Dword();  // help id
        CheckEqual(t.Dword(), DWORD{0}, name + " extended style");
        CheckEqual(t.Dword(), spec.style | WS_CHILD | WS_VISIBLE, name + " style");
        const RECT units{t.Short(), t.Short(), t.Short(), t.Short()};
        Check(EqualRect(&units, &spec.units) != 0,
              name + " position and size " + RectText(units) + " vs " + RectText(spec.units));
        CheckEqual(static_cast<int>(t.Dword() & 0xFFFF), spec.id, name + " id");
        // Class names are compared without regard to case, as the system does.
        const std::wstring className = TemplateClass(t.TextOrOrdinal());
        Check(_wcsicmp(className.c_str(), spec.className) == 0, name + " class " + Utf8(className));
        CheckText(t.TextOrOrdinal(), spec.caption ? spec.caption : L"", name + " caption");
        t.Skip(t.Word());  // creation data
    }
    Check(t.Ok(), "the template reads to its end");
}

// ---- The log and the core's report --------------------------------------------------------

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

struct Options {
    MissionKinds kinds;
    ColumnOptions columns;
    ScanModes modes;
};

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
    if (!Check(file != nullptr, "the core opens the log")) return {};
    LogReader reader(*file);
    const CodePage& page = DefaultCodePage();
    const auto name = page.Encode(WideText(pilot.begin(), pilot.end()));
    ScanPilotHistory(reader, name.value_or(""), options.kinds, page, sink, options.modes);
    return sink.lines;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    CloseHandle(h);
    return ok;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    const auto file = NativeFileSystem().OpenForReading(path, nullptr);
    if (!file) return std::nullopt;
    std::string bytes;
    std::array<char, 4096> buffer{};
    for (std::ptrdiff_t n; (n = file->Read(buffer.data(), buffer.size())) > 0;)
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    return bytes;
}

// ---- The scenarios -------------------------------------------------------------------------

struct Paths {
    std::wstring program;
    std::wstring folder;  // the test's own files, emptied first
    std::wstring log;
    std::wstring secondLog;
    std::wstring modesLog;
    std::wstring report;
};

void CheckResources(const std::wstring& program) {
    const HMODULE module = LoadLibraryExW(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!Check(module != nullptr, "load the program's resources")) return;

    // The icon's nine pictures: each size at 16 colours, 256 colours and 24-bit colour.
    const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON);
    if (Check(group != nullptr, "icon IDI_APP exists")) {
        const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        WORD count = 0;
        std::memcpy(&count, data + 4, sizeof(count));
        CheckEqual(static_cast<int>(count), 9, "pictures in icon IDI_APP");
        std::vector<std::pair<int, int>> pictures;
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = data + 6 + 14 * i;  // the resource form of a directory entry
            WORD bits = 0;
            std::memcpy(&bits, entry + 6, sizeof(bits));
            pictures.emplace_back(entry[0], bits);
        }
        for (const int size : {48, 32, 16}) {
            for (const int bits : {4, 8, 24}) {
                bool found = false;
                for (const auto& p : pictures) found = found || (p == std::pair{size, bits});
                Check(found, "icon picture " + std::to_string(size) + " pixels at " +
                                 std::to_string(bits) + " bits");
            }
        }
    }

    CheckDialogTemplate(module);

    const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    if (Check(manifest != nullptr, "manifest exists")) {
        const std::string text(
            static_cast<const char*>(LockResource(LoadResource(module, manifest))),
            SizeofResource(module, manifest));
        Check(text.find("requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"") !=
                  std::string::npos,
              "manifest asks for asInvoker");
        Check(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
                  std::string::npos,
              "manifest asks for common controls 6.0.0.0");
    }
    FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<BYTE> version(size);
    if (!Check(size > 0 && GetFileVersionInfoW(program.c_str(), 0, size, version.data()),
               "version resource exists"))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (Check(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
                  fixed,
              "fixed version info")) {
        Check(fixed->dwFileVersionMS == 0x00010003 && fixed->dwFileVersionLS == 0,
              "file version 1.3.0.0");
        Check(fixed->dwProductVersionMS == 0x00010003 && fixed->dwProductVersionLS == 0,
              "product version 1.3.0.0");
    }
    for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
        wchar_t* value = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        const bool found = VerQueryValueW(version.data(), path.c_str(),
                                          reinterpret_cast<void**>(&value), &length) != 0;
        CheckText(found && value ? std::wstring(value) : L"", L"1.3", Utf8(key));
    }
}

BOOL CALLBACK FindEdit(HWND child, LPARAM lParam) {
    if (ClassName(child) != L"Edit" || !IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = child;
    return FALSE;
}

// Sets the chooser's name field and confirms it.
void AnswerChooser(DWORD processId, const std::wstring& title, const std::wstring& path) {
    const HWND chooser = FindDialog(processId, title);
    if (!Check(chooser != nullptr, "the chooser \"" + Utf8(title) + "\" opens")) return;
    // The name field: the chooser's one edit.
    HWND name = nullptr;
    EnumChildWindows(chooser, FindEdit, reinterpret_cast<LPARAM>(&name));
    if (!Check(name != nullptr, "the chooser has a name field")) return;
    Send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
    // The chooser is gone when its handler has gone on.
    const DWORD start = GetTickCount();
    while (IsWindow(chooser) && GetTickCount() - start < kWaitMs) Sleep(25);
    Check(!IsWindow(chooser), "the chooser \"" + Utf8(title) + "\" closes");
}

void RunWithLog(const Paths& paths, const UnitProbe& probe) {
    Program program(paths.program, L" \"" + paths.log + L"\"");
    if (!program.Started()) return;
    const HWND dialog = FindDialog(program.Id(), L"Sortiebook 1.3");
    if (!Check(dialog != nullptr, "the main dialog opens titled \"Sortiebook 1.3\"")) return;

    CheckWindows(dialog, probe);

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
    Send(combo, CB_SETCURSEL, 2);
    Send(dialog, WM_COMMAND, MAKEWPARAM(IDC_PILOT_NAME, CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(combo));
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
        wantFile += page.EncodeOrEmpty(WideText(line.begin(), line.end())) + "\r\n";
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
    Check(ComboItems(combo) == std::vector<std::wstring>{L"Zed"}, "pilots of the second log");
    CheckEqual(static_cast<int>(Send(list, LB_GETCOUNT)), 0, "report emptied by \"Read From\"");

    // Enter with the focus on the report list presses the default button, OK, which closes
    // the program.
    Send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    const auto code = program.WaitForExit();
    Check(code.has_value(), "Enter on the report list ends the program");
    if (code) CheckEqual(static_cast<int>(*code), 0, "exit code");
}

// ---- The report's menus -------------------------------------------------------------------
// A menu belongs to its process: to read the items and their checks, the dialog runs here, on
// a thread of its own, with the program's resources, through the same window code.

// A mission outside net/coop and net/dogfight, then a dogfight mission that Kite flies in
// two aircraft, one after the other.
const char kModesLog[] =
    "[Sep 20, 2013 8:00:00 PM] Mission: Ezh/targets.mis is Playing\r\n"
    "[8:01:00 PM] Kite:Yak-3 seat occupied by Kite at 1 2\r\n"
    "[8:20:00 PM] Kite:Yak-3 landed at 3 4\r\n"
    "[8:21:00 PM] Kite has left\r\n"
    "[Sep 21, 2013 9:00:00 PM] Mission: net/dogfight/1/Arena.mis is Playing\r\n"
    "[9:01:00 PM] Kite:Yak-3 seat occupied by Kite at 1 2\r\n"
    "[9:05:00 PM] Kite:Yak-3 shot down by Bosco:Bf-109 at 1 2\r\n"
    "[9:06:00 PM] Kite:P-39 seat occupied by Kite at 1 2\r\n"
    "[9:30:00 PM] Kite:P-39 landed at 3 4\r\n"
    "[9:40:00 PM] Mission END\r\n";

DWORD WINAPI RunDialogHere(LPVOID resources) {
    const auto instance = static_cast<HINSTANCE>(resources);
    Win32WindowOps ops(instance);
    CHangarDlg dialog(ops);
    RunHangarDialog(instance, dialog, ops);
    return 0;
}

struct MenuEntry {
    UINT id;
    std::wstring text;
    bool checked;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> MenuEntries(HMENU menu, int first) {
    std::vector<MenuEntry> entries;
    for (int i = first; i < GetMenuItemCount(menu); ++i) {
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
            {IDM_EVERY_SORTIE, L"Every sortie", everySortie}};
}

struct MenuSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchMenu(HWND window, LPARAM lParam) {
    auto& s = *reinterpret_cast<MenuSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s.processId || ClassName(window) != L"#32768" || !IsWindowVisible(window))
        return TRUE;
    s.found = window;
    return FALSE;
}

// The pop-up menu window a process shows, once it is visible.
HWND FindPopupMenu(DWORD processId) {
    MenuSearch search{processId, nullptr};
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
        EnumWindows(MatchMenu, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(25);
    }
    return nullptr;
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
    const DWORD start = GetTickCount();
    while (IsWindowVisible(popup) && GetTickCount() - start < kWaitMs) Sleep(25);
    Check(!IsWindowVisible(popup), "the report list's menu closes");
    Send(dialog, WM_NULL);  // the choice has been carried out
    return entries;
}

void RunMenus(const Paths& paths) {
    const HMODULE resources = LoadLibraryExW(
        paths.program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!Check(resources != nullptr, "load the program's resources for the menus")) return;
    const HANDLE thread = CreateThread(nullptr, 0, RunDialogHere, resources, 0, nullptr);
    const HWND dialog = thread ? FindDialog(GetCurrentProcessId(), L"Sortiebook 1.3") : nullptr;
    if (Check(dialog != nullptr, "the dialog opens in this process")) {
        ClickLater(dialog, IDC_READ_FROM);
        AnswerChooser(GetCurrentProcessId(), L"Read From", paths.modesLog);
        const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
        const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
        Check(ComboItems(combo) == std::vector<std::wstring>{L"Kite"}, "pilots of the modes log");
        Send(combo, CB_SETCURSEL, 0);
        Send(dialog, WM_COMMAND, MAKEWPARAM(IDC_PILOT_NAME, CBN_SELCHANGE),
             reinterpret_cast<LPARAM>(combo));
        Options options;
        options.kinds = {true, true};
        options.columns.mission = options.columns.aircraft = true;
        for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION, IDC_OPT_AIRCRAFT})
            Click(dialog, id);
        const auto plain = CoreReport(paths.modesLog, L"Kite", options, u"    ");
        Check(plain == std::vector<std::wstring>{L"/dogfight/1/Arena    Yak-3    "},
              "both modes off: the plain report");
        Check(ListItems(list) == plain, "the list holds the plain report");

        // The system menu ends with a separator and the two items, unchecked.
        const HMENU system = GetSystemMenu(dialog, FALSE);
        const int count = system ? GetMenuItemCount(system) : 0;
        if (Check(count >= 3, "the system menu holds the mode items")) {
            Check((GetMenuState(system, static_cast<UINT>(count - 3), MF_BYPOSITION) &
                   MF_SEPARATOR) != 0,
                  "a separator before the mode items");
            Check(MenuEntries(system, count - 2) == ModeEntries(false, false),
                  "system menu items unchecked at start");
        }
        Check(UseReportMenu(dialog, false, -1) == ModeEntries(false, false),
              "report list's menu items unchecked at start");
        Check(ListItems(list) == plain, "a dismissed menu changes nothing");

        // Each mode flipped from one of the menus: the report is rebuilt and both menus show
        // the new state.
        const struct {
            const char* how;
            UINT command;
        } steps[] = {
            {"right click", IDM_MISSIONS_ANY_FOLDER},
            {"system menu", IDM_EVERY_SORTIE},
            {"menu key", IDM_MISSIONS_ANY_FOLDER},
            {"system menu", IDM_EVERY_SORTIE},
        };
        for (const auto& step : steps) {
            const std::string what =
                std::string(step.how) + ", command " + std::to_string(step.command);
            const auto before = ModeEntries(options.modes.missions == MissionFolders::Any,
                                            options.modes.everySortie);
            if (std::string(step.how) == "system menu") {
                Send(dialog, WM_SYSCOMMAND, step.command);
            } else {
                const int pick = step.command == IDM_MISSIONS_ANY_FOLDER ? 0 : 1;
                Check(UseReportMenu(dialog, std::string(step.how) == "menu key", pick) == before,
                      what + ": the menu shows the modes as they were");
            }
            if (step.command == IDM_MISSIONS_ANY_FOLDER) {
                options.modes.missions = options.modes.missions == MissionFolders::Any
                                             ? MissionFolders::Net
                                             : MissionFolders::Any;
            } else {
                options.modes.everySortie = !options.modes.everySortie;
            }
            const auto after = ModeEntries(options.modes.missions == MissionFolders::Any,
                                           options.modes.everySortie);
            Check(system && MenuEntries(system, GetMenuItemCount(system) - 2) == after,
                  what + ": the system menu's checks follow");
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
        Click(dialog, IDOK);
    }
    if (thread) {
        Check(WaitForSingleObject(thread, kWaitMs) == WAIT_OBJECT_0, "the dialog closes");
        CloseHandle(thread);
    }
    FreeLibrary(resources);
}

void RunWithMissingLog(const Paths& paths) {
    const std::wstring missing = paths.folder + L"\\no such log.lst";
    Program program(paths.program, L" \"" + missing + L"\"");
    if (!program.Started()) return;
    // The error is shown before the main window.
    const HWND box = FindDialog(program.Id(), L"sortiebook");
    if (!Check(box != nullptr, "an error box captioned \"sortiebook\" opens")) return;
    CheckText(MessageBoxText(box), L"Error opening '" + missing + L"' for name list",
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
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    const bool focus = GetGUIThreadInfo(program.ThreadId(), &gui) && gui.hwndFocus;
    Check(focus, "a control of the dialog has the focus");
    PostMessageW(focus ? gui.hwndFocus : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto code = program.WaitForExit();
    Check(code.has_value(), "Escape ends the program");
}

// Writes a 24-bit picture of the screen's rectangle as a .bmp file.
bool CaptureScreen(const RECT& r, const std::wstring& path) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const int stride = (width * 3 + 3) & ~3;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom up, as a .bmp file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
    GdiFlush();
    std::string file;
    if (copied && bits) {
        const auto size = static_cast<DWORD>(stride * height);
        BITMAPFILEHEADER header{};
        header.bfType = 0x4D42;  // "BM"
        header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        header.bfSize = header.bfOffBits + size;
        file.append(reinterpret_cast<const char*>(&header), sizeof(header));
        file.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
        file.append(static_cast<const char*>(bits), size);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return !file.empty() && WriteFileBytes(path, file);
}

// Shows a log with a pilot's full report and takes a picture of the dialog; with `menu`,
// "Every sortie" is checked from the system menu and the report list's menu is open.
int Screenshot(const std::wstring& program, const std::wstring& out, const std::wstring& log,
               const std::wstring& pilot, bool menu) {
    Program run(program, L" \"" + log + L"\"");
    const HWND dialog = run.Started() ? FindDialog(run.Id(), L"Sortiebook 1.3") : nullptr;
    if (!Check(dialog != nullptr, "the main dialog opens")) return 1;
    const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
    const auto pilots = ComboItems(combo);
    const auto at = std::find(pilots.begin(), pilots.end(), pilot);
    if (!Check(at != pilots.end(), "the log names the pilot " + Utf8(pilot))) return 1;
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(at - pilots.begin()));
    Send(dialog, WM_COMMAND, MAKEWPARAM(IDC_PILOT_NAME, CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(combo));
    for (const int id : {IDC_OPT_DOGFIGHT, IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_MISSION,
                         IDC_OPT_TIME, IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS})
        Click(dialog, id);
    // The report list takes the focus, as after a click on a line.
    Send(GetDlgItem(dialog, IDC_REPORT_LIST), LB_SETSEL, TRUE, 0);
    PostMessageW(dialog, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_REPORT_LIST)), TRUE);
    HWND popup = nullptr;
    if (menu) {
        Send(dialog, WM_SYSCOMMAND, IDM_EVERY_SORTIE);
        PostMessageW(GetDlgItem(dialog, IDC_REPORT_LIST), WM_RBUTTONUP, 0, MAKELPARAM(160, 60));
        popup = FindPopupMenu(run.Id());
        if (!Check(popup != nullptr, "the report list's menu opens")) return 1;
    }
    Sleep(1500);  // the windows paint
    RECT frame{};
    GetWindowRect(dialog, &frame);
    if (popup) {
        RECT shown{};
        GetWindowRect(popup, &shown);
        UnionRect(&frame, &frame, &shown);
    }
    const bool captured = Check(CaptureScreen(frame, out), "capture the dialog");
    if (popup) {
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        const DWORD start = GetTickCount();
        while (IsWindowVisible(popup) && GetTickCount() - start < kWaitMs) Sleep(25);
    }
    Click(dialog, IDOK);
    run.WaitForExit();
    return captured ? 0 : 1;
}

// Times the real dialog's report for a pilot: the first fill into the empty list, then a
// rebuild that empties the list and fills it again. A measurement, not a check.
int Benchmark(const std::wstring& program, const std::wstring& log, const std::wstring& pilot) {
    Program run(program, L" \"" + log + L"\"");
    const HWND dialog = run.Started() ? FindDialog(run.Id(), L"Sortiebook 1.3") : nullptr;
    if (!Check(dialog != nullptr, "the main dialog opens")) return 1;
    const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    const auto pilots = ComboItems(combo);
    const auto at = std::find(pilots.begin(), pilots.end(), pilot);
    if (!Check(at != pilots.end(), "the log names the pilot " + Utf8(pilot))) return 1;
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(at - pilots.begin()));
    Send(dialog, WM_COMMAND, MAKEWPARAM(IDC_PILOT_NAME, CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(combo));
    for (const int id : {IDC_OPT_DOGFIGHT, IDC_OPT_COOP, IDC_OPT_DATE}) {
        LARGE_INTEGER frequency{}, start{}, end{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        Click(dialog, id);
        QueryPerformanceCounter(&end);
        std::printf("toggle %d: %lld lines in %.3f s\n", id,
                    static_cast<long long>(Send(list, LB_GETCOUNT)),
                    static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    Click(dialog, IDOK);
    run.WaitForExit();
    return g_failed == 0 ? 0 : 1;
}

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::array<wchar_t, 4096> self{};
    GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    const std::wstring program = Folder(self.data()) + L"\\sortiebook.exe";
    if (argc == 4 && std::wstring(argv[1]) == L"--bench")
        return Benchmark(program, argv[2], argv[3]);
    if ((argc == 5 || (argc == 6 && std::wstring(argv[5]) == L"menu")) &&
        std::wstring(argv[1]) == L"--screenshot")
        return Screenshot(program, argv[2], argv[3], argv[4], argc == 6);
    std::array<wchar_t, MAX_PATH + 1> temp{};
    GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());

    Paths paths;
    paths.program = program;
    paths.folder = std::wstring(temp.data()) + L"sortiebook-dialog-test";
    CreateDirectoryW(paths.folder.c_str(), nullptr);
    paths.log = paths.folder + L"\\hangar.lst";
    paths.secondLog = paths.folder + L"\\second.lst";
    paths.modesLog = paths.folder + L"\\modes.lst";
    paths.report = paths.folder + L"\\report.txt";
    DeleteFileW(paths.report.c_str());
    Check(WriteFileBytes(paths.log, kLog), "write the test log");
    Check(WriteFileBytes(paths.modesLog, kModesLog), "write the modes log");
    Check(WriteFileBytes(paths.secondLog,
                         "[1:00:00 AM] Mission: net/coop/x/Y.mis is Playing\r\n"
                         "[1:00:01 AM] Zed:Yak-3 seat occupied by Zed at 1 1\r\n"),
          "write the second log");

    CheckResources(paths.program);
    {
        const UnitProbe probe;
        RunWithLog(paths, probe);
    }
    RunWithMissingLog(paths);
    RunMenus(paths);

    for (const auto& path : {paths.log, paths.secondLog, paths.modesLog, paths.report})
        DeleteFileW(path.c_str());
    RemoveDirectoryW(paths.folder.c_str());

    return Finish("dialog");
}
