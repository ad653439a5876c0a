// The Windows program's entry point.
#include <windows.h>

#include "app/win32/HangarApp.h"

namespace {

// The one application object, constructed before start-up and destroyed at exit.
sortiebook::CHangarApp theApp;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The command line is read by the dialog itself (GetCommandLineW), in one piece.
    theApp.StartApplication();
    return 0;
}
