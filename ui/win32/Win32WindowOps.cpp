/*
 * Carries out the controller's window operations with Win32 calls and messages to the dialog's
 * controls, so Attach has to supply the window first. A change to the pilot or report list first
 * calls HoldRedraw, which turns off the drawing of both. ReleaseRedraw turns it on at the end of
 * the handler, or earlier when a menu, chooser, box or browser is about to open. Appending a line
 * also measures it, and the widest width becomes the list's scroll range at the release.
 */
#include "ui/win32/Win32WindowOps.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <new>

#include "ui/resource.h"

namespace sortiebook {

namespace {

// The chooser's path buffer: a chosen path holds at most 511 characters.
constexpr DWORD kChooserPathSize = 512;

// The list draws its text a little in from its left edge; the scroll range leaves room for it.
constexpr int kLineMargin = 4;

HICON ToIcon(IconHandle icon) { return static_cast<HICON>(const_cast<void*>(icon)); }

// Both character types are 16 bits wide on Windows, so each unit is copied as it is and surrogate
// pairs stay whole.
WideText FromWin32(const wchar_t* text, std::size_t length) {
    return WideText(text, text + length);
}

// A list that has run out of room fails like any other allocation.
void CheckRoom(LRESULT result, LRESULT errSpace) {
    if (result == errSpace) throw std::bad_alloc();
}

}  // namespace

std::wstring ToWin32(WideView text) { return std::wstring(text.begin(), text.end()); }

std::wstring ApplicationName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // length is a complete path. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "book.v2.exe" becomes "book.v2".
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    return name;
}

Win32WindowOps::Win32WindowOps(HINSTANCE instance)
    : instance_(instance), appName_(ApplicationName()) {}

Win32WindowOps::~Win32WindowOps() { ReleaseMeasuringContext(); }

void Win32WindowOps::Attach(HWND dialog) { dialog_ = dialog; }

void Win32WindowOps::EndOfHandler() { ReleaseRedraw(); }

IconHandle Win32WindowOps::LoadAppIcon() {
    // At the system's standard icon size.
    return LoadIconW(instance_, MAKEINTRESOURCEW(IDI_APP));
}

void Win32WindowOps::SetBigIcon(IconHandle icon) {
    SendMessageW(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ToIcon(icon)));
}

void Win32WindowOps::SetSmallIcon(IconHandle icon) {
    SendMessageW(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ToIcon(icon)));
}

// The view need not end in a zero, so the call gets a terminated copy, which lives until the call
// is over.
void Win32WindowOps::SetTitle(WideView title) { SetWindowTextW(dialog_, ToWin32(title).c_str()); }

WideText Win32WindowOps::CommandLine() {
    const wchar_t* line = GetCommandLineW();
    return FromWin32(line, wcslen(line));
}

// EndDialog only marks the dialog for closing, so the rest of the running handler still executes.
// DialogBoxParamW then returns the result.
void Win32WindowOps::CloseDialog(int result) { EndDialog(dialog_, result); }

int Win32WindowOps::PilotCount() {
    return static_cast<int>(SendDlgItemMessageW(dialog_, IDC_PILOT_NAME, CB_GETCOUNT, 0, 0));
}

void Win32WindowOps::DeletePilot(int index) {
    HoldRedraw();
    SendDlgItemMessageW(dialog_, IDC_PILOT_NAME, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void Win32WindowOps::AddPilot(WideView name) {
    HoldRedraw();
    const std::wstring text = ToWin32(name);
    // CBS_SORT: the list puts the name at its sorted place.
    CheckRoom(SendDlgItemMessageW(dialog_, IDC_PILOT_NAME, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(text.c_str())),
              CB_ERRSPACE);
}

void Win32WindowOps::SelectPilot(int index) {
    HoldRedraw();
    // Selecting by message raises no CBN_SELCHANGE.
    SendDlgItemMessageW(dialog_, IDC_PILOT_NAME, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::optional<WideText> Win32WindowOps::SelectedPilot() {
    const HWND combo = Control(IDC_PILOT_NAME);
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::nullopt;
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return std::nullopt;
    // The length leaves out the ending zero that CB_GETLBTEXT also writes: a name of 4 characters
    // needs 5 places, and 4 are reported as copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    if (copied == CB_ERR) return std::nullopt;
    return FromWin32(text.data(), static_cast<std::size_t>(copied));
}

int Win32WindowOps::ReportCount() {
    return static_cast<int>(SendDlgItemMessageW(dialog_, IDC_REPORT_LIST, LB_GETCOUNT, 0, 0));
}

void Win32WindowOps::DeleteReportLine(int index) {
    HoldRedraw();
    const LRESULT left = SendDlgItemMessageW(dialog_, IDC_REPORT_LIST, LB_DELETESTRING,
                                             static_cast<WPARAM>(index), 0);
    // The message returns the number of lines left. Until none is left the old maximum stays, as
    // the widths of single lines are not kept; the scroll range may then be wider than the
    // remaining lines need.
    if (left == 0) widestLine_ = 0;
}

void Win32WindowOps::AppendReportLine(WideView line) {
    HoldRedraw();
    const std::wstring text = ToWin32(line);
    // The list is unsorted: the line goes last.
    CheckRoom(SendDlgItemMessageW(dialog_, IDC_REPORT_LIST, LB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(text.c_str())),
              LB_ERRSPACE);
    // Measured after the line is in the list, so a line that found no room does not widen the
    // scroll range.
    const int width = LineWidth(line);
    if (width > widestLine_) widestLine_ = width;
}

void Win32WindowOps::ClearReport() {
    HoldRedraw();
    SendDlgItemMessageW(dialog_, IDC_REPORT_LIST, LB_RESETCONTENT, 0, 0);
    widestLine_ = 0;
}

WindowOps::ReportPlace Win32WindowOps::ReportListPlace() {
    const HWND list = Control(IDC_REPORT_LIST);
    // The list selects several lines: the one with the focus rectangle stands for them.
    const LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    // LB_GETSEL gives a positive value for a selected line, 0 for an unselected one and a negative
    // one on error, hence the comparison with 0. Without a selected line the place holds -1.
    const bool selected =
        caret != LB_ERR && SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0;
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    return {selected ? static_cast<int>(caret) : -1, top == LB_ERR ? 0 : static_cast<int>(top)};
}

void Win32WindowOps::SetReportListPlace(const ReportPlace& place) {
    const HWND list = Control(IDC_REPORT_LIST);
    // Only a result of 0 passes, which means an existing line not yet selected. An index past the
    // end gives LB_ERR and is left alone.
    if (place.selected >= 0 &&
        SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(place.selected), 0) == 0) {
        SendMessageW(list, LB_SETSEL, TRUE, static_cast<LPARAM>(place.selected));
        SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(place.selected), FALSE);
    }
    // Comes last, because moving the caret can scroll the list to show its line, which would undo
    // the top line set here.
    if (SendMessageW(list, LB_GETTOPINDEX, 0, 0) != place.top) {
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(place.top), 0);
    }
}

void Win32WindowOps::StartFollowTimer(int milliseconds) {
    // Starting again with the same id replaces the running timer. Without a callback the ticks
    // arrive as WM_TIMER messages in the dialog procedure.
    SetTimer(dialog_, kFollowTimerId, static_cast<UINT>(milliseconds), nullptr);
}

void Win32WindowOps::StopFollowTimer() { KillTimer(dialog_, kFollowTimerId); }

void Win32WindowOps::SetUseTabsChecked(bool checked) {
    SendDlgItemMessageW(dialog_, IDC_USE_TABS, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED,
                        0);
}

bool Win32WindowOps::IsUseTabsChecked() {
    return SendDlgItemMessageW(dialog_, IDC_USE_TABS, BM_GETCHECK, 0, 0) != 0;
}

std::optional<int> Win32WindowOps::ShowReportMenu(const std::vector<MenuItem>& items) {
    // The lists show their present content behind the menu.
    ReleaseRedraw();
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) throw std::bad_alloc();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        // A separator goes wherever the kind changes between neighbours: kinds A, A, B get one,
        // before B. Items of a kind therefore have to stand together in the list given.
        if (i > 0 && items[i - 1].kind != item.kind) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const UINT state = item.kind == MenuItemKind::Note ? MF_GRAYED
                           : item.checked                  ? MF_CHECKED
                                                           : MF_UNCHECKED;
        AppendMenuW(menu, MF_STRING | state, static_cast<UINT_PTR>(item.id),
                    ToWin32(item.text).c_str());
    }
    POINT at = reportMenuAt_;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the list's focused line, or its top left corner.
        const HWND list = Control(IDC_REPORT_LIST);
        RECT line{};
        const LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
        if (caret == LB_ERR || SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(caret),
                                            reinterpret_cast<LPARAM>(&line)) == LB_ERR) {
            line = {};
        }
        RECT client{};
        GetClientRect(list, &client);
        // The focused line may be scrolled out of sight, so its lower edge is kept inside the
        // list. In a list 200 high, an edge at 340 gives 200 and one at -30 gives 0.
        at = {client.left + 8, std::clamp(line.bottom, client.top, client.bottom)};
        ClientToScreen(list, &at);
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so the
    // caller acts on it. A menu dismissed without a choice returns 0, which is why no item may
    // have the id 0.
    const int chosen = static_cast<int>(TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, dialog_, nullptr));
    DestroyMenu(menu);
    if (chosen == 0) return std::nullopt;
    return chosen;
}

std::optional<WideText> Win32WindowOps::ChooseFile(const FileChooserParams& params) {
    // The main window stays usable while the chooser is up, so its lists must paint.
    ReleaseRedraw();

    // Name and pattern pairs, each text ended by a zero, the list by one more.
    std::wstring filter;
    // A filter named "Text" with the pattern "*.txt" becomes Text, zero, *.txt, zero, and the zero
    // after the loop ends the list. The zeros are appended as single characters, since a string
    // literal would stop at them.
    for (const FileFilter& f : params.filters) {
        filter += ToWin32(f.name);
        filter += L'\0';
        filter += ToWin32(f.pattern);
        filter += L'\0';
    }
    filter += L'\0';
    const std::wstring title = ToWin32(params.title);
    const std::wstring defaultExtension = ToWin32(params.defaultExtension);
    // The name field starts empty every time, or with the name given.
    std::array<wchar_t, kChooserPathSize> path{};
    const std::wstring fileName = ToWin32(params.fileName);
    // Copies at most 511 characters. The array starts out all zeros, so the last place still ends
    // the text when a longer name is cut.
    std::copy_n(fileName.begin(), std::min(fileName.size(), path.size() - 1), path.begin());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
#ifndef _WIN64
    // The system tells the structure's layout by its size, so a 32-bit build whose packing or
    // version settings change that size stops here.
    static_assert(sizeof(OPENFILENAMEW) == 88);
#endif
    ofn.hwndOwner = nullptr;  // no owner: the main window is not disabled meanwhile
    ofn.hInstance = nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrCustomFilter = nullptr;
    // The chooser counts filters from 1.
    ofn.nFilterIndex = static_cast<DWORD>(params.filterIndex);
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = kChooserPathSize;
    ofn.lpstrFileTitle = nullptr;
    ofn.lpstrInitialDir = nullptr;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = params.flags;
    ofn.lpstrDefExt = defaultExtension.c_str();
    // Zero means that the user cancelled or that the chooser failed, for instance because the path
    // did not fit the buffer. The caller gets no path in either case.
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    path.back() = L'\0';
    return FromWin32(path.data(), wcslen(path.data()));
}

bool Win32WindowOps::OpenInBrowser(WideView path) {
    ReleaseRedraw();
    // The returned handle is only a status number in disguise, so it is compared as an integer and
    // not used as a handle.
    const HINSTANCE started =
        ShellExecuteW(dialog_, L"open", ToWin32(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // A value above 32 tells that the program was started.
    return reinterpret_cast<INT_PTR>(started) > 32;
}

int Win32WindowOps::ShowBox(WideView text, UINT type) {
    // The lists show their present content behind the box.
    ReleaseRedraw();
    return MessageBoxW(dialog_, ToWin32(text).c_str(), appName_.c_str(), type);
}

void Win32WindowOps::ShowError(WideView text) { ShowBox(text, MB_OK | MB_ICONEXCLAMATION); }

void Win32WindowOps::ShowFailure(WideView text) { ShowBox(text, MB_OK | MB_ICONSTOP); }

Answer Win32WindowOps::AskYesNoCancel(WideView question) {
    switch (ShowBox(question, MB_YESNOCANCEL | MB_ICONWARNING)) {
        case IDYES:
            return Answer::Yes;
        case IDNO:
            return Answer::No;
        // Closing the box counts as Cancel, and so does a box that could not be shown, for which
        // MessageBoxW returns 0.
        default:
            return Answer::Cancel;
    }
}

void Win32WindowOps::BeginBusy() {
    // Busy stretches can nest, and only the outermost saves the cursor. An inner call would save
    // the wait cursor, and EndBusy would then leave it showing.
    if (busyDepth_++ == 0) cursorBeforeBusy_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HoldRedraw();
}

void Win32WindowOps::EndBusy() {
    // Restores the cursor only when the count is back at 0. The lists stay held, because their
    // release belongs to ReleaseRedraw.
    if (--busyDepth_ != 0) return;
    SetCursor(cursorBeforeBusy_ ? cursorBeforeBusy_ : LoadCursorW(nullptr, IDC_ARROW));
}

void Win32WindowOps::LetPaint() {
    // Paint and timer messages only: clicks and keys stay queued until the work is done. A
    // window that leaves its area invalid is asked again at once, hence the bound.
    MSG message;
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageW(&message);
    // A follow tick dispatched here runs its whole handler, EndOfHandler included, so the lists
    // may be drawing again afterwards. The next change to them holds them anew.
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i)
        DispatchMessageW(&message);
}

bool Win32WindowOps::IsMinimised() { return IsIconic(dialog_) != 0; }

IconPaintMetrics Win32WindowOps::MinimisedPaintMetrics() {
    RECT client{};
    GetClientRect(dialog_, &client);
    return {client.right - client.left, client.bottom - client.top, GetSystemMetrics(SM_CXICON),
            GetSystemMetrics(SM_CYICON)};
}

void Win32WindowOps::PaintMinimisedIcon(IconHandle icon, int x, int y) {
    PAINTSTRUCT paint{};
    // BeginPaint also marks the window as painted. Without it the system would keep sending
    // WM_PAINT.
    const HDC dc = BeginPaint(dialog_, &paint);
    SendMessageW(dialog_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    DrawIcon(dc, x, y, ToIcon(icon));
    EndPaint(dialog_, &paint);
}

void Win32WindowOps::PaintDefault() { paintHandled_ = false; }

void Win32WindowOps::HoldRedraw() {
    // The first change of a handler switches drawing off and later ones return here, so a long
    // fill sends these messages once. Before Attach there is no window to hold.
    if (redrawHeld_ || dialog_ == nullptr) return;
    redrawHeld_ = true;
    SendDlgItemMessageW(dialog_, IDC_PILOT_NAME, WM_SETREDRAW, FALSE, 0);
    SendDlgItemMessageW(dialog_, IDC_REPORT_LIST, WM_SETREDRAW, FALSE, 0);
}

void Win32WindowOps::ReleaseRedraw() {
    if (!redrawHeld_) return;
    redrawHeld_ = false;
    // The context stays open across all lines of a fill and is given back here, when the fill is
    // over.
    ReleaseMeasuringContext();
    const HWND list = Control(IDC_REPORT_LIST);
    // The horizontal scroll bar reaches the end of the widest line.
    SendMessageW(list, LB_SETHORIZONTALEXTENT,
                 static_cast<WPARAM>(widestLine_ > 0 ? widestLine_ + kLineMargin : 0), 0);
    // Turning drawing on does not repaint what changed meanwhile, so each control is invalidated
    // as a whole, with its frame for the scroll bars and its child windows. The painting itself
    // follows with the next WM_PAINT.
    for (const HWND control : {Control(IDC_PILOT_NAME), list}) {
        SendMessageW(control, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(control, nullptr, nullptr,
                     RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

int Win32WindowOps::LineWidth(WideView line) {
    // Measuring each line by the system takes longer than filling the list; a line's width
    // is the sum of its characters' widths, since the list draws it without kerning.
    if (charWidths_.empty()) charWidths_.assign(0x10000, -1);
    int width = 0;
    for (const char16_t c : line) {
        // The table has an entry for each of the 65536 values a unit can take, so the index is
        // always in range. A value of -1 means not measured yet. Widths of 6, 7 and 6 add up to
        // 19.
        int& known = charWidths_[c];
        if (known < 0) {
            if (measuringDc_ == nullptr) {
                const HWND list = Control(IDC_REPORT_LIST);
                measuringDc_ = GetDC(list);
                // Without a context the width so far is returned, and the character stays at -1,
                // so a later line tries it again.
                if (measuringDc_ == nullptr) return width;
                // A new context starts with the system font, so the list's own font is selected
                // before measuring. The stored widths outlive the context and hold only as long as
                // the list keeps that font.
                const auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
                fontBeforeMeasuring_ = font ? SelectObject(measuringDc_, font) : nullptr;
            }
            INT advance = 0;
            // A character that cannot be measured is stored as 0 and not asked for again.
            known = GetCharWidth32W(measuringDc_, c, c, &advance) ? advance : 0;
        }
        width += known;
    }
    return width;
}

void Win32WindowOps::ReleaseMeasuringContext() {
    if (measuringDc_ == nullptr) return;
    // The earlier font goes back before the context is released, so that the list's font is not
    // left selected in it. With no context open the method does nothing, so both ReleaseRedraw and
    // the destructor can call it.
    if (fontBeforeMeasuring_) SelectObject(measuringDc_, fontBeforeMeasuring_);
    ReleaseDC(Control(IDC_REPORT_LIST), measuringDc_);
    measuringDc_ = nullptr;
    fontBeforeMeasuring_ = nullptr;
}

}  // namespace sortiebook
