// The main dialog's template as data: its size, font and controls in template order (which
// is also the tab order), in dialog units. The Qt dialog lays itself out from this table; the
// Windows resource script states the same numbers.
#pragma once

#include <array>

#include "ui/resource.h"

namespace sortiebook {

enum class ControlKind {
    DefaultPushButton,
    PushButton,
    DropDownList,  // sorted, no edit field, vertical scroll bar
    RightLabel,    // static text, right-aligned
    ReportList,    // unsorted, extended selection, border, both scroll bars
    Toggle,        // a check box drawn as a push button
    CheckBox,
};

// A rectangle in dialog units, or in pixels once converted.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const DialogRect&, const DialogRect&) = default;
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char16_t* caption;  // empty for the lists
    DialogRect rect;
};

// The label has no id of its own.
inline constexpr int kStaticId = -1;

inline constexpr int kMainDialogWidth = 530;
inline constexpr int kMainDialogHeight = 279;
inline constexpr char16_t kMainDialogFontFace[] = u"MS Shell Dlg";
inline constexpr int kMainDialogFontPoints = 8;

inline constexpr std::array<ControlTemplate, 16> kMainDialogControls = {{
    {IDOK, ControlKind::DefaultPushButton, u"OK", {413, 264, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, u"Cancel", {473, 264, 50, 14}},
    // The height covers the closed box and its dropped-down list.
    {IDC_PILOT_NAME, ControlKind::DropDownList, u"", {53, 7, 98, 27}},
    {kStaticId, ControlKind::RightLabel, u"Pilot Name", {7, 7, 41, 9}},
    {IDC_REPORT_LIST, ControlKind::ReportList, u"", {7, 20, 516, 236}},
    {IDC_OPT_COOP, ControlKind::Toggle, u"coop", {206, 7, 31, 10}},
    {IDC_OPT_DOGFIGHT, ControlKind::Toggle, u"dogfight", {153, 7, 43, 10}},
    {IDC_OPT_AIRCRAFT, ControlKind::Toggle, u"Aircraft", {429, 7, 40, 10}},
    {IDC_OPT_ELAPSED, ControlKind::Toggle, u"Elapsed", {378, 7, 41, 10}},
    {IDC_OPT_MISSION, ControlKind::Toggle, u"Mission", {288, 7, 39, 10}},
    {IDC_OPT_TIME, ControlKind::Toggle, u"Time", {337, 7, 31, 10}},
    {IDC_OPT_STATUS, ControlKind::Toggle, u"Status", {479, 7, 37, 10}},
    {IDC_OPT_DATE, ControlKind::Toggle, u"Date", {247, 7, 31, 10}},
    {IDC_SAVE_TO_FILE, ControlKind::PushButton, u"Save to File", {355, 264, 50, 14}},
    {IDC_READ_FROM, ControlKind::PushButton, u"Read From", {293, 264, 50, 14}},
    {IDC_USE_TABS, ControlKind::CheckBox, u"Use Tabs when writing to file", {7, 262, 107, 16}},
}};

// The pixel size of dialog units for a font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its character height.
struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels

    // The average width is taken over the 52 letters A-Z and a-z, rounded to the nearest
    // pixel, as the window system measures a dialog font.
    static constexpr DialogBaseUnits FromFont(int widthOfAlphabet, int height) {
        return {(widthOfAlphabet / 26 + 1) / 2, height};
    }
};

// a * b / c, rounded to the nearest integer, halves away from zero.
constexpr int MulDivRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

constexpr int DialogUnitsToPixelsX(int units, DialogBaseUnits base) {
    return MulDivRounded(units, base.x, 4);
}
constexpr int DialogUnitsToPixelsY(int units, DialogBaseUnits base) {
    return MulDivRounded(units, base.y, 8);
}

// Each of the four values is converted on its own, as the window system creates a control.
constexpr DialogRect DialogUnitsToPixels(DialogRect rect, DialogBaseUnits base) {
    return {DialogUnitsToPixelsX(rect.x, base), DialogUnitsToPixelsY(rect.y, base),
            DialogUnitsToPixelsX(rect.width, base), DialogUnitsToPixelsY(rect.height, base)};
}

// The control nearest below `control` in the table whose columns meet its own; null for none.
constexpr const ControlTemplate* ControlBelow(const ControlTemplate& control) {
    const ControlTemplate* below = nullptr;
    for (const ControlTemplate& other : kMainDialogControls) {
        const bool meets = other.rect.x < control.rect.x + control.rect.width &&
                           control.rect.x < other.rect.x + other.rect.width;
        if (meets && other.rect.y > control.rect.y && (!below || other.rect.y < below->rect.y)) {
            below = &other;
        }
    }
    return below;
}

// The closed drop-down list's height in pixels. The template's height also covers the
// dropped-down list, so the closed box takes its own height, but stops `spacing` pixels
// above the control below it.
constexpr int ClosedDropDownHeight(const ControlTemplate& box, int ownHeight, int spacing,
                                   DialogBaseUnits base) {
    int height = DialogUnitsToPixelsY(box.rect.height, base);
    if (ownHeight < height) height = ownHeight;
    if (const ControlTemplate* below = ControlBelow(box)) {
        const int room = DialogUnitsToPixelsY(below->rect.y, base) - spacing -
                         DialogUnitsToPixelsY(box.rect.y, base);
        if (room < height) height = room;
    }
    return height;
}

}  // namespace sortiebook
