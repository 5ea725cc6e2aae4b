// Loading an existing track into the editor, and the Add/Save button that
// writes the track to the project and hands it to the main window.
#include "trackeditor/WindowTrackEditor.h"

#include "controls/ContainerTimecodeEntry.h"
#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "model/MediaFile.h"
#include "model/missingmedia/MissingMedia.h"
#include "trackeditor/ITrackEditorHost.h"
#include "trackeditor/TrackEditor.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <memory>

void WindowTrackEditor::LoadUIFromClass() {
    // 1. The name goes through the field's rule.
    if (TextFieldTrackName->text().compare(CurrentTrack.trackName, Qt::CaseInsensitive) != 0)
        TextFieldTrackName->setText(CurrentTrack.trackName);
    // 2.-5. The frame format and the offset, kept exact.
    const double offset = CurrentTrack.tcOffset;
    const int row = frameRateRow(CurrentTrack.tcFrameRate);
    if (row >= 0)
        PopupMenuFrameRate->setCurrentIndex(row);
    ModuleGlobal::log(QStringLiteral("Offset = ") + QString::number(offset, 'g', 17));
    CurrentTrack.tcOffset = ContainerTimecodeEntry1->SetValueFromSeconds(offset, CurrentTrack.tcFrameRate);

    // 6. A moved primary file is looked for once the window is up.
    const bool primaryMissing = CurrentTrack.FileIsMissingPrimary();
    const QString missingPrimary = CurrentTrack.trackFilePrimary;
    const double storedDuration = CurrentTrack.trackFilePrimaryProbeDuration;

    // 7.-8. The missing-media lines.
    QLabel* missing[] = {LabelMissing1, LabelMissing2, LabelMissing3};
    const QString* files[] = {&CurrentTrack.trackFilePrimary, &CurrentTrack.trackFileSecondary,
                              &CurrentTrack.trackFileTertiary};
    for (int i = 0; i < 3; ++i) {
        if (!files[i]->isEmpty())
            missing[i]->setText(QStringLiteral("MISSING: ") + QDir::toNativeSeparators(*files[i]));
        QPalette pal = missing[i]->palette();
        pal.setColor(QPalette::WindowText, QColor(QRgb(ModuleGlobal::Color3_Red)));
        missing[i]->setPalette(pal);
        missing[i]->hide();
    }

    // 9.-11. The slots.
    const double durations[] = {CurrentTrack.trackFilePrimaryProbeDuration,
                                CurrentTrack.trackFileSecondaryProbeDuration,
                                CurrentTrack.trackFileTertiaryProbeDuration};
    for (int slot = 1; slot <= 3; ++slot) {
        MoviePlayer* player = playerOfSlot(slot);
        const QString file = *files[slot - 1];
        const QString number = QString::number(slot);
        if (!mediaFileExists(file)) {
            DeleteButtonHandling(player);
            ModuleGlobal::log(QStringLiteral("Player ") + number + QStringLiteral(" deleted"));
            if (!file.isEmpty())
                missing[slot - 1]->show();
            continue;
        }
        // A file that cannot be played leaves the player empty; the slot is
        // laid out all the same.
        if (!player->open(file, durations[slot - 1]))
            player->close();
        MoviePlayerVisability(player, true, file);
        ModuleGlobal::log(QStringLiteral("loaded Player ") + number + QStringLiteral(": ") +
                          QDir::toNativeSeparators(file));
        if (slot == 1)
            continue;
        ContainerTimecodeEntry* entry = slot == 2 ? ContainerTimecodeEntry2 : ContainerTimecodeEntry3;
        IconGenericButton* sign = slot == 2 ? OffsetPlusMinusSecondary : OffsetPlusMinusTertiary;
        double& slotOffset =
            slot == 2 ? CurrentTrack.trackFileSecondaryOffset : CurrentTrack.trackFileTertiaryOffset;
        const double kept = slotOffset;
        slotOffset = entry->SetValueFromSeconds(kept, CurrentTrack.tcFrameRate);
        sign->Caption = slotOffset < 0 ? QStringLiteral("-") : QStringLiteral("+");
        sign->update();
    }
    if (primaryMissing)
        searchMissingPrimary(missingPrimary, storedDuration);
}

// The search for a moved primary file runs off the GUI thread (it may walk
// folders and probe candidates); the file found is taken only when slot 1 is
// still empty and nothing newer has happened to it.
void WindowTrackEditor::searchMissingPrimary(const QString& missingFile, double storedDuration) {
    const quint64 generation = ++mSearchGeneration;
    auto found = std::make_shared<QString>();
    QThread* thread = QThread::create([missingFile, storedDuration, found] {
        *found = MissingMedia::MissingMediaLocator(missingFile, storedDuration, QString());
    });
    mSearch = thread;
    connect(thread, &QThread::finished, this, [this, thread, found, generation] {
        if (mSearch == thread)
            mSearch = nullptr;
        if (generation == mSearchGeneration && !mClosing && !found->isEmpty() &&
            CurrentTrack.trackFilePrimary.isEmpty() && QFileInfo::exists(*found)) {
            SystemLog::notice(QStringLiteral("Found something!"));
            CurrentTrack.trackFilePrimary = *found;
            LabelMissing1->setText(QStringLiteral("MISSING: ") + QDir::toNativeSeparators(*found));
            if (!MoviePlayer1->open(*found, CurrentTrack.trackFilePrimaryProbeDuration))
                MoviePlayer1->close();
            MoviePlayerVisability(MoviePlayer1, true, *found);
            ModuleGlobal::log(QStringLiteral("loaded Player 1: ") + QDir::toNativeSeparators(*found));
        }
        updateBusyControls();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    updateBusyControls();
}

bool WindowTrackEditor::PushButton1ActionAfterThread() {
    // The track is stored with everything its media work makes, so the
    // button waits for that work.
    if (isBusy())
        return false;
    ITrackEditorHost& host = TrackEditor::host();
    if (PushButton1->Caption.compare(QStringLiteral("Add"), Qt::CaseInsensitive) == 0) {
        CurrentTrack.sortingNumber =
            ModuleDatabase::dbaReturnMAXintegerValue(QStringLiteral("TRACK_LIST"),
                                                     QStringLiteral("SORTING_NUMBER"), QString()) +
            1;
        // A failed insert has shown its error; the editor stays open with
        // the user's work.
        if (!CurrentTrack.StoreNewDBRecord())
            return false;
        host.trackAdded(CurrentTrack);
    } else {
        if (!CurrentTrack.UpdateDBRecord()) {
            if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"),
                                                  QVariant(CurrentTrack.dbIndexID)) == 0)
                ModuleGlobal::MessageBoxPro(
                    QStringLiteral("This track is no longer in the project, so it could not be saved."));
            return false;
        }
        host.trackSaved(CurrentTrack, host.playbackPosition());
    }
    emit trackStored(CurrentTrack.dbIndexID);
    close();
    return true;
}
