#include "app/ApplicationStartup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    ApplicationStartup::prepareEnvironment();
    QApplication app(argc, argv);
    // A project opened from the file manager while the program runs goes
    // to the running program.
    if (ApplicationStartup::handToRunningProgram(QCoreApplication::arguments()))
        return 0;
    ApplicationStartup startup(app);
    startup.start(QCoreApplication::arguments());
    return app.exec();
}
