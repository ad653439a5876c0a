// Talking to a running dialog's windows as a user's clicks and keys arrive: messages sent with
// a time limit, the texts of windows and list items, top-level windows found by title, the
// program started and ended, the file chooser answered. Every wait is bounded.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "Checks.h"
#include "text/WideText.h"

namespace sortiebook::win32test {

inline constexpr DWORD kWaitMs = 20000;    // for a window to appear or a process to end
inline constexpr UINT kMessageMs = 10000;  // for one message to be handled

std::string Utf8(const std::wstring& text);
inline std::wstring W(WideView text) { return std::wstring(text.begin(), text.end()); }

bool CheckText(const std::wstring& got, const std::wstring& want, const std::string& what);

template <class T>
bool CheckEqual(T got, T want, const std::string& what) {
    return Check(got == want,
                 what + ": got " + std::to_string(got) + ", want " + std::to_string(want));
}

// Sends a message and waits for it to be handled; a hung program fails the check, not the run.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The same for a window that may be going away meanwhile; nothing when it did.
std::optional<LRESULT> TrySend(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

std::optional<std::wstring> TryWindowText(HWND window);
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
std::vector<std::wstring> ComboItems(HWND combo);
std::vector<std::wstring> ListItems(HWND list);

// A top-level dialog window of the process with the given title, once it is visible.
HWND FindDialog(DWORD processId, const std::wstring& title, bool mustBeVisible = true);
// The pop-up menu window a process shows, once it is visible.
HWND FindPopupMenu(DWORD processId);
// Waits until the window is gone or hidden; false when it stayed.
bool WaitUntilHidden(HWND window);

// A message box: its text, its buttons and its icon.
struct SeenBox {
    std::wstring text;
    std::vector<int> buttons;  // the ids of those it has, of IDOK, IDCANCEL, IDYES, IDNO
    const wchar_t* icon;       // IDI_EXCLAMATION, IDI_HAND, ...; null when none is known
};
SeenBox ReadMessageBox(HWND box);
// Shows what a box showed; the check names `what`.
void CheckBox(const SeenBox& got, const std::wstring& text, const std::vector<int>& buttons,
              const wchar_t* icon, const std::string& what);

// A click, as the user's: the button takes the focus, is pressed and released.
void Click(HWND dialog, int id);
// A click on a button whose handler opens a window of its own and waits for it.
void ClickLater(HWND dialog, int id);
// The pilot at `index` chosen, as the list tells its dialog of the user's choice.
void ChoosePilot(HWND dialog, int index);
// The window that has the keyboard focus on the given thread.
HWND FocusOf(DWORD threadId);

// Sets the chooser's name field and confirms it; with an empty path, cancels the chooser.
// The chooser must have no owner, so that the main window stays usable meanwhile.
void AnswerChooser(DWORD processId, const std::wstring& title, const std::wstring& path);

// A program started with a command line, ended on the way out if it still runs.
class Program {
  public:
    Program(const std::wstring& exe, const std::wstring& arguments);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }
    // The exit code once the program has ended, or nothing when it is still running.
    std::optional<DWORD> WaitForExit();

  private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::optional<std::string> ReadFileBytes(const std::wstring& path);

// The folder of a path.
inline std::wstring Folder(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}
// sortiebook.exe beside the running program.
std::wstring ProgramBesideThis();

}  // namespace sortiebook::win32test
