#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class WaveformPicture;

// Draws the waveform picture again for listed tracks whose media are all
// found, one after the other, and writes each picture into its track (in
// MissingMedia::MissingTrackList) and its row. A picture that cannot be
// made leaves the track as it was. finished() comes once, after start().
class WaveformRefresh : public QObject {
    Q_OBJECT
public:
    explicit WaveformRefresh(QList<qint64> trackIds, QObject* parent = nullptr);
    void start();
    void cancel();
    bool isFinished() const { return mFinished; }
    // The tracks whose new picture was stored.
    const QList<qint64>& refreshed() const { return mRefreshed; }

signals:
    void finished();

private:
    void next();

    QList<qint64> mPending;
    QList<qint64> mRefreshed;
    QPointer<WaveformPicture> mJob;
    qint64 mCurrent = 0;
    bool mCancelled = false;
    bool mFinished = false;
};
