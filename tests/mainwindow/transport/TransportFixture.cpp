/*
 * Runs the main window on fake players and scripted dialogs, so that transport tests can check the
 * exact order of player calls. Each player writes a call to the shared log and then passes it to
 * its base class. The dialogs and the player factory are installed in SetUp, before a test opens
 * its window. Opening with a track completes the database row first, then opens the window, stops
 * its timers and empties the logs, so a test starts from silence and moves time itself.
 */
#include "mainwindow/transport/TransportFixture.h"

#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantList>

namespace {
// Twelve significant digits without trailing zeros: 15.0 becomes "15" and 19 + 29/30 becomes
// "19.9666666667". Tests compare these texts exactly, so a change here changes their expected
// logs.
QString number(double v) {
    return QString::number(v, 'g', 12);
}
} // namespace

// The entry is written before the base call, so whatever that call sets off is logged after it.
// The other overrides keep the same order.
void LoggingPlayer::setPosition(double seconds) {
    *m_log << m_role + QStringLiteral(":setPosition(") + number(seconds) + QLatin1Char(')');
    FakeMoviePlayer::setPosition(seconds);
}

void LoggingPlayer::Play() {
    *m_log << m_role + QStringLiteral(":Play");
    FakeMoviePlayer::Play();
}

void LoggingPlayer::Stop() {
    *m_log << m_role + QStringLiteral(":Stop");
    FakeMoviePlayer::Stop();
}

void LoggingPlayer::setRate(double rate) {
    *m_log << m_role + QStringLiteral(":setRate(") + number(rate) + QLatin1Char(')');
    FakeMoviePlayer::setRate(rate);
}

void LoggingPlayer::playOnClock(PlayerClock& clock, double offset) {
    *m_log << m_role + QStringLiteral(":playOnClock(") + number(offset) + QLatin1Char(')');
    FakeMoviePlayer::playOnClock(clock, offset);
}

bool LoggingPlayer::open(const QString& file, double knownDurationSec) {
    *m_log << m_role + QStringLiteral(":open(") + file + QLatin1Char(')');
    return FakeMoviePlayer::open(file, knownDurationSec);
}

// The request is kept for the test to read. There is no queue of answers here as there is for the
// popup; the reply is always an empty string.
QString TransportDialogs::messageDialog(const MessageDialogRequest& request) {
    messageRequests << request;
    return QString();
}

PopupEntryResult TransportDialogs::popupEntry(const PopupEntryRequest& request) {
    popupRequests << request;
    if (!popupAnswers.isEmpty())
        return popupAnswers.dequeue();
    // A test that queued too few answers gets a cancelled entry instead of a wait for input.
    PopupEntryResult closed;
    closed.Cancelled = true;
    return closed;
}

// Answers are taken in the order they were queued, so this has to be called before the command
// that opens the popup.
void TransportDialogs::typeAndReturn(const QString& text) {
    PopupEntryResult r;
    r.dataEntered = text;
    r.EnterPressed = true;
    popupAnswers.enqueue(r);
}

void TransportDialogs::escape() {
    PopupEntryResult r;
    r.Cancelled = true;
    popupAnswers.enqueue(r);
}

void TransportFixture::SetUp() {
    Window1Fixture::SetUp();
    // Installed after the base set-up, so these dialogs are the ones in force.
    Dialogs::set(&popups);
    Window1::setPlayerFactory([this](MoviePlayerRole role) {
        // The role's numeric value is the index, so the names must stand in the order of the enum.
        static const char* const names[] = {"primary", "secondary", "tertiary", "primaryLeft"};
        auto* p = new LoggingPlayer(QString::fromLatin1(names[static_cast<int>(role)]), &log);
        // Roles may be created in any order. The list is padded with nulls up to the index, which
        // is why clearLogs tests each entry.
        while (players.size() <= static_cast<int>(role))
            players << nullptr;
        players[static_cast<int>(role)] = p;
        return p;
    });
}

void TransportFixture::TearDown() {
    Window1Fixture::TearDown();
}

// Only the file name is kept, so "/media/second.mov" becomes second.mov in the temporary folder.
// An existing file is reused, and two paths with the same name share one file.
QString TransportFixture::mediaFile(const QString& name) {
    const QString path = media.file(QFileInfo(name).fileName());
    QFile file(path);
    if (!file.exists()) {
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("media");
    }
    return path;
}

Window1* TransportFixture::openWithTrack(const TrackSetup& t) {
    trackId =
        addTrack(QStringLiteral("Intro"), 1, mediaFile(QStringLiteral("intro.mov")), t.duration, t.frameRate);
    const QString secondDuration = QStringLiteral("TRACK_FILEPATH_SECONDARY_PROBE_DURATION");
    // This must come before openWindow, which loads the track from the row. An empty path is
    // stored as NULL, and both probe durations take the track's own length. The values must follow
    // the order of the placeholders.
    EXPECT_TRUE(ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE TRACK_LIST SET TRACK_OFFSET = ?, TRACK_FILEPATH_SECONDARY = ?, "
                       "TRACK_FILE_SECONDARY_OFFSET = ?, TRACK_FILEPATH_TERTIARY = ?, "
                       "TRACK_FILE_TERTIARY_OFFSET = ?, TRACK_AUDIO_SETTING = ?, ") +
            secondDuration + QStringLiteral(" = ?, TRACK_FILEPATH_TERTIARY_PROBE_DURATION = ? WHERE ID = ?"),
        {t.offset, t.secondary.isEmpty() ? QVariant() : QVariant(mediaFile(t.secondary)), t.secondaryOffset,
         t.tertiary.isEmpty() ? QVariant() : QVariant(mediaFile(t.tertiary)), t.tertiaryOffset,
         t.audioSetting, t.duration, t.duration, trackId}));
    openWindow();
    Window1Form& f = window->form();
    // Nothing moves unless a test fires it.
    for (ModeTimer* timer : {f.TimerClockUpdater, f.TimerClockUpdaterSlow, f.TimerDrawTimelineBuffer,
                             f.TimerDrawTimelineVisability, f.TimerUpdateClosebutton, f.SyncMarkersTimer,
                             f.URLCheckUpdatesTimer, f.TimerClearLozengeHighlight})
        timer->setRunMode(ModeTimer::Off);
    f.TimerKeyShift->stop();
    f.TimerKeyCommand->stop();
    f.TimerKeyAlt->stop();
    // Loading the track calls the players too. Clearing comes last, so a test's log begins with
    // its own calls.
    clearLogs();
    messages.clear();
    popups.popupRequests.clear();
    popups.messageRequests.clear();
    return window;
}

qint64 TransportFixture::typeOfLane(qint64 lane) const {
    return window->state().dCurrentMarkerTypes2.value(QString::number(lane));
}

// Writes only to the database, on the track made by openWithTrack, which must have run. The list
// on screen changes only after rebuildList.
qint64 TransportFixture::addMarker(double position, qint64 typeLane, const QString& label) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), trackId);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), typeOfLane(typeLane));
    row.setTextColumn(QStringLiteral("NOTE"), label);
    row.setTextColumn(QStringLiteral("M_SELECTED"), QStringLiteral("False"));
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

void TransportFixture::rebuildList() {
    window->markers().UpdateMarkersToListbox();
}

double TransportFixture::storedPosition(qint64 markerId) const {
    return ModuleDatabase::dbaSingleDoubleQuery(QStringLiteral("MARKERS"), QStringLiteral("ID"), markerId,
                                                QStringLiteral("POSITION"), QString());
}

void TransportFixture::tickClock() {
    // Calls the timer's handler directly, as openWithTrack has switched the timer off.
    window->transport().TimerClockUpdater_Action();
}

void TransportFixture::clearLogs() {
    log.clear();
    for (const auto& p : players)
        if (p)
            p->calls.clear();
}
