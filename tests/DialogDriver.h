// The dialog controller on the fake window layer, driven as a window layer drives it. The
// file system and the code page it reads with are its own arguments. No test framework: the
// Qt tests use it too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FakeWindowOps.h"
#include "files/File.h"
#include "text/CodePage.h"
#include "text/Utf8.h"
#include "ui/HangarDlg.h"
#include "ui/resource.h"

namespace sortiebook::testing {

class DialogDriver {
  public:
    explicit DialogDriver(FileSystem& files = NativeFileSystem(),
                          const CodePage& codePage = DefaultCodePage())
        : dialog(ops, codePage, files) {}

    // Starts the dialog as the program starts with `log` on its command line; false when
    // start-up failed.
    bool Start(const std::filesystem::path& log) {
        logFile = log;
        ops.commandLine =
            u"\"C:\\Program Files\\Sortiebook\\Sortiebook.exe\" " + FromUtf8(log.string());
        return dialog.PrepareDialog();
    }
    void Click(int id) { dialog.OnCommand(id, BN_CLICKED); }
    // The user picks the name in the pilot list.
    void Choose(std::string_view pilot) {
        ops.UserSelects(FromUtf8(pilot));
        dialog.OnCommand(IDC_PILOT_NAME, CBN_SELCHANGE);
    }
    // The report rebuilt on the same options, as a click on the tabs box does.
    void Rebuild() { Click(IDC_USE_TABS); }
    // "Read From" and "Save to File", the chooser answered with the path.
    void ReadFrom(const std::filesystem::path& log) {
        ops.chooserAnswers.push_back(FromUtf8(log.string()));
        Click(IDC_READ_FROM);
    }
    void SaveTo(const std::filesystem::path& file) {
        ops.chooserAnswers.push_back(FromUtf8(file.string()));
        Click(IDC_SAVE_TO_FILE);
    }

    // What the window shows, as UTF-8 for readable comparisons.
    std::vector<std::string> Lines() const { return Utf8(ops.reportLines); }
    std::vector<std::string> Pilots() const { return Utf8(ops.pilots); }
    std::vector<std::string> Messages() const { return Utf8(ops.MessageTexts()); }

    FakeWindowOps ops;
    CHangarDlg dialog;
    std::filesystem::path logFile;  // the log named on the command line

  private:
    static std::vector<std::string> Utf8(const std::vector<WideText>& texts) {
        std::vector<std::string> out;
        for (const WideText& text : texts) out.push_back(ToUtf8(text));
        return out;
    }
};

}  // namespace sortiebook::testing
