// A dialog controller on the fake window layer, with a folder for its logs and reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeWindowOps.h"
#include "TestSupport.h"
#include "ui/HangarDlg.h"
#include "ui/resource.h"

namespace sortiebook::testing {

class DialogTest : public ::testing::Test {
  protected:
    // Starts the dialog with `log` written to a file named on its command line.
    void StartWithLog(std::string_view log, std::string_view name = "server.lst") {
        logFile = dir.Write(name, log);
        ops.commandLine = u"\"C:\\Program Files\\Sortiebook\\Sortiebook.exe\" " + WidePath(logFile);
        ASSERT_TRUE(dialog.PrepareDialog());
    }
    void Click(int id) { dialog.OnCommand(id, BN_CLICKED); }
    void Choose(std::string_view pilot) {
        ops.UserSelects(W(pilot));
        dialog.OnCommand(IDC_PILOT_NAME, CBN_SELCHANGE);
    }
    // The report lines as UTF-8, for readable comparisons.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& line : ops.reportLines) lines.push_back(ToUtf8(line));
        return lines;
    }
    std::vector<std::string> Pilots() const {
        std::vector<std::string> names;
        for (const auto& name : ops.pilots) names.push_back(ToUtf8(name));
        return names;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& m : ops.messages) texts.push_back(ToUtf8(m.text));
        return texts;
    }

    TempDir dir;
    FakeWindowOps ops;
    CHangarDlg dialog{ops};
    std::filesystem::path logFile;
};

}  // namespace sortiebook::testing
