// sortiebook [LOG]: the main dialog on Linux, with the log named on the command line.
#include <QApplication>

#include "app/qt/HangarApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    sortiebook::CHangarApp app(QApplication::arguments());
    app.StartApplication();
    return 0;
}
