// The main window's form: the objects in their order, the controls'
// rectangles and locks through window resizes, the initial properties after
// the open handlers, stacking and focus order.
#include "controls/IconGenericButtonLeftRight.h"
#include "controls/IconMute.h"
#include "controls/IconTCClock.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/tracks/lbSourceList.h"

#include <QLabel>
#include <QSlider>
#include <QTest>

namespace {

// Resizes the window so that its content area has the given size.
QSize resizeContent(Window1* w, QSize content) {
    // Everything the window adds around its content. Adding this difference to the wanted content
    // size gives the window size to ask for.
    const QSize frame = w->size() - w->centralWidget()->size();
    w->resize(content + frame);
    // A resize may reach the content only after events have run, so this waits up to ten seconds.
    // A timeout records a failure but does not stop the test; the real size is still returned for
    // the caller to compare.
    if (!QTest::qWaitFor([&] { return w->centralWidget()->size() == content; }, 10000))
        ADD_FAILURE() << "the content did not reach the size";
    // Lets resize work that is still queued finish before a caller reads any rectangles.
    QCoreApplication::processEvents();
    return w->centralWidget()->size();
}

// All rectangles are in the coordinates of the window's content, not of the parent panel. The
// three sizes show the edge locks. VolumeSlider keeps its width and moves by the change in window
// width (x 1380, 1080, 1680), so it holds to the right edge. lbSources stays at y 70 and changes
// height by the change in window height (716, 470, 840), so it holds to top and bottom.
struct Place {
    const char* name;
    QRect form;  // 1500 x 876, as built
    QRect small; // 1200 x 630, the smallest content
    QRect large; // 1800 x 1000
};

// Every visible control of the form with its rectangle at three sizes, worked
// out from its parent's rectangle and its edge locks.
const Place kPlaces[] = {
    {"grpCanvasMovies", {231, 219, 754, 597}, {231, 219, 454, 351}, {231, 219, 1054, 721}},
    {"grpCanvasSourceList", {0, 50, 230, 766}, {0, 50, 230, 520}, {0, 50, 230, 890}},
    {"Label1", {12, 50, 100, 20}, {12, 50, 100, 20}, {12, 50, 100, 20}},
    {"Container_SourceListButtons1", {0, 786, 230, 30}, {0, 540, 230, 30}, {0, 910, 230, 30}},
    {"lbSources", {0, 70, 230, 716}, {0, 70, 230, 470}, {0, 70, 230, 840}},
    {"LabelAddTracksHint", {20, 425, 190, 323}, {20, 425, 190, 323}, {20, 425, 190, 323}},
    {"canvasNobbleHandleLeft", {227, 50, 8, 766}, {227, 50, 8, 520}, {227, 50, 8, 890}},
    {"canvasNobbleHandleLeftGraphic", {227, 50, 8, 766}, {227, 50, 8, 520}, {227, 50, 8, 890}},
    {"grpCanvasTopToolbar", {0, 0, 1500, 50}, {0, 0, 1200, 50}, {0, 0, 1800, 50}},
    {"IconListShowHide1", {20, 17, 18, 16}, {20, 17, 18, 16}, {20, 17, 18, 16}},
    {"lbMarkerTypes1", {264, 10, 1000, 30}, {264, 10, 700, 30}, {264, 10, 1300, 30}},
    {"IconLozengeScrollRight", {1272, 10, 30, 30}, {972, 10, 30, 30}, {1572, 10, 30, 30}},
    {"IconLozengeScrollLeft", {233, 10, 30, 30}, {233, 10, 30, 30}, {233, 10, 30, 30}},
    {"grpCanvasTopToolbar1", {0, 816, 1500, 60}, {0, 570, 1200, 60}, {0, 940, 1800, 60}},
    {"IconTransportSkipToStart1", {1002, 832, 30, 30}, {702, 586, 30, 30}, {1302, 956, 30, 30}},
    {"IconTransportSkipToEnd1", {1142, 832, 30, 30}, {842, 586, 30, 30}, {1442, 956, 30, 30}},
    {"IconTransportFrameFwd1", {1107, 832, 30, 30}, {807, 586, 30, 30}, {1407, 956, 30, 30}},
    {"IconTransportFrameBwd1", {1037, 832, 30, 30}, {737, 586, 30, 30}, {1337, 956, 30, 30}},
    {"IconTransportPlayPause1", {1072, 832, 30, 30}, {772, 586, 30, 30}, {1372, 956, 30, 30}},
    {"UITrackProgressLabels1", {230, 832, 750, 43}, {230, 586, 450, 43}, {230, 956, 1050, 43}},
    {"UITrackProgressBar1", {280, 840, 650, 25}, {280, 594, 350, 25}, {280, 964, 950, 25}},
    {"VolumeSlider", {1380, 839, 100, 23}, {1080, 593, 100, 23}, {1680, 963, 100, 23}},
    {"RateCtrlSlider", {1240, 844, 82, 23}, {940, 598, 82, 23}, {1540, 968, 82, 23}},
    {"RateCtrlLabel", {1328, 836, 41, 20}, {1028, 590, 41, 20}, {1628, 960, 41, 20}},
    {"RateCtrlReset", {1212, 837, 20, 20}, {912, 591, 20, 20}, {1512, 961, 20, 20}},
    {"grpCanvasSideRight", {984, 50, 516, 766}, {684, 50, 516, 520}, {1284, 50, 516, 890}},
    {"LabelFPS", {1417, 55, 72, 20}, {1117, 55, 72, 20}, {1717, 55, 72, 20}},
    {"IconTCClock1", {984, 50, 516, 70}, {684, 50, 516, 70}, {1284, 50, 516, 70}},
    {"IconTCClock2Overlay", {984, 50, 516, 70}, {684, 50, 516, 70}, {1284, 50, 516, 70}},
    {"ListboxMarkers", {988, 139, 512, 677}, {688, 139, 512, 431}, {1288, 139, 512, 801}},
    {"LabelAddVardelosHint", {1008, 159, 472, 637}, {708, 159, 472, 637}, {1308, 159, 472, 637}},
    {"LabelMarkerTime", {988, 119, 89, 20}, {688, 119, 89, 20}, {1288, 119, 89, 20}},
    {"LabelMarkerTime1", {1071, 119, 110, 20}, {771, 119, 110, 20}, {1371, 119, 110, 20}},
    {"LabelMarkerTime2", {1193, 119, 268, 20}, {893, 119, 268, 20}, {1493, 119, 268, 20}},
    {"LabelMarkerTime3", {1453, 119, 41, 20}, {1153, 119, 41, 20}, {1753, 119, 41, 20}},
    {"canvasNobbleHandleRight", {980, 50, 8, 766}, {680, 50, 8, 520}, {1280, 50, 8, 890}},
    {"canvasNobbleHandleRightGraphic", {980, 50, 8, 766}, {680, 50, 8, 520}, {1280, 50, 8, 890}},
    {"MoviePlayerPrimaryLeft", {1351, -71, 44, 11}, {1351, -71, 44, 11}, {1351, -71, 44, 11}},
    {"canvasTimeline1", {231, 50, 754, 150}, {231, 50, 454, 150}, {231, 50, 1054, 150}},
};

// The member pointer picks which of the three rectangles to compare, so one loop serves every
// size.
void expectPlaces(Window1* w, QRect Place::*which, const char* size) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(std::string(p.name) + " at " + size);
        const QRect actual = w->form().layout->rect(QString::fromLatin1(p.name));
        const QRect expected = p.*which;
        // Compared one number at a time, so a failure names the edge or the extent that is wrong.
        EXPECT_EQ(actual.x(), expected.x());
        EXPECT_EQ(actual.y(), expected.y());
        EXPECT_EQ(actual.width(), expected.width());
        EXPECT_EQ(actual.height(), expected.height());
    }
}

} // namespace

// The order is more than a listing: controls created later lie above earlier ones, so moving an
// entry can change what is drawn on top and what receives the mouse. The list also covers timers,
// threads and other objects that have no rectangle.
TEST_F(Window1Fixture, FormCreatesEveryObjectInItsOrder) {
    Window1* w = openWindow();
    const QStringList expected = {
        "grpCanvasMovies",
        "MoviePlayerSecondary",
        "MoviePlayerTertiary",
        "MoviePlayerPrimary",
        "Label2",
        "grpCanvasSourceList",
        "Label1",
        "Container_SourceListButtons1",
        "lbSources",
        "LabelAddTracksHint",
        "canvasNobbleHandleLeft",
        "canvasNobbleHandleLeftGraphic",
        "TimerSourcesHide",
        "TimerSourcesShow",
        "grpCanvasTopToolbar",
        "IconListShowHide1",
        "lbMarkerTypes1",
        "IconLozengeScrollRight",
        "IconLozengeScrollLeft",
        "grpCanvasTopToolbar1",
        "IconTransportSkipToStart1",
        "IconTransportSkipToEnd1",
        "IconTransportFrameFwd1",
        "IconTransportFrameBwd1",
        "IconTransportPlayPause1",
        "UITrackProgressLabels1",
        "UITrackProgressBar1",
        "VolumeSlider",
        "RateCtrlSlider",
        "RateCtrlLabel",
        "RateCtrlReset",
        "grpCanvasSideRight",
        "LabelFPS",
        "IconTCClock1",
        "IconTCClock2Overlay",
        "ListboxMarkers",
        "LabelAddVardelosHint",
        "LabelMarkerTime",
        "LabelMarkerTime1",
        "LabelMarkerTime2",
        "LabelMarkerTime3",
        "canvasNobbleHandleRight",
        "canvasNobbleHandleRightGraphic",
        "TimerClockUpdater",
        "TimerClockUpdaterSlow",
        "TimerKeyShift",
        "TimerKeyCommand",
        "TimerDrawTimelineBuffer",
        "TimerClearLozengeHighlight",
        "TimerScrollLozenges",
        "TimerClockOverlayColor",
        "TimerTimelineScrollPosition",
        "TimerTransportAutoScroll",
        "TimerKeyAlt",
        "TimerAutoSave",
        "ThreadAutoSaveAction",
        "MoviePlayerPrimaryLeft",
        "TimerDrawTimelineVisability",
        "TimerUpdateClosebutton",
        "URLCheckForUpdates",
        "URLCheckUpdatesTimer",
        "SyncMarkersTimer",
        "SyncMarkersThread",
        "canvasTimelineScrollbar",
        "canvasTimeline1",
    };
    QStringList names;
    for (const auto& entry : w->form().objects) {
        names << entry.first;
        // The name used for lookup and the object's own name must agree, as other code may find
        // the object by either.
        EXPECT_EQ(entry.second->objectName(), entry.first);
    }
    EXPECT_EQ(names, expected);
    // Adding or removing an object means changing both the list above and this number.
    EXPECT_EQ(names.size(), 65);
}

// The window shrinks, grows and then returns to its first size. The return catches drift: a
// control that lost a pixel at one step and never regained it would be off at the end, while one
// placed from its locks comes back exactly, as VolumeSlider does with x 1380, 1080, 1680, 1380.
TEST_F(Window1Fixture, FormKeepsEveryControlInPlaceAcrossResizes) {
    Window1* w = openWindow();
    EXPECT_EQ(w->centralWidget()->size(), QSize(1500, 876));
    expectPlaces(w, &Place::form, "1500x876");

    EXPECT_EQ(resizeContent(w, QSize(1200, 630)), QSize(1200, 630));
    expectPlaces(w, &Place::small, "1200x630");

    EXPECT_EQ(resizeContent(w, QSize(1800, 1000)), QSize(1800, 1000));
    expectPlaces(w, &Place::large, "1800x1000");

    // Back to the form's size: every control where it started.
    EXPECT_EQ(resizeContent(w, QSize(1500, 876)), QSize(1500, 876));
    expectPlaces(w, &Place::form, "1500x876 again");
}

TEST_F(Window1Fixture, WindowCannotBeMadeSmallerOrLargerThanItsLimits) {
    Window1* w = openWindow();
    EXPECT_EQ(w->centralWidget()->minimumSize(), QSize(1200, 630));
    EXPECT_EQ(w->centralWidget()->maximumSize(), QSize(32000, 32000));
    const QSize frame = w->size() - w->centralWidget()->size();
    // The requested content of 900 x 400 is below the minimum in both directions, so width and
    // height are each put to the test.
    w->resize(QSize(900, 400) + frame);
    QCoreApplication::processEvents();
    EXPECT_GE(w->centralWidget()->width(), 1200);
    EXPECT_GE(w->centralWidget()->height(), 630);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(Window1Fixture, ChildrenFollowTheirPanelWhenCodeMovesIt) {
    Window1* w = openWindow();
    FormLayout& layout = *w->form().layout;
    const QStringList children = {"Label1",
                                  "Container_SourceListButtons1",
                                  "lbSources",
                                  "LabelAddTracksHint",
                                  "canvasNobbleHandleLeft",
                                  "canvasNobbleHandleLeftGraphic"};
    // Taken before the move, so each child is compared with its own starting place instead of with
    // fixed numbers.
    QHash<QString, QRect> before;
    for (const QString& name : children)
        before[name] = layout.rect(name);

    // One pixel to the left: every child moves with it, none is set by hand.
    QWidget* panel = w->form().grpCanvasSourceList;
    // No events are processed between this move and the checks, so the layout has to move the
    // children during the call itself.
    panel->move(panel->x() - 1, panel->y());
    for (const QString& name : children) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(layout.rect(name), before[name].translated(-1, 0));
    }

    // 40 wider: the list and the strip widen, the heading keeps its width.
    panel->move(0, panel->y());
    // From 230 to 270 wide. lbSources and the button strip are held at both sides and take the 40
    // pixels; Label1 and the handle are held at the left only, so the handle stays at x 227
    // although the panel's right edge has moved away from it.
    panel->resize(panel->width() + 40, panel->height());
    EXPECT_EQ(layout.rect("lbSources").width(), 270);
    EXPECT_EQ(layout.rect("Container_SourceListButtons1").width(), 270);
    EXPECT_EQ(layout.rect("Label1").width(), 100);
    EXPECT_EQ(layout.rect("canvasNobbleHandleLeft").x(), 227);
}

TEST_F(Window1Fixture, MarkerSyncLabelLiesHiddenLowInTheMovieArea) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    auto* label = qobject_cast<QLabel*>(f.object(QStringLiteral("Label2")));
    // The cast gives null both for a missing object and for one of another type; either stops the
    // test before the label is used.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(f.layout->parentOf(QStringLiteral("Label2")), "grpCanvasMovies");
    EXPECT_FALSE(label->isVisible());
    // isVisible() is also false when only a parent is hidden. This second check shows that the
    // label itself is hidden.
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->text(), "MARKER SYNC DISABLED....");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(label->font().pixelSize(), 22);

    // Held by its left and top edges inside the movie area: the window's
    // size leaves it where it is, a move of the area takes it along.
    const FormLayout& layout = *f.layout;
    EXPECT_EQ(layout.rect("Label2"), QRect(270, 753, 606, 43));
    // The movie area grows by 300 x 124 here, but its top left corner stays put, and so does the
    // label.
    resizeContent(w, QSize(1800, 1000));
    EXPECT_EQ(layout.rect("Label2"), QRect(270, 753, 606, 43));
    // Back to the form's size first, so that the move below is the only difference from the
    // starting rectangle.
    resizeContent(w, QSize(1500, 876));
    // The label takes over the area's shift unchanged: 270 + 10 gives 280 and 753 + 5 gives 758.
    f.grpCanvasMovies->move(f.grpCanvasMovies->x() + 10, f.grpCanvasMovies->y() + 5);
    EXPECT_EQ(layout.rect("Label2"), QRect(280, 758, 606, 43));
}

// These values are read after openWindow has returned, so they are the form's settings as the open
// handlers left them. A changed default in the form shows up here only if no handler replaces it.
TEST_F(Window1Fixture, FormHasItsInitialPropertiesAfterTheOpenHandlers) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    // Hidden at the start.
    EXPECT_FALSE(f.IconLozengeScrollLeft->isVisible());
    EXPECT_FALSE(f.IconLozengeScrollRight->isVisible());
    EXPECT_FALSE(f.RateCtrlSlider->isVisible());
    EXPECT_FALSE(f.RateCtrlLabel->isVisible());
    EXPECT_FALSE(f.RateCtrlReset->isVisible());
    EXPECT_FALSE(f.canvasTimelineScrollbar->isVisible());
    EXPECT_FALSE(f.IconTCClock2Overlay->isVisible());
    // Shown at the start.
    EXPECT_TRUE(f.LabelAddTracksHint->isVisible());
    EXPECT_TRUE(f.LabelAddVardelosHint->isVisible());
    EXPECT_TRUE(f.canvasTimeline1->isVisible());
    EXPECT_TRUE(f.LabelMarkerTime3->isVisible());

    // The open handlers' replacements of the form's values.
    EXPECT_EQ(f.IconTCClock1->Timecode, "00:00:00:00");
    EXPECT_EQ(f.IconTCClock1->ClockColor, ModuleGlobal::cTextColor);
    EXPECT_EQ(f.IconTCClock2Overlay->Timecode, "00:00:00:00");
    EXPECT_FALSE(f.IconTCClock2Overlay->isEnabled());
    EXPECT_EQ(f.IconLozengeScrollLeft->Caption, QStringLiteral("←"));
    EXPECT_EQ(f.IconLozengeScrollRight->Caption, QStringLiteral("→"));
    EXPECT_EQ(f.RateCtrlReset->ButtonCaption, "1x");
    EXPECT_EQ(f.RateCtrlReset->HighlightFill, ModuleGlobal::uiColour6_ButtonDelete);
    EXPECT_EQ(f.LabelFPS->text(), "30 FPS");
    EXPECT_EQ(f.RateCtrlLabel->text(), "1x");
    EXPECT_EQ(f.Label1->text(), "TRACKS");
    EXPECT_EQ(f.LabelMarkerTime->text(), "TIME");
    EXPECT_EQ(f.LabelMarkerTime1->text(), "CUE TYPE");
    EXPECT_EQ(f.LabelMarkerTime2->text(), "NOTE");
    EXPECT_EQ(f.LabelMarkerTime3->text(), "FADE");
    // The hints' carriage returns become line breaks.
    EXPECT_EQ(f.LabelAddTracksHint->text(),
              "Drag and drop media files here to create new tracks \nor use the buttons below.");
    EXPECT_EQ(f.LabelAddVardelosHint->text(), QString(17, QLatin1Char('\n')) +
                                                  "Add Vardelos by pressing the buttons above the timeline;\n"
                                                  "or numeric keys 1-9.");

    // Sliders.
    EXPECT_EQ(f.VolumeSlider->minimum(), 0);
    EXPECT_EQ(f.VolumeSlider->maximum(), 255);
    EXPECT_EQ(f.VolumeSlider->pageStep(), 20);
    EXPECT_TRUE(f.VolumeSlider->hasTracking());
    // The slider took the master volume at its opening, before the window's
    // opening copied the stored volume into it.
    EXPECT_EQ(f.VolumeSlider->value(), 128);
    // The range and the step fit together: steps of 75 from 25 give 25, 100, 175, 250, 325 and
    // 400, so stepping up from the minimum passes the starting value 100 and ends exactly on the
    // maximum. Changing one of the three numbers can break that.
    EXPECT_EQ(f.RateCtrlSlider->minimum(), 25);
    EXPECT_EQ(f.RateCtrlSlider->maximum(), 400);
    EXPECT_EQ(f.RateCtrlSlider->value(), 100);
    EXPECT_EQ(f.RateCtrlSlider->singleStep(), 75);
    EXPECT_EQ(f.RateCtrlSlider->tickPosition(), QSlider::TicksAbove);

    // Transport buttons: no pressed look, step sets by no modifier, and,
    // with nothing playing, the play symbol.
    EXPECT_TRUE(f.IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_EQ(f.IconTransportFrameBwd1->mValue, 4);
    EXPECT_EQ(f.IconTransportFrameFwd1->mValue, 5);
    EXPECT_EQ(f.IconTransportFrameFwd1->ButtonColor, 0x324E6B);

    // The marker-type bar holds the seven default types and no highlight.
    EXPECT_EQ(f.lbMarkerTypes1->lozenges().size(), 7);
    EXPECT_EQ(f.lbMarkerTypes1->mHighlightColumn, -1);
    EXPECT_EQ(f.lbMarkerTypes1->lozenges().first().name, "Choreo");
    EXPECT_EQ(f.canvasTimeline1->ZoomLevel, 1.0);

    // Only the timeline among the canvases takes the focus.
    EXPECT_EQ(f.canvasTimeline1->focusPolicy(), Qt::StrongFocus);
    // The casts bring the different canvas classes to one pointer type, which the braced list
    // needs. The object's name is added to the message because the loop would not otherwise say
    // which canvas failed.
    for (QWidget* canvas :
         {static_cast<QWidget*>(f.grpCanvasMovies), static_cast<QWidget*>(f.IconTCClock1),
          static_cast<QWidget*>(f.canvasTimelineScrollbar), static_cast<QWidget*>(f.canvasNobbleHandleRight)})
        EXPECT_EQ(canvas->focusPolicy(), Qt::NoFocus) << canvas->objectName().toStdString();
}

// Two things are checked: the order in which the controls are stacked, and which control the mouse
// meets where several overlap.
TEST_F(Window1Fixture, LaterControlsLieAboveEarlierOnes) {
    Window1* w = openWindow();
    // Qt keeps sibling widgets in this list from bottom to top, so a higher index means lying
    // above. It works because the controls are all direct children of the content widget. A panel
    // is therefore not the Qt parent of its controls, and the form's layout has to move them along
    // with it.
    const QObjectList stack = w->centralWidget()->children();
    const QStringList names = w->form().layout->names();
    // indexOf also gives -1 for a widget that is not in the list. Starting at -1 with a strict
    // comparison makes a missing control fail, even when it is the first.
    int previous = -1;
    for (const QString& name : names) {
        const int at = static_cast<int>(stack.indexOf(w->form().layout->widget(name)));
        EXPECT_GT(at, previous) << name.toStdString();
        previous = at;
    }
    // What lies on top but only draws lets the mouse through to what is below.
    QWidget* content = w->centralWidget();
    // The point lies inside both the right panel and the clock, and the clock was created later,
    // so it has to win.
    EXPECT_EQ(content->childAt(QPoint(1000, 80)), w->form().IconTCClock1);
    // The handle spans x 980 to 987 here, and the graphic created after it has the same rectangle.
    // Getting the handle back shows that the graphic lets the mouse through. The movie area below
    // also contains this point.
    EXPECT_EQ(content->childAt(QPoint(983, 400)), w->form().canvasNobbleHandleRight);
    // The track panel ends at x 229 and the movie area starts at 231, so this point tests the
    // handle itself, again beneath a graphic of the same size.
    EXPECT_EQ(content->childAt(QPoint(230, 400)), w->form().canvasNobbleHandleLeft);
    // The hint covers this point and lies above the track list. If it took the mouse, it would
    // block the list below it.
    EXPECT_NE(content->childAt(QPoint(100, 500)), w->form().LabelAddTracksHint);
}

TEST_F(Window1Fixture, FocusRunsByTabIndexWithinEachParent) {
    Window1* w = openWindow();
    // Window: track panel (0), marker panel (1), timeline (2), movie area
    // (3), top bar (6), transport bar (7); within each panel by its own
    // order. Only the controls that take the focus appear.
    EXPECT_EQ(w->form().layout->tabChain(),
              QStringList({"lbSources", "ListboxMarkers", "canvasTimeline1", "lbMarkerTypes1", "VolumeSlider",
                           "RateCtrlSlider"}));
    // The window's own focus chain visits them in that order.
    const QStringList chain = w->form().layout->tabChain();
    QStringList visited;
    // Starting at the chain's first control lets the visited names be compared with the chain
    // directly, without turning either list.
    QWidget* at = w->form().lbSources;
    // Qt's focus chain is a ring, so the walk ends when it returns to its start. The test comes
    // after the body because the start would otherwise end the loop at once.
    do {
        const QString name = w->form().layout->nameOf(at);
        // The ring also passes through widgets outside the expected chain, such as panels and
        // labels. Those are skipped, and a name is taken only once.
        if (chain.contains(name) && !visited.contains(name))
            visited << name;
        at = at->nextInFocusChain();
    } while (at != w->form().lbSources);
    EXPECT_EQ(visited, chain);
}
