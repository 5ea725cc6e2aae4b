/*
 * Puts the model's global services into a known state around each test and gives the tests short
 * ways to look into the database. SetUp points the track view, application folder and log at
 * objects of the fixture, and TearDown detaches them again, so nothing global refers to a fixture
 * that is gone. The database helpers go through the current ModuleDatabase connection, so they
 * follow a test that replaces it.
 */
#include "ModelFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"

#include <QFile>

void ModelFixture::SetUp() {
    CoreFixture::SetUp();
    ModelServices::setLoadedTrackView(&view);
    MediaTools::clearToolPathOverrides();
    MediaTools::resetLimits();
    MediaTools::setApplicationFolderOverride(temp.file(QStringLiteral("appdata/Vardelos")));
    SystemLog::setSink([this](const QString& line) { logLines << line; });
    App().SaveNeeded = false;
    ModuleGlobal::AutoBackupChangesToSave = false;
}

void ModelFixture::TearDown() {
    // The sink captures this, so it must go before the fixture does.
    SystemLog::setSink(nullptr);
    ModelServices::setLoadedTrackView(nullptr);
    MediaTools::clearToolPathOverrides();
    MediaTools::resetLimits();
    MediaTools::setApplicationFolderOverride(QString());
    CoreFixture::TearDown();
}

void ModelFixture::loadTrack(const Track& track) {
    view.track = track;
    mainWindow.trackLoaded = true;
    mainWindow.trackId = track.dbIndexID;
    mainWindow.frameRate = track.tcFrameRate;
    mainWindow.offset = track.tcOffset;
}

QVariant ModelFixture::cell(const QString& table, qint64 id, const QString& column) {
    // Names come from the tests themselves, never from data.
    Statement st = ModuleDatabase::myDB()->prepare(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") +
                                                   table + QStringLiteral(" WHERE ID = ?"));
    // Parameters count from 1, result columns from 0.
    st.bind(1, QVariant(id));
    return st.step() ? st.value(0) : QVariant();
}

QString ModelFixture::typeOf(const QString& table, qint64 id, const QString& column) {
    Statement st = ModuleDatabase::myDB()->prepare(QStringLiteral("SELECT typeof(") + column +
                                                   QStringLiteral(") FROM ") + table + QStringLiteral(" WHERE ID = ?"));
    st.bind(1, QVariant(id));
    // "<no row>" can't be confused with "null", which SQLite's typeof gives for an empty cell.
    return st.step() ? st.text(0) : QStringLiteral("<no row>");
}

qint64 ModelFixture::rowCount(const QString& table) {
    Statement st = ModuleDatabase::myDB()->prepare(QStringLiteral("SELECT count(*) FROM ") + table);
    return st.step() ? st.int64(0) : -1;
}

void ModelFixture::exec(const QString& sql, const QVariantList& params) {
    Statement st = ModuleDatabase::myDB()->prepare(sql);
    st.bindAll(params);
    st.exec();
}

QString ModelFixture::script(const QString& name, const QString& body) {
    const QString path = temp.file(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // Closing writes the text out; a script still open for writing could also be refused
    // execution.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
