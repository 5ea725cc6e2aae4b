/*
 * Builds and runs the window that adds a track or edits the main window's current one, with three
 * media slots, their preview players and a shared transport. The constructor creates the controls,
 * connects them, gives them their opening values and then lets Event_Open() choose the mode, in
 * that order, because later steps use what earlier ones made. Entered values are gathered in
 * CurrentTrack. Probes, a repair, a search or a processing run may be under way at any time, so
 * both closing and destruction stop them. Slots are numbered 1 to 3 throughout, and the first one
 * has a second, unseen player for its left channel.
 */
#include "trackeditor/WindowTrackEditor.h"

#include "controls/Appearance.h"
#include "controls/ContainerTimecodeEntry.h"
#include "controls/IconDragDropDelete.h"
#include "controls/IconDragDropFile.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/filetypes/FileTypes1.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "model/DurationProbe.h"
#include "model/RoutedAudioFile.h"
#include "model/TrackMediaProcessing.h"
#include "trackeditor/ITrackEditorHost.h"
#include "trackeditor/TrackEditor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The window's background: the dark window colour in either appearance.
class BackgroundCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), height()), kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    }
};

// The window's background right beneath a drop zone, wherever the zone
// stands, while the zone and the progress display on it are shown: the
// zone's own panel is translucent, and what stands beneath it (a film
// being re-drawn) would show through it and under the progress notice.
class ZoneBackdrop : public BackgroundCanvas {
public:
    // The zone and the progress widgets are borrowed, not owned. The zone has to share this
    // widget's parent, because follow() copies its geometry unchanged and stacks this widget
    // directly under it.
    ZoneBackdrop(QWidget* zone, std::initializer_list<QWidget*> progress, QWidget* parent)
        : BackgroundCanvas(parent), mZone(zone), mProgress(progress) {
        setFocusPolicy(Qt::NoFocus);
        hide();
        mZone->installEventFilter(this);
        for (QWidget* w : mProgress)
            w->installEventFilter(this);
        // The filters report only later changes, so the present state is taken over once here.
        follow();
    }

protected:
    // ShowToParent and HideToParent are watched as well because a child shown or hidden while its
    // window is not on screen gets these and no plain Show or Hide. The events are only observed
    // and go on to the watched widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        default:
            break;
        }
        return BackgroundCanvas::eventFilter(watched, event);
    }

private:
    void follow() {
        setGeometry(mZone->geometry());
        stackUnder(mZone);
        // isHidden() reads a widget's own hidden flag, whereas isVisible() would also be false
        // while the window is not yet shown. One shown progress widget is enough: with the label
        // hidden and the bar shown, the backdrop appears as long as the zone is shown too.
        const bool progressShown =
            std::any_of(mProgress.begin(), mProgress.end(), [](QWidget* w) { return !w->isHidden(); });
        setVisible(!mZone->isHidden() && progressShown);
    }

    QWidget* mZone;
    std::vector<QWidget*> mProgress;
};

// The form's fixed size, used for the content widget and again in Event_Open() to centre the
// window.
constexpr int kContentWidth = 900;
constexpr int kContentHeight = 600;

} // namespace

// The order of the last four calls matters. connectControls() needs the control pointers,
// runOpenHandlers() relies on the connections so that choosing the first frame rate reaches its
// handler, and Event_Open() fills in the track last. A failed load only sets a flag here, which
// openEditor() checks.
WindowTrackEditor::WindowTrackEditor(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Track Details"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    TrackEditor::installMenuBar(this);
    content = new QWidget(this);
    content->setFixedSize(kContentWidth, kContentHeight);
    setCentralWidget(content);
    // Ties the window to the size its layout asks for, so the user cannot resize it away from the
    // fixed form.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    CreateControls();
    connectControls();
    runOpenHandlers();
    Event_Open();
}

// Repeats the stopping done in closeEvent(), because an editor can be destroyed without ever being
// closed: openEditor() deletes one directly when its track could not be loaded.
WindowTrackEditor::~WindowTrackEditor() {
    mClosing = true;
    stopRun();
    for (QPointer<DurationProbe>& probe : mSlotProbe)
        if (probe)
            probe->cancel();
    if (mRepair)
        mRepair->cancel();
    ++mSearchGeneration;
}

// The constructor has already tried to load the track, so a failure is known before anything is
// shown. The unshown editor is then deleted, the user is told, and the caller gets nullptr.
WindowTrackEditor* WindowTrackEditor::openEditor() {
    auto* editor = new WindowTrackEditor;
    if (editor->loadFailed()) {
        delete editor;
        ModuleGlobal::MessageBoxPro(QStringLiteral("The track to edit could not be read from the project."));
        return nullptr;
    }
    // From here on the window deletes itself when closed, so the returned pointer is good only
    // while the editor is open and callers must not delete it. The failure path above deletes by
    // hand, before this is set.
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    // An editor belongs to the project of the main window it was opened
    // from: it closes (its edits discarded) when that window goes.
    if (QObject* main = TrackEditor::host().mainWindowObject())
        connect(main, &QObject::destroyed, editor, &QWidget::close);
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// Works in floating point and cuts the fraction at the end. A main window at (100, 50) of 1280 x
// 800 and an editor of 900 x 600 give (1280 - 900) / 2 + 100 = 290 and (800 - 600) / 2 + 50 = 150.
// A main window narrower than the editor gives a negative half difference, so the editor starts to
// the left of it.
QPoint WindowTrackEditor::centredOrigin(const QRect& mainWindow, const QSize& size) {
    const double left = (mainWindow.width() - size.width()) / 2.0 + mainWindow.left();
    const double top = (mainWindow.height() - size.height()) / 2.0 + mainWindow.top();
    return QPoint(static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)));
}

// Compares the last three characters in lower case, so "Song.WAV" is matched through "wav". A
// shorter path is compared whole, and an empty one gives false.
bool WindowTrackEditor::isAudioPath(const QString& path) {
    const QString ending = path.right(3).toLower();
    return ending == QLatin1String("mp3") || ending == QLatin1String("swa") ||
           ending == QLatin1String("wav") || ending == QLatin1String("caf");
}

// Wider than processingIsRunning(): a run that is armed but not yet started, a repair, a search
// and a probe of any slot count too. The probes are held in QPointers, which turn null when the
// probe object is deleted, so a deleted probe stops counting without being cleared by hand.
bool WindowTrackEditor::isBusy() const {
    if (mRunArmed || processingIsRunning() || mRepair || mSearch)
        return true;
    for (const QPointer<DurationProbe>& probe : mSlotProbe)
        if (probe)
            return true;
    return false;
}

bool WindowTrackEditor::processingIsRunning() const {
    return mPrimaryProbe || mProcessing;
}

// ---- form ----

void WindowTrackEditor::place(QWidget* widget, QWidget* formParent, const QRect& windowRect) {
    // Positions are window coordinates also for controls inside another
    // control; Qt wants them relative to the parent.
    widget->setParent(formParent);
    // The parent has to be placed before its children, because its position is read here. The
    // cancel button's window position (114, 207) inside the first zone at (20, 103) becomes (94,
    // 104) relative to that zone.
    const QPoint origin = formParent == content ? QPoint(0, 0) : formParent->mapTo(content, QPoint(0, 0));
    widget->setGeometry(windowRect.translated(-origin));
}

// Every label made here starts hidden and is vertically centred. UIProgressLabel is built
// separately because it belongs to the first zone and its text sits at the bottom.
QLabel* WindowTrackEditor::makeLabel(const QString& text, const QRect& rect, Qt::Alignment alignment) {
    auto* label = new QLabel(text, content);
    place(label, content, rect);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    label->hide();
    return label;
}

void WindowTrackEditor::CreateControls() {
    // A child that was not hidden explicitly appears together with its window, so controls that
    // must wait for media or for the form to be filled are hidden as they are made.
    const auto hidden = [](QWidget* w) {
        w->hide();
        return w;
    };
    // Siblings made later lie above earlier ones, so the background has to be the first child of
    // the content widget. Moving this line down would let it cover controls.
    CanvasBackground = new BackgroundCanvas(content);
    place(CanvasBackground, content, QRect(0, 0, 900, 600));
    CanvasBackground->setFocusPolicy(Qt::NoFocus);

    LabelTrackName = makeLabel(QStringLiteral("Track Name:"), QRect(20, 34, 89, 20), Qt::AlignRight);
    TextFieldTrackName = new QLineEdit(content);
    place(TextFieldTrackName, content, QRect(121, 33, 235, 22));
    {
        // Fixes black text on white, so the field stays readable whatever palette the dark
        // appearance brings.
        QPalette pal = TextFieldTrackName->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        TextFieldTrackName->setPalette(pal);
    }
    TextFieldTrackName->setAttribute(Qt::WA_MacShowFocusRect, false);
    hidden(TextFieldTrackName);

    // Drops accept only the track-media type's own extensions. The open dialog reached by clicking
    // a zone can offer more formats.
    const QStringList mediaExtensions = FileTypes1::DroppedMedia().extensionList();
    const auto makeZone = [&](const QRect& rect) {
        auto* zone = new IconDragDropFile(content);
        place(zone, content, rect);
        zone->AcceptFileDrop(mediaExtensions);
        zone->setFocusPolicy(Qt::NoFocus);
        return zone;
    };
    // The second and third zones are made before the players that share their place, so a shown
    // player view covers its zone.
    IconDragDropFile2 = makeZone(QRect(20, 267, 290, 150));
    hidden(IconDragDropFile2);
    IconDragDropFile3 = makeZone(QRect(20, 430, 290, 150));
    hidden(IconDragDropFile3);

    // The player object becomes a child of the window, which thereby deletes it, while its view
    // goes into the content widget. Moving a widget to a new parent hides it, hence the explicit
    // show().
    const auto makePlayer = [&](MoviePlayerRole role, const QRect& rect) {
        MoviePlayer* player = TrackEditor::makePlayer(role);
        player->setParent(this);
        place(player->view(), content, rect);
        player->view()->show();
        return player;
    };
    MoviePlayer1 = makePlayer(MoviePlayerRole::Primary, QRect(32, 103, 265, 150));
    MoviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
    MoviePlayer2 = makePlayer(MoviePlayerRole::Secondary, QRect(32, 267, 265, 150));
    MoviePlayer2->setObjectName(QStringLiteral("MoviePlayer2"));
    MoviePlayer3 = makePlayer(MoviePlayerRole::Tertiary, QRect(32, 430, 265, 150));
    MoviePlayer3->setObjectName(QStringLiteral("MoviePlayer3"));

    // A layout guide only: its left edge is the x of every preview player.
    LabelPreview = makeLabel(QStringLiteral("Alignment only. Visible = false"), QRect(33, 79, 265, 20),
                             Qt::AlignHCenter);
    LabelFPS = makeLabel(QStringLiteral("FPS:"), QRect(399, 34, 57, 20), Qt::AlignRight);
    LabelOffset = makeLabel(QStringLiteral("Offset:"), QRect(584, 34, 57, 20), Qt::AlignRight);

    // Unlike the other two zones, this one is made after its player and therefore lies above it.
    // Its progress notice and cancel button are its children, so they can be seen over the film
    // while a waveform is being drawn.
    IconDragDropFile1 = makeZone(QRect(20, 103, 290, 150));
    UIProgressCancelBtn = new IconGenericButton(IconDragDropFile1);
    place(UIProgressCancelBtn, IconDragDropFile1, QRect(114, 207, 102, 30));
    hidden(UIProgressCancelBtn);
    UIProgressLabel = new QLabel(IconDragDropFile1);
    place(UIProgressLabel, IconDragDropFile1, QRect(60, 115, 209, 65));
    // The notice's two lines are joined by a carriage return; a label
    // breaks lines at a line feed.
    UIProgressLabel->setText(
        QStringLiteral("Generating waveforms...\rThis can take up to a minute depending on the "
                       "track lengths.")
            .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // Its last line sits on the bar below it (see the slot layout).
    UIProgressLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    UIProgressLabel->setWordWrap(true);
    UIProgressLabel->setAttribute(Qt::WA_TranslucentBackground);
    hidden(UIProgressLabel);
    UIProgress = new QProgressBar(IconDragDropFile1);
    place(UIProgress, IconDragDropFile1, QRect(60, 178, 209, 20));
    UIProgress->setRange(0, 300);
    UIProgress->setValue(0);
    UIProgress->setTextVisible(false);
    hidden(UIProgress);
    // Made after the zone and both progress widgets because it installs filters on them at once.
    // It still ends up beneath the zone, since follow() restacks it.
    ProgressBackdrop = new ZoneBackdrop(IconDragDropFile1, {UIProgressLabel, UIProgress}, content);
    // Single shot: each start gives one timeout after 100 ms, so the timer has to be started again
    // for every run.
    TimerDrawProgressBeforeThread.setInterval(100);
    TimerDrawProgressBeforeThread.setSingleShot(true);

    LabelTitle1 = makeLabel(QStringLiteral("MASTER MEDIA"), QRect(322, 103, 156, 34), Qt::AlignLeft);
    const auto makeToggle = [&](const QRect& rect) {
        auto* toggle = new IconMute(content);
        place(toggle, content, rect);
        toggle->setFocusPolicy(Qt::NoFocus);
        toggle->hide();
        return toggle;
    };
    IconSoloPrimaryLeft = makeToggle(QRect(391, 149, 43, 21));
    IconSoloPrimaryRight = makeToggle(QRect(391, 182, 43, 21));
    LabelAudioL = makeLabel(QStringLiteral("Audio (L)"), QRect(322, 149, 65, 20), Qt::AlignRight);
    LabelAudioR = makeLabel(QStringLiteral("Audio (R)"), QRect(322, 181, 65, 20), Qt::AlignRight);
    IconMono = makeToggle(QRect(436, 165, 151, 21));

    IconTransportSkipToStart1 = new IconTransportSkipToStart(content);
    place(IconTransportSkipToStart1, content, QRect(336, 218, 30, 30));
    hidden(IconTransportSkipToStart1);
    IconTransportSkipToEnd1 = new IconTransportSkipToEnd(content);
    place(IconTransportSkipToEnd1, content, QRect(400, 218, 30, 30));
    hidden(IconTransportSkipToEnd1);
    IconTransportPlayPause1 = new IconTransportPlayPause(content);
    place(IconTransportPlayPause1, content, QRect(368, 218, 30, 30));
    IconTransportPlayPause1->DrawPlaySymbol = false;
    hidden(IconTransportPlayPause1);

    // Lies wholly above the content area: it plays, but is never seen.
    MoviePlayer1Left = makePlayer(MoviePlayerRole::PrimaryLeft, QRect(0, -95, 73, 39));
    // The view's lower edge lies at -95 + 39 = -56, above the content widget's top edge, which
    // clips it away entirely.
    MoviePlayer1Left->setObjectName(QStringLiteral("MoviePlayer1Left"));

    VolumeSlider = new QSlider(Qt::Horizontal, content);
    place(VolumeSlider, content, QRect(780, 226, 100, 23));
    VolumeSlider->setRange(0, 255);
    VolumeSlider->setValue(255);
    VolumeSlider->setSingleStep(1);
    VolumeSlider->setPageStep(20);
    VolumeSlider->setTracking(true);
    VolumeSlider->setTickPosition(QSlider::NoTicks);
    hidden(VolumeSlider);

    UITrackProgressLabels1 = new UITrackProgressLabels(content);
    place(UITrackProgressLabels1, content, QRect(432, 209, 332, 43));
    hidden(UITrackProgressLabels1);
    // A child of the labels control, so its window position (484, 219) turns into (52, 10) inside
    // the parent at (432, 209). It needs no hide of its own, as it is shown and hidden with that
    // parent.
    UITrackProgressBar1 = new UITrackProgressBar(UITrackProgressLabels1);
    place(UITrackProgressBar1, UITrackProgressLabels1, QRect(484, 219, 227, 25));
    // One tick every 20 ms, up to 50 a second. The timer is started at the end of
    // runOpenHandlers() and stopped in closeEvent().
    TimerClockUpdaterSlow.setInterval(20);

    const auto makeEntry = [&](const QRect& rect) {
        auto* entry = new ContainerTimecodeEntry(content);
        place(entry, content, rect);
        entry->limitHH = 48;
        entry->limitMM = 59;
        entry->limitSS = 59;
        entry->limitFF = 30;
        entry->mFrameFormat = 30;
        entry->ContainerTinyFont = 8;
        entry->hide();
        return entry;
    };
    ContainerTimecodeEntry2 = makeEntry(QRect(476, 337, 206, 40));
    LabelTitle2 = makeLabel(QStringLiteral("SECONDARY MEDIA"), QRect(322, 267, 156, 34), Qt::AlignLeft);
    LabelTitle3 = makeLabel(QStringLiteral("TERTIARY MEDIA"), QRect(322, 429, 156, 34), Qt::AlignLeft);
    LabelOffsetSecondary =
        makeLabel(QStringLiteral("Offset from Master:"), QRect(311, 350, 124, 20), Qt::AlignRight);
    ContainerTimecodeEntry1 = makeEntry(QRect(653, 20, 206, 40));
    ContainerTimecodeEntry3 = makeEntry(QRect(476, 480, 206, 40));
    const auto makeButton = [&](const QRect& rect) {
        auto* button = new IconGenericButton(content);
        place(button, content, rect);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        return button;
    };
    OffsetPlusMinusSecondary = makeButton(QRect(444, 347, 30, 30));
    LabelOffsetTertiary =
        makeLabel(QStringLiteral("Offset from Master:"), QRect(311, 493, 124, 20), Qt::AlignRight);
    OffsetPlusMinusTertiary = makeButton(QRect(444, 490, 30, 30));

    const auto makeRemove = [&](const QRect& rect) {
        auto* button = new IconDragDropDelete(content);
        place(button, content, rect);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    IconDragDropDelete1 = makeRemove(QRect(453, 111, 55, 20));
    IconDragDropDelete2 = makeRemove(QRect(485, 275, 55, 20));
    IconDragDropDelete3 = makeRemove(QRect(461, 437, 55, 20));
    PushButton1 = makeButton(QRect(780, 550, 100, 30));
    IconShowInFinder1 = makeToggle(QRect(520, 111, 151, 20));
    IconReDrawWaveform = makeToggle(QRect(683, 111, 151, 20));
    IconShowInFinder2 = makeToggle(QRect(552, 275, 151, 20));
    IconShowInFinder3 = makeToggle(QRect(528, 437, 151, 20));
    LabelMissing1 = makeLabel(QStringLiteral("missing"), QRect(322, 129, 558, 20), Qt::AlignLeft);
    LabelMissing2 = makeLabel(QStringLiteral("missing"), QRect(322, 296, 558, 20), Qt::AlignLeft);
    LabelMissing3 = makeLabel(QStringLiteral("missing"), QRect(322, 455, 558, 20), Qt::AlignLeft);
    PopupMenuFrameRate = new QComboBox(content);
    place(PopupMenuFrameRate, content, QRect(461, 33, 111, 20));
    hidden(PopupMenuFrameRate);

    // Focus moves from the name field through the players' surfaces to the
    // frame rate, the volume and the three timecode entries.
    setTabOrder(TextFieldTrackName, PopupMenuFrameRate);
    setTabOrder(PopupMenuFrameRate, VolumeSlider);
    // Each timecode entry is entered at its HH field and left from its FF field, so the order of
    // the fields inside an entry stays as the entry set it.
    setTabOrder(VolumeSlider, ContainerTimecodeEntry1->TextFieldHH);
    setTabOrder(ContainerTimecodeEntry1->TextFieldFF, ContainerTimecodeEntry2->TextFieldHH);
    setTabOrder(ContainerTimecodeEntry2->TextFieldFF, ContainerTimecodeEntry3->TextFieldHH);
}

void WindowTrackEditor::connectControls() {
    // Lets eventFilter() see the field's key presses before the field does.
    TextFieldTrackName->installEventFilter(this);
    connect(TextFieldTrackName, &QLineEdit::textChanged, this,
            &WindowTrackEditor::TextFieldTrackName_TextChange);

    IconDragDropFile* zones[] = {IconDragDropFile1, IconDragDropFile2, IconDragDropFile3};
    IconDragDropDelete* removes[] = {IconDragDropDelete1, IconDragDropDelete2, IconDragDropDelete3};
    IconMute* slotButtons[] = {IconShowInFinder1, IconShowInFinder2, IconShowInFinder3};
    for (int i = 0; i < 3; ++i) {
        // The arrays count from 0 and the slots from 1, so zones[0] serves slot 1. The lambdas
        // capture slot and the control pointers by value, because they run long after this loop
        // has ended.
        const int slot = i + 1;
        IconDragDropFile* zone = zones[i];
        // A drop hands over its path with false; a click on the zone, connected below, has no path
        // and passes true instead. The player is looked up from the slot when the signal arrives.
        connect(zone, &IconDragDropFile::DroppedOn, this, [this, zone, slot] {
            FileOpenHandling(playerOfSlot(slot), false, zone->droppedFile);
            if (slot == 1) {
                // Only the zone's background shows beneath the progress.
                IconDragDropFile1->statusIsHidden = true;
                IconDragDropFile1->update();
            }
        });
        connect(zone, &IconDragDropFile::Pressed, this,
                [this, slot] { FileOpenHandling(playerOfSlot(slot), true, {}); });
        connect(removes[i], &IconDragDropDelete::Pressed, this,
                [this, slot] { DeleteButtonHandling(playerOfSlot(slot)); });
        IconMute* button = slotButtons[i];
        connect(button, &IconMute::Pressed, this, [this, slot] { slotButtonPressed(slot); });
        connect(button, &IconMute::PressedUp, this, [button] {
            button->mHighlight = !button->mHighlight;
            button->update();
        });
    }

    connect(&TimerDrawProgressBeforeThread, &QTimer::timeout, this,
            &WindowTrackEditor::TimerDrawProgressBeforeThread_Action);
    connect(UIProgressCancelBtn, &IconGenericButton::Pressed, this,
            &WindowTrackEditor::UIProgressCancelBtn_Pressed);
    connect(IconReDrawWaveform, &IconMute::Pressed, this, &WindowTrackEditor::IconReDrawWaveform_Pressed);

    connect(IconSoloPrimaryLeft, &IconMute::Pressed, this, &WindowTrackEditor::IconSoloPrimaryLeft_Pressed);
    connect(IconSoloPrimaryRight, &IconMute::Pressed, this, &WindowTrackEditor::IconSoloPrimaryRight_Pressed);
    connect(IconMono, &IconMute::Pressed, this, &WindowTrackEditor::AudioSettingInterpreter);

    // The transport acts first, then the highlight is cleared and repainted, so that the button
    // does not stay lit after a jump. The skip-to-end button works the same way.
    connect(IconTransportSkipToStart1, &IconTransportSkipToStart::Pressed, this, [this] {
        TransportController(ModuleGlobal::TransportControlSkipToStart);
        IconTransportSkipToStart1->mHighlight = false;
        IconTransportSkipToStart1->update();
    });
    connect(IconTransportSkipToEnd1, &IconTransportSkipToEnd::Pressed, this, [this] {
        TransportController(ModuleGlobal::TransportControlSkipToEnd);
        IconTransportSkipToEnd1->mHighlight = false;
        IconTransportSkipToEnd1->update();
    });
    connect(IconTransportPlayPause1, &IconTransportPlayPause::Pressed, this,
            &WindowTrackEditor::IconTransportPlayPause1_Pressed);
    connect(VolumeSlider, &QSlider::valueChanged, this, &WindowTrackEditor::VolumeSlider_ValueChanged);
    // The dragged position arrives in seconds. The movie position is moved first and the bar
    // repainted afterwards, so the repaint follows the new position.
    connect(UITrackProgressBar1, &UITrackProgressBar::BarWasDragged, this, [this](double seconds) {
        UpdateMoviePosition(seconds);
        UITrackProgressBar1->update();
    });
    connect(&TimerClockUpdaterSlow, &QTimer::timeout, this, &WindowTrackEditor::TimerClockUpdaterSlow_Action);

    connect(ContainerTimecodeEntry1, &ContainerTimecodeEntry::TimecodeChanged, this,
            &WindowTrackEditor::ContainerTimecodeEntry1_TimecodeChanged);
    connect(ContainerTimecodeEntry2, &ContainerTimecodeEntry::TimecodeChanged, this,
            &WindowTrackEditor::ContainerTimecodeEntry2_TimecodeChanged);
    connect(ContainerTimecodeEntry3, &ContainerTimecodeEntry::TimecodeChanged, this,
            &WindowTrackEditor::ContainerTimecodeEntry3_TimecodeChanged);
    connect(OffsetPlusMinusSecondary, &IconGenericButton::Pressed, this,
            &WindowTrackEditor::OffsetPlusMinusSecondary_Pressed);
    connect(OffsetPlusMinusTertiary, &IconGenericButton::Pressed, this,
            &WindowTrackEditor::OffsetPlusMinusTertiary_Pressed);
    connect(PopupMenuFrameRate, &QComboBox::currentIndexChanged, this,
            &WindowTrackEditor::PopupMenuFrameRate_Change);
    connect(PushButton1, &IconGenericButton::Pressed, this, [this] { PushButton1ActionAfterThread(); });
}

// What the controls' own opening sets, in creation order; the window's
// opening follows.
void WindowTrackEditor::runOpenHandlers() {
    const QColor text = kitColor(ModuleGlobal::cTextColor);
    // Copies the label's palette and changes only the text colour, so anything else set in it is
    // kept. It replaces the black that makeLabel() gave the label.
    const auto colour = [&text](QLabel* label) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, text);
        label->setPalette(pal);
    };
    colour(LabelTrackName);
    IconDragDropFile1->CaptionLine1 = QStringLiteral("Drag an audio or video file");
    IconDragDropFile1->CaptionLine2 = QStringLiteral("here to start...");
    for (IconDragDropFile* zone : {IconDragDropFile2, IconDragDropFile3}) {
        zone->CaptionLine1 = QStringLiteral("Drag any additional media");
        zone->CaptionLine2 = QStringLiteral("for this track here");
    }
    colour(LabelFPS);
    colour(LabelOffset);
    UIProgressCancelBtn->Caption = QStringLiteral("Cancel");
    UIProgressLabel->setFont(KitFont::named(0));
    colour(UIProgressLabel);
    for (QLabel* title : {LabelTitle1, LabelTitle2, LabelTitle3}) {
        title->setFont(KitFont::named(16));
        colour(title);
    }
    for (IconMute* solo : {IconSoloPrimaryLeft, IconSoloPrimaryRight}) {
        solo->HighlightFill = ModuleGlobal::uiColour4_ButtonSave;
        solo->ButtonCaption = QStringLiteral("SOLO");
    }
    for (QLabel* label : {LabelAudioL, LabelAudioR}) {
        label->setFont(KitFont::named(0));
        colour(label);
    }
    IconMono->HighlightFill = ModuleGlobal::uiColour4_ButtonSave;
    IconMono->ButtonCaption = QStringLiteral("COMBINE TO MONO");
    // CreateControls() left the symbol off; it is turned on here because nothing is playing yet.
    if (!mIsPlaying)
        IconTransportPlayPause1->DrawPlaySymbol = true;
    {
        // Signals are blocked so that showing the stored volume does not count as the user
        // changing it. The fraction is cut, so 191.7 sets the slider to 191, and the slider's
        // range limits the value to 0 to 255.
        const QSignalBlocker block(VolumeSlider);
        VolumeSlider->setValue(static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume)));
    }
    for (QLabel* label : {LabelOffsetSecondary, LabelOffsetTertiary}) {
        label->setFont(KitFont::named(0));
        colour(label);
    }
    for (IconGenericButton* sign : {OffsetPlusMinusSecondary, OffsetPlusMinusTertiary}) {
        sign->ButtonColor = ModuleGlobal::cTextColor;
        sign->ButtonTransparancyOverRide = 90;
        sign->ButtonRadius = 10;
        sign->Caption = QStringLiteral("+");
    }
    for (IconMute* button : {IconShowInFinder1, IconShowInFinder2, IconShowInFinder3}) {
        button->HighlightFill = ModuleGlobal::uiColour4_ButtonSave;
        button->ButtonCaption = QStringLiteral("Show in Finder");
    }
    IconReDrawWaveform->HighlightFill = ModuleGlobal::uiColour4_ButtonSave;
    IconReDrawWaveform->ButtonCaption = QStringLiteral("Re-draw Waveform");
    for (QLabel* missing : {LabelMissing1, LabelMissing2, LabelMissing3}) {
        missing->setFont(KitFont::named(0));
        colour(missing);
    }

    // The frame-rate rows; the preference chooses the first one (any other
    // value than 1000, 25 and 24 chooses 30 fps).
    {
        // Filling an empty combo box makes its first row current and would report a change. The
        // blocker keeps the handler from running for a row nobody chose.
        const QSignalBlocker block(PopupMenuFrameRate);
        PopupMenuFrameRate->addItems({QStringLiteral("1/100 seconds"), QStringLiteral("30 fps"),
                                      QStringLiteral("25 fps"), QStringLiteral("24 fps")});
        // Clears the row that the fill selected. Without this, choosing row 0 further down would
        // be no change, no signal would come, and PopupMenuFrameRate_Change() would not run for a
        // preference of 1000.
        PopupMenuFrameRate->setCurrentIndex(-1);
    }
    // Without loaded preferences the value is 30.
    const qint64 preferred =
        ModuleGlobal::mPreferences ? ModuleGlobal::mPreferences->pTrackDefaultFrameRate : 30;
    const int row = frameRateRow(preferred);
    // Sent with signals on, so the handler applies the first choice like one made by the user. A
    // preference of 25 gives row 2; 29 has no row, comes back as -1 and falls to row 1, which is
    // 30 fps.
    PopupMenuFrameRate->setCurrentIndex(row < 0 ? 1 : row);

    TimerClockUpdaterSlow.start();
}

// Runs once, guarded by mHasOpened, and may leave early in edit mode when no track can be loaded.
void WindowTrackEditor::Event_Open() {
    if (mHasOpened)
        return;
    mHasOpened = true;
    ModuleGlobal::ForceDarkMode(this);
    if (ModuleGlobal::ForceDarkModeAlways) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kitColor(ModuleGlobal::uiColour12_DarkSurroundBackground));
        setPalette(pal);
    }
    // An empty rectangle means there is no main window; the editor is then not moved and the
    // window system places it.
    const QRect main = TrackEditor::host().mainWindowGeometry();
    if (!main.isEmpty())
        move(centredOrigin(main, QSize(kContentWidth, kContentHeight)));

    // Moves the views from the places given in CreateControls() to the ones the layout functions
    // return, so all three share the same x.
    for (MoviePlayer* player : {MoviePlayer1, MoviePlayer2, MoviePlayer3}) {
        const int slot = slotOf(player);
        const int top = slot == 1   ? YPos_MoviePlayer1()
                        : slot == 2 ? YPos_MoviePlayer2()
                                    : YPos_MoviePlayer3();
        player->view()->move(XPos_AllMoviePlayers(), top);
    }
    // All slots start without media. This must come before the mode is chosen, because
    // LoadUIFromClass() fills them from the track and would otherwise be undone.
    for (MoviePlayer* player : {MoviePlayer1, MoviePlayer2, MoviePlayer3})
        MoviePlayerVisability(player, false, QString());

    ModuleGlobal::log(QStringLiteral("global_trackEditPressed = ") + (ModuleGlobal::global_trackEditPressed
                                                                          ? QStringLiteral("True")
                                                                          : QStringLiteral("False")));
    if (ModuleGlobal::global_trackEditPressed) {
        PushButton1->Caption = QStringLiteral("Save");
        ModuleGlobal::log(QStringLiteral("TrackWindow opening in EDIT mode"));
        // Loading fails in two ways: there is no main window to name a track, or the record cannot
        // be read. The optional itself is tested and not its value, so a track with ID 0 can be
        // edited.
        const std::optional<qint64> id = TrackEditor::host().currentTrackId();
        if (!id || !CurrentTrack.LoadRecordFromDB(*id)) {
            // Leaves the form half filled on purpose: openEditor() sees the flag and deletes the
            // window before it is shown.
            mLoadFailed = true;
            return;
        }
        ModuleGlobal::log(QStringLiteral("Loaded track dbIndexID:") +
                          QString::number(CurrentTrack.dbIndexID));
        ModuleGlobal::log(QStringLiteral("Loaded track number:") +
                          QString::number(CurrentTrack.sortingNumber));
        ModuleGlobal::log(QStringLiteral("Loaded track name:") + CurrentTrack.trackName);
        // Notes the folders as they came from the database, before the form is filled from the
        // track.
        rememberFolders(foldersOfCurrentTrack());
        LoadUIFromClass();
    } else {
        // The field is already connected, so this also puts "New Track" into
        // CurrentTrack.trackName through TextFieldTrackName_TextChange(). The whole text is then
        // selected, and the first typed character replaces it.
        TextFieldTrackName->setText(QStringLiteral("New Track"));
        TextFieldTrackName->setSelection(0, static_cast<int>(TextFieldTrackName->text().size()));
        PushButton1->Caption = QStringLiteral("Add");
        ModuleGlobal::log(QStringLiteral("TrackWindow opened in ADD mode"));
    }
    PushButton1->update();
    updateBusyControls();
}

// Space switches between play and pause according to mIsPlaying, and Escape closes the window.
// Every path returns false, so the result does not tell whether the key was used.
bool WindowTrackEditor::Event_KeyDown(const QString& key) {
    if (key == QStringLiteral(" ")) {
        TransportController(mIsPlaying ? ModuleGlobal::TransportControlPause
                                       : ModuleGlobal::TransportControlPlay);
    } else if (key == QString(QChar(27))) {
        close();
    }
    return false;
}

void WindowTrackEditor::keyPressEvent(QKeyEvent* event) {
    // Escape and Space are recognised by key code and turned into fixed strings, so
    // Event_KeyDown() does not depend on the text the platform delivers for them. A key that the
    // focused control accepts does not arrive here, which is why a space typed into the name field
    // does not start playback.
    QString key = event->text();
    if (event->key() == Qt::Key_Escape)
        key = QString(QChar(27));
    else if (event->key() == Qt::Key_Space)
        key = QStringLiteral(" ");
    Event_KeyDown(key);
    // Still valid after Escape: close() only schedules the deletion of a window set to delete
    // itself, so the object exists until control returns to the event loop.
    QMainWindow::keyPressEvent(event);
}

void WindowTrackEditor::closeEvent(QCloseEvent* event) {
    // The window goes: whatever runs for it stops, and what a run made
    // without being confirmed goes with its folder.
    mClosing = true;
    // The flag above is set first, so code that runs as a result of the cancelling already finds
    // the window marked as closing. No question is asked and the event is never refused, so a
    // running job cannot keep the window open.
    stopRun();
    for (QPointer<DurationProbe>& probe : mSlotProbe)
        if (probe)
            probe->cancel();
    if (mRepair)
        mRepair->cancel();
    ++mSearchGeneration;
    TimerClockUpdaterSlow.stop();
    m_clock.stop();
    // The unseen left-channel player is in the list too; left out, it could go on sounding without
    // any picture to show for it.
    for (MoviePlayer* player : {MoviePlayer1, MoviePlayer1Left, MoviePlayer2, MoviePlayer3})
        player->Stop();
    // The track's media folders that were not stored go with the window.
    releaseUnusedFolders();
    QMainWindow::closeEvent(event);
}

bool WindowTrackEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TextFieldTrackName && event->type() == QEvent::KeyPress) {
        // Keys without text, such as the arrows or Shift, pass untouched. Returning true swallows
        // the key, so the field never receives the character. Pasted text does not come as single
        // characters and is cleaned in TextFieldTrackName_TextChange() instead.
        const auto* key = static_cast<QKeyEvent*>(event);
        // The characters that names may not hold are refused as typed.
        if (!key->text().isEmpty() && ModuleGlobal::IllegalCharacterKeyDownTest(key->text()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Every change of the field, typed, pasted or set by the window: the field
// keeps only the characters names may hold, and the track takes its text.
void WindowTrackEditor::TextFieldTrackName_TextChange() {
    // The setText() below sends textChanged again and re-enters this method; the flag ends that
    // inner call at once.
    if (mSettingName)
        return;
    const QString text = TextFieldTrackName->text();
    const QString cleaned = ModuleGlobal::IllegalCharacterCleaner(text);
    if (cleaned != text) {
        // setText() moves the cursor to the end, so its place is noted and put back, less the
        // characters removed. With the cursor at 5 and two characters gone it lands at 3; at 1 the
        // result would be -1 and is held at 0.
        const int cursor = TextFieldTrackName->cursorPosition();
        const int removed = static_cast<int>(text.size() - cleaned.size());
        mSettingName = true;
        TextFieldTrackName->setText(cleaned);
        TextFieldTrackName->setCursorPosition(std::max(0, cursor - removed));
        mSettingName = false;
    }
    // Read from the field after cleaning, so the track and the field hold the same name.
    CurrentTrack.trackName = TextFieldTrackName->text();
}

// ---- frame rate rows ----

int WindowTrackEditor::frameRateRow(qint64 frameFormat) {
    // The row numbers must match the order in which runOpenHandlers() adds the items: 1/100
    // seconds, 30, 25 and 24 fps. Changing one without the other would select the wrong rate.
    switch (frameFormat) {
    case 1000:
        return 0;
    case 30:
        return 1;
    case 25:
        return 2;
    case 24:
        return 3;
    default:
        // No row fits. The value differs from row 0, so the caller can tell an unknown format from
        // 1/100 seconds and pick its own fallback.
        return -1;
    }
}
