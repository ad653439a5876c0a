/*
 * Runs the main dialog modally and turns its window messages into calls of the controller.
 * RunHangarDialog passes controller and window layer as one pointer, which WM_INITDIALOG stores in
 * the window and later messages read back. Command, menu and timer messages finish with
 * EndOfHandler, which switches the lists' drawing on again after the changes.
 */
#include "ui/win32/HangarDialogProc.h"

#include "ui/HandlerGuard.h"
#include "ui/resource.h"

namespace sortiebook {

namespace {

struct DialogContext {
    CHangarDlg& dialog;
    Win32WindowOps& ops;
};

// Centres the dialog on the work area of its screen, as a dialog opens.
void CentreOnScreen(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // On a work area from 0 to 1920 a dialog 600 wide starts at 660. One wider than the area would
    // start left of it, so the call below keeps it at the edge.
    const int x = area.left + ((area.right - area.left) - width) / 2;
    const int y = area.top + ((area.bottom - area.top) - height) / 2;
    SetWindowPos(window, nullptr, x > area.left ? x : area.left, y > area.top ? y : area.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK HangarDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto& context = *reinterpret_cast<DialogContext*>(lParam);
        // Comes before PrepareDialog, whose window operations need the handle.
        context.ops.Attach(window);
        CentreOnScreen(window);
        // True gives the focus to the first tab stop.
        bool focusFirst = true;
        RunGuarded(context.ops, [&] { focusFirst = context.dialog.PrepareDialog(); });
        context.ops.EndOfHandler();
        return focusFirst ? TRUE : FALSE;
    }

    auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(window, DWLP_USER));
    if (context == nullptr) return FALSE;  // a message before WM_INITDIALOG
    switch (message) {
        case WM_COMMAND:
            // Enter and Escape arrive here as IDOK and IDCANCEL clicks.
            DispatchCommand(context->dialog, context->ops, LOWORD(wParam), HIWORD(wParam));
            context->ops.EndOfHandler();
            return TRUE;
        case WM_CONTEXTMENU: {
            // Asked for on the report list, by a right click or from the keyboard.
            if (reinterpret_cast<HWND>(wParam) != GetDlgItem(window, IDC_REPORT_LIST)) return FALSE;
            // The halves are signed: a screen left of or above the primary one has negative
            // coordinates, and the keyboard sends -1, -1, which ShowReportMenu looks for.
            context->ops.SetReportMenuPoint(
                {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            RunGuarded(context->ops, [&] { context->dialog.OnReportMenu(); });
            context->ops.EndOfHandler();
            return TRUE;
        }
        case WM_TIMER:
            if (wParam != Win32WindowOps::kFollowTimerId) return FALSE;
            RunGuarded(context->ops, [&] { context->dialog.OnFollowTimer(); });
            context->ops.EndOfHandler();
            return TRUE;
        case WM_PAINT:
            // EndOfHandler is left out here, so a paint that LetPaint dispatches in the middle of
            // a fill does not end the hold on the lists.
            context->ops.BeginPaintMessage();
            RunGuarded(context->ops, [&] { context->dialog.PaintWindow(); });
            return context->ops.PaintHandled() ? TRUE : FALSE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(context->dialog.QueryDragIcon());
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR RunHangarDialog(HINSTANCE instance, CHangarDlg& dialog, Win32WindowOps& ops) {
    DialogContext context{dialog, ops};
    // The context may live on this stack frame, since the call returns only once the dialog has
    // closed.
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, HangarDialogProc,
                           reinterpret_cast<LPARAM>(&context));
}

}  // namespace sortiebook
