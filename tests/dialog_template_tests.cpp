// The main dialog's control table: dialog units to pixels, and the Windows resource script
// stating the very same controls as the table the Qt dialog is laid out from.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "text/Utf8.h"
#include "ui/DialogTemplate.h"

namespace sortiebook {
namespace {

// Checks the arithmetic that turns dialog units into pixels, and then that the Windows resource
// script and the control table used for the Qt dialog state the same dialog. The script is read as
// plain text, cut to the main dialog's block and split into controls by a regular expression.
// These are compared with the table one by one in order, after the dialog's size and font.
TEST(DialogUnits, RoundedAsTheWindowSystemRounds) {
    struct Case {
        const char* name;
        int a, b, c, expected;
    };
    // Halves go away from zero on both sides: -6/4 is -1.5 and gives -2, 18/-4 is -4.5 and gives
    // -5. In the last case the product is 3000000000, more than a 32-bit int holds, so it must be
    // formed in a wider type.
    const Case kCases[] = {
        {"exact", 8, 13, 8, 13},         {"below a half", 3, 13, 8, 5},   // 4.875
        {"half rounds up", 1, 6, 4, 2},  {"above a half", 7, 13, 8, 11},  // 11.375
        {"negative half", -1, 6, 4, -2}, {"negative divisor", 3, 6, -4, -5},
        {"zero", 0, 13, 8, 0},           {"large", 1000000, 3000, 4, 750000000},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.expected) << c.name;
    }
}

TEST(DialogUnits, TheDialogAtTheShellFontsUsualBaseUnits) {
    // "MS Shell Dlg" 8 pt at 96 dots per inch: the 52 letters are 286 pixels wide, a
    // character 13 pixels high.
    const DialogBaseUnits base = DialogBaseUnits::FromFont(286, 13);
    EXPECT_EQ(base.x, 6);
    EXPECT_EQ(base.y, 13);
    // Across, a unit is a quarter of the base, and down, an eighth. For the list below, 7*6/4 is
    // 10.5 and gives 11, 20*13/8 is 32.5 and gives 33, and 236*13/8 is 383.5 and gives 384.
    EXPECT_EQ(DialogUnitsToPixels({0, 0, kMainDialogWidth, kMainDialogHeight}, base),
              (DialogRect{0, 0, 795, 453}));
    // The report list, each value converted on its own.
    EXPECT_EQ(DialogUnitsToPixels({7, 20, 516, 236}, base), (DialogRect{11, 33, 774, 384}));
    // The average is the width of two letters, halved and rounded up.
    EXPECT_EQ(DialogBaseUnits::FromFont(337, 15).x, 6);
    // One pixel more tips the average: 337/26 is cut to 12, and (12+1)/2 to 6; 338/26 is 13, and
    // (13+1)/2 is 7.
    EXPECT_EQ(DialogBaseUnits::FromFont(338, 15).x, 7);
}

// The resource script's view of the dialog.
struct ScriptControl {
    std::string caption;
    std::string id;
    std::string windowClass;
    std::string styles;
    DialogRect rect;
};

std::string ReadScript() {
    // A script that cannot be opened gives an empty string, which the test reports before it looks
    // for anything in it.
    std::ifstream in(SORTIEBOOK_SOURCE_DIR "/res/sortiebook.rc");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<ScriptControl> ScriptControls(const std::string& script) {
    // Searching from the dialog's name skips the blocks of other resources. The dialog must be
    // there: substr throws when `begin` was not found.
    const auto begin = script.find("\nBEGIN", script.find("IDD_MAIN DIALOGEX"));
    const auto end = script.find("\nEND", begin);
    const std::string body = script.substr(begin, end - begin);
    // The blanks may include line ends, so a control can run over several lines. The styles are
    // matched lazily, which leaves out blanks before the comma. The delimiter re is needed because
    // the pattern itself contains a parenthesis followed by a quote.
    const std::regex control(
        R"re(CONTROL\s+"([^"]*)"\s*,\s*([A-Z_0-9-]+)\s*,\s*"(\w+)"\s*,\s*([^,]+?)\s*,\s*)re"
        R"re((\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+))re");
    std::vector<ScriptControl> controls;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), control);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        controls.push_back({m[1],
                            m[2],
                            m[3],
                            m[4],
                            {std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8])}});
    }
    return controls;
}

TEST(DialogTemplate, TheResourceScriptStatesTheSameControls) {
    const std::string script = ReadScript();
    ASSERT_FALSE(script.empty()) << "res/sortiebook.rc";
    const std::smatch size = [&] {
        std::smatch m;
        std::regex_search(script, m, std::regex(R"(IDD_MAIN DIALOGEX 0, 0, (\d+), (\d+))"));
        return m;
    }();
    // The match holds the whole text and two numbers when found, and nothing at all otherwise.
    ASSERT_EQ(size.size(), 3u);
    EXPECT_EQ(std::stoi(size[1]), kMainDialogWidth);
    EXPECT_EQ(std::stoi(size[2]), kMainDialogHeight);
    EXPECT_NE(script.find("FONT " + std::to_string(kMainDialogFontPoints) + ", \"" +
                          ToUtf8(kMainDialogFontFace) + "\""),
              std::string::npos);

    // The script's names are never preprocessed here, so each needs its number. A control with a
    // new name must be added, or the check for its id below fails.
    const std::map<std::string, int> ids = {
        {"-1", kStaticId},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"IDC_PILOT_NAME", IDC_PILOT_NAME},
        {"IDC_REPORT_LIST", IDC_REPORT_LIST},
        {"IDC_OPT_COOP", IDC_OPT_COOP},
        {"IDC_OPT_DOGFIGHT", IDC_OPT_DOGFIGHT},
        {"IDC_OPT_AIRCRAFT", IDC_OPT_AIRCRAFT},
        {"IDC_OPT_ELAPSED", IDC_OPT_ELAPSED},
        {"IDC_OPT_MISSION", IDC_OPT_MISSION},
        {"IDC_OPT_TIME", IDC_OPT_TIME},
        {"IDC_OPT_STATUS", IDC_OPT_STATUS},
        {"IDC_OPT_DATE", IDC_OPT_DATE},
        {"IDC_SAVE_TO_FILE", IDC_SAVE_TO_FILE},
        {"IDC_READ_FROM", IDC_READ_FROM},
        {"IDC_USE_TABS", IDC_USE_TABS},
    };
    // The class and a style that tell each kind of control.
    const std::map<ControlKind, std::pair<std::string, std::string>> kinds = {
        {ControlKind::DefaultPushButton, {"Button", "BS_DEFPUSHBUTTON"}},
        {ControlKind::PushButton, {"Button", "BS_PUSHBUTTON"}},
        {ControlKind::DropDownList, {"ComboBox", "CBS_DROPDOWNLIST | CBS_SORT"}},
        {ControlKind::RightLabel, {"Static", "SS_RIGHT"}},
        {ControlKind::ReportList, {"ListBox", "LBS_EXTENDEDSEL"}},
        {ControlKind::Toggle, {"Button", "BS_AUTOCHECKBOX | BS_PUSHLIKE"}},
        {ControlKind::CheckBox, {"Button", "BS_AUTOCHECKBOX | WS_TABSTOP"}},
    };

    const std::vector<ScriptControl> controls = ScriptControls(script);
    // Stops before the table is indexed past its end. A control the pattern cannot read also shows
    // here, as one too few.
    ASSERT_EQ(controls.size(), kMainDialogControls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ScriptControl& fromScript = controls[i];
        const ControlTemplate& fromTable = kMainDialogControls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " " + fromScript.id);
        ASSERT_TRUE(ids.count(fromScript.id));
        EXPECT_EQ(ids.at(fromScript.id), fromTable.id);
        EXPECT_EQ(fromScript.caption, ToUtf8(fromTable.caption));
        EXPECT_EQ(fromScript.rect, fromTable.rect);
        const auto& [windowClass, style] = kinds.at(fromTable.kind);
        EXPECT_EQ(fromScript.windowClass, windowClass);
        // The style is looked for as one piece of text, so joined styles must stand side by side
        // in the script, in this order and spacing.
        EXPECT_NE(fromScript.styles.find(style), std::string::npos) << fromScript.styles;
    }
}

}  // namespace
}  // namespace sortiebook
