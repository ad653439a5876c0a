// A test of the dialog controller: its own folder for logs and reports, and the dialog on the
// fake window layer, driven through DialogDriver.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "DialogDriver.h"
#include "TestSupport.h"

namespace sortiebook::testing {

class DialogTest : public ::testing::Test, public DialogDriver {
  protected:
    // Starts the dialog with `log` written to a file of the folder named on its command line.
    void StartWithLog(std::string_view log, std::string_view name = "server.lst") {
        ASSERT_TRUE(Start(dir.Write(name, log)));
    }

    TempDir dir;
};

// After an export, failed or not, the dialog is back in its usual state: nothing goes to a
// file, the screen's separator, no busy cursor, and the list shows `lines` as before.
inline void ExpectNormalMode(const DialogDriver& d, const std::vector<std::string>& lines) {
    EXPECT_FALSE(d.dialog.m_writingToFile);
    EXPECT_EQ(d.dialog.m_outFile, nullptr);
    EXPECT_EQ(d.dialog.m_separator, u"    ");
    EXPECT_EQ(d.ops.busyDepth, 0);
    EXPECT_EQ(d.Lines(), lines) << "the list shows what it showed before";
}

}  // namespace sortiebook::testing
