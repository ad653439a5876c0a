/*
 * Carries out the controller's window operations with Qt widgets and brings the user's actions
 * back to it. The constructor builds the controls from the dialog template; Attach then names the
 * controller, and Prepare lets it fill the window. Until Attach, notifications, timer ticks and
 * menu requests are dropped. Widget signals enter the controller through Notify or RunGuarded, and
 * it answers by calling the WindowOps methods here. Between BeginBusy and EndBusy the report model
 * is held and new pilot names wait in pendingPilots_; methods that read or index the pilot list
 * put the waiting names into it first.
 */
#include "ui/qt/HangarWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <new>
#include <system_error>

#include "ui/HandlerGuard.h"
#include "ui/HangarDlg.h"
#include "ui/qt/QtText.h"
#include "ui/qt/ReportListModel.h"
#include "ui/resource.h"

namespace sortiebook {

// The pilot list: reports its drop-down before the list shows.
class PilotComboBox final : public QComboBox {
  public:
    using QComboBox::QComboBox;
    // Empty until CreateControls sets it, so showPopup tests it before the call.
    std::function<void()> onDropDown;

    // The handler runs before the base class opens the list, so a change it makes to the items is
    // already there when the list shows.
    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
};

namespace {

// The program file's name without its extension.
QString ProgramName() {
    // Only the last suffix is dropped: "book-1.3.exe" gives "book-1.3".
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// "lst Files" and "*.lst" give "lst Files (*.lst)". "*.*" names every file, with or without
// a dot, so it is "*" here.
QString NameFilter(const FileFilter& filter) {
    QString pattern = ToQString(filter.pattern);
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    return ToQString(filter.name) + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons, so the window asks for a title
// bar alone. caption_ heads the message boxes and does not follow later SetTitle calls.
HangarWindow::HangarWindow(WideText commandLine)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      commandLine_(std::move(commandLine)),
      caption_(ProgramName()),
      icon_(QStringLiteral(":/sortiebook/app.ico")) {
    // The dialog font: the system's, at the template's size.
    QFont dialogFont = font();
    // The size must be set before the font is measured, since the whole layout is scaled by that
    // measurement.
    dialogFont.setPointSize(kMainDialogFontPoints);
    setFont(dialogFont);
    const QFontMetrics metrics(dialogFont);
    // Dialog templates are laid out in units of the font: here the width of the 52 letters and the
    // line height. baseUnits_ must be known before the window is sized and before CreateControls,
    // which both turn template units into pixels with it.
    baseUnits_ = DialogBaseUnits::FromFont(
        metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
        metrics.height());
    setFixedSize(DialogUnitsToPixelsX(kMainDialogWidth, baseUnits_),
                 DialogUnitsToPixelsY(kMainDialogHeight, baseUnits_));
    CreateControls();
    // Made once and left stopped until StartFollowTimer; as a child of the window it is deleted
    // with it.
    followTimer_ = new QTimer(this);
    connect(followTimer_, &QTimer::timeout, this, [this] {
        // Qt does not support exceptions that leave a slot, so the tick goes through RunGuarded
        // instead of straight into the controller.
        if (dialog_) RunGuarded(*this, [this] { dialog_->OnFollowTimer(); });
    });
}

HangarWindow::~HangarWindow() = default;

// Makes one widget for each template row, in template order, which also becomes the tab order. The
// template needs a check box, a drop-down list and a report list, because the window operations
// use those three members without a null test. The lambdas capture id by value, as the loop's
// variables are gone when a signal comes.
void HangarWindow::CreateControls() {
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : kMainDialogControls) {
        const QString caption = QString::fromUtf16(control.caption);
        const int id = control.id;
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::DefaultPushButton:
            case ControlKind::PushButton: {
                auto* button = new QPushButton(caption, this);
                button->setDefault(control.kind == ControlKind::DefaultPushButton);
                connect(button, &QPushButton::clicked, this,
                        [this, id] { Notify(id, BN_CLICKED); });
                widget = button;
                break;
            }
            case ControlKind::Toggle: {
                auto* toggle = new QPushButton(caption, this);
                toggle->setCheckable(true);
                // Enter on a toggle presses the default button, as on a check box.
                toggle->setAutoDefault(false);
                // A toggle that is down must look down in every style, as it does on Windows.
                toggle->setStyleSheet(QStringLiteral(
                    "QPushButton:checked { background-color: palette(highlight);"
                    " color: palette(highlighted-text); border: 1px solid palette(dark);"
                    " border-radius: 2px; }"));
                connect(toggle, &QPushButton::clicked, this,
                        [this, id] { Notify(id, BN_CLICKED); });
                widget = toggle;
                break;
            }
            case ControlKind::CheckBox: {
                useTabs_ = new QCheckBox(caption, this);
                // setChecked does not raise clicked, so a SetUseTabsChecked call from the
                // controller does not come back as a notification and start a rebuild.
                connect(useTabs_, &QCheckBox::clicked, this,
                        [this, id] { Notify(id, BN_CLICKED); });
                widget = useTabs_;
                break;
            }
            case ControlKind::DropDownList: {
                pilotCombo_ = new PilotComboBox(this);
                pilotCombo_->setEditable(false);
                pilotCombo_->setMaxVisibleItems(30);
                // The size hint follows a minimum length instead of the longest name, so a large
                // roster need not be measured.
                pilotCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                pilotCombo_->onDropDown = [this, id] { Notify(id, CBN_DROPDOWN); };
                // Only the user's choice is a selection change; one made by the program is not.
                connect(pilotCombo_, &QComboBox::activated, this,
                        [this, id] { Notify(id, CBN_SELCHANGE); });
                widget = pilotCombo_;
                break;
            }
            case ControlKind::RightLabel: {
                auto* label = new QLabel(caption, this);
                label->setAlignment(Qt::AlignRight | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::ReportList: {
                reportList_ = new QListView(this);
                reportModel_ = new ReportListModel(reportList_);
                reportList_->setModel(reportModel_);
                reportList_->setItemDelegate(new ReportLineDelegate(*reportModel_, reportList_));
                // Every line has the font's height, so the view need not measure each one.
                reportList_->setUniformItemSizes(true);
                reportList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
                reportList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
                reportList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                reportList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                reportList_->setFrameShape(QFrame::StyledPanel);
                // A right click asks for the mode menu; the menu key and Shift+F10 are
                // taken by the event filter.
                reportList_->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(reportList_, &QWidget::customContextMenuRequested, this,
                        &HangarWindow::RequestReportMenu);
                // The filter sees the list's events before the list does, which lets it take the
                // menu keys.
                reportList_->installEventFilter(this);
                widget = reportList_;
                break;
            }
        }
        QRect rect = [&] {
            const DialogRect r = DialogUnitsToPixels(control.rect, baseUnits_);
            return QRect(r.x, r.y, r.width, r.height);
        }();
        // In a Windows dialog template the height of a drop-down list includes the opened list,
        // while the geometry of a Qt combo box is the closed box alone, so the height is worked
        // out separately.
        if (control.kind == ControlKind::DropDownList) {
            rect.setHeight(ClosedDropDownHeight(control, widget->sizeHint().height(),
                                                LayoutSpacing(), baseUnits_));
        }
        widget->setGeometry(rect);
        if (control.kind == ControlKind::RightLabel) {
            widget->setFocusPolicy(Qt::NoFocus);
        } else {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Links each control to the last one that takes the focus. For a button, a label and a
            // list in a row, the list follows the button, because the label leaves previous
            // unchanged.
            if (previous) setTabOrder(previous, widget);
            previous = widget;
        }
        // A row with kStaticId gets no entry, so Control gives null for that id.
        if (id != kStaticId) controls_[id] = widget;
    }
}

// Gives a gap in pixels that is never negative: a metric of 6 is returned as it is, while -1 leads
// to the question per pair of controls, whose own negative answer becomes 0.
int HangarWindow::LayoutSpacing() const {
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this);
    if (spacing >= 0) return spacing;
    // A style that leaves it to each pair of controls: a drop-down list above a list.
    return std::max(0, style()->layoutSpacing(QSizePolicy::ComboBox, QSizePolicy::DefaultType,
                                              Qt::Vertical, nullptr, this));
}

QWidget* HangarWindow::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// The controller takes its WindowOps when it is built, so the window exists first and learns of
// the controller here. Only the address is kept: the controller must live as long as events can
// reach it from this window.
void HangarWindow::Attach(CHangarDlg& dialog) { dialog_ = &dialog; }

// Call it after Attach; without a controller it returns at once and leaves the lists and the focus
// as they are.
void HangarWindow::Prepare() {
    if (!dialog_) return;
    RunGuarded(*this, [this] { dialog_->PrepareDialog(); });
    // The focus starts on the first tab stop, the OK button.
    Control(IDOK)->setFocus();
}

void HangarWindow::Notify(int controlId, int notificationCode) {
    if (dialog_) DispatchCommand(*dialog_, *this, controlId, notificationCode);
}

void HangarWindow::RequestReportMenu(const QPoint& at) {
    // The position comes in viewport coordinates. It must be stored before the controller is
    // called, because ShowReportMenu, which opens the menu there, runs inside that call.
    reportMenuAt_ = reportList_->viewport()->mapToGlobal(at);
    if (dialog_) RunGuarded(*this, [this] { dialog_->OnReportMenu(); });
}

// Returning true keeps the event from the list; false lets the list handle it as usual.
bool HangarWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != reportList_) return QDialog::eventFilter(watched, event);
    // Some platforms send a context-menu event for the menu key besides the key itself; the
    // key alone opens the menu, so it opens once.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out because the comparisons below are exact: with Ctrl held too,
    // neither key combination matches and the press goes on to the list.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
    const bool shiftF10 = key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) return false;
    // Below the focused line, or at the top of an empty list.
    const QRect viewport = reportList_->viewport()->rect();
    const QRect line = reportList_->visualRect(reportList_->currentIndex());
    // An empty list has no current line and so no valid rectangle. The clamp below keeps the menu
    // in view when the focused line is scrolled away: with a viewport from 0 to 199 and a line
    // ending at 450, y becomes 199.
    const int y = line.isValid() ? line.bottom() : viewport.top();
    RequestReportMenu(
        QPoint(viewport.left() + 8, std::clamp(y, viewport.top(), viewport.bottom())));
    return true;
}

// QDialog calls this for the Escape key and when the window is closed. Both become a Cancel click,
// so the controller decides how the dialog ends; without a controller the dialog simply closes.
void HangarWindow::reject() {
    if (dialog_)
        Notify(IDCANCEL, BN_CLICKED);
    else
        QDialog::reject();
}

// The handle is the address of icon_, valid while the window lives. SetBigIcon casts it back to a
// QIcon, so it may be given only such a pointer, or null, which it skips.
IconHandle HangarWindow::LoadAppIcon() { return &icon_; }

void HangarWindow::SetBigIcon(IconHandle icon) {
    // One icon holds every size, so the big and the small icon are the same call.
    if (icon) setWindowIcon(*static_cast<const QIcon*>(icon));
}

void HangarWindow::SetSmallIcon(IconHandle icon) { SetBigIcon(icon); }

void HangarWindow::SetTitle(WideView title) { setWindowTitle(ToQString(title)); }

WideText HangarWindow::CommandLine() { return commandLine_; }

// done does not go through reject, so closing from the controller sends no second Cancel
// notification.
void HangarWindow::CloseDialog(int result) { done(result); }

int HangarWindow::PilotCount() {
    FlushPilots();
    return pilotCombo_->count();
}

void HangarWindow::DeletePilot(int index) {
    // The index counts in the list with the waiting names sorted in, so they must go in before it
    // is used.
    FlushPilots();
    // Deleting the selected name leaves no selection, rather than selecting a neighbour.
    const bool wasSelected = pilotCombo_->currentIndex() == index;
    pilotCombo_->removeItem(index);
    if (wasSelected) pilotCombo_->setCurrentIndex(-1);
}

// Outside busy work the name goes into the list at once. During it the name waits for EndBusy or
// for a method that needs the full list, so names read in bulk can be added together.
void HangarWindow::AddPilot(WideView name) {
    pendingPilots_.emplace_back(name);
    if (busyDepth_ == 0) FlushPilots();
}

void HangarWindow::FlushPilots() {
    if (pendingPilots_.empty()) return;
    std::vector<WideText> names;
    // Emptying the member before the list is touched means that a nested call finds nothing and no
    // name is added twice.
    names.swap(pendingPilots_);
    const int selected = pilotCombo_->currentIndex();
    if (pilotCombo_->count() == 0) {
        // The command line's order, whatever the locale: a roster of many names is sorted
        // once instead of shifted per name.
        SortPilotNames(names);
        QStringList sorted;
        sorted.reserve(static_cast<qsizetype>(names.size()));
        for (const WideText& name : names) sorted.push_back(ToQString(name));
        pilotCombo_->addItems(sorted);
    } else {
        // Each name is placed in the list as it stands, with those inserted earlier in this loop:
        // with Crow and Kite listed, a waiting Hawk goes to place 1, and then Jay to place 2.
        for (const WideText& name : names) {
            // After the names that sort equal to it, as SortPilotNames keeps them.
            const std::size_t at = PilotListPlace(
                static_cast<std::size_t>(pilotCombo_->count()), name, [&](std::size_t i) {
                    return FromQString(pilotCombo_->itemText(static_cast<int>(i)));
                });
            pilotCombo_->insertItem(static_cast<int>(at), ToQString(name));
        }
    }
    // Adding a name selects nothing; the list only keeps the selected name selected.
    if (selected < 0) pilotCombo_->setCurrentIndex(-1);
}

void HangarWindow::SelectPilot(int index) {
    FlushPilots();
    // This does not raise activated, the signal behind CBN_SELCHANGE, so the controller gets no
    // notification of its own choice.
    pilotCombo_->setCurrentIndex(index);
}

std::optional<WideText> HangarWindow::SelectedPilot() {
    FlushPilots();
    const int index = pilotCombo_->currentIndex();
    if (index < 0) return std::nullopt;
    return FromQString(pilotCombo_->itemText(index));
}

int HangarWindow::ReportCount() { return reportModel_->Count(); }

void HangarWindow::DeleteReportLine(int index) { reportModel_->RemoveAt(index); }

// Replaces the inherited line-by-line loop with one call to the model.
void HangarWindow::ClearReport() { reportModel_->Clear(); }

void HangarWindow::AppendReportLine(WideView line) { reportModel_->Append(ToQString(line)); }

WindowOps::ReportPlace HangarWindow::ReportListPlace() {
    const QModelIndex current = reportList_->currentIndex();
    // The current line need not be selected, for instance after a Ctrl click took it out of the
    // selection; it then counts as -1.
    const bool selected = current.isValid() && reportList_->selectionModel()->isSelected(current);
    // indexAt takes viewport coordinates, so (0, 0) hits the first visible line; with no line
    // there the top is given as 0.
    const QModelIndex top = reportList_->indexAt(QPoint(0, 0));
    return {selected ? current.row() : -1, top.isValid() ? top.row() : 0};
}

// A line number outside the list is ignored, so a place remembered from a longer report does no
// harm: with 10 lines, a top of 12 leaves the scrolling alone.
void HangarWindow::SetReportListPlace(const ReportPlace& place) {
    const int count = reportModel_->Count();
    if (place.selected >= 0 && place.selected < count) {
        const QModelIndex line = reportModel_->index(place.selected);
        if (!reportList_->selectionModel()->isSelected(line)) {
            reportList_->selectionModel()->setCurrentIndex(line, QItemSelectionModel::Select);
        }
    }
    // The top line is restored after the selection, because making a line current can itself
    // scroll the view.
    if (place.top >= 0 && place.top < count &&
        reportList_->indexAt(QPoint(0, 0)).row() != place.top) {
        reportList_->scrollTo(reportModel_->index(place.top), QAbstractItemView::PositionAtTop);
    }
}

// Starting a timer that already runs restarts it with the new interval, so there is one timer at a
// time.
void HangarWindow::StartFollowTimer(int milliseconds) { followTimer_->start(milliseconds); }

void HangarWindow::StopFollowTimer() { followTimer_->stop(); }

void HangarWindow::SetUseTabsChecked(bool checked) { useTabs_->setChecked(checked); }

bool HangarWindow::IsUseTabsChecked() { return useTabs_->isChecked(); }

// Opens the menu at the point RequestReportMenu stored, and hands back the id of the chosen item
// without acting on it.
std::optional<int> HangarWindow::ShowReportMenu(const std::vector<MenuItem>& items) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("reportMenu"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        // A line goes in wherever the kind changes: for Note, Check, Check, Command, Command there
        // is one before the second item and one before the fourth.
        if (i > 0 && items[i - 1].kind != item.kind) menu.addSeparator();
        QAction* action = menu.addAction(ToQString(item.text));
        action->setCheckable(item.kind == MenuItemKind::Check);
        action->setChecked(item.checked);
        action->setEnabled(item.kind != MenuItemKind::Note);
        action->setData(item.id);
    }
    // exec runs its own event loop, so follow ticks go on while the menu is open. It gives null
    // when the menu is dismissed.
    const QAction* chosen = menu.exec(reportMenuAt_);
    if (!chosen) return std::nullopt;
    return chosen->data().toInt();
}

std::optional<WideText> HangarWindow::ChooseFile(const FileChooserParams& params) {
    // No owner window: the main window keeps answering while the chooser is shown.
    QFileDialog chooser(nullptr, ToQString(params.title));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks its own question before it overwrites a file.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileFilter& filter : params.filters) filters.push_back(NameFilter(filter));
    chooser.setNameFilters(filters);
    // The index counts from 1, so 2 picks filters[1]; a value out of range leaves the chooser's
    // own first choice.
    if (params.filterIndex >= 1 && params.filterIndex <= filters.size()) {
        chooser.selectNameFilter(filters[params.filterIndex - 1]);
    }
    // This one flag tells opening from saving: with it the user must pick an existing file,
    // without it a new name may be typed.
    const bool mustExist = (params.flags & OFN_FILEMUSTEXIST) != 0;
    chooser.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    chooser.setAcceptMode(mustExist ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(ToQString(params.defaultExtension));
    chooser.setWindowModality(Qt::NonModal);
    if (!params.fileName.empty()) chooser.selectFile(ToQString(params.fileName));

    // show returns at once, so a local loop makes the method wait. finished is raised for
    // acceptance and cancelling alike, so either one ends the loop.
    QEventLoop loop;
    connect(&chooser, &QDialog::finished, &loop, &QEventLoop::quit);
    chooser.show();
    loop.exec();
    if (chooser.result() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = chooser.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // Qt gives paths with forward slashes; the controller gets them in the platform's form, with
    // backslashes on Windows.
    return FromQString(QDir::toNativeSeparators(chosen.first()));
}

bool HangarWindow::OpenInBrowser(WideView path) {
    // fromLocalFile takes the text as a path, so a # or % in a file name stays part of the name
    // instead of being read as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

namespace {

// Shows the box and waits for the answer. `escape` is the result for the Escape key, for closing
// the box, and when no button was clicked.
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                           const QString& caption, WideView text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton escape) {
    // Owned by the main window, which stays disabled while the box is shown.
    QMessageBox box(icon, caption, ToQString(text), buttons, owner);
    // Enter answers Yes where the box offers it, and OK otherwise.
    box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    box.setEscapeButton(escape);
    // Without this, text that looks like markup, such as a file name with angle brackets, could be
    // rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked) : escape;
}

}  // namespace

void HangarWindow::ShowError(WideView text) {
    ShowMessageBox(this, QMessageBox::Warning, caption_, text, QMessageBox::Ok, QMessageBox::Ok);
}

void HangarWindow::ShowFailure(WideView text) {
    ShowMessageBox(this, QMessageBox::Critical, caption_, text, QMessageBox::Ok, QMessageBox::Ok);
}

Answer HangarWindow::AskYesNoCancel(WideView question) {
    switch (ShowMessageBox(this, QMessageBox::Warning, caption_, question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                           QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Cancel is also the escape button, so a question closed without a choice ends here and is
        // not taken for a No.
        default:
            return Answer::Cancel;
    }
}

// Calls nest: with two begun, one inside the other, only the outer pair changes the cursor and
// holds the model.
void HangarWindow::BeginBusy() {
    if (busyDepth_++ != 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reportModel_->Hold();
}

void HangarWindow::EndBusy() {
    // A call without a matching BeginBusy is ignored, which keeps the depth from going below zero.
    if (busyDepth_ == 0 || --busyDepth_ != 0) return;
    reportModel_->Release();
    FlushPilots();
    // The cursor is restored last, so the wait cursor stays while the model is released and the
    // waiting names are sorted in.
    QApplication::restoreOverrideCursor();
}

// Paint and timer events are still handled, so a follow tick can reach the controller from inside
// this call.
void HangarWindow::LetPaint() {
    // The clicks and keys wait in the queue until the work is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool HangarWindow::IsMinimised() { return isMinimized(); }

IconPaintMetrics HangarWindow::MinimisedPaintMetrics() {
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    return {width(), height(), iconSize, iconSize};
}

// The window manager shows a minimised window by its icon, and Qt paints the dialog itself.
void HangarWindow::PaintMinimisedIcon(IconHandle, int, int) {}

void HangarWindow::PaintDefault() {}

}  // namespace sortiebook
