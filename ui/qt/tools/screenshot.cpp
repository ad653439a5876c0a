// sortiebook-qt-screenshot OUT.png LOG PILOT [menu]: shows the Linux dialog with LOG, chooses
// PILOT, presses every toggle, and saves what the display shows of the window (run under
// Xvfb). With "menu", "Every sortie" is checked and the report list's menu is open; with
// "reason", the menu is open as the list stays empty (a pilot with no line), its note first; with
// "progress", the picture is taken while the last toggle's rebuild shows its progress (a log
// that takes over half a second to read), and the title then shown is printed.
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/qt/HangarApp.h"
#include "ui/HangarDlg.h"
#include "ui/qt/HangarWindow.h"
#include "ui/resource.h"

int main(int argc, char** argv) {
    using namespace sortiebook;
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool reason = arguments.size() == 5 && arguments[4] == QLatin1String("reason");
    const bool menu = arguments.size() == 5 && (arguments[4] == QLatin1String("menu") || reason);
    const bool progress = arguments.size() == 5 && arguments[4] == QLatin1String("progress");
    if (arguments.size() != 4 && !menu && !progress) {
        std::fprintf(
            stderr,
            "usage: sortiebook-qt-screenshot OUT.png LOG PILOT [menu | reason | progress]\n");
        return 2;
    }
    HangarWindow window(JoinCommandLine({"sortiebook", arguments[2]}));
    CHangarDlg dialog(window);
    window.Attach(dialog);
    window.Prepare();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "sortiebook-qt-screenshot: the window was not shown\n");
        return 1;
    }

    auto* combo = qobject_cast<QComboBox*>(window.Control(IDC_PILOT_NAME));
    const int row = combo->findText(arguments[3], Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        std::fprintf(stderr, "sortiebook-qt-screenshot: no pilot '%s' in the list\n", argv[3]);
        return 1;
    }
    // The user's choice in the list, as the list reports it.
    combo->setCurrentIndex(row);
    emit combo->activated(row);
    QPixmap shot;
    for (const int id : {IDC_OPT_DOGFIGHT, IDC_OPT_COOP, IDC_OPT_DATE, IDC_OPT_MISSION,
                         IDC_OPT_TIME, IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
        if (progress && id == IDC_OPT_STATUS) {
            // Taken at the window's next chance to paint after the title first shows progress.
            QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
                if (!shot.isNull() || !title.endsWith(QLatin1String(" %"))) return;
                QTimer::singleShot(0, [&window, &shot, title] {
                    if (!shot.isNull()) return;
                    shot = window.screen()->grabWindow(window.winId());
                    std::printf("%s\n", qPrintable(title));
                });
            });
        }
        QTest::mouseClick(window.Control(id), Qt::LeftButton);
    }
    QTest::qWait(200);  // lets the display catch up before it is read

    if (progress) {
        std::printf("%s\n", qPrintable(window.windowTitle()));
    } else if (!menu) {
        shot = window.screen()->grabWindow(window.winId());
    } else {
        if (!reason) dialog.OnMenuCommand(IDM_EVERY_SORTIE);
        // The menu is a window of its own: the picture is the part of the screen that shows
        // both, taken while the menu is open, which closes it afterwards.
        QTimer::singleShot(500, [&] {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QRect area = window.frameGeometry();
            if (open) area = area.united(open->geometry());
            shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            if (open) open->close();
        });
        auto* list = qobject_cast<QListView*>(window.Control(IDC_REPORT_LIST));
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                          list->viewport()->mapTo(&window, QPoint(160, 60)));
        QTest::qWait(100);
    }
    if (shot.isNull() || !shot.save(arguments[1], "PNG")) {
        std::fprintf(stderr, "sortiebook-qt-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
