// The Linux dialog driven through its real widgets: the controller on the Qt window layer,
// with clicks, keys, the real file choosers and message boxes, answered by the test.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "DialogDriver.h"
#include "ForwardingFiles.h"
#include "ModesLog.h"
#include "app/qt/HangarApp.h"
#include "text/Utf8.h"
#include "ui/CommandLine.h"
#include "ui/HangarDlg.h"
#include "ui/qt/HangarWindow.h"
#include "ui/qt/QtText.h"
#include "ui/resource.h"

namespace sortiebook {
namespace {

// Four pilots, two of them flying both kinds; "ALPHA" equals "Alpha" but for case and
// takes a seat later.
const char* const kLog =
    "[Mar 2, 2014 7:00:00 PM] Mission: net/coop/Crimea/Strike.mis is Playing\r\n"
    "[7:01:00 PM] zulu:Stork-B2 seat occupied by zulu at 1 2\r\n"
    "[7:01:30 PM] Alpha:Kestrel-2 seat occupied by Alpha at 1 2\r\n"
    "[7:45:00 PM] Mission END\r\n"
    "Name: \tAlpha\r\n"
    "State: \tLanded at Airfield\r\n"
    "Name: \tzulu\r\n"
    "State: \tKIA\r\n"
    "[Mar 3, 2014 8:00:00 PM] Mission: net/dogfight/Arena/Sky.mis is Playing\r\n"
    "[8:02:00 PM] Alpha:Lynx-1C seat occupied by Alpha at 1 2\r\n"
    "[8:03:00 PM] bravo:Shrike-A5 seat occupied by bravo at 1 2\r\n"
    "[8:10:00 PM] Alpha:Lynx-1C shot down by bravo:Shrike-A5 at 3 4\r\n"
    "[8:11:00 PM] Alpha has left\r\n"
    "[8:12:00 PM] Charlie:Tern-12 seat occupied by Charlie at 1 2\r\n"
    "[8:13:00 PM] ALPHA:Heron-8 seat occupied by ALPHA at 1 2\r\n"
    "[8:30:00 PM] Mission END\r\n";

const QStringList kSortedPilots = {"Alpha", "ALPHA", "bravo", "Charlie", "zulu"};

const int kToggles[] = {IDC_OPT_DOGFIGHT, IDC_OPT_COOP,    IDC_OPT_DATE,     IDC_OPT_MISSION,
                        IDC_OPT_TIME,     IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS};

std::string ReadBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// What a message box showed.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Stands in for the user at every box and chooser the program shows: records each message
// box and presses the scripted button (OK, or Cancel for a question, when none is left), and
// answers each file chooser with the next scripted action (cancelled when none is left).
class User {
  public:
    using ChooserAnswer = std::function<void(QFileDialog&)>;

    User() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(5);
    }

    std::deque<QMessageBox::StandardButton> replies;
    std::deque<ChooserAnswer> chooserAnswers;
    std::vector<SeenBox> boxes;
    // What each chooser was shown with: title, filters, selected filter, mode, options.
    struct SeenChooser {
        QString title;
        QStringList filters;
        QString selectedFilter;
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::Options options;
        bool modal;
        bool owned;              // the chooser has an owner window
        bool mainWindowEnabled;  // the dialog stays usable meanwhile
    };
    std::vector<SeenChooser> choosers;

    QStringList Texts() const {
        QStringList texts;
        for (const SeenBox& box : boxes) texts << box.text;
        return texts;
    }

    // Types a path into the chooser's name field and presses Enter.
    static ChooserAnswer Types(const QString& path) {
        return [path](QFileDialog& chooser) {
            auto* edit = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }

  private:
    // Boxes first: one may be shown on top of a chooser that is being answered.
    void Look() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box && box->isVisible()) {
                Answer(*box);
                return;
            }
        }
        if (answeringChooser_) return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* chooser = qobject_cast<QFileDialog*>(window);
            if (chooser && chooser->isVisible()) {
                // Answered outside this timer's slot, so that the timer can go on to answer
                // a box the chooser itself might show.
                answeringChooser_ = true;
                QTimer::singleShot(0, chooser, [this, chooser] {
                    Answer(*chooser);
                    answeringChooser_ = false;
                });
                return;
            }
        }
    }
    void Answer(QMessageBox& box) {
        boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
        QMessageBox::StandardButton reply = box.standardButtons().testFlag(QMessageBox::Cancel)
                                                ? QMessageBox::Cancel
                                                : QMessageBox::Ok;
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        // A box without the scripted button is not the one the test expects; it is closed
        // all the same, and the test's checks of the boxes tell.
        QAbstractButton* button = box.button(reply);
        if (!button) button = box.escapeButton();
        if (button)
            button->click();
        else
            box.reject();
    }
    void Answer(QFileDialog& chooser) {
        bool mainWindowEnabled = false;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<HangarWindow*>(window) && window->isVisible())
                mainWindowEnabled = window->isEnabled();
        }
        choosers.push_back({chooser.windowTitle(), chooser.nameFilters(),
                            chooser.selectedNameFilter(), chooser.fileMode(), chooser.acceptMode(),
                            chooser.options(), chooser.isModal(), chooser.parentWidget() != nullptr,
                            mainWindowEnabled});
        if (chooserAnswers.empty()) {
            chooser.reject();
            return;
        }
        const ChooserAnswer answer = chooserAnswers.front();
        chooserAnswers.pop_front();
        answer(chooser);
        // A name the chooser would not take leaves it open; close it so the test goes on.
        if (chooser.isVisible()) chooser.reject();
    }

    QTimer timer_;
    bool answeringChooser_ = false;
};

// The program's window and controller, as start-up makes them.
class Session {
  public:
    explicit Session(const QString& logPath = QString(), FileSystem& files = NativeFileSystem())
        : window(JoinCommandLine(logPath.isEmpty() ? QStringList{"sortiebook"}
                                                   : QStringList{"sortiebook", logPath})),
          dialog(window, DefaultCodePage(), files) {
        window.Attach(dialog);
    }

    // Prepares and shows the dialog, as start-up does before its modal run.
    bool Start() {
        window.Prepare();
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(window.Control(id)); }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(window.Control(IDC_PILOT_NAME)); }
    QListView* List() const { return qobject_cast<QListView*>(window.Control(IDC_REPORT_LIST)); }
    QCheckBox* UseTabs() const { return qobject_cast<QCheckBox*>(window.Control(IDC_USE_TABS)); }

    QStringList Pilots() const {
        QStringList names;
        for (int i = 0; i < Combo()->count(); ++i) names << Combo()->itemText(i);
        return names;
    }
    QStringList Lines() const {
        QStringList lines;
        const QAbstractItemModel* model = List()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            lines << model->data(model->index(row, 0)).toString();
        }
        return lines;
    }

    void Click(int id) { QTest::mouseClick(window.Control(id), Qt::LeftButton); }

    // Drops the pilot list down, points at the name and takes it with Enter, as a user does.
    void Choose(const QString& pilot) {
        QComboBox* combo = Combo();
        const int row = combo->findText(pilot, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY2(row >= 0, qPrintable(pilot));
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* popup = combo->view();
        QTRY_VERIFY(popup->isVisible());
        popup->setCurrentIndex(popup->model()->index(row, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(combo->currentText(), pilot);
    }

    HangarWindow window;
    CHangarDlg dialog;
};

// What the report list's menu showed: each item's text and whether it was checked.
struct SeenMenu {
    QStringList texts;
    QList<bool> checked;
    bool allCheckable = true;
    // The items past the modes: the logbook page, and the greyed note on an empty list.
    QStringList commands;
    QStringList notes;
};

// How the user asks for the report list's menu.
enum class MenuRequest { RightClick, MenuKey, ShiftF10 };

// Asks for the report list's menu, notes what it shows, and clicks the item `pick` (Escape
// when `pick` is empty). Empty when no menu showed.
std::optional<SeenMenu> UseReportMenu(HangarWindow& window, MenuRequest request,
                                      const QString& pick) {
    auto* list = qobject_cast<QListView*>(window.Control(IDC_REPORT_LIST));
    std::optional<SeenMenu> seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (seen || !menu || !menu->isVisible()) return;
        seen.emplace();
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            if (action->text() == pick) target = action;
            if (!action->isEnabled()) {
                seen->notes << action->text();
            } else if (action->data().toInt() == IDM_LOGBOOK_PAGE) {
                seen->commands << action->text();
            } else {
                seen->texts << action->text();
                seen->checked << action->isChecked();
                seen->allCheckable = seen->allCheckable && action->isCheckable();
            }
        }
        if (target) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    timer.start(5);
    list->setFocus();
    // Through the window, as the platform delivers them: a right click gives the list its
    // context-menu event there.
    QWindow* handle = window.windowHandle();
    switch (request) {
        case MenuRequest::RightClick:
            QTest::mouseClick(handle, Qt::RightButton, {},
                              list->viewport()->mapTo(&window, QPoint(30, 8)));
            break;
        case MenuRequest::MenuKey:
            QTest::keyClick(handle, Qt::Key_Menu);
            break;
        case MenuRequest::ShiftF10:
            QTest::keyClick(handle, Qt::Key_F10, Qt::ShiftModifier);
            break;
    }
    QTest::qWait(20);
    return seen;
}

// The lines the core gives for the same log, pilot and toggles, through the fake window layer.
QStringList CoreLines(const QString& logPath, const QString& pilot, const std::vector<int>& clicks,
                      const std::vector<int>& menuCommands = {}) {
    testing::DialogDriver d;
    d.Start(logPath.toStdString());
    d.Choose(pilot.toStdString());
    for (const int id : clicks) d.Click(id);
    for (const int id : menuCommands) d.dialog.OnMenuCommand(id);
    QStringList lines;
    for (const WideText& line : d.ops.reportLines) lines << ToQString(line);
    return lines;
}

// Takes the files the program would open in the browser.
class BrowserCatcher final : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void Open(const QUrl& url) { opened << url; }
};

// Counts the paint events its object receives.
class PaintCounter final : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The pilot who takes the most seats in the log's first 64 MiB, as bench/run.sh picks one.
QString BusiestPilot(const QString& logPath) {
    std::ifstream in(logPath.toStdString(), std::ios::binary);
    std::string head(std::size_t{64} << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::map<std::string, int> seats;
    const std::string key = "seat occupied by ";
    for (std::size_t at = head.find(key); at != std::string::npos; at = head.find(key, at + 1)) {
        const std::size_t name = at + key.size();
        const std::size_t end = head.find(" at ", name);
        const std::size_t lineEnd = head.find('\n', name);
        if (end != std::string::npos && end < lineEnd) ++seats[head.substr(name, end - name)];
    }
    const auto busiest = std::max_element(seats.begin(), seats.end(), [](auto& a, auto& b) {
        return a.second < b.second || (a.second == b.second && a.first > b.first);
    });
    return busiest == seats.end() ? QString() : QString::fromLatin1(busiest->first);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

class HangarWindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString logPath_;

    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString ProgramName() const {
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // A folder with blanks, so the path arrives on the command line in pieces.
        QVERIFY(QDir(dir_.path()).mkpath("server logs"));
        logPath_ = Path("server logs/events.lst");
        WriteBytes(logPath_, kLog);
    }

    void startUpWithoutLog() {
        User user;
        Session session;
        QVERIFY(session.Start());
        QCOMPARE(session.window.windowTitle(), QString("Sortiebook 1.3"));
        QVERIFY(session.UseTabs()->isChecked());
        for (const int id : kToggles) {
            QPushButton* toggle = session.Button(id);
            QVERIFY(toggle->isCheckable());
            QVERIFY2(!toggle->isChecked(), qPrintable(toggle->text()));
        }
        QCOMPARE(session.Combo()->count(), 0);
        QCOMPARE(session.Combo()->currentIndex(), -1);
        QCOMPARE(session.List()->model()->rowCount(), 0);
        QVERIFY(user.boxes.empty());
        QCOMPARE(QApplication::focusWidget(), session.window.Control(IDOK));
        // The icon drawn for the Windows program, in its three sizes.
        const QList<QSize> sizes = session.window.windowIcon().availableSizes();
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
            QVERIFY2(sizes.contains(size), qPrintable(QString::number(size.width())));
        }
    }

    void layoutFollowsTheTemplate() {
        Session session;
        HangarWindow& window = session.window;
        const DialogBaseUnits base = window.BaseUnits();
        const QFontMetrics metrics(window.font());
        QCOMPARE(base.y, metrics.height());
        QVERIFY(base.x > 0);
        QCOMPARE(window.size(), QSize(DialogUnitsToPixelsX(kMainDialogWidth, base),
                                      DialogUnitsToPixelsY(kMainDialogHeight, base)));
        QCOMPARE(window.font().pointSize(), kMainDialogFontPoints);

        for (const ControlTemplate& control : kMainDialogControls) {
            const QString caption = QString::fromUtf16(control.caption);
            QWidget* widget = window.Control(control.id);
            if (control.id == kStaticId) {
                QLabel* label = nullptr;
                for (QLabel* candidate : window.findChildren<QLabel*>()) {
                    if (candidate->text() == caption) label = candidate;
                }
                QVERIFY(label);
                QVERIFY(label->alignment().testFlag(Qt::AlignRight));
                widget = label;
            }
            QVERIFY2(widget, qPrintable(caption));
            const DialogRect r = DialogUnitsToPixels(control.rect, base);
            const QRect expected(r.x, r.y, r.width, r.height);
            if (control.kind == ControlKind::DropDownList) {
                // The closed box: the template's height also covers the dropped-down list.
                QCOMPARE(widget->geometry().topLeft(), expected.topLeft());
                QCOMPARE(widget->width(), expected.width());
                QVERIFY(widget->height() <= expected.height());
                // Its text fits, and the style's spacing parts it from the list below.
                QVERIFY(widget->height() >= metrics.height());
                const ControlTemplate* below = ControlBelow(control);
                QVERIFY(below && below->kind == ControlKind::ReportList);
                QVERIFY2(widget->y() + widget->height() + window.LayoutSpacing() <=
                             window.Control(below->id)->y(),
                         qPrintable(QStringLiteral("the box ends at %1, the list starts at %2")
                                        .arg(widget->y() + widget->height())
                                        .arg(window.Control(below->id)->y())));
            } else {
                QCOMPARE(widget->geometry(), expected);
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                QCOMPARE(button->text(), caption);
                QCOMPARE(button->isCheckable(), control.kind == ControlKind::Toggle ||
                                                    control.kind == ControlKind::CheckBox);
            }
            if (auto* push = qobject_cast<QPushButton*>(widget)) {
                QCOMPARE(push->isDefault(), control.kind == ControlKind::DefaultPushButton);
            }
            // The label is no tab stop.
            QCOMPARE(widget->focusPolicy(),
                     control.kind == ControlKind::RightLabel ? Qt::NoFocus : Qt::StrongFocus);
        }
        QCOMPARE(session.List()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(qobject_cast<QCheckBox*>(window.Control(IDC_USE_TABS)));
        QVERIFY(!session.Combo()->isEditable());
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }

    // Tab goes from control to control in template order, from OK round to OK.
    void tabOrderIsTemplateOrder() {
        User user;
        Session session(logPath_);
        QVERIFY(session.Start());
        std::vector<int> order;
        for (const ControlTemplate& control : kMainDialogControls) {
            if (control.id != kStaticId) order.push_back(control.id);
        }
        order.push_back(IDOK);
        QCOMPARE(QApplication::focusWidget(), session.window.Control(order[0]));
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), session.window.Control(order[i]));
        }
    }

    void logOnTheCommandLineFillsTheSortedList() {
        User user;
        // As the shell splits a path with blanks that was given without quotes.
        const QStringList arguments = {"/usr/local/bin/sortiebook", logPath_.section(' ', 0, 0),
                                       logPath_.section(' ', 1)};
        HangarWindow window(JoinCommandLine(arguments));
        CHangarDlg dialog(window);
        window.Attach(dialog);
        window.Prepare();
        QCOMPARE(dialog.m_logPath, FromQString(logPath_));
        auto* combo = qobject_cast<QComboBox*>(window.Control(IDC_PILOT_NAME));
        QStringList names;
        for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
        QCOMPARE(names, kSortedPilots);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(qobject_cast<QListView*>(window.Control(IDC_REPORT_LIST))->model()->rowCount(), 0);
        QCOMPARE(window.windowTitle(), QString("Sortiebook 1.3"));
        QVERIFY(user.boxes.empty());
    }

    // The command line's order, the same in every locale: punctuation by its code point, names
    // equal but for case in the order they take a seat, also when added to a filled list.
    void pilotListOrderIsTheCommandLines() {
        const QString path = Path("order.lst");
        const char* const names[] = {"bob", "Zed", "Bob", "_x", "ace", "BOB", "\xC4rger", "Abe"};
        std::string log;
        for (const char* name : names) {
            log += std::string("[t] x:A seat occupied by ") + name + " at 1 2\r\n";
        }
        WriteBytes(path, log);
        const QStringList sorted = {"_x",  "Abe", "ace", "bob",
                                    "Bob", "BOB", "Zed", QString::fromUtf8("\xC3\x84rger")};
        User user;
        Session session(path);
        QVERIFY(session.Start());
        QCOMPARE(session.Pilots(), sorted);
        // Names added one at a time, outside a roster's fill.
        HangarWindow& window = session.window;
        window.DeletePilot(window.PilotCount() - 1);
        window.DeletePilot(3);  // bob
        window.AddPilot(u"bob");
        window.AddPilot(u"\u00C4rger");
        QCOMPARE(session.Pilots(), QStringList({"_x", "Abe", "ace", "Bob", "BOB", "bob", "Zed",
                                                QString::fromUtf8("\xC3\x84rger")}));
    }

    void choosingAPilotAndTogglesGiveTheCoresLines() {
        User user;
        Session session(logPath_);
        QVERIFY(session.Start());
        session.Choose("Alpha");
        QVERIFY(session.Lines().isEmpty());  // no mission kind is on

        std::vector<int> clicked;
        for (const int id : kToggles) {
            session.Click(id);
            clicked.push_back(id);
            QVERIFY(session.Button(id)->isChecked());
            QCOMPARE(session.Lines(), CoreLines(logPath_, "Alpha", clicked));
        }
        QCOMPARE(
            session.Lines(),
            QStringList({"[Mar 2, 2014 7:00:00 PM]    /coop/Crimea/Strike    [7:01:30 PM->7:45:00 "
                         "PM]    00:43:30    Kestrel-2    Landed at Airfield    ",
                         "[Mar 3, 2014 8:00:00 PM]    /dogfight/Arena/Sky    [8:02:00 PM->8:10:00 "
                         "PM]    00:08:00    Lynx-1C    shot down by bravo:Shrike-A5    "}));

        // A second press releases the toggle and gives the earlier lines back.
        session.Click(IDC_OPT_COOP);
        QVERIFY(!session.Button(IDC_OPT_COOP)->isChecked());
        std::vector<int> withoutCoop = clicked;
        withoutCoop.push_back(IDC_OPT_COOP);
        QCOMPARE(session.Lines(), CoreLines(logPath_, "Alpha", withoutCoop));
        QCOMPARE(session.Lines().size(), 1);

        // Another pilot, chosen with the keyboard on the closed list.
        session.Combo()->setFocus();
        QTest::keyClick(session.Combo(), Qt::Key_Down);  // ALPHA
        QTest::keyClick(session.Combo(), Qt::Key_Down);  // bravo
        QCOMPARE(session.Combo()->currentText(), QString("bravo"));
        QCOMPARE(session.Lines(), CoreLines(logPath_, "bravo", withoutCoop));

        // "Use Tabs when writing to file" reruns the report with blanks in the list.
        session.Click(IDC_USE_TABS);
        QVERIFY(!session.UseTabs()->isChecked());
        QCOMPARE(session.Lines(), CoreLines(logPath_, "bravo", withoutCoop));
        QVERIFY(user.boxes.empty());
    }

    void reportMenu_data() {
        QTest::addColumn<int>("request");
        QTest::newRow("right click") << int(MenuRequest::RightClick);
        QTest::newRow("menu key") << int(MenuRequest::MenuKey);
        QTest::newRow("Shift+F10") << int(MenuRequest::ShiftF10);
    }

    // The report list's menu: its two check items, unchecked at start; each choice rebuilds
    // the report with the mode flipped, and the menu shows the mode next time.
    void reportMenu() {
        QFETCH(int, request);
        const auto how = MenuRequest(request);
        const QString path = Path("modes.lst");
        WriteBytes(path, testing::kModesLog);
        User user;
        Session session(path);
        QVERIFY(session.Start());
        session.Choose("Kite");
        const std::vector<int> clicks = {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION,
                                         IDC_OPT_AIRCRAFT};
        for (const int id : clicks) session.Click(id);
        const QStringList plain = {"/dogfight/1/Arena    Yak-3    "};
        QCOMPARE(session.Lines(), plain);

        const QStringList texts = {"Missions in every folder", "Every sortie", "Follow the Log"};
        // Dismissed: nothing changes.
        std::optional<SeenMenu> seen = UseReportMenu(session.window, how, QString());
        QVERIFY(seen);
        QCOMPARE(seen->texts, texts);
        QCOMPARE(seen->checked, QList<bool>({false, false, false}));
        QVERIFY(seen->allCheckable);
        QCOMPARE(session.Lines(), plain);

        seen = UseReportMenu(session.window, how, texts[0]);
        QVERIFY(seen);
        QCOMPARE(seen->checked, QList<bool>({false, false, false}));
        QCOMPARE(session.Lines(),
                 QStringList({"Ezh/targets    Yak-3    ", "net/dogfight/1/Arena    Yak-3    "}));
        seen = UseReportMenu(session.window, how, texts[1]);
        QVERIFY(seen);
        QCOMPARE(seen->checked, QList<bool>({true, false, false}));
        QCOMPARE(session.Lines(),
                 QStringList({"Ezh/targets    Yak-3    ", "net/dogfight/1/Arena    Yak-3    ",
                              "net/dogfight/1/Arena    P-39    "}));
        QCOMPARE(session.Lines(),
                 CoreLines(path, "Kite", clicks, {IDM_MISSIONS_ANY_FOLDER, IDM_EVERY_SORTIE}));
        seen = UseReportMenu(session.window, how, texts[0]);
        QVERIFY(seen);
        QCOMPARE(seen->checked, QList<bool>({true, true, false}));
        QCOMPARE(session.Lines(), CoreLines(path, "Kite", clicks, {IDM_EVERY_SORTIE}));
        QCOMPARE(session.Lines().size(), 2);
        QVERIFY(user.boxes.empty());
    }

    // "Follow the Log" from the menu: the window's timer reads what the server appends, and
    // each mission that closes adds its line at the end, the selected line and the list's
    // top left where they were; the item shows checked until a change stops it.
    void followTheLog() {
        const QString path = Path("followed.lst");
        WriteBytes(path, kLog);
        User user;
        Session session(path);
        QVERIFY(session.Start());
        session.Choose("Alpha");
        for (const int id : kToggles) session.Click(id);
        const QStringList before = session.Lines();
        QCOMPARE(before.size(), 2);
        QListView* list = session.List();

        std::optional<SeenMenu> seen =
            UseReportMenu(session.window, MenuRequest::RightClick, "Follow the Log");
        QVERIFY(seen);
        QCOMPARE(seen->texts.last(), QString("Follow the Log"));
        QCOMPARE(seen->checked.last(), false);
        QCOMPARE(session.Lines(), before);
        list->setCurrentIndex(list->model()->index(0, 0));

        std::ofstream(path.toStdString(), std::ios::binary | std::ios::app)
            << "[Mar 4, 2014 9:00:00 PM] Mission: net/dogfight/Arena/Sky.mis is Playing\r\n"
               "[9:02:00 PM] Alpha:Lynx-1C seat occupied by Alpha at 1 2\r\n"
               "[9:20:00 PM] Alpha:Lynx-1C landed at 3 4\r\n"
               "[9:21:00 PM] Alpha has left\r\n";
        QTRY_COMPARE_WITH_TIMEOUT(session.Lines().size(), 3, 5000);
        QCOMPARE(session.Lines().mid(0, 2), before);
        QCOMPARE(
            session.Lines(),
            CoreLines(path, "Alpha", std::vector<int>(std::begin(kToggles), std::end(kToggles))));
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
        QCOMPARE(list->indexAt(QPoint(0, 0)).row(), 0);

        seen = UseReportMenu(session.window, MenuRequest::MenuKey, QString());
        QVERIFY(seen);
        QCOMPARE(seen->checked.last(), true);
        // Another pilot: following stops.
        session.Choose("bravo");
        seen = UseReportMenu(session.window, MenuRequest::MenuKey, QString());
        QVERIFY(seen);
        QCOMPARE(seen->checked.last(), false);
        QVERIFY(user.boxes.empty());
    }

    // "Logbook Page..." writes the page the command line's summary --format html --combat
    // writes, at the place chosen (the log's name with .html offered), and shows it in the
    // browser.
    void logbookPage() {
        const QString path = Path("modes.lst");
        WriteBytes(path, testing::kModesLog);
        const QString page = Path("kite page.html");
        QFile::remove(page);
        BrowserCatcher browser;
        QDesktopServices::setUrlHandler("file", &browser, "Open");
        User user;
        Session session(path);
        QVERIFY(session.Start());
        session.Choose("Kite");
        for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION}) session.Click(id);
        QString offered;
        user.chooserAnswers.push_back([&](QFileDialog& chooser) {
            auto* edit = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            offered = QDir(chooser.directory()).filePath(edit->text());
            User::Types(page)(chooser);
        });
        const std::optional<SeenMenu> seen =
            UseReportMenu(session.window, MenuRequest::RightClick, "Logbook Page...");
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(seen);
        QCOMPARE(seen->texts,
                 QStringList({"Missions in every folder", "Every sortie", "Follow the Log"}));
        QCOMPARE(seen->commands, QStringList({"Logbook Page..."}));
        QVERIFY(seen->notes.isEmpty());
        QCOMPARE(user.choosers.size(), std::size_t(1));
        QCOMPARE(user.choosers[0].title, QString("Logbook Page"));
        QCOMPARE(QFileInfo(offered).absoluteFilePath(),
                 QFileInfo(Path("modes.html")).absoluteFilePath());
        QVERIFY2(user.boxes.empty(), qPrintable(user.Texts().join("; ")));
        QCOMPARE(browser.opened, QList<QUrl>({QUrl::fromLocalFile(page)}));

        QProcess cli;
        cli.start(QCoreApplication::applicationDirPath() + "/../../sortiebook-cli",
                  {"summary", path, "--pilot", "Kite", "--format", "html", "--combat"});
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(ReadBytes(page), cli.readAllStandardOutput().toStdString());
    }

    // A page that cannot be written is a box naming the file and the reason; the note on an
    // empty list is the menu's first item, greyed.
    void logbookPageFailureAndEmptyListNote() {
        const QString path = Path("modes.lst");
        WriteBytes(path, testing::kModesLog);
        User user;
        Session session(path);
        QVERIFY(session.Start());
        session.Choose("Kite");
        session.Click(IDC_OPT_COOP);  // coop only: Kite flies dogfights
        QVERIFY(session.Lines().isEmpty());
        const QString missing = Path("no folder/kite.html");
        user.chooserAnswers.push_back(User::Types(missing));
        const std::optional<SeenMenu> seen =
            UseReportMenu(session.window, MenuRequest::MenuKey, "Logbook Page...");
        QVERIFY(seen);
        QCOMPARE(seen->notes,
                 QStringList({"'Kite' flies only in dogfight missions, a kind not asked for: try "
                              "without --coop"}));
        QCOMPARE(seen->texts.size(), 3);
        QCOMPARE(user.Texts(), QStringList({"Cannot create " + QDir::toNativeSeparators(missing) +
                                            ": No such file or directory"}));
        QCOMPARE(user.boxes[0].icon, QMessageBox::Warning);
        QVERIFY(!QFileInfo::exists(Path("no folder")));
    }

    void saveToFile_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("useTabs");
        QTest::addColumn<int>("reply");  // to the overwrite question
        QTest::addColumn<bool>("written");
        QTest::newRow("new name, tabs") << false << true << 0 << true;
        QTest::newRow("new name, blanks") << false << false << 0 << true;
        QTest::newRow("existing, Yes") << true << true << int(QMessageBox::Yes) << true;
        QTest::newRow("existing, No") << true << true << int(QMessageBox::No) << false;
        QTest::newRow("existing, Cancel") << true << true << int(QMessageBox::Cancel) << false;
    }

    void saveToFile() {
        QFETCH(bool, exists);
        QFETCH(bool, useTabs);
        QFETCH(int, reply);
        QFETCH(bool, written);
        const QString target = Path("report.lst");
        QFile::remove(target);
        if (exists) WriteBytes(target, "old report\r\n");

        User user;
        Session session(logPath_);
        QVERIFY(session.Start());
        session.Choose("Alpha");
        for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_DATE, IDC_OPT_STATUS}) {
            session.Click(id);
        }
        const QStringList screen = session.Lines();
        QCOMPARE(screen.size(), 2);
        if (!useTabs) session.Click(IDC_USE_TABS);

        if (reply) user.replies.push_back(QMessageBox::StandardButton(reply));
        user.chooserAnswers.push_back(User::Types(target));
        session.Click(IDC_SAVE_TO_FILE);

        QCOMPARE(user.choosers.size(), std::size_t(1));
        const User::SeenChooser& chooser = user.choosers[0];
        QCOMPARE(chooser.title, QString("Save As"));
        QCOMPARE(chooser.filters, QStringList({"lst Files (*.lst)", "All Files (*)"}));
        QCOMPARE(chooser.selectedFilter, QString("lst Files (*.lst)"));
        QCOMPARE(chooser.mode, QFileDialog::AnyFile);
        QVERIFY(!chooser.modal);
        QVERIFY(!chooser.owned);
        QVERIFY(chooser.mainWindowEnabled);
        QCOMPARE(session.dialog.m_savePath, FromQString(target));

        // Only the program's own question, and only for a file that exists.
        if (exists) {
            QCOMPARE(user.boxes.size(), std::size_t(1));
            QCOMPARE(user.boxes[0].text, "WARNING: Overwrite " + target + "?");
            QCOMPARE(user.boxes[0].caption, ProgramName());
            QCOMPARE(user.boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(user.boxes[0].buttons,
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        } else {
            QVERIFY(user.boxes.empty());
        }
        QVERIFY(chooser.options.testFlag(QFileDialog::DontConfirmOverwrite));
        const char* separator = useTabs ? "\t" : "    ";
        std::string expected;
        for (const QString& line : screen) {
            expected += QString(line).replace("    ", separator).toStdString() + "\r\n";
        }
        QCOMPARE(ReadBytes(target), written ? expected : std::string("old report\r\n"));
        QCOMPARE(session.Lines(), screen);
        QCOMPARE(session.dialog.m_separator, WideText(u"    "));
    }

    void saveToFileThatCannotBeCreated() {
        testing::ForwardingFiles files;
        files.createForWriting = [](const auto&, FileError*) -> std::unique_ptr<OutputFile> {
            return nullptr;
        };
        // A new name: no overwrite question comes first.
        const QString target = Path("not created.lst");
        User user;
        Session session(logPath_, files);
        QVERIFY(session.Start());
        user.chooserAnswers.push_back(User::Types(target));
        session.Click(IDC_SAVE_TO_FILE);
        QCOMPARE(user.Texts(), QStringList({"Error creating " + target}));
        QCOMPARE(user.boxes[0].caption, ProgramName());
        QCOMPARE(user.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(user.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!session.dialog.m_writingToFile);
    }

    // Enter with the focus on a push button other than OK presses that button.
    void enterOnAPushButtonPressesIt_data() {
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("chooser");
        QTest::newRow("Read From") << IDC_READ_FROM << "Read From";
        QTest::newRow("Save to File") << IDC_SAVE_TO_FILE << "Save As";
    }

    void enterOnAPushButtonPressesIt() {
        QFETCH(int, focus);
        QFETCH(QString, chooser);
        User user;
        Session session(logPath_);
        QVERIFY(session.Start());
        QSignalSpy finished(&session.window, &QDialog::finished);
        QWidget* target = session.window.Control(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);  // the chooser is cancelled
        QCOMPARE(user.choosers.size(), std::size_t(1));
        QCOMPARE(user.choosers[0].title, chooser);
        QCOMPARE(finished.size(), 0);
        QVERIFY(session.window.isVisible());
    }

    void saveToFileCancelledTouchesNothing() {
        User user;
        Session session(logPath_);
        QVERIFY(session.Start());
        session.Click(IDC_SAVE_TO_FILE);  // the user cancels the chooser
        QCOMPARE(user.choosers.size(), std::size_t(1));
        QVERIFY(session.dialog.m_savePath.empty());
        QVERIFY(user.boxes.empty());
    }

    void readFrom() {
        User user;
        Session session;
        QVERIFY(session.Start());

        session.Click(IDC_READ_FROM);  // cancelled: nothing changes
        QCOMPARE(session.window.windowTitle(), QString("Sortiebook 1.3"));
        QCOMPARE(session.Combo()->count(), 0);

        // With a mission kind on, a report would show if the program's own selection of the
        // first name counted as the user's.
        session.Click(IDC_OPT_DOGFIGHT);
        user.chooserAnswers.push_back(User::Types(logPath_));
        session.Click(IDC_READ_FROM);
        QCOMPARE(user.choosers.size(), std::size_t(2));
        for (const User::SeenChooser& chooser : user.choosers) {
            QCOMPARE(chooser.title, QString("Read From"));
            QCOMPARE(chooser.filters, QStringList({"lst Files (*.lst)", "All Files (*)"}));
            QCOMPARE(chooser.selectedFilter, QString("lst Files (*.lst)"));
            QCOMPARE(chooser.mode, QFileDialog::ExistingFile);
            QCOMPARE(chooser.acceptMode, QFileDialog::AcceptOpen);
            QVERIFY(!chooser.owned);
            QVERIFY(chooser.mainWindowEnabled);
        }
        QCOMPARE(session.window.windowTitle(), "Sortiebook ver 1.3 - " + logPath_);
        QCOMPARE(session.Pilots(), kSortedPilots);
        QCOMPARE(session.Combo()->currentIndex(), 0);
        QVERIFY(session.Lines().isEmpty());
        QVERIFY(user.boxes.empty());
    }

    void unreadableLogIsReported() {
        User user;
        const QString missing = Path("no such folder/events.lst");
        Session session(missing);
        QVERIFY(session.Start());
        QCOMPARE(user.Texts(), QStringList({"Error opening '" + missing + "' for name list"}));
        QCOMPARE(user.boxes[0].caption, ProgramName());
        QCOMPARE(user.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(user.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The dialog opens all the same, with empty lists and the path kept.
        QVERIFY(session.window.isVisible());
        QCOMPARE(session.Combo()->count(), 0);
        QCOMPARE(session.dialog.m_logPath, FromQString(missing));
    }

    void failureInsideAHandlerIsShown_data() {
        QTest::addColumn<int>("failOnOpen");  // 1: in the initialisation; 2: in a toggle's run
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        const int warning = QMessageBox::Warning;
        const int critical = QMessageBox::Critical;
        const QString invalid =
            QString::fromStdString(std::make_error_code(std::errc::invalid_argument).message());
        QTest::newRow("initialisation, out of memory") << 1 << true << "Out of memory." << warning;
        QTest::newRow("initialisation, invalid argument") << 1 << false << invalid << critical;
        QTest::newRow("toggle, out of memory") << 2 << true << "Out of memory." << warning;
        QTest::newRow("toggle, invalid argument") << 2 << false << invalid << critical;
    }

    void failureInsideAHandlerIsShown() {
        QFETCH(int, failOnOpen);
        QFETCH(bool, outOfMemory);
        QFETCH(QString, text);
        QFETCH(int, icon);
        testing::ForwardingFiles files;
        int opens = 0;
        files.openForReading = [&](const auto& path, FileError* error) {
            if (++opens == failOnOpen) {
                if (outOfMemory) throw std::bad_alloc();
                throw std::system_error(std::make_error_code(std::errc::invalid_argument));
            }
            return NativeFileSystem().OpenForReading(path, error);
        };
        User user;
        Session session(logPath_, files);
        QVERIFY(session.Start());
        session.Click(IDC_OPT_COOP);
        QCOMPARE(user.Texts(), QStringList({text}));
        QCOMPARE(int(user.boxes[0].icon), icon);
        QCOMPARE(user.boxes[0].caption, ProgramName());

        // The program keeps running: the next action works.
        session.Click(IDC_OPT_DOGFIGHT);
        if (failOnOpen == 1) {
            QCOMPARE(session.Combo()->count(), 0);
        } else {
            QCOMPARE(session.Lines(),
                     CoreLines(logPath_, "Alpha", {IDC_OPT_COOP, IDC_OPT_DOGFIGHT}));
            QCOMPARE(session.Lines().size(), 2);
        }
        QCOMPARE(user.boxes.size(), std::size_t(1));
        QVERIFY(session.window.isVisible());
    }

    void waitCursorWhileTheLogIsRead() {
        testing::ForwardingFiles files;
        std::vector<Qt::CursorShape> cursorsWhileReading;
        files.afterRead = [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            cursorsWhileReading.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        };
        User user;
        Session session(logPath_, files);
        QVERIFY(session.Start());
        session.Click(IDC_OPT_DOGFIGHT);
        QVERIFY(cursorsWhileReading.size() >= 2);  // the roster and the report
        for (const Qt::CursorShape shape : cursorsWhileReading) {
            QCOMPARE(shape, Qt::WaitCursor);
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void closingKeysAndButtons_data() {
        QTest::addColumn<int>("focus");  // control id, or 0 for none
        QTest::addColumn<int>("key");    // or 0 for a click on `focus`
        QTest::addColumn<int>("result");
        QTest::newRow("Enter on the report list") << IDC_REPORT_LIST << int(Qt::Key_Return) << IDOK;
        QTest::newRow("Enter on a toggle") << IDC_OPT_DATE << int(Qt::Key_Return) << IDOK;
        QTest::newRow("Enter on the pilot list") << IDC_PILOT_NAME << int(Qt::Key_Enter) << IDOK;
        QTest::newRow("Escape") << IDC_REPORT_LIST << int(Qt::Key_Escape) << IDCANCEL;
        QTest::newRow("OK clicked") << IDOK << 0 << IDOK;
        QTest::newRow("Cancel clicked") << IDCANCEL << 0 << IDCANCEL;
    }

    void closingKeysAndButtons() {
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        User user;
        Session session(logPath_);
        QVERIFY(session.Start());
        QSignalSpy finished(&session.window, &QDialog::finished);
        QWidget* target = session.window.Control(focus);
        if (key == 0) {
            session.Click(focus);
        } else {
            target->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), target);
            QTest::keyClick(target, Qt::Key(key));
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!session.window.isVisible());
        for (const int id : kToggles) QVERIFY(!session.Button(id)->isChecked());
    }

    // The start-up as the program runs it: the arguments joined into the command line, the
    // dialog run modally until Cancel.
    void startApplicationRunsTheDialogUntilItCloses() {
        User user;
        QStringList seenPilots;
        QString seenTitle;
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<HangarWindow*>(top);
                if (!window || !window->isVisible()) continue;
                auto* combo = qobject_cast<QComboBox*>(window->Control(IDC_PILOT_NAME));
                for (int i = 0; i < combo->count(); ++i) seenPilots << combo->itemText(i);
                seenTitle = window->windowTitle();
                QTest::mouseClick(window->Control(IDCANCEL), Qt::LeftButton);
            }
        });
        CHangarApp app({"sortiebook", logPath_.section(' ', 0, 0), logPath_.section(' ', 1)});
        QCOMPARE(app.StartApplication(), false);
        QCOMPARE(seenPilots, kSortedPilots);
        QCOMPARE(seenTitle, QString("Sortiebook 1.3"));
        QVERIFY(user.boxes.empty());
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("logPath");
        QTest::newRow("no argument") << QStringList{"/usr/bin/sortiebook"} << "\"sortiebook.exe\""
                                     << "";
        QTest::newRow("one path") << QStringList{"sortiebook", "/logs/a.lst"}
                                  << "\"sortiebook.exe\" /logs/a.lst"
                                  << "/logs/a.lst";
        QTest::newRow("path split at its blanks")
            << QStringList{"./sortiebook", "/my logs/a", "b.lst"}
            << "\"sortiebook.exe\" /my logs/a b.lst"
            << "/my logs/a b.lst";
        QTest::newRow("program name with a blank")
            << QStringList{"/opt/sortie book", "/logs/a.lst"} << "\"sortie book.exe\" /logs/a.lst"
            << "/logs/a.lst";
        QTest::newRow("quoted path")
            << QStringList{"sortiebook", "\"/logs/a.lst\""} << "\"sortiebook.exe\" \"/logs/a.lst\""
            << "/logs/a.lst";
        QTest::newRow("path holding .exe") << QStringList{"sortiebook", "/data/x.exe.d/a.lst"}
                                           << "\"sortiebook.exe\" /data/x.exe.d/a.lst"
                                           << "/data/x.exe.d/a.lst";
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, commandLine);
        QFETCH(QString, logPath);
        const WideText line = JoinCommandLine(arguments);
        QCOMPARE(ToQString(line), commandLine);
        QCOMPARE(ToQString(LogPathInCommandLine(line)), logPath);
    }

    // The list's horizontal scroll bar reaches the end of its widest line, wherever it is.
    void reportListScrollsToItsWidestLine() {
        const QString longName = QString("net/dogfight/") + QString("W").repeated(200) + ".mis";
        std::string log;
        for (int i = 0; i < 30; ++i) {
            const std::string name = i == 17 ? longName.toStdString() : "net/dogfight/a.mis";
            log += "[Mar 3, 2014 8:00:00 PM] Mission: " + name + " is Playing\r\n" +
                   "[8:02:00 PM] Ace:Lynx-1C seat occupied by Ace at 1 2\r\n" +
                   "[8:30:00 PM] Mission END\r\n";
        }
        const QString path = Path("wide.lst");
        WriteBytes(path, log);
        User user;
        Session session(path);
        QVERIFY(session.Start());
        session.Click(IDC_OPT_DOGFIGHT);
        session.Click(IDC_OPT_MISSION);
        QCOMPARE(session.Lines().size(), 30);
        QListView* list = session.List();
        QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
        const int widest = list->fontMetrics().horizontalAdvance(session.Lines()[17]);
        QVERIFY2(list->horizontalScrollBar()->maximum() + list->viewport()->width() >= widest,
                 qPrintable(QString("%1 + %2 < %3")
                                .arg(list->horizontalScrollBar()->maximum())
                                .arg(list->viewport()->width())
                                .arg(widest)));
    }

    // 100,000 report lines through the real list: the time of a rebuild (the list emptied and
    // filled again, the log read once more) and the first paint after it. Measured, not asserted.
    void benchmarkHundredThousandLines() {
        const int missions = 100000;
        std::string log;
        log.reserve(static_cast<std::size_t>(missions) * 140);
        for (int i = 0; i < missions; ++i) {
            log +=
                "[Mar 3, 2014 8:00:00 PM] Mission: net/dogfight/Arena/Sky.mis is Playing\n"
                "[8:02:00 PM] Ace:Lynx-1C seat occupied by Ace at 1 2\n"
                "[8:30:00 PM] Mission END\n";
        }
        const QString path = Path("big.lst");
        WriteBytes(path, log);
        User user;
        Session session(path);
        QVERIFY(session.Start());
        // The columns first, while no mission kind is on, so the report is built once here.
        for (const int id : kToggles) {
            if (id != IDC_OPT_COOP && id != IDC_OPT_DOGFIGHT) session.Click(id);
        }
        session.Click(IDC_OPT_DOGFIGHT);
        QCOMPARE(session.List()->model()->rowCount(), missions);

        QElapsedTimer timer;
        timer.start();
        session.Click(IDC_USE_TABS);  // reruns the report
        const qint64 rebuild = timer.restart();
        session.List()->repaint();
        const qint64 paint = timer.elapsed();
        qInfo("%d report lines: rebuild %lld ms, first paint %lld ms", missions, rebuild, paint);
        QCOMPARE(session.List()->model()->rowCount(), missions);
    }
    // A rebuild that runs long enough (shortened here) shows the share of the log read in the
    // real title, with the wait cursor, while the window keeps painting; the title then comes
    // back as it was.
    void longRebuildShowsProgressInTheTitle() {
        std::string log;
        std::size_t repeats = 0;
        for (; log.size() < (std::size_t{2} << 20); ++repeats) log += kLog;
        const QString path = Path("long.lst");
        WriteBytes(path, log);
        User user;
        Session session(path);
        QVERIFY(session.Start());
        session.Choose("Alpha");
        session.Click(IDC_OPT_COOP);
        const QString title = session.window.windowTitle();
        QCOMPARE(title, QString("Sortiebook 1.3"));
        session.dialog.m_progressPacing = {std::chrono::milliseconds(0),
                                           std::chrono::milliseconds(0), 1};
        QStringList titles;
        QList<bool> waitCursor;
        PaintCounter counter;
        int paintsBefore = -1;
        connect(&session.window, &QWidget::windowTitleChanged, [&](const QString& shown) {
            titles << shown;
            const QCursor* cursor = QApplication::overrideCursor();
            waitCursor << (cursor && cursor->shape() == Qt::WaitCursor);
            if (paintsBefore < 0) paintsBefore = counter.paints;
            session.window.update();
        });
        session.window.installEventFilter(&counter);
        session.Click(IDC_OPT_DOGFIGHT);
        session.window.removeEventFilter(&counter);

        QCOMPARE(session.Lines().size(), qsizetype(2 * repeats));
        QCOMPARE(session.window.windowTitle(), title);
        QVERIFY(titles.size() >= 4);
        QCOMPARE(titles.last(), title);
        const QRegularExpression progress("^Sortiebook 1\\.3 - (\\d+) %$");
        int previous = 0;
        for (qsizetype i = 0; i + 1 < titles.size(); ++i) {
            const QRegularExpressionMatch match = progress.match(titles[i]);
            QVERIFY2(match.hasMatch(), qPrintable(titles[i]));
            QVERIFY(match.captured(1).toInt() > previous);
            previous = match.captured(1).toInt();
            QVERIFY(waitCursor[i]);
        }
        QCOMPARE(previous, 100);
        QVERIFY2(counter.paints > paintsBefore, "the window painted while the log was read");
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // With SORTIEBOOK_BENCH_LOG naming a log: times rebuilds of its busiest pilot's report
    // (both kinds, every column) through the real window, and the command line's report of
    // the same log (SORTIEBOOK_BENCH_CLI, else the build's sortiebook-cli), and prints the
    // ratio of their medians. SORTIEBOOK_BENCH_RUNS rebuilds (5). Measured, not asserted.
    void benchmarkBigLog() {
        const QString log = qEnvironmentVariable("SORTIEBOOK_BENCH_LOG");
        if (log.isEmpty()) QSKIP("SORTIEBOOK_BENCH_LOG names no log to time");
        const int runs = qEnvironmentVariableIntValue("SORTIEBOOK_BENCH_RUNS") > 0
                             ? qEnvironmentVariableIntValue("SORTIEBOOK_BENCH_RUNS")
                             : 5;
        QString cli = qEnvironmentVariable("SORTIEBOOK_BENCH_CLI");
        if (cli.isEmpty()) cli = QCoreApplication::applicationDirPath() + "/../../sortiebook-cli";
        const QString pilot = BusiestPilot(log);
        QVERIFY(!pilot.isEmpty());

        User user;
        Session session(log);
        QVERIFY(session.Start());
        CHangarDlg& dialog = session.dialog;
        for (bool* on :
             {&dialog.m_optCoop, &dialog.m_optDate, &dialog.m_optMission, &dialog.m_optTime,
              &dialog.m_optElapsed, &dialog.m_optAircraft, &dialog.m_optStatus}) {
            *on = true;
        }
        const int row = session.Combo()->findText(pilot, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(row >= 0);
        session.Combo()->setCurrentIndex(row);
        session.Click(IDC_OPT_DOGFIGHT);
        const int lines = session.List()->model()->rowCount();

        // A rebuild as the user sees it: the click, then the events it leaves (the list's
        // layout, its painting) until none is left.
        auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        };
        settle();
        std::vector<double> wall, cpu, command;
        for (int i = 0; i < runs; ++i) {
            for (const int id : {IDC_USE_TABS, IDC_OPT_MISSION, IDC_OPT_MISSION}) {
                QElapsedTimer timer;
                timer.start();
                const std::clock_t cpuStart = std::clock();
                session.Click(id);  // reruns the report
                session.List()->repaint();
                settle();
                cpu.push_back(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
                wall.push_back(double(timer.nsecsElapsed()) / 1e9);
            }
            QCOMPARE(session.List()->model()->rowCount(), lines);

            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            process.start(cli, {"report", log, "--pilot", pilot});
            QVERIFY2(process.waitForFinished(-1), qPrintable(cli));
            command.push_back(double(timer.nsecsElapsed()) / 1e9);
            QCOMPARE(process.exitCode(), 0);
        }
        qInfo(
            "%s: %d lines of %s; medians of %zu rebuilds: %.3f s (cpu %.3f s), of %d "
            "sortiebook-cli reports: %.3f s; rebuild / command line %.2f",
            qPrintable(log), lines, qPrintable(pilot), wall.size(), Median(wall), Median(cpu), runs,
            Median(command), Median(wall) / Median(command));
    }
};

}  // namespace sortiebook

QTEST_MAIN(sortiebook::HangarWindowTest)
#include "HangarWindowTests.moc"
