#include "app/ApplicationStartup.h"
#include "player/PipelinePlayer.h"

#include <QApplication>
#include <optional>

namespace {
// How long the end of the program waits for the players' threads to take
// their pipelines down.
constexpr int kPlayersEndMs = 1500;
} // namespace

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
    int code = 0;
    {
        ApplicationStartup startup(app);
        startup.start(arguments, &handOver);
        code = app.exec();
    }
    // The windows and their players have gone: their threads are joined
    // with their pipelines down while the application is still there, and
    // none reports to it after.
    PipelinePlayer::endPlayerThreads(kPlayersEndMs);
    return code;
}
