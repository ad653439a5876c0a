// Times the real dialog's report for a pilot: sortiebook.exe (beside this program) shows the
// log, and each of three toggles is clicked and timed, the first fill into the empty list, then
// rebuilds that empty the list and fill it again. A measurement, not a check.
//
//   sortiebook-dialog-bench LOG PILOT
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Checks.h"
#include "Driver.h"
#include "ui/resource.h"

namespace {

using namespace sortiebook::win32test;

// Times the real dialog's report for a pilot: the first fill into the empty list, then a
// rebuild that empties the list and fills it again. A measurement, not a check.
int Benchmark(const std::wstring& program, const std::wstring& log, const std::wstring& pilot) {
    Program run(program, L" \"" + log + L"\"");
    const HWND dialog = run.Started() ? FindDialog(run.Id(), L"Sortiebook 1.3") : nullptr;
    if (!Check(dialog != nullptr, "the main dialog opens")) return 1;
    const HWND combo = GetDlgItem(dialog, IDC_PILOT_NAME);
    const HWND list = GetDlgItem(dialog, IDC_REPORT_LIST);
    const auto pilots = ComboItems(combo);
    const auto at = std::find(pilots.begin(), pilots.end(), pilot);
    if (!Check(at != pilots.end(), "the log names the pilot " + Utf8(pilot))) return 1;
    ChoosePilot(dialog, static_cast<int>(at - pilots.begin()));
    for (const int id : {IDC_OPT_DOGFIGHT, IDC_OPT_COOP, IDC_OPT_DATE}) {
        LARGE_INTEGER frequency{}, start{}, end{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        Click(dialog, id);
        QueryPerformanceCounter(&end);
        std::printf("toggle %d: %lld lines in %.3f s\n", id,
                    static_cast<long long>(Send(list, LB_GETCOUNT)),
                    static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    Click(dialog, IDOK);
    run.WaitForExit();
    return g_failed == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: sortiebook-dialog-bench LOG PILOT\n", stderr);
        return 2;
    }
    return Benchmark(ProgramBesideThis(), argv[1], argv[2]);
}
