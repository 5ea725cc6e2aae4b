#pragma once

#include "controls/IDialogs.h"
#include "mainwindow/support/Window1Fixture.h"

#include <QQueue>
#include <QStringList>
#include <ostream>

class Marker;

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A fake player that also writes its calls, named by its role, into one
// log shared by the four players, so that the order of calls across
// players can be read.
class LoggingPlayer : public FakeMoviePlayer {
    Q_OBJECT
public:
    LoggingPlayer(QString role, QStringList* log) : m_role(std::move(role)), m_log(log) {}
    void setPosition(double seconds) override;
    void Play() override;
    void Stop() override;
    void setRate(double rate) override;
    void playOnClock(PlayerClock& clock, double offset) override;
    bool open(const QString& file, double knownDurationSec = 0.0) override;

private:
    QString m_role;
    QStringList* m_log;
};

// The entry popup and the message dialog answered from a script: popup
// answers in order (none left: closed with Escape), every request kept.
class TransportDialogs : public IDialogs {
public:
    QString messageDialog(const MessageDialogRequest& request) override;
    PopupEntryResult popupEntry(const PopupEntryRequest& request) override;
    void standardMessage(const QString& text) override { standard << text; }

    // An entry confirmed with Return.
    void typeAndReturn(const QString& text);
    // An entry closed with Escape.
    void escape();

    QQueue<PopupEntryResult> popupAnswers;
    QList<PopupEntryRequest> popupRequests;
    QList<MessageDialogRequest> messageRequests;
    QStringList standard;
};

// The main window on logging players with one track loaded and every
// timer that would change the state behind a test's back stopped; the
// tests drive the timers with fire().
class TransportFixture : public Window1Fixture {
public:
    struct TrackSetup {
        double duration = 60.0;
        qint64 frameRate = 30;
        double offset = 0.0;
        QString secondary;
        double secondaryOffset = 0.0;
        QString tertiary;
        double tertiaryOffset = 0.0;
        qint64 audioSetting = 0;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the track, opens the window (which loads it) and clears the logs
    // and the messages. Its media are empty files of the named files' names
    // in a temporary folder (the fake players open anything).
    Window1* openWithTrack(const TrackSetup& setup);
    Window1* openWithTrack() { return openWithTrack(TrackSetup()); }

    // A MARKERS row on the loaded track; returns its ID.
    qint64 addMarker(double position, qint64 typeLane = 0, const QString& label = {});
    // The MARKER_TYPES ID of a lane of the marker-type bar ("0", "1", ...).
    qint64 typeOfLane(qint64 lane) const;
    // Rebuilds the marker list from the database.
    void rebuildList();
    // The POSITION stored for a marker.
    double storedPosition(qint64 markerId) const;
    // One tick of the clock timer (the timer itself is stopped).
    void tickClock();
    // Clears every player's call record and the shared log.
    void clearLogs();

    FakeMoviePlayer* primary() const { return player(MoviePlayerRole::Primary); }
    FakeMoviePlayer* primaryLeft() const { return player(MoviePlayerRole::PrimaryLeft); }
    FakeMoviePlayer* secondary() const { return player(MoviePlayerRole::Secondary); }
    FakeMoviePlayer* tertiary() const { return player(MoviePlayerRole::Tertiary); }

    Window1State& state() { return window->state(); }
    Window1Form& form() { return window->form(); }

    // A media file of that name in the temporary folder.
    QString mediaFile(const QString& name);

    TempDir media;
    TransportDialogs popups;
    QStringList log;
    qint64 trackId = 0;
};
