// What the dialog must look like, from the shared control table: the running window's frame
// and controls, and the program's resources (the template value for value, the icon, the
// manifest and the version).
#pragma once

#include <windows.h>

#include <string>

namespace sortiebook::win32test {

// A dialog of this process with the main dialog's font, to turn dialog units into pixels as
// the system does for that font.
class UnitProbe {
  public:
    UnitProbe();
    ~UnitProbe();
    UnitProbe(const UnitProbe&) = delete;
    UnitProbe& operator=(const UnitProbe&) = delete;

    // x, y, width, height in dialog units to a rectangle in pixels, each value mapped on its
    // own as the dialog maps its controls.
    RECT Pixels(const RECT& units) const;
    // The width of a text in the dialog's font.
    int TextWidth(const std::wstring& text) const;

  private:
    HWND window_ = nullptr;
};

// The windows of the running dialog: the frame's styles, the controls in tab order with their
// ids, classes, captions and rectangles.
void CheckWindows(HWND dialog, const UnitProbe& probe);

// The program's icon, dialog template, manifest and version resources.
void CheckResources(const std::wstring& program);

}  // namespace sortiebook::win32test
