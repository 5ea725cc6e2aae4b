#pragma once

#include "app/IProjectDialogs.h"
#include "app/Window1Host.h"
#include "app/WindowSplash.h"
#include "controls/ScriptedDialogs.h"
#include "support/Fakes.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A path the program cannot open as a project, and the reason it gives.
struct Unopenable {
    QString path;
    QString reason;
};
// Made on disk in folder, as a user meets them: a mistyped path, a folder,
// a text file, another program's SQLite database, a database with a view
// in place of a project's table, a project with a damaged page.
QList<Unopenable> makeUnopenableFiles(const QString& folder);
// Runs statements on a database file (made when missing), as a user with the
// sqlite3 tool would.
void runSqlOnFile(const QString& path, const QString& statements);
QByteArray fileBytes(const QString& path);

// File and folder dialogs answered from a script; an empty script cancels.
class ScriptedProjectDialogs : public IProjectDialogs {
public:
    QString chooseProjectToOpen(QWidget*) override { return next(openAnswers, openAsked); }
    QString chooseProjectSaveTarget(QWidget*) override { return next(saveAnswers, saveAsked); }
    QString chooseFolder(QWidget*, const QString& title, const QString& caption,
                         const QString& start) override {
        folderRequests << (title + QLatin1Char('|') + caption + QLatin1Char('|') + start);
        int ignored = 0;
        return next(folderAnswers, ignored);
    }
    QString chooseAnyFile(QWidget*) override {
        int ignored = 0;
        return next(anyFileAnswers, ignored);
    }
    QStringList openAnswers, saveAnswers, folderAnswers, anyFileAnswers, folderRequests;
    int openAsked = 0;
    int saveAsked = 0;

private:
    static QString next(QStringList& answers, int& asked) {
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

// The application object with its real start and main windows (offscreen;
// the main window's media players are fakes with a virtual clock), scripted
// questions and file dialogs, a home folder of its own (so the preferences
// file is the test's) and a fresh working state from the start window's
// opening.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets closed windows go.
    static void flushDeletes();
    // A project file with one track and markers stored selected.
    QString writeProject(const QString& name, int markers);
    // Rows of a table in the working database / in a project file.
    static qint64 rows(const QString& table);
    static qint64 rowsInFile(const QString& file, const QString& table);
    QStringList recentFiles() const;

    std::unique_ptr<QTemporaryDir> home;
    QByteArray savedHome;
    RecordingMessages messages;
    ScriptedDialogs questions;
    ScriptedProjectDialogs files;
    StartWindowHost startWindow;
    Window1Host mainWindow;
    int quits = 0;
};
