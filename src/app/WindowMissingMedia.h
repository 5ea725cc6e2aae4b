#pragma once

#include "model/missingmedia/WaveformRefresh.h"

#include <QDialog>
#include <QPointer>

class QPushButton;
class QTableWidget;

// The Missing Media Locator: one row per missing media file of the project's
// tracks (MissingMedia::MissingTrackList), red while the file is missing and
// green once a file exists at the slot's place (asked at every paint), a
// "Search in Folder..." button and "Done". Shown modally at the start of a
// track load; the load goes on when it closes.
class WindowMissingMedia : public QDialog {
    Q_OBJECT
public:
    explicit WindowMissingMedia(QWidget* parent = nullptr);

    // The check at the start of a track load: collects the tracks with a
    // missing file and, when there is one, shows this window modally and
    // returns once it has closed. Always true.
    static bool MissingMediaSearch01(QWidget* parent);

    QTableWidget* Listbox1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;

    // Builds the rows (once, when the window opens).
    void LoadUI();
    // The search that follows the folder dialog; folder empty when it was
    // cancelled. The result message comes when the waveforms of the complete
    // tracks are drawn again (searchFinished()).
    void searchInFolder(const QString& folder);
    bool isSearching() const { return mRefresh != nullptr; }

signals:
    void searchFinished(bool allFound);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PushButton1_Action();
    void PushButton2_Action();
    void layoutColumns();
    void reportResult();

    QPointer<WaveformRefresh> mRefresh;
    bool mDone = false;
};
