// Every window-system operation the dialog controller uses, named for what it does. The
// controller reaches its window only through this interface, so it runs without a window
// system; the Win32 and Qt front ends implement it, and tests use a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "text/WideText.h"

namespace sortiebook {

// The icon as the window layer knows it.
using IconHandle = const void*;

struct FileFilter {
    WideText name;     // "lst Files"
    WideText pattern;  // "*.lst"
};

// What the file chooser is asked with.
struct FileChooserParams {
    WideText title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;        // the filter chosen first, counted from 1
    std::uint32_t flags = 0;    // OFN_* values
    WideText defaultExtension;  // given as the empty text: none is added
    WideText fileName;          // the name the chooser starts with; empty: none
};

enum class Answer { Yes, No, Cancel };

// An item of a menu: a check item, a command, or a note that cannot be chosen (shown greyed).
// A line parts items of different kinds.
enum class MenuItemKind { Check, Command, Note };
struct MenuItem {
    MenuItem() = default;
    MenuItem(int itemId, WideText itemText, bool isChecked,
             MenuItemKind itemKind = MenuItemKind::Check)
        : id(itemId), text(std::move(itemText)), checked(isChecked), kind(itemKind) {}

    int id = 0;
    WideText text;
    bool checked = false;
    MenuItemKind kind = MenuItemKind::Check;

    bool operator==(const MenuItem&) const = default;
};

// Where the minimised window paints its icon.
struct IconPaintMetrics {
    int clientWidth = 0;
    int clientHeight = 0;
    int iconWidth = 0;
    int iconHeight = 0;
};

class WindowOps {
  public:
    virtual ~WindowOps() = default;

    // Main window.
    virtual IconHandle LoadAppIcon() = 0;
    virtual void SetBigIcon(IconHandle icon) = 0;
    virtual void SetSmallIcon(IconHandle icon) = 0;
    virtual void SetTitle(WideView title) = 0;
    // The process's whole command line, the program's own path first.
    virtual WideText CommandLine() = 0;
    // Ends the modal run with the given result (IDOK, IDCANCEL).
    virtual void CloseDialog(int result) = 0;

    // Pilot list: kept sorted by the list itself, without regard to letter case.
    virtual int PilotCount() = 0;
    virtual void DeletePilot(int index) = 0;
    virtual void AddPilot(WideView name) = 0;
    // Selects an item; raises no selection-changed notification.
    virtual void SelectPilot(int index) = 0;
    // The selected item's text; nullopt when nothing is selected.
    virtual std::optional<WideText> SelectedPilot() = 0;

    // Report list: unsorted, a line goes last.
    virtual int ReportCount() = 0;
    virtual void DeleteReportLine(int index) = 0;
    virtual void AppendReportLine(WideView line) = 0;
    // Empties the report list: the same as deleting item 0 while there are items, which a
    // window layer may do in one step.
    virtual void ClearReport() {
        while (ReportCount() != 0) DeleteReportLine(0);
    }

    // Where the report list stands: its selected line (-1: none) and the line at its top.
    struct ReportPlace {
        int selected = -1;
        int top = 0;
        bool operator==(const ReportPlace&) const = default;
    };
    virtual ReportPlace ReportListPlace() { return {}; }
    // Puts the list back where it stood, after lines were added or changed.
    virtual void SetReportListPlace(const ReportPlace& /*place*/) {}

    // A timer for following the log: the window calls CHangarDlg::OnFollowTimer every
    // `milliseconds` from now on, in place of an earlier timer, until StopFollowTimer.
    virtual void StartFollowTimer(int /*milliseconds*/) {}
    virtual void StopFollowTimer() {}

    // The "Use Tabs when writing to file" box.
    virtual void SetUseTabsChecked(bool checked) = 0;
    virtual bool IsUseTabsChecked() = 0;

    // The report list's pop-up menu, where the user asked for it; the chosen item's id, or
    // nullopt when the menu was dismissed.
    virtual std::optional<int> ShowReportMenu(const std::vector<MenuItem>& items) = 0;

    // The open-file chooser, with no owner window; the path, or nullopt on cancel.
    virtual std::optional<WideText> ChooseFile(const FileChooserParams& params) = 0;

    // Opens the file in the program the system has for its kind (a page in the default
    // browser); false when none could be started.
    virtual bool OpenInBrowser(WideView path) = 0;

    // An OK box with the exclamation icon.
    virtual void ShowError(WideView text) = 0;
    // An OK box with the stop icon, for a failure inside a handler.
    virtual void ShowFailure(WideView text) = 0;
    // A Yes/No/Cancel box with the warning icon.
    virtual Answer AskYesNoCancel(WideView question) = 0;

    // Long work (reading a log) begins and ends: a wait cursor, the lists' redraw held.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
    // During long work: lets the window paint itself and its timers run, taking no user
    // input, so nothing else starts before the work ends.
    virtual void LetPaint() {}

    // Minimised picture.
    virtual bool IsMinimised() = 0;
    virtual IconPaintMetrics MinimisedPaintMetrics() = 0;
    // Erases the icon's background and draws the icon at (x, y) of the client area.
    virtual void PaintMinimisedIcon(IconHandle icon, int x, int y) = 0;
    // The ordinary painting of the dialog.
    virtual void PaintDefault() = 0;
};

// Shows a wait cursor for as long as it lives.
class BusyScope {
  public:
    explicit BusyScope(WindowOps& ops) : ops_(ops) { ops_.BeginBusy(); }
    ~BusyScope() { ops_.EndBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    WindowOps& ops_;
};

}  // namespace sortiebook
