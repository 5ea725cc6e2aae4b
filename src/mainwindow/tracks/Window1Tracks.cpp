#include "mainwindow/tracks/Window1Tracks.h"

#include "controls/Appearance.h"
#include "controls/ApplicationCursor.h"
#include "controls/IconListShowHide.h"
#include "controls/IconMute.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QPainter>
#include <QSlider>
#include <cmath>

using namespace ModuleGlobal;

namespace {
// Where a shown player stands until the arrangement moves it.
QPoint playerPlace(const QString& name) {
    if (name == QLatin1String("MoviePlayerPrimary"))
        return {231, 75};
    if (name == QLatin1String("MoviePlayerSecondary"))
        return {231, 481};
    return {596, 481};
}

void moveBy(QWidget* widget, int dx, int dWidth) {
    const QRect r = widget->geometry();
    widget->setGeometry(r.x() + dx, r.y(), r.width() + dWidth, r.height());
}

// The handle graphics: a grey bar in the middle while the handle is hovered
// or pressed, nothing otherwise.
void paintHandle(QPainter& p, const QWidget* graphic, const ResizeHandleCanvas* handle) {
    if (!handle->mMouseIsDown && !handle->mMouseIsHover)
        return;
    const int width = graphic->width();
    p.fillRect(QRect(width / 4, 0, width / 2, graphic->height()), kitColor(0x808080));
}

void fillBar(QPainter& p, const QWidget* bar) {
    if (ForceDarkModeAlways || systemIsInDarkMode())
        p.fillRect(bar->rect(), kitColor(uiColour11_DarkToolbarBackground));
    else
        p.fillRect(bar->rect(), kitColor(cTextColor, 95));
}
} // namespace

Window1Tracks::Window1Tracks(Window1& window) : QObject(&window), w(window) {}

void Window1Tracks::connectForm() {
    Window1Form& f = w.form();
    FormLayout& layout = *f.layout;
    using T = Window1Tracks;
    connect(f.grpCanvasMovies, &FormCanvas::Paint, this, &T::grpCanvasMovies_Paint);
    connect(f.grpCanvasSourceList, &FormCanvas::Paint, this, &T::grpCanvasSourceList_Paint);
    layout.addOpenHandler(QStringLiteral("Label1"), [this] { Label1_Open(); });
    connect(f.lbSources, &lbSourceList::MouseDown, this, [this](int x, int y) { lbSources_MouseDown(x, y); });
    layout.addOpenHandler(QStringLiteral("lbSources"), [this] { lbSources_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelAddTracksHint"), [this] { LabelAddTracksHint_Open(); });
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::DragDelta, this,
            &T::canvasNobbleHandleLeft_DragDelta);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseUp, this, &T::canvasNobbleHandleLeft_MouseUp);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseHasEntered, this,
            &T::canvasNobbleHandleLeft_MouseHasEntered);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseHasLeft, this,
            &T::canvasNobbleHandleLeft_MouseHasLeft);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseIsDownAnchor, this,
            &T::canvasNobbleHandleLeft_MouseIsDownAnchor);
    connect(f.canvasNobbleHandleLeftGraphic, &FormCanvas::Paint, this,
            &T::canvasNobbleHandleLeftGraphic_Paint);
    connect(f.TimerSourcesHide, &ModeTimer::Action, this, &T::TimerSourcesHide_Action);
    connect(f.TimerSourcesShow, &ModeTimer::Action, this, &T::TimerSourcesShow_Action);
    connect(f.grpCanvasTopToolbar, &FormCanvas::Paint, this, &T::grpCanvasTopToolbar_Paint);
    connect(f.IconListShowHide1, &IconPressButton::Pressed, this, &T::IconListShowHide1_Pressed);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::DragDelta, this,
            &T::canvasNobbleHandleRight_DragDelta);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::MouseUp, this,
            &T::canvasNobbleHandleRight_MouseUp);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::MouseHasEntered, this,
            &T::canvasNobbleHandleRight_MouseHasEntered);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::MouseHasLeft, this,
            &T::canvasNobbleHandleRight_MouseHasLeft);
    connect(f.canvasNobbleHandleRightGraphic, &FormCanvas::Paint, this,
            &T::canvasNobbleHandleRightGraphic_Paint);
}

// ---- loading a track ----

void Window1Tracks::LoadTrackIntoWindow1(qint64 trackId, double startSeconds) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    f.canvasTimeline1->hide();

    auto track = std::make_shared<Track>();
    track->LoadRecordFromDB(trackId);
    if (mPreferences && mPreferences->pSkipToStartOnTrackChange)
        track->mLastPlayedPosition = 0.0;
    s.LoadedTrack = track;
    s.mCurrentTrack_DB_IndexID = track->dbIndexID;

    const struct {
        MoviePlayer* player;
        QString file;
        double duration;
    } media[] = {
        {f.MoviePlayerPrimary, track->trackFilePrimary, track->trackFilePrimaryProbeDuration},
        {f.MoviePlayerSecondary, track->trackFileSecondary, track->trackFileSecondaryProbeDuration},
        {f.MoviePlayerTertiary, track->trackFileTertiary, track->trackFileTertiaryProbeDuration},
    };
    for (const auto& m : media)
        if (m.file.isEmpty() || !m.player->open(m.file, m.duration))
            m.player->close();

    const bool plain = track->trackFileSecondary.isEmpty() && track->trackFileTertiary.isEmpty() &&
                       track->ltcStripe == LTCStripeNone;
    f.RateCtrlSlider->setValue(100);
    f.RateCtrlSlider->setVisible(plain);
    f.RateCtrlLabel->setVisible(plain);
    f.RateCtrlReset->setVisible(plain);
    f.VolumeSlider->setValue(static_cast<int>(std::trunc(gMasterVolume)));
    w.transport().UpdateAudioFromSetting();
    if (startSeconds > 0.0 && startSeconds < w.transport().lengthOfClip())
        w.transport().UpdateMoviePosition(startSeconds);
    s.mLastPositionInSeconds = 69.0;
    switch (track->tcFrameRate) {
    case 30:
        f.LabelFPS->setText(QStringLiteral("30 FPS"));
        break;
    case 25:
        f.LabelFPS->setText(QStringLiteral("25 FPS"));
        break;
    case 24:
        f.LabelFPS->setText(QStringLiteral("24 FPS"));
        break;
    case 1000:
        f.LabelFPS->setText(QStringLiteral("1/1000"));
        break;
    default:
        break;
    }
    f.UITrackProgressLabels1->TrackLabel = track->trackName;
    if (!track->trackFilePrimary.isEmpty() && !track->FileIsMissingPrimary())
        f.canvasTimelineScrollbar->show();
    for (int row = 0; row < f.lbSources->rowCount(); ++row)
        if (f.lbSources->rowTag(row) == trackId) {
            f.lbSources->clearSelection();
            f.lbSources->selectRow(row);
        }
    w.markers().UpdateMarkersToListbox();
    w.transport().TransportController(TransportControlPause);
    f.TimerDrawTimelineBuffer->setRunMode(ModeTimer::Single);
    w.SetWindow1Title();
}

void Window1Tracks::MoviePlayerVisability(MoviePlayer* player, bool visible) {
    QWidget* view = player->view();
    if (!visible) {
        view->move(-10000, -10000);
        return;
    }
    view->move(playerPlace(player->objectName()));
}

void Window1Tracks::AutoArrangeMoviePlayers() {
    Window1Form& f = w.form();
    QList<MoviePlayer*> shown;
    for (MoviePlayer* p : {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary})
        if (p->hasMovie() && p->view()->inherits("QVideoWidget"))
            shown << p;
    if (shown.isEmpty())
        return;
    // Side by side across the movie area, each 16:9 at most.
    const QRect area = f.grpCanvasMovies->geometry().adjusted(10, 10, -10, -10);
    const int width =
        (area.width() - 10 * (static_cast<int>(shown.size()) - 1)) / static_cast<int>(shown.size());
    const int height = std::min(area.height(), width * 9 / 16);
    for (int i = 0; i < shown.size(); ++i)
        shown[i]->view()->setGeometry(area.x() + i * (width + 10), area.y(), width, height);
}

void Window1Tracks::AutoArrangeTimelineHeight() {
    Window1Form& f = w.form();
    const bool expanded = mPreferences && mPreferences->pExpandTimeline;
    const int height = 150 + (expanded ? 26 * static_cast<int>(w.state().mNumberOfVisibleMarkerTypes) : 0);
    QRect r = f.canvasTimeline1->geometry();
    r.setHeight(height);
    f.canvasTimeline1->setGeometry(r);
    f.canvasTimelineScrollbar->move(f.canvasTimelineScrollbar->x(), r.bottom() + 1 + 5);
    QRect movies = f.grpCanvasMovies->geometry();
    movies.setTop(f.canvasTimelineScrollbar->geometry().bottom() + 1 + 4);
    f.grpCanvasMovies->setGeometry(movies);
}

// ---- handlers ----

void Window1Tracks::grpCanvasMovies_Paint(QPainter& p) {
    p.fillRect(w.form().grpCanvasMovies->rect(), kitColor(0x000000, 50));
}

void Window1Tracks::grpCanvasSourceList_Paint(QPainter& p) {
    p.fillRect(w.form().grpCanvasSourceList->rect(), kitColor(uiColour12_DarkSurroundBackground));
}

void Window1Tracks::grpCanvasTopToolbar_Paint(QPainter& p) {
    fillBar(p, w.form().grpCanvasTopToolbar);
}

void Window1Tracks::Label1_Open() {
    w.form().Label1->setTextColor(cTextColor);
}

void Window1Tracks::LabelAddTracksHint_Open() {
    w.form().LabelAddTracksHint->setFont(KitFont::named(14));
    w.form().LabelAddTracksHint->setTextColor(cTextColor);
}

void Window1Tracks::lbSources_Open() {
    // Drag re-ordering and file drops belong to the track list's own work.
}

bool Window1Tracks::lbSources_MouseDown(int, int) {
    return false;
}

void Window1Tracks::IconListShowHide1_Pressed() {
    Window1Form& f = w.form();
    f.TimerSourcesHide->setRunMode(ModeTimer::Off);
    f.TimerSourcesShow->setRunMode(ModeTimer::Off);
    if (f.IconListShowHide1->statusIsHidden)
        f.TimerSourcesShow->setRunMode(ModeTimer::Multiple);
    else
        f.TimerSourcesHide->setRunMode(ModeTimer::Multiple);
    f.IconListShowHide1->statusIsHidden = !f.IconListShowHide1->statusIsHidden;
}

void Window1Tracks::slideStep(int direction) {
    Window1Form& f = w.form();
    f.canvasTimeline1->TimeLineIsResizing = true;
    moveBy(f.grpCanvasSourceList, direction, 0);
    moveBy(f.canvasTimeline1, direction, -direction);
    moveBy(f.grpCanvasMovies, direction, -direction);
    moveBy(f.canvasTimelineScrollbar, direction, 0);
    f.canvasTimelineScrollbar->hide();
    AutoArrangeMoviePlayers();
}

void Window1Tracks::TimerSourcesHide_Action() {
    Window1Form& f = w.form();
    slideStep(-1);
    const QRect panel = f.grpCanvasSourceList->geometry();
    if (panel.x() + panel.width() <= 0) {
        f.TimerSourcesHide->setRunMode(ModeTimer::Off);
        f.IconListShowHide1->mHighlight = false;
        f.IconListShowHide1->update();
        f.canvasTimeline1->TimeLineIsResizing = false;
        w.timeline().fitScrollbarToTimeline();
        f.canvasTimeline1->update();
    }
}

void Window1Tracks::TimerSourcesShow_Action() {
    Window1Form& f = w.form();
    slideStep(+1);
    if (f.grpCanvasSourceList->geometry().x() >= 0) {
        f.TimerSourcesShow->setRunMode(ModeTimer::Off);
        f.IconListShowHide1->mHighlight = false;
        f.IconListShowHide1->update();
        f.canvasTimeline1->TimeLineIsResizing = false;
        w.timeline().fitScrollbarToTimeline();
        f.canvasTimeline1->update();
    }
}

void Window1Tracks::canvasNobbleHandleLeft_DragDelta(int delta) {
    Window1Form& f = w.form();
    ApplicationCursor::setSplitter();
    const QRect panel = f.grpCanvasSourceList->geometry();
    if (panel.x() + panel.width() + delta < 230 || f.canvasTimeline1->width() - delta < 40)
        return;
    f.canvasTimeline1->TimeLineIsResizing = true;
    moveBy(f.grpCanvasSourceList, 0, delta);
    moveBy(f.canvasNobbleHandleLeftGraphic, delta, 0);
    moveBy(f.canvasTimeline1, delta, -delta);
    moveBy(f.grpCanvasMovies, delta, -delta);
    moveBy(f.canvasTimelineScrollbar, delta, 0);
    f.canvasTimelineScrollbar->hide();
    AutoArrangeMoviePlayers();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseUp(int x, int) {
    Window1Form& f = w.form();
    ResizeCanvasBodgeFix* handle = f.canvasNobbleHandleLeft;
    handle->mMouseIsDown = false;
    if (x < 0 || x > handle->width()) {
        ApplicationCursor::setStandardPointer();
        handle->mMouseIsHover = false;
    }
    const QRect panel = f.grpCanvasSourceList->geometry();
    const int left = panel.x() + panel.width() - 4;
    handle->move(left, handle->y());
    // The graphic follows the handle first, then takes its own place.
    f.layout->sync();
    f.canvasNobbleHandleLeftGraphic->move(left, f.canvasNobbleHandleLeftGraphic->y());
    f.canvasTimeline1->TimeLineIsResizing = false;
    w.timeline().fitScrollbarToTimeline();
    f.canvasNobbleHandleLeftGraphic->update();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseHasEntered() {
    w.form().canvasNobbleHandleLeftGraphic->update();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseHasLeft() {
    w.form().canvasNobbleHandleLeftGraphic->update();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseIsDownAnchor() {
    w.form().canvasNobbleHandleLeft->anchorValue = w.form().grpCanvasSourceList->width();
}

void Window1Tracks::canvasNobbleHandleLeftGraphic_Paint(QPainter& p) {
    paintHandle(p, w.form().canvasNobbleHandleLeftGraphic, w.form().canvasNobbleHandleLeft);
}

void Window1Tracks::canvasNobbleHandleRight_DragDelta(int delta) {
    Window1Form& f = w.form();
    ApplicationCursor::setSplitter();
    if (f.grpCanvasSideRight->width() - delta < 315 || f.canvasTimeline1->width() + delta < 40)
        return;
    f.canvasTimeline1->TimeLineIsResizing = true;
    // The handle and its graphic follow the panel's left edge by their locks.
    moveBy(f.grpCanvasSideRight, delta, -delta);
    moveBy(f.canvasTimeline1, 0, delta);
    moveBy(f.grpCanvasMovies, 0, delta);
    f.canvasTimelineScrollbar->hide();
    AutoArrangeMoviePlayers();
}

void Window1Tracks::canvasNobbleHandleRight_MouseUp(int x, int) {
    Window1Form& f = w.form();
    ResizeCanvas* handle = f.canvasNobbleHandleRight;
    handle->mMouseIsDown = false;
    if (x < 0 || x > handle->width()) {
        ApplicationCursor::setStandardPointer();
        handle->mMouseIsHover = false;
    }
    const int left = f.grpCanvasSideRight->x() - 4;
    handle->move(left, handle->y());
    f.layout->sync();
    f.canvasNobbleHandleRightGraphic->move(left, f.canvasNobbleHandleRightGraphic->y());
    f.canvasTimeline1->TimeLineIsResizing = false;
    w.timeline().fitScrollbarToTimeline();
    f.canvasNobbleHandleRightGraphic->update();
}

void Window1Tracks::canvasNobbleHandleRight_MouseHasEntered() {
    w.form().canvasNobbleHandleRightGraphic->update();
}

void Window1Tracks::canvasNobbleHandleRight_MouseHasLeft() {
    w.form().canvasNobbleHandleRightGraphic->update();
}

void Window1Tracks::canvasNobbleHandleRightGraphic_Paint(QPainter& p) {
    paintHandle(p, w.form().canvasNobbleHandleRightGraphic, w.form().canvasNobbleHandleRight);
}
