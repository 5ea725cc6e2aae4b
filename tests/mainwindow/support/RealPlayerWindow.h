#pragma once

#include "core/global/SystemLog.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/support/Window1Fixture.h"

#include <QStringList>

// The main window on the real players (GStreamer), with the program's log
// kept, for the tests that read how the transport's starts went.
class RealPlayerWindow : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
        SystemLog::setSink([this](const QString& line) { log << line; });
    }
    void TearDown() override {
        Window1Fixture::TearDown();
        SystemLog::setSink(nullptr);
    }
    // Lines of the log that tell of a start that waited for the primary
    // player to its limit.
    QStringList startsGivenUp() const {
        QStringList found;
        for (const QString& line : log)
            if (line.contains(QStringLiteral("did not reach their places")))
                found << line;
        return found;
    }

    QStringList log;
};
