#include "app/WindowMissingMedia.h"

#include "app/AppObject.h"
#include "app/IProjectDialogs.h"
#include "controls/Appearance.h"
#include "controls/IDialogs.h"
#include "controls/SecondaryMenuBar.h"
#include "core/global/ModuleGlobal.h"
#include "model/missingmedia/MissingMedia.h"
#include "model/missingmedia/MissingMediaSearch.h"
#include "model/missingmedia/WaveformRefresh.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

const Track* listedTrack(qint64 trackId) {
    for (const Track& track : MissingMedia::MissingTrackList())
        if (track.dbIndexID == trackId)
            return &track;
    return nullptr;
}

// Where a slot's file is, as the list shows it. A relative reference is
// shown as stored: joined to the working folder it would name a place the
// project never meant.
QString shownLocation(const QString& file) {
    return QDir::isAbsolutePath(file) ? QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())
                                      : QDir::toNativeSeparators(file);
}

enum Column { TrackColumn, MediaColumn, FileColumn, LocationColumn };

// A cell whose text colour is worked out whenever it is drawn: red while its
// slot's file is missing, green otherwise. The file's name and place are
// read from the track whenever they are drawn too: a row whose file was
// found shows where it was found, the place the project now keeps.
class MissingMediaCell : public QTableWidgetItem {
public:
    MissingMediaCell(const QString& text, qint64 trackId, MissingMedia::Slot slot, int column)
        : QTableWidgetItem(text), mTrackId(trackId), mSlot(slot), mColumn(column) {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    QVariant data(int role) const override {
        const Track* track = listedTrack(mTrackId);
        if (role == Qt::ForegroundRole)
            return QColor(track && MissingMedia::slotIsMissing(*track, mSlot) ? QColor(0xFF, 0x00, 0x00)
                                                                              : QColor(0x00, 0xFF, 0x00));
        if (role == Qt::DisplayRole && track && (mColumn == FileColumn || mColumn == LocationColumn)) {
            const QString& file = MissingMedia::slotFile(*track, mSlot);
            if (!file.isEmpty())
                return mColumn == FileColumn ? QFileInfo(file).fileName() : shownLocation(file);
        }
        return QTableWidgetItem::data(role);
    }

private:
    qint64 mTrackId;
    MissingMedia::Slot mSlot;
    int mColumn;
};

} // namespace

WindowMissingMedia::WindowMissingMedia(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WindowMissingMedia"));
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::ApplicationDefault);
    setWindowTitle(QStringLiteral("Missing Media Locator"));
    // No close box: the window ends with "Done" or after every file was found.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    resize(1000, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    Listbox1 = new QTableWidget(0, 4, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setGeometry(20, 20, 960, 328);
    Listbox1->setHorizontalHeaderLabels({QStringLiteral("Track"), QStringLiteral("Media"),
                                         QStringLiteral("Missing File"), QStringLiteral("Location")});
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Listbox1->verticalHeader()->setVisible(false);
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listbox1->horizontalHeader()->setSectionsClickable(false);
    Listbox1->setSortingEnabled(false);

    PushButton1 = new QPushButton(QStringLiteral("Search in Folder..."), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(700, 360, 137, 20);
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    PushButton2 = new QPushButton(QStringLiteral("Done"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(900, 360, 80, 20);
    PushButton2->setAutoDefault(false);
    PushButton2->setDefault(false);
    // Below the list, left of the buttons: shown only while a search runs.
    SearchProgress = new QLabel(this);
    SearchProgress->setObjectName(QStringLiteral("SearchProgress"));
    SearchProgress->setGeometry(20, 360, 560, 20);
    SearchProgress->setTextFormat(Qt::PlainText);
    SearchProgress->hide();
    SearchCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SearchCancel->setObjectName(QStringLiteral("SearchCancel"));
    SearchCancel->setGeometry(600, 360, 80, 20);
    SearchCancel->setAutoDefault(false);
    SearchCancel->setDefault(false);
    SearchCancel->hide();
    setTabOrder(PushButton2, SearchCancel);
    connect(SearchCancel, &QPushButton::clicked, this, [this] {
        if (mSearch)
            mSearch->cancel();
    });
    connect(PushButton1, &QPushButton::clicked, this, &WindowMissingMedia::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &WindowMissingMedia::PushButton2_Action);

    ModuleGlobal::ForceDarkMode(this);
    LoadUI();
    // The columns follow the list's own width whenever the list is laid out,
    // the first show included; before that its width is not yet known.
    Listbox1->viewport()->installEventFilter(this);
    layoutColumns();
    SecondaryMenuBar::makeRoomForBar(this);
}

bool WindowMissingMedia::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Listbox1->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    return QDialog::eventFilter(watched, event);
}

bool WindowMissingMedia::MissingMediaSearch01(QWidget* parent) {
    if (MissingMedia::collectMissingTracks()) {
        WindowMissingMedia window(parent);
        window.exec();
    }
    return true;
}

void WindowMissingMedia::LoadUI() {
    Listbox1->setRowCount(0);
    for (const Track& track : std::as_const(MissingMedia::MissingTrackList())) {
        for (MissingMedia::Slot slot : MissingMedia::kSlots) {
            if (!MissingMedia::slotIsMissing(track, slot))
                continue;
            const QString& file = MissingMedia::slotFile(track, slot);
            const int row = Listbox1->rowCount();
            Listbox1->insertRow(row);
            const QStringList cells = {track.trackName, MissingMedia::slotName(slot),
                                       QFileInfo(file).fileName(), shownLocation(file)};
            for (int column = 0; column < cells.size(); ++column)
                Listbox1->setItem(row, column,
                                  new MissingMediaCell(cells.at(column), track.dbIndexID, slot, column));
            // The row's tag: its track's ID.
            Listbox1->item(row, 0)->setData(Qt::UserRole, QString::number(track.dbIndexID));
        }
    }
}

void WindowMissingMedia::layoutColumns() {
    // "Track" and "Media" take a seventh of the width each, the two others
    // the rest in halves.
    const int width = Listbox1->viewport()->width();
    const int narrow = width / 7;
    const int wide = (width - 2 * narrow) / 2;
    Listbox1->setColumnWidth(0, narrow);
    Listbox1->setColumnWidth(1, narrow);
    Listbox1->setColumnWidth(2, wide);
    Listbox1->setColumnWidth(3, width - 2 * narrow - wide);
}

void WindowMissingMedia::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The list grows with the window below the File menu's bar; "Search in
    // Folder..." keeps to the bottom-right corner, "Done" to the top-left.
    const int top = SecondaryMenuBar::barHeight(this);
    Listbox1->setGeometry(20, top + 20, width() - 40, height() - top - 72);
    PushButton1->move(width() - 300, height() - 40);
    // The search's line and Cancel sit with "Search in Folder...".
    SearchCancel->move(width() - 400, height() - 40);
    SearchProgress->setGeometry(20, height() - 40, std::max(0, width() - 440), 20);
}

void WindowMissingMedia::PushButton1_Action() {
    QString start;
    const QFileInfo project(ModuleGlobal::globalDbFile);
    if (!ModuleGlobal::globalDbFile.isEmpty() && project.exists())
        start = project.absolutePath();
    IProjectDialogs* dialogs = AppObject::instance().dialogs();
    const QString folder = dialogs ? dialogs->chooseFolder(this, QStringLiteral("Locate Missing Media"),
                                                           QStringLiteral("Search"), start)
                                   : QString();
    // A cancelled dialog searches without a folder: the index everywhere,
    // and no walk.
    searchInFolder(folder);
}

void WindowMissingMedia::searchInFolder(const QString& folder) {
    if (isSearching())
        return;
    PushButton1->setEnabled(false);
    showSearching(QStringLiteral("Searching..."));
    SearchCancel->show();
    mSearch = new MissingMediaSearch(this);
    connect(mSearch, &MissingMediaSearch::progress, SearchProgress, &QLabel::setText);
    // A found row turns green at once.
    connect(mSearch, &MissingMediaSearch::slotFilled, Listbox1->viewport(), qOverload<>(&QWidget::update));
    connect(mSearch, &MissingMediaSearch::finished, this, &WindowMissingMedia::afterSearch);
    mSearch->start(folder);
}

void WindowMissingMedia::showSearching(const QString& text) {
    SearchProgress->setText(text);
    SearchProgress->show();
}

void WindowMissingMedia::afterSearch(bool cancelled) {
    if (mSearch)
        mSearch->deleteLater();
    mSearch = nullptr;
    SearchCancel->hide();
    Listbox1->viewport()->update();
    if (cancelled || mDone) {
        SearchProgress->hide();
        PushButton1->setEnabled(true);
        if (cancelled && !mDone)
            emit searchCancelled();
        return;
    }
    // The tracks that miss nothing now get their waveform drawn again; the
    // answer comes once that is done.
    showSearching(QStringLiteral("Drawing the waveforms of the complete tracks..."));
    mRefresh = new WaveformRefresh(MissingMedia::completeTracksWithPrimary(), this);
    connect(mRefresh, &WaveformRefresh::finished, this, &WindowMissingMedia::reportResult);
    mRefresh->start();
}

void WindowMissingMedia::reportResult() {
    if (mRefresh)
        mRefresh->deleteLater();
    mRefresh = nullptr;
    PushButton1->setEnabled(true);
    SearchProgress->hide();
    Listbox1->viewport()->update();
    if (mDone)
        return;
    const bool allFound = MissingMedia::noMediaMissing();
    emit searchFinished(allFound);
    if (allFound) {
        Dialogs::get().standardMessage(QStringLiteral("All media found"));
        mDone = true;
        accept();
    } else {
        Dialogs::get().standardMessage(QStringLiteral("Some media stil missing."));
    }
}

void WindowMissingMedia::PushButton2_Action() {
    mDone = true;
    if (mSearch)
        mSearch->cancel();
    if (mRefresh)
        mRefresh->cancel();
    accept();
}

void WindowMissingMedia::reject() {
    // Neither Escape nor the window manager ends the window: only "Done".
}

void WindowMissingMedia::closeEvent(QCloseEvent* event) {
    if (mDone) {
        QDialog::closeEvent(event);
        return;
    }
    // The window manager's close box is refused; a close by the program (Quit
    // or Open chosen while the window is up) ends the window as "Done" does.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    PushButton2_Action();
    event->accept();
}
