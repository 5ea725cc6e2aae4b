// The media processing of the primary file: the probe of a newly accepted
// file, the routed audio files and the waveform picture, their progress in
// drop zone 1, Cancel, Re-draw Waveform, and the repair of a single routed
// file that a routing change needs.
#include "trackeditor/WindowTrackEditor.h"

#include "controls/IconDragDropDelete.h"
#include "controls/IconDragDropFile.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "core/database/ModuleDatabase.h"
#include "core/filetypes/FileTypes1.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "model/DurationProbe.h"
#include "model/MediaFile.h"
#include "model/MediaTools.h"
#include "model/RoutedAudioFile.h"
#include "model/TrackMediaProcessing.h"
#include "model/WorkingFolderLock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>

#include <optional>

namespace {
constexpr ModuleGlobal::TrackAudioSettings kAllSettings[] = {
    ModuleGlobal::TrackAudioSettingNativeStereo, ModuleGlobal::TrackAudioSettingLeftMono,
    ModuleGlobal::TrackAudioSettingRightMono, ModuleGlobal::TrackAudioSettingLeftSolo,
    ModuleGlobal::TrackAudioSettingRightSolo};

// Removes a media folder: only one directly inside the application's
// folder, never through a link, and never one another program still uses.
void removeMediaFolder(const QString& path) {
    const QFileInfo folder(path);
    const QString app = QDir(MediaTools::applicationFolder()).absolutePath();
    if (folder.isDir() && !folder.isSymLink() && QDir(folder.absolutePath()).absolutePath() == app)
        WorkingFolderLock::removeUnlessInUse(path, [&path] { return QDir(path).removeRecursively(); });
}

// The folders that the routed files of the project's tracks are in; none
// when the project cannot be read (then nothing counts as unused).
std::optional<QSet<QString>> foldersOfStoredTracks() {
    if (!ModuleDatabase::myDB())
        return std::nullopt;
    const RowSetPtr rows =
        ModuleDatabase::dbaReturnRowSet(QStringLiteral("TRACK_LIST"), QString(), QString(), {});
    if (!rows)
        return std::nullopt;
    QSet<QString> folders;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        for (ModuleGlobal::TrackAudioSettings setting : kAllSettings)
            if (const QString file = rows->stringColumn(MediaTools::routedColumnName(setting));
                !file.isEmpty())
                folders.insert(QDir::cleanPath(QFileInfo(file).absolutePath()));
    return folders;
}
} // namespace

// ---- snapshots ----

WindowTrackEditor::MediaSnapshot WindowTrackEditor::takeSnapshot() const {
    MediaSnapshot s;
    s.files[0] = CurrentTrack.trackFilePrimary;
    s.files[1] = CurrentTrack.trackFileSecondary;
    s.files[2] = CurrentTrack.trackFileTertiary;
    s.durations[0] = CurrentTrack.trackFilePrimaryProbeDuration;
    s.durations[1] = CurrentTrack.trackFileSecondaryProbeDuration;
    s.durations[2] = CurrentTrack.trackFileTertiaryProbeDuration;
    s.nativePaths[0] = moviePlayer1NativeFilePath;
    s.nativePaths[1] = moviePlayer2NativeFilePath;
    s.nativePaths[2] = moviePlayer3NativeFilePath;
    for (ModuleGlobal::TrackAudioSettings setting : kAllSettings)
        s.routed[setting] = CurrentTrack.routedAudioFile(setting);
    s.folder = CurrentTrack.zMediaStorageFolder;
    s.picture = CurrentTrack.trackImagePrimary;
    s.name = CurrentTrack.trackName;
    return s;
}

void WindowTrackEditor::restoreSnapshot(const MediaSnapshot& s) {
    CurrentTrack.trackFilePrimary = s.files[0];
    CurrentTrack.trackFileSecondary = s.files[1];
    CurrentTrack.trackFileTertiary = s.files[2];
    CurrentTrack.trackFilePrimaryProbeDuration = s.durations[0];
    CurrentTrack.trackFileSecondaryProbeDuration = s.durations[1];
    CurrentTrack.trackFileTertiaryProbeDuration = s.durations[2];
    moviePlayer1NativeFilePath = s.nativePaths[0];
    moviePlayer2NativeFilePath = s.nativePaths[1];
    moviePlayer3NativeFilePath = s.nativePaths[2];
    for (ModuleGlobal::TrackAudioSettings setting : kAllSettings)
        CurrentTrack.routedAudioFile(setting) = s.routed[setting];
    CurrentTrack.zMediaStorageFolder = s.folder;
    CurrentTrack.trackImagePrimary = s.picture;
    if (mNameTakenFromFile) {
        TextFieldTrackName->setText(s.name);
        mNameTakenFromFile = false;
    }
    for (int slot = 1; slot <= 3; ++slot) {
        MoviePlayer* player = playerOfSlot(slot);
        const QString& file = s.files[slot - 1];
        if (file.isEmpty())
            player->close();
        else if (player->file() != file || !player->hasMovie())
            player->open(file, s.durations[slot - 1]);
    }
    // Slot 1 last: its call sizes drop zone 1 from all three files.
    for (int slot : {2, 3, 1}) {
        const QString& file = s.files[slot - 1];
        if (slot == 1 && file.isEmpty()) {
            IconDragDropFile1->statusIsHidden = false;
            IconDragDropFile1->update();
        }
        MoviePlayerVisability(playerOfSlot(slot), !file.isEmpty(), file);
    }
}

// ---- the run ----

void WindowTrackEditor::StartMediaProcessing() {
    if (CurrentTrack.trackFilePrimary.isEmpty())
        return;
    if (!mBeforeRun)
        mBeforeRun = takeSnapshot();
    // One run at a time: a run under way gives way to the new one.
    stopRun();
    mRunArmed = true;
    TimerDrawProgressBeforeThread.start();
    ModuleGlobal::log(QStringLiteral("ThreadFFMPEG about to be started by timer..."));
    updateBusyControls();
}

void WindowTrackEditor::IconReDrawWaveform_Pressed() {
    if (CurrentTrack.trackFilePrimary.isEmpty() || processingIsRunning() || mRunArmed)
        return;
    mRunForNewFile = false;
    StartMediaProcessing();
}

void WindowTrackEditor::TimerDrawProgressBeforeThread_Action() {
    mRunArmed = false;
    if (CurrentTrack.trackFilePrimary.isEmpty() || mClosing) {
        updateBusyControls();
        return;
    }
    IconDragDropFile1->show();
    UIProgress->show();
    UIProgressLabel->show();
    UIProgressCancelBtn->show();
    if (!mRunForNewFile) {
        startProcessing();
        return;
    }
    // A new file: its duration first. A file that ffprobe cannot read is
    // refused and the slot goes back to what it held.
    auto* probe = new DurationProbe(CurrentTrack.trackFilePrimary, this);
    mPrimaryProbe = probe;
    connect(probe, &MediaJob::finished, this, [this, probe](bool ok) {
        probe->deleteLater();
        if (mPrimaryProbe != probe)
            return;
        mPrimaryProbe = nullptr;
        if (!ok) {
            const QString reason = probe->errorText();
            if (mBeforeRun)
                restoreSnapshot(*mBeforeRun);
            mBeforeRun.reset();
            hideProgressDisplay();
            updateBusyControls();
            emit processingEnded(false);
            notSupportedMessage(reason);
            return;
        }
        CurrentTrack.trackFilePrimaryProbeDuration = probe->duration();
        startProcessing();
    });
    probe->start();
    updateBusyControls();
}

QString WindowTrackEditor::nextMediaFolder(QString* errorText) {
    Track folderMaker;
    folderMaker.trackFilePrimary = CurrentTrack.trackFilePrimary;
    if (!folderMaker.FFMPEG_DestinationSetter()) {
        if (errorText)
            *errorText = QStringLiteral("The media folder could not be made in ") +
                         QDir::toNativeSeparators(MediaTools::applicationFolder()) + QLatin1Char('.');
        return QString();
    }
    return folderMaker.zMediaStorageFolder;
}

void WindowTrackEditor::startProcessing() {
    QString error;
    mRunFolder = nextMediaFolder(&error);
    if (mRunFolder.isEmpty()) {
        processingFinished(false);
        ModuleGlobal::MessageBoxPro(QStringLiteral("The media files of this track could not be made.\n\n") +
                                    error);
        return;
    }
    auto* job = new TrackMediaProcessing(CurrentTrack.trackFilePrimary, mRunFolder, this);
    mProcessing = job;
    connect(job, &MediaJob::progress, this, [this, job](int value) {
        if (mProcessing != job)
            return;
        IconDragDropFile1->show();
        UIProgress->show();
        UIProgress->setValue(value);
        if (value == 300)
            ModuleGlobal::log(QStringLiteral("Thread Finished"));
        emit progressShown(value);
    });
    connect(job, &MediaJob::finished, this, [this, job](bool ok) {
        if (mProcessing != job)
            return;
        processingFinished(ok);
    });
    const QString typeName = FileTypes1::typeNameOfFile(CurrentTrack.trackFilePrimary);
    SystemLog::notice(MediaTools::isAudioFileType(CurrentTrack.trackFilePrimary)
                          ? QStringLiteral("Already an Audio File Type") + typeName
                          : QStringLiteral("NOT an Audio File Type: ") + typeName);
    job->start();
    updateBusyControls();
}

// The end of a run that was not cancelled: what it made becomes the track's,
// slot 1 is laid out, and a failed step is reported.
void WindowTrackEditor::processingFinished(bool succeeded) {
    TrackMediaProcessing* job = mProcessing;
    mProcessing = nullptr;
    if (mRunForNewFile) {
        // The routed files and the picture of the file that was replaced do
        // not belong to the new one.
        for (ModuleGlobal::TrackAudioSettings setting : kAllSettings)
            CurrentTrack.routedAudioFile(setting).clear();
        CurrentTrack.trackImagePrimary.clear();
    }
    QString errors;
    if (job) {
        job->deleteLater();
        errors = job->errorText();
        job->applyTo(CurrentTrack);
        // A run that made nothing leaves no empty folder behind.
        if (QDir(mRunFolder).isEmpty() && QDir().rmdir(mRunFolder)) {
            WorkingFolderLock::release(mRunFolder);
            CurrentTrack.zMediaStorageFolder.clear();
        } else {
            CurrentTrack.zMediaStorageFolder = mRunFolder;
            rememberFolders({mRunFolder});
        }
    }
    mRunFolder.clear();
    mBeforeRun.reset();
    // What the track used before the run may be of no use to anything now.
    releaseUnusedFolders();
    mNameTakenFromFile = false;
    IconReDrawWaveform->mHighlight = false;
    MoviePlayerVisability(MoviePlayer1, true, CurrentTrack.trackFilePrimary);
    hideProgressDisplay();
    IconDragDropFile1->setVisible(CurrentTrack.trackFilePrimary.isEmpty());
    UpdateAudioFromSetting();
    updateBusyControls();
    emit processingEnded(succeeded);
    if (!succeeded && job) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Some media files of \"") +
                                    QFileInfo(CurrentTrack.trackFilePrimary).fileName() +
                                    QStringLiteral("\" could not be made:\n\n") + errors +
                                    QStringLiteral("\n\nPress Re-draw Waveform to try again."));
    }
}

void WindowTrackEditor::UIProgressCancelBtn_Pressed() {
    if (!processingIsRunning() && !mRunArmed)
        return;
    stopRun();
    ModuleGlobal::log(QStringLiteral("THREAD STOPPED"));
    // Nothing of the run stays: the track's media are what they were.
    if (mBeforeRun)
        restoreSnapshot(*mBeforeRun);
    mBeforeRun.reset();
    IconReDrawWaveform->mHighlight = false;
    UIProgressCancelBtn->hide();
    UIProgressLabel->hide();
    UIProgress->hide();
    updateBusyControls();
    emit processingEnded(false);
}

void WindowTrackEditor::stopRun() {
    TimerDrawProgressBeforeThread.stop();
    mRunArmed = false;
    // Deleting a job stops its program and waits for it (at most a few
    // seconds), so nothing writes into the folder once it is removed.
    if (DurationProbe* probe = mPrimaryProbe) {
        mPrimaryProbe = nullptr;
        probe->disconnect(this);
        probe->cancel();
        delete probe;
    }
    if (TrackMediaProcessing* job = mProcessing) {
        mProcessing = nullptr;
        job->disconnect(this);
        job->cancel();
        delete job;
    }
    removeRunFolder();
}

void WindowTrackEditor::removeRunFolder() {
    if (mRunFolder.isEmpty())
        return;
    removeMediaFolder(mRunFolder);
    mRunFolder.clear();
}

// ---- media folders that nothing uses any more ----

QStringList WindowTrackEditor::foldersOfCurrentTrack() const {
    QStringList folders;
    if (!CurrentTrack.zMediaStorageFolder.isEmpty())
        folders << QDir::cleanPath(CurrentTrack.zMediaStorageFolder);
    for (ModuleGlobal::TrackAudioSettings setting : kAllSettings)
        if (const QString& file = CurrentTrack.routedAudioFile(setting); !file.isEmpty())
            folders << QDir::cleanPath(QFileInfo(file).absolutePath());
    folders.removeDuplicates();
    return folders;
}

void WindowTrackEditor::rememberFolders(const QStringList& folders) {
    for (const QString& folder : folders)
        if (!folder.isEmpty() && !mKnownFolders.contains(QDir::cleanPath(folder)))
            mKnownFolders << QDir::cleanPath(folder);
}

void WindowTrackEditor::releaseUnusedFolders() {
    if (mKnownFolders.isEmpty())
        return;
    const std::optional<QSet<QString>> stored = foldersOfStoredTracks();
    if (!stored)
        return;
    QSet<QString> inUse = *stored;
    // Every open editor's track, this one's too unless it is closing, with
    // what a run under way may still put back.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<WindowTrackEditor*>(widget);
        if (!editor || (editor == this && mClosing))
            continue;
        for (const QString& folder : editor->foldersOfCurrentTrack())
            inUse.insert(folder);
        if (editor->mBeforeRun) {
            if (!editor->mBeforeRun->folder.isEmpty())
                inUse.insert(QDir::cleanPath(editor->mBeforeRun->folder));
            for (const QString& file : editor->mBeforeRun->routed)
                if (!file.isEmpty())
                    inUse.insert(QDir::cleanPath(QFileInfo(file).absolutePath()));
        }
        if (!editor->mRunFolder.isEmpty())
            inUse.insert(QDir::cleanPath(editor->mRunFolder));
    }
    for (qsizetype i = mKnownFolders.size() - 1; i >= 0; --i) {
        if (inUse.contains(mKnownFolders.at(i)))
            continue;
        removeMediaFolder(mKnownFolders.at(i));
        mKnownFolders.removeAt(i);
    }
}

void WindowTrackEditor::hideProgressDisplay() {
    UIProgressCancelBtn->hide();
    UIProgressLabel->hide();
    UIProgress->hide();
}

void WindowTrackEditor::updateBusyControls() {
    if (!PushButton1)
        return;
    const bool busy = isBusy();
    PushButton1->setEnabled(!busy);
    PushButton1->setToolTip(busy ? QStringLiteral("Waiting for the media files of this track") : QString());
    // Re-draw is offered beside a laid-out primary file while no run is on.
    const bool running = processingIsRunning() || mRunArmed;
    IconReDrawWaveform->setVisible(!running && !CurrentTrack.trackFilePrimary.isEmpty() &&
                                   !LabelTitle1->isHidden());
    UIProgressCancelBtn->setVisible(running && !UIProgress->isHidden());
}

// ---- one routed file ----

// A routing whose file is not there (never made, or its folder was removed
// when the application quit) gets that one file made from the primary file;
// nothing else is run again.
void WindowTrackEditor::repairRoutedFile(ModuleGlobal::TrackAudioSettings setting) {
    if (mRepair || processingIsRunning() || mRunArmed || mClosing || !MediaTools::isValidSetting(setting) ||
        setting == ModuleGlobal::TrackAudioSettingNativeStereo)
        return;
    const QString primary = CurrentTrack.trackFilePrimary;
    if (!mediaFileExists(primary))
        return;
    const QString tried = primary + QLatin1Char('\n') + QString::number(setting);
    if (mRepairsTried.contains(tried))
        return;
    mRepairsTried << tried;

    QString folder = CurrentTrack.zMediaStorageFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder.clear();
        for (ModuleGlobal::TrackAudioSettings s : kAllSettings) {
            const QString& other = CurrentTrack.routedAudioFile(s);
            if (!other.isEmpty() && QFileInfo(other).absoluteDir().exists()) {
                folder = QFileInfo(other).absolutePath();
                break;
            }
        }
    }
    if (folder.isEmpty()) {
        QString error;
        folder = nextMediaFolder(&error);
        if (folder.isEmpty()) {
            ModuleGlobal::MessageBoxPro(QStringLiteral("The audio file for ") +
                                        MediaTools::settingLogName(setting) +
                                        QStringLiteral(" could not be made.\n\n") + error);
            return;
        }
    }
    auto* job = new RoutedAudioFile(primary, setting, folder, this);
    // The stream the processing took, or silence for a film without sound.
    job->probeSoundFirst();
    mRepair = job;
    connect(job, &MediaJob::finished, this, [this, job, primary, setting, folder](bool ok) {
        job->deleteLater();
        if (mRepair != job)
            return;
        mRepair = nullptr;
        rememberFolders({folder});
        if (ok && CurrentTrack.trackFilePrimary == primary) {
            CurrentTrack.routedAudioFile(setting) = job->outputPath();
            if (CurrentTrack.zMediaStorageFolder.isEmpty())
                CurrentTrack.zMediaStorageFolder = folder;
            if (CurrentTrack.trackAudioSetting == setting)
                UpdateAudioFromSetting();
        }
        updateBusyControls();
        if (!ok && !mClosing)
            ModuleGlobal::MessageBoxPro(QStringLiteral("The audio file for ") +
                                        MediaTools::settingLogName(setting) +
                                        QStringLiteral(" could not be made:\n\n") + job->errorText());
    });
    job->start();
    updateBusyControls();
}
