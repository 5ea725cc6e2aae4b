// The three media slots of the track editor: taking a file into a slot,
// emptying and promoting slots, the slot buttons, and the one layout
// routine that shows a slot and derives the drop zones and the captions.
#include "trackeditor/WindowTrackEditor.h"

#include "controls/ContainerTimecodeEntry.h"
#include "controls/IconDragDropDelete.h"
#include "controls/IconDragDropFile.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "controls/KitFont.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "model/DurationProbe.h"
#include "model/MediaFile.h"
#include "trackeditor/IMediaFileChooser.h"
#include "trackeditor/TrackEditor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {
// Used alone or as the first part of a longer message: notSupportedMessage adds a blank line and
// the probe's error text when there is one.
const QString kNotSupported = QStringLiteral("This file format is not yet supported");
// These two captions are more than text. MoviePlayerVisability writes them onto the slot buttons
// and slotButtonPressed compares the button's caption with them to choose the action, so both
// places must go on using the same constants.
const QString kPromoteToMaster = QStringLiteral("Promote To Master");
const QString kPromoteToSecondary = QStringLiteral("Promote To Secondary");
// Pixels between the processing notice's last line and the progress bar.
constexpr int kNoticeGapAboveBar = 6;

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The layout code relies on
// this for halves and percentages of the zone's size.
int truncated(double v) {
    return static_cast<int>(std::trunc(v));
}
} // namespace

// Maps a player to its slot number 1 to 3, with 0 for null or for a player that belongs to no
// slot. Null is ruled out first so that it cannot match a slot pointer that is itself null.
int WindowTrackEditor::slotOf(const MoviePlayer* player) const {
    if (player == nullptr)
        return 0;
    if (player == MoviePlayer1)
        return 1;
    if (player == MoviePlayer2)
        return 2;
    if (player == MoviePlayer3)
        return 3;
    return 0;
}

// The inverse of slotOf. A number outside 1 to 3 gives null, which slotOf turns back into 0 and
// MoviePlayerVisability ignores.
MoviePlayer* WindowTrackEditor::playerOfSlot(int slot) const {
    switch (slot) {
    case 1:
        return MoviePlayer1;
    case 2:
        return MoviePlayer2;
    case 3:
        return MoviePlayer3;
    default:
        return nullptr;
    }
}

// The players have no fixed coordinates of their own: the left edge comes from the preview label
// and each top from the drop zone of the same slot. Moving one of those widgets therefore moves
// the picture at the next layout.
int WindowTrackEditor::XPos_AllMoviePlayers() const {
    return LabelPreview->x();
}
int WindowTrackEditor::YPos_MoviePlayer1() const {
    return IconDragDropFile1->y();
}
int WindowTrackEditor::YPos_MoviePlayer2() const {
    return IconDragDropFile2->y();
}
int WindowTrackEditor::YPos_MoviePlayer3() const {
    return IconDragDropFile3->y();
}

// ---- taking a file ----

void WindowTrackEditor::FileOpenHandling(MoviePlayer* player, bool askUser, const QString& file) {
    // The entry point for a file from the chooser or from a caller that already has a path. It
    // checks and opens the file, then acceptIntoSlot records it. A player without a slot is
    // ignored.
    const int slot = slotOf(player);
    if (slot == 0)
        return;
    QString chosen = file;
    if (askUser) {
        // Closing the chooser without a choice leaves the slot as it was. An empty path passed in
        // with askUser false is instead refused below.
        chosen = TrackEditor::fileChooser().chooseMediaFile(this);
        if (chosen.isEmpty())
            return;
    }
    // Only an existing local file is handed to the player and the tools.
    const QFileInfo info(chosen);
    // The tests run left to right, so the player is asked to open only a path that is absolute and
    // names an existing file. Any failure, including one in the player, also empties the slot of
    // whatever it held before.
    if (chosen.isEmpty() || !info.isAbsolute() || !info.isFile() || !player->open(info.absoluteFilePath())) {
        DeleteButtonHandling(player);
        ModuleGlobal::MessageBoxPro(kNotSupported);
        return;
    }
    acceptIntoSlot(slot, info.absoluteFilePath());
}

// Records a file that the player has already opened. Slot 1 starts a processing run for the whole
// track, while slots 2 and 3 are laid out at once and get a duration probe. The slot must be 1, 2
// or 3, as everything other than 1 and 2 is treated as 3.
void WindowTrackEditor::acceptIntoSlot(int slot, const QString& file) {
    if (slot == 1) {
        // Whatever the run that this file starts changes can be taken back.
        if (!mBeforeRun)
            mBeforeRun = takeSnapshot();
        // The snapshot above has to come before this and before the new path is stored. When one
        // already exists it is kept, so a second file taken during a run still leads back to the
        // state before the first.
        stopRun();
        CurrentTrack.trackFilePrimary = file;
        moviePlayer1NativeFilePath = file;
        // Only the default name is replaced, whatever its case; a name the user has typed stays.
        // The flag records that the name came from the file.
        if (TextFieldTrackName->text().compare(QStringLiteral("New Track"), Qt::CaseInsensitive) == 0) {
            nameFromFile(file);
            mNameTakenFromFile = true;
        }
        mRunForNewFile = true;
        StartMediaProcessing();
        return;
    }
    ContainerTimecodeEntry* entry = slot == 2 ? ContainerTimecodeEntry2 : ContainerTimecodeEntry3;
    double& offset = slot == 2 ? CurrentTrack.trackFileSecondaryOffset : CurrentTrack.trackFileTertiaryOffset;
    (slot == 2 ? CurrentTrack.trackFileSecondary : CurrentTrack.trackFileTertiary) = file;
    (slot == 2 ? moviePlayer2NativeFilePath : moviePlayer3NativeFilePath) = file;
    // The slot's offset outlives its file: the new file takes over the old value, and what the
    // entry returns for the track's frame rate is written back through the reference.
    // PromoteTertiaryToSecondary depends on this.
    const double kept = offset;
    offset = entry->SetValueFromSeconds(kept, CurrentTrack.tcFrameRate);
    // The track's path is already set here, because the layout derives the captions and drop zones
    // from the track's fields and not from its file argument.
    MoviePlayerVisability(playerOfSlot(slot), true, file);
    startSlotProbe(slot, file);
}

void WindowTrackEditor::nameFromFile(const QString& file) {
    TextFieldTrackName->setText(ModuleGlobal::StripFileExtension(file));
}

// The duration of a secondary or tertiary file, read in the background; a
// file that ffprobe cannot read is refused.
void WindowTrackEditor::startSlotProbe(int slot, const QString& file) {
    // A slot has one current probe. An older one is cancelled and then replaced in mSlotProbe,
    // which is how slotProbeFinished recognises a late result.
    if (mSlotProbe[slot])
        mSlotProbe[slot]->cancel();
    auto* probe = new DurationProbe(file, this);
    // Stored before start(), so that even a probe that finishes at once is found to be the current
    // one.
    mSlotProbe[slot] = probe;
    connect(probe, &MediaJob::finished, this, [this, slot, probe] { slotProbeFinished(slot, probe); });
    probe->start();
    updateBusyControls();
}

// Takes a probe's result only if the probe is still the slot's current one, was not cancelled, the
// window is not closing and the track still names the probed file. Otherwise the duration stays
// untouched.
void WindowTrackEditor::slotProbeFinished(int slot, DurationProbe* probe) {
    // The probe is still emitting its signal here, so it must not be deleted directly. Deferred
    // deletion also keeps its duration and error text readable for the rest of this method.
    probe->deleteLater();
    if (mSlotProbe[slot] != probe)
        return;
    // Cleared before refuseFile can run, so that DeleteButtonHandling finds no probe left to
    // cancel.
    mSlotProbe[slot] = nullptr;
    if (probe->wasCancelled() || mClosing) {
        updateBusyControls();
        return;
    }
    const QString& current = slot == 2 ? CurrentTrack.trackFileSecondary : CurrentTrack.trackFileTertiary;
    if (current == probe->mediaFile()) {
        if (probe->succeeded())
            (slot == 2 ? CurrentTrack.trackFileSecondaryProbeDuration
                       : CurrentTrack.trackFileTertiaryProbeDuration) = probe->duration();
        else
            refuseFile(slot, probe->errorText());
    }
    updateBusyControls();
}

void WindowTrackEditor::refuseFile(int slot, const QString& reason) {
    DeleteButtonHandling(playerOfSlot(slot));
    notSupportedMessage(reason);
}

void WindowTrackEditor::notSupportedMessage(const QString& reason) {
    ModuleGlobal::MessageBoxPro(reason.isEmpty() ? kNotSupported
                                                 : kNotSupported + QStringLiteral("\n\n") + reason);
}

// ---- emptying ----

void WindowTrackEditor::DeleteButtonHandling(MoviePlayer* player) {
    // Empties a slot: pending work is stopped first, then the track's path is cleared, and the
    // layout comes last because it reads those paths. The offsets of slots 2 and 3 are left alone.
    const int slot = slotOf(player);
    if (slot == 1) {
        // A run for the file that goes now is of no use any more.
        stopRun();
        // The snapshot goes with the file, so a caller that still needs it, such as a promotion,
        // has to save it beforehand and put it back afterwards.
        mBeforeRun.reset();
        mNameTakenFromFile = false;
        // Makes a running search for a moved primary file out of date: searchMissingPrimary
        // compares the number it started with and drops its result when they differ.
        ++mSearchGeneration;
        CurrentTrack.trackFilePrimary.clear();
        IconDragDropFile1->statusIsHidden = false;
        IconDragDropFile1->show();
        IconDragDropFile1->update();
    } else if (slot == 2 || slot == 3) {
        // Forgetting the probe as well as cancelling it makes slotProbeFinished discard whatever
        // it still reports.
        if (mSlotProbe[slot]) {
            mSlotProbe[slot]->cancel();
            mSlotProbe[slot] = nullptr;
        }
        (slot == 2 ? CurrentTrack.trackFileSecondary : CurrentTrack.trackFileTertiary).clear();
    }
    MoviePlayerVisability(player, false, QString());
    updateBusyControls();
}

// ---- promotions ----

void WindowTrackEditor::PromoteSecondaryToPrimary() {
    // Cancelling the processing of the promoted file puts both slots back.
    const MediaSnapshot before = mBeforeRun ? *mBeforeRun : takeSnapshot();
    const QString file = CurrentTrack.trackFileSecondary;
    DeleteButtonHandling(MoviePlayer1);
    // Has to follow DeleteButtonHandling, which sets this flag to false.
    IconDragDropFile1->statusIsHidden = true;
    IconDragDropFile1->update();
    // Put back after the emptying above has dropped it and before the file is opened, so that
    // acceptIntoSlot keeps this snapshot, with both slots filled, and does not take one of the
    // half-changed track.
    mBeforeRun = before;
    FileOpenHandling(MoviePlayer1, false, file);
    DeleteButtonHandling(MoviePlayer2);
    // Without a run armed or under way there is nothing to cancel, and a leftover snapshot would
    // be taken for the starting point of the next file.
    if (!mRunArmed && !processingIsRunning())
        mBeforeRun.reset();
}

// Follows the same order as PromoteSecondaryToPrimary, with slot 3 as the source: save the
// snapshot, empty slot 1, restore the snapshot, open the file, empty slot 3.
void WindowTrackEditor::PromoteTertiaryToPrimary() {
    const MediaSnapshot before = mBeforeRun ? *mBeforeRun : takeSnapshot();
    const QString file = CurrentTrack.trackFileTertiary;
    DeleteButtonHandling(MoviePlayer1);
    IconDragDropFile1->statusIsHidden = true;
    IconDragDropFile1->update();
    mBeforeRun = before;
    FileOpenHandling(MoviePlayer1, false, file);
    DeleteButtonHandling(MoviePlayer3);
    if (!mRunArmed && !processingIsRunning())
        mBeforeRun.reset();
}

void WindowTrackEditor::PromoteTertiaryToSecondary() {
    // The file takes the offset that slot 2 holds.
    const QString file = CurrentTrack.trackFileTertiary;
    // Clears the path and any probe of slot 2 but not its offset, which acceptIntoSlot then
    // applies to the promoted file. No snapshot is needed, as slot 2 starts no processing run.
    DeleteButtonHandling(MoviePlayer2);
    FileOpenHandling(MoviePlayer2, false, file);
    DeleteButtonHandling(MoviePlayer3);
}

// ---- slot buttons ----

void WindowTrackEditor::slotButtonPressed(int slot) {
    IconMute* button = slot == 1 ? IconShowInFinder1 : slot == 2 ? IconShowInFinder2 : IconShowInFinder3;
    // Copied, because a promotion rewrites the button's caption while it runs. The caption decides
    // the action, and slot 1 has no promotion, so its button can only reveal the file.
    const QString caption = button->ButtonCaption;
    if (slot == 2 && caption.compare(kPromoteToMaster, Qt::CaseInsensitive) == 0) {
        PromoteSecondaryToPrimary();
        return;
    }
    if (slot == 3 && caption.compare(kPromoteToMaster, Qt::CaseInsensitive) == 0) {
        PromoteTertiaryToPrimary();
        return;
    }
    if (slot == 3 && caption.compare(kPromoteToSecondary, Qt::CaseInsensitive) == 0) {
        PromoteTertiaryToSecondary();
        return;
    }
    const QString& file = slot == 1   ? CurrentTrack.trackFilePrimary
                          : slot == 2 ? CurrentTrack.trackFileSecondary
                                      : CurrentTrack.trackFileTertiary;
    if (mediaFileExists(file))
        ModuleGlobal::ShowInFinder(file);
}

// ---- layout ----

void WindowTrackEditor::MoviePlayerVisability(MoviePlayer* player, bool visible, const QString& file) {
    // Lays out one slot and then refreshes what depends on all three. It reads the paths from
    // CurrentTrack, so callers update those first; the file argument serves only to choose between
    // audio and video height.
    if (player == nullptr)
        return;
    QWidget* view = player->view();
    const QString name = player->objectName();
    const int slot = slotOf(player);

    // 1. The kind of media sets the height: a strip for audio, a picture
    // for video. Without a file the height stays.
    const bool audio = !file.isEmpty() && isAudioPath(file);
    QRect g = view->geometry();
    if (!file.isEmpty())
        g.setHeight(audio ? 24 : 150);

    // 2. Placement.
    if (visible) {
        // Read from the drop zone, whose top left corner stays put even when zone 1 is resized
        // below.
        const int slotTop = slot == 1   ? YPos_MoviePlayer1()
                            : slot == 2 ? YPos_MoviePlayer2()
                                        : YPos_MoviePlayer3();
        g.moveLeft(XPos_AllMoviePlayers());
        if (slot != 0) {
            if (audio) {
                ModuleGlobal::log(file +
                                  QStringLiteral(" Is Audio and Is Visible and should be displayed..."));
                // Puts the strip on the bottom edge of the picture area: with a slot top of 200 it
                // starts at 326 and ends at 350, where a 150 pixel picture would end too.
                g.moveTop(slotTop + 150 - 24);
            } else {
                g.moveTop(slotTop);
            }
        }
        view->setGeometry(g);
        view->show();
    } else {
        // A hidden view is also parked far outside the window, keeping its size for a later layout
        // without a file.
        g.moveTo(-10000, -10000);
        view->setGeometry(g);
        view->hide();
    }
    // 3.
    ModuleGlobal::log(name + QStringLiteral(" Top = ") + QString::number(view->y()) +
                      QStringLiteral("; Left = ") + QString::number(view->x()) +
                      QStringLiteral("; Height = ") + QString::number(view->height()));

    // 4. Companion controls.
    if (slot == 1) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 LabelTitle1, IconDragDropDelete1, IconSoloPrimaryLeft, IconSoloPrimaryRight,
                 IconTransportPlayPause1, IconTransportSkipToEnd1, IconTransportSkipToStart1, LabelAudioL,
                 LabelAudioR, VolumeSlider, UITrackProgressLabels1, UITrackProgressBar1, LabelTrackName,
                 TextFieldTrackName, LabelFPS, PopupMenuFrameRate, LabelOffset, ContainerTimecodeEntry1,
                 IconShowInFinder1})
            w->setVisible(visible);
        // Hidden first and shown again by setToggles only when one side is chosen, so native
        // stereo leaves it hidden.
        IconMono->hide();
        if (visible) {
            // Sets the three highlights together so that none is left over from an earlier
            // setting. The mono button moves to the row of the chosen side; with a solo setting it
            // is shown there unlit, with a mono setting lit.
            const auto setToggles = [this](bool left, bool right, bool mono, IconMute* side) {
                IconSoloPrimaryLeft->mHighlight = left;
                IconSoloPrimaryRight->mHighlight = right;
                IconMono->mHighlight = mono;
                if (side) {
                    IconMono->move(IconMono->x(), side->y());
                    IconMono->show();
                }
            };
            switch (CurrentTrack.trackAudioSetting) {
            case ModuleGlobal::TrackAudioSettingNativeStereo:
                setToggles(false, false, false, nullptr);
                break;
            case ModuleGlobal::TrackAudioSettingLeftMono:
                setToggles(true, false, true, IconSoloPrimaryLeft);
                break;
            case ModuleGlobal::TrackAudioSettingRightMono:
                setToggles(false, true, true, IconSoloPrimaryRight);
                break;
            case ModuleGlobal::TrackAudioSettingLeftSolo:
                setToggles(true, false, false, IconSoloPrimaryLeft);
                break;
            case ModuleGlobal::TrackAudioSettingRightSolo:
                setToggles(false, true, false, IconSoloPrimaryRight);
                break;
            }
            IconSoloPrimaryLeft->update();
            IconSoloPrimaryRight->update();
            IconMono->update();
            LabelMissing1->hide();
        }

        // Drop zone 1 and the processing display inside it: compact beside
        // a track that has media, large over the whole window otherwise.
        const bool empty = CurrentTrack.trackFilePrimary.isEmpty() &&
                           CurrentTrack.trackFileSecondary.isEmpty() &&
                           CurrentTrack.trackFileTertiary.isEmpty();
        // Only the size changes. With a content width of 840 the large zone is 800 by 480 and its
        // bar is 200 wide; a compact zone 400 wide gets a bar of 300.
        QRect zone = IconDragDropFile1->geometry();
        if (empty)
            zone.setSize(QSize(content->width() - 40, 480));
        else
            zone.setSize(IconDragDropFile2->size());
        IconDragDropFile1->setGeometry(zone);
        const double zw = zone.width();
        const double zh = zone.height();
        const double barWidth = truncated((empty ? 0.25 : 0.75) * zw);
        const double buttonWidth = UIProgressCancelBtn->width();
        // In the large layout the positions are taken from the zone's size
        // alone, without its own place.
        const double zl = empty ? 0.0 : zone.left();
        const double zt = empty ? 0.0 : zone.top();
        const QPoint origin = zone.topLeft();
        // The children are positioned relative to the zone, so its origin is subtracted after
        // truncation. In the compact layout this cancels the zone's own place; in the large one, a
        // zone 800 wide at x 20 puts its 200 wide bar at 300 - 20 = 280.
        const auto inZone = [&origin](QWidget* w, double left, double top, double width, double height) {
            w->setGeometry(QRect(truncated(left) - origin.x(), truncated(top) - origin.y(), truncated(width),
                                 truncated(height)));
        };
        inZone(UIProgress, zl + zw / 2 - barWidth / 2, zt + zh / 2, barWidth, UIProgress->height());
        UIProgressLabel->setFont(KitFont::named(empty ? 14 : 12));
        // The notice stands above the bar with its last line just over it,
        // and reaches higher when its wrapped lines need the room: centred
        // in a box that spans the bar, the bar would hide part of it.
        inZone(UIProgressLabel, zl + zw / 2 - barWidth / 2, empty ? zh / 2 - 80 : zt + zh / 2 - 60, barWidth,
               truncated(0.43 * zh));
        // In a compact zone 150 high the bar starts at 75 and the notice ends at 69. The label's
        // own top is 15; a text 40 high keeps it, one 60 high moves it up to 9, and the top stops
        // at 0.
        const int noticeBottom = UIProgress->y() - kNoticeGapAboveBar;
        const int noticeTop =
            std::max(0, std::min(UIProgressLabel->y(),
                                 noticeBottom - UIProgressLabel->heightForWidth(UIProgressLabel->width())));
        UIProgressLabel->setGeometry(UIProgressLabel->x(), noticeTop, UIProgressLabel->width(),
                                     std::max(0, noticeBottom - noticeTop));
        inZone(UIProgressCancelBtn, zl + zw / 2 - buttonWidth / 2, empty ? zh / 2 + 60 : zt + zh / 2 + 20,
               buttonWidth, UIProgressCancelBtn->height());
        // Hidden while the track has no media in any slot.
        PushButton1->setVisible(!empty);
    } else if (slot == 2 || slot == 3) {
        const bool second = slot == 2;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 second ? LabelTitle2 : LabelTitle3, second ? LabelOffsetSecondary : LabelOffsetTertiary,
                 second ? ContainerTimecodeEntry2 : ContainerTimecodeEntry3,
                 second ? OffsetPlusMinusSecondary : OffsetPlusMinusTertiary,
                 second ? IconDragDropDelete2 : IconDragDropDelete3,
                 second ? IconShowInFinder2 : IconShowInFinder3})
            w->setVisible(visible);
        if (visible)
            (second ? LabelMissing2 : LabelMissing3)->hide();
    }

    // 5. Reveal or promote, from the track's files.
    const bool p = !CurrentTrack.trackFilePrimary.isEmpty();
    const bool s = !CurrentTrack.trackFileSecondary.isEmpty();
    const bool t = !CurrentTrack.trackFileTertiary.isEmpty();
    IconShowInFinder2->ButtonCaption = !p && s ? kPromoteToMaster : QStringLiteral("Show In Finder");
    IconShowInFinder3->ButtonCaption = !p && !s && t ? kPromoteToMaster
                                       : !s && t     ? kPromoteToSecondary
                                                     : QStringLiteral("Show In Finder");
    IconShowInFinder2->update();
    IconShowInFinder3->update();

    // 6. The drop zones: the first empty slot after a filled one takes the
    // next file.
    const auto zoneShown = [](IconDragDropFile* zone, bool shown) {
        // A zone that is shown starts without a drop in progress; a hidden one keeps its flag.
        zone->setVisible(shown);
        if (shown)
            zone->DropProcessingInProgress = false;
    };
    // Zone 1 also carries the progress of a run, so it stays while one is
    // under way.
    zoneShown(IconDragDropFile1, !p || processingIsRunning() || mRunArmed);
    // With slot 1 filled and 2 empty this zone shows even if slot 3 holds a file. Zone 3 looks at
    // slot 2 alone, so with only slot 2 filled zones 1 and 3 are both open.
    zoneShown(IconDragDropFile2, p && !s);
    zoneShown(IconDragDropFile3, s && !t);
    updateBusyControls();
}
