#pragma once

#include "model/missingmedia/MissingMediaSearch.h"
#include "model/missingmedia/WaveformRefresh.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableWidget;

// The Missing Media Locator: one row per missing media file of the project's
// tracks (MissingMedia::MissingTrackList), red while the file is missing and
// green once a file exists at the slot's place (asked at every paint), a
// "Search in Folder..." button and "Done". A row shows where its file is
// now: the stored place while it is missing, the found one once found.
// Shown modally at the start of a track load; the load goes on when it
// closes.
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
    // While a search runs: what it is doing, and a button that stops it.
    QLabel* SearchProgress = nullptr;
    QPushButton* SearchCancel = nullptr;

    // Builds the rows (once, when the window opens).
    void LoadUI();
    // The search that follows the folder dialog; folder empty when it was
    // cancelled. It runs in the background while the window answers; the
    // result message comes when the waveforms of the complete tracks are
    // drawn again (searchFinished()). A cancelled search ends without one.
    void searchInFolder(const QString& folder);
    bool isSearching() const { return mSearch != nullptr || mRefresh != nullptr; }

signals:
    void searchFinished(bool allFound);
    void searchCancelled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PushButton1_Action();
    void PushButton2_Action();
    void layoutColumns();
    void afterSearch(bool cancelled);
    void showSearching(const QString& text);
    void reportResult();

    QPointer<MissingMediaSearch> mSearch;
    QPointer<WaveformRefresh> mRefresh;
    bool mDone = false;
};
