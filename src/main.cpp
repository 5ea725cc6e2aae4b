#include "app/ApplicationStartup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    ApplicationStartup::prepareEnvironment();
    QApplication app(argc, argv);
    ApplicationStartup startup(app);
    startup.start(QCoreApplication::arguments());
    return app.exec();
}
