#include "app/win32/HangarApp.h"

#include <windows.h>

// After windows.h, which it needs.
#include <commctrl.h>

#include "ui/HangarDlg.h"
#include "ui/win32/HangarDialogProc.h"
#include "ui/win32/Win32WindowOps.h"

namespace sortiebook {

bool CHangarApp::StartApplication() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);  // the dialog's controls are the standard ones anyway

    Win32WindowOps windowOps(instance);
    {
        // The dialog lives on this stack for the program's whole run.
        CHangarDlg dialog(windowOps);
        RunHangarDialog(instance, dialog, windowOps);  // which button closed it is not used
    }
    return false;
}

}  // namespace sortiebook
