// Captures the real dialog for the documentation: sortiebook.exe (beside this program) shows a
// log with a pilot's full report, and the dialog's rectangle of the screen is written as a
// .bmp file (scripts/windows --screenshot).
//
//   sortiebook-dialog-screenshot OUT.bmp LOG PILOT [menu | reason]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Checks.h"
#include "Driver.h"
#include "ui/resource.h"

namespace {

using namespace sortiebook::win32test;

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
// "Every sortie" is checked from the report list's menu, which is then open again; with
// `reason` the menu is opened on the pilot's empty list, its note first.
int Screenshot(const std::wstring& program, const std::wstring& out, const std::wstring& log,
               const std::wstring& pilot, bool menu, bool reason) {
    Program run(program, L" \"" + log + L"\"");
    const HWND dialog = run.Started() ? FindDialog(run.Id(), L"Sortiebook 1.3") : nullptr;
    if (!Check(dialog != nullptr, "the main dialog opens")) return 1;
    const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
    const auto pilots = ComboItems(combo);
    const auto at = std::find(pilots.begin(), pilots.end(), pilot);
    if (!Check(at != pilots.end(), "the log names the pilot " + Utf8(pilot))) return 1;
    ChoosePilot(dialog, static_cast<int>(at - pilots.begin()));
    for (const int id : {IDC_OPT_DOGFIGHT, IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_MISSION,
                         IDC_OPT_TIME, IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS})
        Click(dialog, id);
    // The report list takes the focus, as after a click on a line.
    Send(GetDlgItem(dialog, IDC_REPORT_LIST), LB_SETSEL, TRUE, 0);
    PostMessageW(dialog, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_REPORT_LIST)), TRUE);
    HWND popup = nullptr;
    if (reason) {
        PostMessageW(GetDlgItem(dialog, IDC_REPORT_LIST), WM_RBUTTONUP, 0, MAKELPARAM(160, 60));
        popup = FindPopupMenu(run.Id());
        if (!Check(popup != nullptr, "the report list's menu opens")) return 1;
    } else if (menu) {
        // "Every sortie", the second item, picked with the arrow keys.
        PostMessageW(GetDlgItem(dialog, IDC_REPORT_LIST), WM_RBUTTONUP, 0, MAKELPARAM(160, 60));
        popup = FindPopupMenu(run.Id());
        if (!Check(popup != nullptr, "the report list's menu opens")) return 1;
        for (const WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
            PostMessageW(popup, WM_KEYDOWN, key, 0);
        WaitUntilHidden(popup);
        Send(dialog, WM_NULL);  // the report has been rebuilt
        PostMessageW(GetDlgItem(dialog, IDC_REPORT_LIST), WM_RBUTTONUP, 0, MAKELPARAM(160, 60));
        popup = FindPopupMenu(run.Id());
        if (!Check(popup != nullptr, "the report list's menu opens again")) return 1;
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
        WaitUntilHidden(popup);
    }
    Click(dialog, IDOK);
    run.WaitForExit();
    return captured ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool menu = argc == 5 && std::wstring(argv[4]) == L"menu";
    const bool reason = argc == 5 && std::wstring(argv[4]) == L"reason";
    if (argc != 4 && !menu && !reason) {
        std::fputs("usage: sortiebook-dialog-screenshot OUT.bmp LOG PILOT [menu | reason]\n",
                   stderr);
        return 2;
    }
    return Screenshot(ProgramBesideThis(), argv[1], argv[2], argv[3], menu, reason);
}
