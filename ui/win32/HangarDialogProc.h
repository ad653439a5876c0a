// The main dialog's window: the dialog procedure that hands each message to the controller.
#pragma once

#include <windows.h>

#include "ui/HangarDlg.h"
#include "ui/win32/Win32WindowOps.h"

namespace sortiebook {

// Runs the dialog template IDD_MAIN modally with `dialog` as its controller, `ops` as its
// window layer; returns the result that closed it (IDOK or IDCANCEL).
INT_PTR RunHangarDialog(HINSTANCE instance, CHangarDlg& dialog, Win32WindowOps& ops);

}  // namespace sortiebook
