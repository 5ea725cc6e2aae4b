#include "app/ApplicationStartup.h"

#include <QApplication>
#include <optional>

int main(int argc, char* argv[]) {
    ApplicationStartup::prepareEnvironment();
    std::optional<ApplicationStartup::PlatformStartGuard> guard(std::in_place);
    QApplication app(argc, argv);
    guard.reset();
    const QByteArrayList arguments = ApplicationStartup::rawArguments(argc, argv);
    // One program per user: a start while the program runs hands it its
    // project, or brings it to the front, and ends here. The channel lives
    // as long as the program, which serves later starts through it.
    DocumentHandOver handOver;
    if (const std::optional<int> ended =
            ApplicationStartup::handToRunningProgram(handOver, arguments))
        return *ended;
    ApplicationStartup startup(app);
    startup.start(arguments, &handOver);
    return app.exec();
}
