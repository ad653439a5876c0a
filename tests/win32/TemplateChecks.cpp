/*
 * Compares the program's dialog with the shared table of controls twice: as the resource stored in
 * the executable and as the windows of the running dialog. Spec turns each table entry into the
 * class, style, caption and place that both comparisons expect. The resource side loads the
 * executable as data and reads the template field by field, then goes on to the icon, manifest and
 * version. The window side walks the dialog's children in step with the table and needs a
 * UnitProbe, a hidden dialog with the same font, to turn dialog units into pixels.
 */
#include "TemplateChecks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Driver.h"
#include "ui/DialogTemplate.h"
#include "ui/resource.h"

namespace sortiebook::win32test {

namespace {

// A control of the shared table as the window system knows it.
struct ControlSpec {
    int id;  // as the template stores it: the label's -1 is 0xFFFF
    const wchar_t* className;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
    std::wstring caption;
    RECT units;  // x, y, width, height in dialog units
};

// A check box that looks like a push button and stays pressed while it is checked.
constexpr DWORD kToggle = BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_CENTER | BS_LEFTTEXT | WS_TABSTOP;

// Translates a table entry into what the window system reports. A kind without a case gets an
// empty class and style 0, which then fail the comparisons.
ControlSpec Spec(const ControlTemplate& control) {
    const auto [className, style] = [&]() -> std::pair<const wchar_t*, DWORD> {
        switch (control.kind) {
            case ControlKind::DefaultPushButton:
                return {L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP};
            case ControlKind::PushButton:
                return {L"Button", BS_PUSHBUTTON | WS_TABSTOP};
            case ControlKind::DropDownList:
                return {L"ComboBox", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP};
            case ControlKind::RightLabel:
                return {L"Static", SS_RIGHT | WS_GROUP};
            case ControlKind::ReportList:
                return {L"ListBox", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT |
                                        WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP};
            case ControlKind::Toggle:
                return {L"Button", kToggle};
            case ControlKind::CheckBox:
                return {L"Button", BS_AUTOCHECKBOX | WS_TABSTOP};
        }
        return {L"", 0};
    }();
    const DialogRect& r = control.rect;
    // The mask gives ids their 16-bit form, so -1 becomes 65535. The rectangle keeps width and
    // height in `right` and `bottom`; Pixels turns them into edges.
    return {
        control.id & 0xFFFF, className, style, W(control.caption), {r.x, r.y, r.width, r.height}};
}

// FALSE leaves every message to the default dialog handling.
INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

// Builds an extended dialog template in memory, word by word, and creates a window from it. The
// order of the pushes is the system's layout, so none may be moved or left out. Without WS_VISIBLE
// the window stays hidden; it exists for its font, on which the size of a dialog unit depends.
UnitProbe::UnitProbe() {
    std::vector<WORD> t;
    // Low word first, as Windows lays out a DWORD in memory: 0x00010002 is pushed as 2, then 1.
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // Ends with a zero word, so the empty title takes exactly one word.
    auto text = [&t](const wchar_t* s) {
        for (; *s; ++s) t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    t.push_back(1);       // extended template, version 1
    t.push_back(0xFFFF);  // its signature
    dword(0);             // help id
    dword(0);             // extended style
    // DS_SHELLFONT includes DS_SETFONT, which makes the system expect the size, weight, italic,
    // character set and face name after the title.
    dword(DS_SHELLFONT | WS_POPUP);
    t.push_back(0);  // no controls
    // Position and size, all 0: the conversion of units depends on the font and not on the size of
    // this window.
    for (int i = 0; i < 4; ++i) t.push_back(0);
    t.push_back(0);  // no menu
    t.push_back(0);  // the standard dialog class
    text(L"");       // no title
    t.push_back(static_cast<WORD>(kMainDialogFontPoints));
    t.push_back(0);       // weight
    t.push_back(0x0100);  // not italic; character set 1
    text(W(kMainDialogFontFace).c_str());
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                         reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                         IgnoreMessages, 0);
    Check(window_ != nullptr, "create a dialog with the shell dialog font");
}

UnitProbe::~UnitProbe() {
    if (window_) DestroyWindow(window_);
}

// MapDialogRect scales `left` and `right` by the horizontal unit and `top` and `bottom` by the
// vertical one, so a width held in `right` comes out as a width. With base units of 8 by 16
// pixels, {10, 20, 50, 14} becomes {20, 40, 100, 28}, and the sums give the edges {20, 40, 120,
// 68}.
RECT UnitProbe::Pixels(const RECT& units) const {
    RECT r = units;
    MapDialogRect(window_, &r);
    return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

int UnitProbe::TextWidth(const std::wstring& text) const {
    const HDC dc = GetDC(window_);
    // A fresh device context holds the system's default font, so the dialog's own font must be
    // selected before measuring. The font belongs to the dialog; the old one is put back before
    // the context is released.
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return size.cx;
}

namespace {

std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND control, HWND dialog) {
    RECT r{};
    GetWindowRect(control, &r);
    // Takes the rectangle as two points, its top left and bottom right corners, and maps both from
    // the screen to the dialog.
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads an extended dialog template as the resource holds it.
class TemplateReader {
  public:
    // Only points at the data, which must outlive the reader.
    TemplateReader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
    bool Ok() const { return ok_; }
    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    BYTE Byte() { return Take<BYTE>(); }
    // A text, or an ordinal written as "#n".
    std::wstring TextOrOrdinal() {
        // A first word of 0xFFFF announces an ordinal in the next word: 0xFFFF, 0x0080 gives
        // "#128". A first word of 0 is the empty text.
        const WORD first = Word();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
        std::wstring text;
        for (WORD c = first; ok_ && c != 0; c = Word()) text.push_back(static_cast<wchar_t>(c));
        return text;
    }
    // Rounds the offset up to a multiple of 4: 13 becomes 16, and 16 stays.
    void AlignDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
    void Skip(std::size_t n) { at_ += n; }

  private:
    template <class T>
    T Take() {
        T value{};
        // A read past the end gives zero and leaves the position alone. `ok_` is never set back to
        // true, so one look at Ok() after many reads covers them all.
        if (at_ + sizeof(T) > size_) {
            ok_ = false;
            return value;
        }
        // Copying works at any offset, whatever the alignment of the type.
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    const BYTE* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The class of a template control, its predefined ordinal turned into its name.
std::wstring TemplateClass(const std::wstring& name) {
    // A template may store a standard class as an ordinal or as text; with the ordinals named, one
    // comparison serves both. Other classes pass through unchanged.
    static const std::pair<const wchar_t*, const wchar_t*> kOrdinals[] = {
        {L"#128", L"Button"},  {L"#129", L"Edit"},      {L"#130", L"Static"},
        {L"#131", L"ListBox"}, {L"#132", L"ScrollBar"}, {L"#133", L"ComboBox"}};
    for (const auto& [ordinal, className] : kOrdinals)
        if (name == ordinal) return className;
    return name;
}

// The template IDD_MAIN, value for value.
void CheckDialogTemplate(HMODULE module) {
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    if (!Check(resource != nullptr, "dialog template IDD_MAIN exists")) return;
    // The resource's memory belongs to the loaded module, so CheckResources frees the module only
    // after this function has returned.
    TemplateReader t(static_cast<const BYTE*>(LockResource(LoadResource(module, resource))),
                     SizeofResource(module, resource));
    const WORD version = t.Word();
    const WORD signature = t.Word();
    Check(version == 1 && signature == 0xFFFF, "IDD_MAIN is an extended template");
    // Fields that are not compared must still be read, since each read moves the position on to
    // the next field.
    t.Dword();  // help id
    CheckEqual(t.Dword(), DWORD{WS_EX_APPWINDOW}, "template extended style");
    CheckEqual(t.Dword(),
               DWORD{DS_SHELLFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_VISIBLE | WS_CAPTION},
               "template style");
    const WORD count = t.Word();
    CheckEqual(static_cast<std::size_t>(count), kMainDialogControls.size(), "template controls");
    // Declarators are evaluated from left to right, so the four reads follow the order of the
    // fields.
    const short x = t.Short(), y = t.Short(), cx = t.Short(), cy = t.Short();
    Check(x == 0 && y == 0 && cx == kMainDialogWidth && cy == kMainDialogHeight,
          "template size 530 x 279");
    CheckText(t.TextOrOrdinal(), L"", "template menu");
    CheckText(t.TextOrOrdinal(), L"", "template class");
    t.TextOrOrdinal();  // the caption, replaced at initialisation
    CheckEqual(static_cast<int>(t.Word()), kMainDialogFontPoints, "template font size");
    t.Word();  // weight
    // Italic and character set take one byte each, so together they bring the position back to a
    // whole word.
    t.Byte();  // italic
    t.Byte();  // character set
    CheckText(t.TextOrOrdinal(), W(kMainDialogFontFace), "template font");
    // Stops at the shorter of the template and the table; a difference in length has already
    // failed the count check above.
    for (std::size_t i = 0; i < count && i < kMainDialogControls.size() && t.Ok(); ++i) {
        const ControlSpec spec = Spec(kMainDialogControls[i]);
        const std::string name = "template control " + std::to_string(i);
        // Each control's record starts on a DWORD boundary, while the texts before it may end on
        // any word. Without this step the padding would be read as fields.
        t.AlignDword();
        t.Dword();  // help id
        CheckEqual(t.Dword(), DWORD{0}, name + " extended style");
        CheckEqual(t.Dword(), spec.style | WS_CHILD | WS_VISIBLE, name + " style");
        // A braced list is evaluated from left to right, which keeps the order x, y, width,
        // height. Unlike Pixels' result, this rectangle holds sizes, as does the one in `spec`.
        const RECT units{t.Short(), t.Short(), t.Short(), t.Short()};
        Check(EqualRect(&units, &spec.units) != 0,
              name + " position and size " + RectText(units) + " vs " + RectText(spec.units));
        // The extended template stores the id in 32 bits; the low 16 compare equal to the masked
        // id in Spec.
        CheckEqual(static_cast<int>(t.Dword() & 0xFFFF), spec.id, name + " id");
        // Class names are compared without regard to case, as the system does.
        const std::wstring className = TemplateClass(t.TextOrOrdinal());
        Check(_wcsicmp(className.c_str(), spec.className) == 0, name + " class " + Utf8(className));
        CheckText(t.TextOrOrdinal(), spec.caption, name + " caption");
        // The word gives the number of bytes of creation data that follow; they are passed over to
        // reach the next record.
        t.Skip(t.Word());  // creation data
    }
    Check(t.Ok(), "the template reads to its end");
}

}  // namespace

// The windows of the running dialog: the frame's styles, the controls in tab order with
// their ids, classes, captions and rectangles.
void CheckWindows(HWND dialog, const UnitProbe& probe) {
    const auto style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    const DWORD wanted =
        WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | DS_FIXEDSYS | WS_VISIBLE;
    // Only the presence of these bits is tested, as the system may add others, such as
    // WS_CLIPSIBLINGS.
    Check((style & wanted) == wanted,
          "dialog style has pop-up, caption, modal frame, 3-D look, "
          "shell font, visible");
    Check((style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) == 0,
          "dialog has no system menu, no minimise or maximise box, no sizing frame");
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
    Check((exStyle & WS_EX_APPWINDOW) != 0, "dialog has WS_EX_APPWINDOW");

    // Centred on the screen's work area as it opens.
    RECT frame{}, work{};
    GetWindowRect(dialog, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Compares the sums of the edges, twice the centres, to stay in whole numbers. A frame from
    // 100 to 901 in a work area from 0 to 1000 gives 1001 against 1000; the difference of 1 is
    // half a pixel and is allowed.
    const auto offCentre = [](LONG a, LONG b, LONG c, LONG d) {
        return std::abs((a + b) - (c + d));
    };
    Check(offCentre(frame.left, frame.right, work.left, work.right) <= 1 &&
              offCentre(frame.top, frame.bottom, work.top, work.bottom) <= 1,
          "dialog centred: " + RectText(frame) + " in " + RectText(work));

    RECT client{};
    GetClientRect(dialog, &client);
    const RECT size = probe.Pixels({0, 0, kMainDialogWidth, kMainDialogHeight});
    Check(EqualRect(&client, &size) != 0,
          "dialog client area is 530 x 279 units: " + RectText(client) + " vs " + RectText(size));

    // The dialog creates its controls in template order, and the sibling chain keeps that order,
    // so child and table entry advance together. A control out of place shows up as a wrong id.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ControlTemplate& control : kMainDialogControls) {
        const ControlSpec spec = Spec(control);
        const std::string name = "control " + std::to_string(control.id);
        // With no child left, the remaining entries have no window to compare, so the walk ends
        // here.
        if (!Check(child != nullptr, name + " exists in template order")) return;
        CheckEqual(GetDlgCtrlID(child) & 0xFFFF, spec.id, name + " id in template order");
        CheckText(ClassName(child), spec.className, name + " class");
        // The lists draw their border as a 3-D edge and show a scroll bar only when needed,
        // and say so in their style; the template itself is checked whole elsewhere.
        const bool list = control.id == IDC_PILOT_NAME || control.id == IDC_REPORT_LIST;
        // These bits are cleared from both the actual and the expected style, so only the other
        // bits decide for the two lists. For the other controls the mask is 0 and the whole style
        // counts.
        const DWORD own = list ? WS_BORDER | WS_VSCROLL | WS_HSCROLL : 0;
        const DWORD got = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & ~own;
        const DWORD want = (spec.style | WS_CHILD | WS_VISIBLE) & ~own;
        CheckEqual(got, want, name + " style");
        // A drop-down list's text is its selected item's.
        if (control.kind != ControlKind::DropDownList)
            CheckText(WindowText(child), spec.caption, name + " caption");

        const RECT wantRect = probe.Pixels(spec.units);
        const RECT gotRect = ClientRectOf(child, dialog);
        const std::string rects = RectText(gotRect) + " vs " + RectText(wantRect);
        if (control.id == IDC_PILOT_NAME) {
            // The closed box is one line high; the template's height includes its list.
            Check(gotRect.left == wantRect.left && gotRect.top == wantRect.top &&
                      gotRect.right == wantRect.right,
                  name + " position and width: " + rects);
        } else {
            Check(EqualRect(&gotRect, &wantRect) != 0, name + " rectangle: " + rects);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // The walk has moved one step past the last table entry, so a window here is an extra control.
    Check(child == nullptr, "the dialog has no controls beyond the template's");
}

void CheckResources(const std::wstring& program) {
    // Loaded as data, the program's resources can be read without running any of its code.
    const HMODULE module = LoadLibraryExW(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!Check(module != nullptr, "load the program's resources")) return;

    // The icon's nine pictures: each size at 16 colours, 256 colours and 24-bit colour.
    const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON);
    if (Check(group != nullptr, "icon IDI_APP exists")) {
        // The group directory starts with three words, the third being the number of pictures,
        // hence offset 4. Entries of 14 bytes follow from offset 6, so the third one begins at 34;
        // its width is in byte 0 and its bits per pixel are at offset 6.
        const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        WORD count = 0;
        std::memcpy(&count, data + 4, sizeof(count));
        CheckEqual(static_cast<int>(count), 9, "pictures in icon IDI_APP");
        std::vector<std::pair<int, int>> pictures;
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = data + 6 + 14 * i;  // the resource form of a directory entry
            WORD bits = 0;
            std::memcpy(&bits, entry + 6, sizeof(bits));
            pictures.emplace_back(entry[0], bits);
        }
        // Three sizes at three depths are nine different pairs, so together with the count of 9
        // this also rules out duplicates.
        for (const int size : {48, 32, 16}) {
            for (const int bits : {4, 8, 24}) {
                bool found = false;
                for (const auto& p : pictures) found = found || (p == std::pair{size, bits});
                Check(found, "icon picture " + std::to_string(size) + " pixels at " +
                                 std::to_string(bits) + " bits");
            }
        }
    }

    CheckDialogTemplate(module);

    const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    if (Check(manifest != nullptr, "manifest exists")) {
        // The manifest has no closing null to rely on, so its length comes from the resource size.
        const std::string text(
            static_cast<const char*>(LockResource(LoadResource(module, manifest))),
            SizeofResource(module, manifest));
        Check(text.find("requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"") !=
                  std::string::npos,
              "manifest asks for asInvoker");
        Check(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
                  std::string::npos,
              "manifest asks for common controls 6.0.0.0");
    }
    // The resource pointers end with the module. The version data below is read through the file's
    // path and does not need it.
    FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<BYTE> version(size);
    // A size of 0 means there is no version data; the test on it comes first, so the read is not
    // tried.
    if (!Check(size > 0 && GetFileVersionInfoW(program.c_str(), 0, size, version.data()),
               "version resource exists"))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer handed back leads into `version`, so the vector must stay alive and unchanged
    // while `fixed` and the strings below are in use.
    if (Check(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
                  fixed,
              "fixed version info")) {
        // Each DWORD holds two parts of the version, the higher one in the high word: 0x00010003
        // is 1.3, and the 0 in the other DWORD adds .0.0.
        Check(fixed->dwFileVersionMS == 0x00010003 && fixed->dwFileVersionLS == 0,
              "file version 1.3.0.0");
        Check(fixed->dwProductVersionMS == 0x00010003 && fixed->dwProductVersionLS == 0,
              "product version 1.3.0.0");
    }
    for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
        wchar_t* value = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        const bool found = VerQueryValueW(version.data(), path.c_str(),
                                          reinterpret_cast<void**>(&value), &length) != 0;
        // A string that is not there is compared as an empty text and so fails against "1.3".
        CheckText(found && value ? std::wstring(value) : L"", L"1.3", Utf8(key));
    }
}

}  // namespace sortiebook::win32test
