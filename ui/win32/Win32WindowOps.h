// The window operations on plain Win32: the main dialog's controls through their messages,
// the common open-file dialog and message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/WindowOps.h"

namespace sortiebook {

class Win32WindowOps final : public WindowOps {
  public:
    explicit Win32WindowOps(HINSTANCE instance);
    ~Win32WindowOps() override;
    Win32WindowOps(const Win32WindowOps&) = delete;
    Win32WindowOps& operator=(const Win32WindowOps&) = delete;

    // The dialog window, once it exists (at WM_INITDIALOG).
    void Attach(HWND dialog);
    HWND Window() const { return dialog_; }

    // A handler has ended: the lists that it changed redraw once, now.
    void EndOfHandler();

    // WM_PAINT arrives; afterwards, true when it was handled, false when the dialog's own
    // painting is to run.
    void BeginPaintMessage() { paintHandled_ = true; }
    bool PaintHandled() const { return paintHandled_; }

    IconHandle LoadAppIcon() override;
    void SetBigIcon(IconHandle icon) override;
    void SetSmallIcon(IconHandle icon) override;
    void SetTitle(WideView title) override;
    WideText CommandLine() override;
    void CloseDialog(int result) override;

    int PilotCount() override;
    void DeletePilot(int index) override;
    void AddPilot(WideView name) override;
    void SelectPilot(int index) override;
    std::optional<WideText> SelectedPilot() override;

    int ReportCount() override;
    void DeleteReportLine(int index) override;
    void AppendReportLine(WideView line) override;
    void ClearReport() override;

    ReportPlace ReportListPlace() override;
    void SetReportListPlace(const ReportPlace& place) override;

    // The follow timer's WM_TIMER comes with this id.
    static constexpr UINT_PTR kFollowTimerId = 1;
    void StartFollowTimer(int milliseconds) override;
    void StopFollowTimer() override;

    void SetUseTabsChecked(bool checked) override;
    bool IsUseTabsChecked() override;

    // Where the report list's menu was asked for, in screen coordinates; (-1, -1) when asked
    // for from the keyboard.
    void SetReportMenuPoint(POINT at) { reportMenuAt_ = at; }
    std::optional<int> ShowReportMenu(const std::vector<MenuItem>& items) override;

    std::optional<WideText> ChooseFile(const FileChooserParams& params) override;
    bool OpenInBrowser(WideView path) override;

    void ShowError(WideView text) override;
    void ShowFailure(WideView text) override;
    Answer AskYesNoCancel(WideView question) override;

    void BeginBusy() override;
    void EndBusy() override;
    void LetPaint() override;

    bool IsMinimised() override;
    IconPaintMetrics MinimisedPaintMetrics() override;
    void PaintMinimisedIcon(IconHandle icon, int x, int y) override;
    void PaintDefault() override;

  private:
    HWND Control(int id) const { return GetDlgItem(dialog_, id); }
    int ShowBox(WideView text, UINT type);
    // Stops the lists redrawing until the handler ends, so filling them costs no painting.
    void HoldRedraw();
    void ReleaseRedraw();
    // The width of a report line in the list's font, for its horizontal scroll bar: the sum
    // of its characters' advance widths, as the list draws it.
    int LineWidth(WideView line);
    void ReleaseMeasuringContext();

    HINSTANCE instance_;
    HWND dialog_ = nullptr;
    std::wstring appName_;
    bool paintHandled_ = false;
    POINT reportMenuAt_{-1, -1};

    bool redrawHeld_ = false;
    int busyDepth_ = 0;
    HCURSOR cursorBeforeBusy_ = nullptr;

    // The widest report line since the list was last emptied, in pixels.
    int widestLine_ = 0;
    HDC measuringDc_ = nullptr;
    HGDIOBJ fontBeforeMeasuring_ = nullptr;
    // Advance widths of the characters met so far in the list's font; -1 for not yet known.
    std::vector<int> charWidths_;
};

// The application's name: the program file's name without its extension.
std::wstring ApplicationName();

// A wide text as Win32 takes it, ended by a zero.
std::wstring ToWin32(WideView text);

}  // namespace sortiebook
