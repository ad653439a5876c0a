// The checks of the Windows test programs: each failure is printed at once, and the program
// closes with the counts ("N passed, N failed") and its exit status.
#pragma once

#include <cstdio>
#include <string>

namespace sortiebook::win32test {

inline int g_passed = 0;
inline int g_failed = 0;

inline bool Check(bool ok, const std::string& what) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAIL: %s\n", what.c_str());
        std::fflush(stdout);
    }
    return ok;
}

// Prints "<name>: N passed, N failed" and gives the exit status.
inline int Finish(const char* name) {
    std::printf("%s: %d passed, %d failed\n", name, g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

}  // namespace sortiebook::win32test
