/*
 * Drives the windows of another process from the test program, with messages that have a time
 * limit and with polling up to a deadline. Top-level windows are found through one search record,
 * which the enumeration callback both reads and fills in; the handles then go to the functions
 * that read texts, items and message boxes or that click, choose and answer. A click whose handler
 * opens a further window has to be posted, so that the test is free to find and answer that
 * window. An unanswered message is recorded as a failed check, except in the variants that return
 * an optional.
 */
#include "Driver.h"

#include <array>

#include "files/File.h"
#include "text/Utf8.h"
#include "ui/resource.h"

namespace sortiebook::win32test {

std::string Utf8(const std::wstring& text) { return ToUtf8(WideText(text.begin(), text.end())); }

bool CheckText(const std::wstring& got, const std::wstring& want, const std::string& what) {
    return Check(got == want, what + ": got \"" + Utf8(got) + "\", want \"" + Utf8(want) + "\"");
}

// After a failure the caller gets 0 and goes on, so a lost CB_GETCOUNT gives ComboItems an empty
// list and one failed check.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // The return value only tells whether the message was handled; the window's answer comes
    // through `result`, so an answer of 0 is not taken for a failure.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kMessageMs, &result)) {
        Check(false, "message " + std::to_string(message) + " was not handled in time");
        return 0;
    }
    return static_cast<LRESULT>(result);
}

std::optional<LRESULT> TrySend(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kMessageMs, &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

std::optional<std::wstring> TryWindowText(HWND window) {
    const auto length = TrySend(window, WM_GETTEXTLENGTH);
    if (!length) return std::nullopt;
    // WM_GETTEXT counts the closing null in the buffer size but not in its answer: for "Open" the
    // length is 4, the buffer holds 5, and the answer 4 cuts the null off again.
    std::wstring text(static_cast<std::size_t>(*length) + 1, L'\0');
    const auto copied =
        TrySend(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!copied) return std::nullopt;
    // The count really copied decides, since the text may have changed between the two messages.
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
    // An error answer is negative, so the loop does not run.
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

namespace {

// Carries the search into the EnumWindows callback and its result back out; `found` stays null
// until a window matches.
struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    const std::wstring* title;  // null: any
    bool mustBeVisible;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    auto& s = *reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // TRUE goes on to the next window, FALSE ends the enumeration. The tests that send no message
    // come first, so only windows of the right process and class are asked for their title.
    if (owner != s.processId || ClassName(window) != s.className) return TRUE;
    if (s.mustBeVisible && !IsWindowVisible(window)) return TRUE;
    // A window that vanishes meanwhile gives an empty optional, which equals no title, so it is
    // passed over without a failed check.
    if (s.title && TryWindowText(window) != *s.title) return TRUE;
    s.found = window;
    return FALSE;
}

HWND FindTopLevel(WindowSearch search) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. The time is tested between passes, so a pass under way is finished first.
    while (GetTickCount() - start < kWaitMs) {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(25);
    }
    return nullptr;
}

// Stops at the first visible edit. EnumChildWindows also visits children of children, so an edit
// inside a combo box is found too.
BOOL CALLBACK FindEdit(HWND child, LPARAM lParam) {
    if (ClassName(child) != L"Edit" || !IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = child;
    return FALSE;
}

}  // namespace

HWND FindDialog(DWORD processId, const std::wstring& title, bool mustBeVisible) {
    // "#32770" is the system's window class for dialogs, message boxes among them. The record
    // points at `title`, which outlives the search.
    return FindTopLevel({processId, L"#32770", &title, mustBeVisible, nullptr});
}

HWND FindPopupMenu(DWORD processId) {
    return FindTopLevel({processId, L"#32768", nullptr, true, nullptr});
}

bool WaitUntilHidden(HWND window) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window) && GetTickCount() - start < kWaitMs)
        Sleep(25);
    // Asked afresh, because the loop also ends when the time is up.
    return !IsWindow(window) || !IsWindowVisible(window);
}

SeenBox ReadMessageBox(HWND box) {
    SeenBox seen{{}, {}, nullptr};
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) != L"Static") continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            // The system's own icons are shared: the box shows the very handle loaded here.
            const auto shown = reinterpret_cast<HICON>(Send(child, STM_GETICON));
            for (const wchar_t* icon : {IDI_EXCLAMATION, IDI_HAND, IDI_QUESTION, IDI_ASTERISK}) {
                if (shown && shown == LoadIconW(nullptr, icon)) seen.icon = icon;
            }
            continue;
        }
        // The first static control with a text gives the message; later ones do not replace it.
        if (std::wstring text = WindowText(child); !text.empty() && seen.text.empty())
            seen.text = text;
    }
    // The ids are gathered in this fixed order, not as the buttons stand on screen. CheckBox
    // compares whole vectors, so a test must list them the same way, such as {IDOK, IDCANCEL}.
    for (const int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
        if (const HWND button = GetDlgItem(box, id); button && IsWindowVisible(button))
            seen.buttons.push_back(id);
    }
    return seen;
}

void CheckBox(const SeenBox& got, const std::wstring& text, const std::vector<int>& buttons,
              const wchar_t* icon, const std::string& what) {
    CheckText(got.text, text, what + ", its text");
    Check(got.buttons == buttons, what + ", its buttons");
    Check(got.icon == icon, what + ", its icon");
}

void Click(HWND dialog, int id) { Send(GetDlgItem(dialog, id), BM_CLICK); }

// Posting returns at once. A sent BM_CLICK would wait for the handler, which itself waits for its
// new window, until the time limit turned it into a failed check.
void ClickLater(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void ChoosePilot(HWND dialog, int index) {
    const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index));
    // CB_SETCURSEL does not notify the parent, so the dialog would not learn of the choice without
    // this CBN_SELCHANGE.
    Send(dialog, WM_COMMAND, MAKEWPARAM(IDC_PILOT_NAME, CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(combo));
}

HWND FocusOf(DWORD threadId) {
    GUITHREADINFO gui{};
    // GetGUIThreadInfo fails unless the size is filled in.
    gui.cbSize = sizeof(gui);
    return GetGUIThreadInfo(threadId, &gui) ? gui.hwndFocus : nullptr;
}

void AnswerChooser(DWORD processId, const std::wstring& title, const std::wstring& path) {
    const HWND chooser = FindDialog(processId, title);
    if (!Check(chooser != nullptr, "the chooser \"" + Utf8(title) + "\" opens")) return;
    Check(GetWindow(chooser, GW_OWNER) == nullptr,
          "the chooser \"" + Utf8(title) + "\" has no owner window");
    if (path.empty()) {
        // Posted, as in ClickLater, with the button's handle as a real click's WM_COMMAND carries
        // it.
        PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDCANCEL)));
    } else {
        // The name field: the chooser's one edit.
        HWND name = nullptr;
        EnumChildWindows(chooser, FindEdit, reinterpret_cast<LPARAM>(&name));
        if (!Check(name != nullptr, "the chooser has a name field")) return;
        Send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
    }
    // The chooser is gone when its handler has gone on.
    const DWORD start = GetTickCount();
    while (IsWindow(chooser) && GetTickCount() - start < kWaitMs) Sleep(25);
    Check(!IsWindow(chooser), "the chooser \"" + Utf8(title) + "\" closes");
}

Program::Program(const std::wstring& exe, const std::wstring& arguments) {
    // Nothing is put between the quoted path and the arguments, so `arguments` must begin with its
    // own space. The string is a local copy because CreateProcessW may write to its command line.
    std::wstring commandLine = L"\"" + exe + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &info_) != 0;
    Check(started_, "start " + Utf8(commandLine));
}

Program::~Program() {
    if (!started_) return;
    // A wait of 0 only asks whether the process still runs. TerminateProcess returns before the
    // process has ended, hence the second wait; both handles are closed either way.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, kWaitMs);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

std::optional<DWORD> Program::WaitForExit() {
    if (WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // An existing file is replaced, and share mode 0 keeps others from opening it until the handle
    // is closed.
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

// No value means the file did not open; an empty file gives an empty string.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    const auto file = NativeFileSystem().OpenForReading(path, nullptr);
    if (!file) return std::nullopt;
    std::string bytes;
    std::array<char, 4096> buffer{};
    for (std::ptrdiff_t n; (n = file->Read(buffer.data(), buffer.size())) > 0;)
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    return bytes;
}

std::wstring ProgramBesideThis() {
    std::array<wchar_t, 4096> self{};
    GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A test at C:\t\checks.exe gives C:\t\sortiebook.exe.
    return Folder(self.data()) + L"\\sortiebook.exe";
}

}  // namespace sortiebook::win32test
