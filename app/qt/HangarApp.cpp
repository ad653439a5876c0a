#include "app/qt/HangarApp.h"

#include <QFileInfo>

#include "ui/HangarDlg.h"
#include "ui/qt/HangarWindow.h"
#include "ui/qt/QtText.h"

namespace sortiebook {

WideText JoinCommandLine(const QStringList& arguments) {
    QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    name.remove(QLatin1Char('"'));
    // The program's own name ends in ".exe", as on Windows: the controller passes over the
    // program's name by way of its first ".exe", so a log path that holds one stays whole.
    if (!name.endsWith(QLatin1String(".exe"))) name += QLatin1String(".exe");
    QString line = QLatin1Char('"') + name + QLatin1Char('"');
    for (qsizetype i = 1; i < arguments.size(); ++i) line += QLatin1Char(' ') + arguments[i];
    return FromQString(line);
}

bool CHangarApp::StartApplication() {
    HangarWindow window(JoinCommandLine(arguments_));
    CHangarDlg dialog(window);
    window.Attach(dialog);
    window.Prepare();
    // The result (which button closed the dialog) is not needed.
    window.exec();
    return false;
}

}  // namespace sortiebook
