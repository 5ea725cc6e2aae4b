#include "core/global/MediaEnvironment.h"
#include "support/HangReport.h"
#include "support/IsolatedHome.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The players of the tests choose their output as the program's do.
    prepareMediaEnvironment();
    QApplication app(argc, argv);
    startHangReport();
    startCrashReport();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
