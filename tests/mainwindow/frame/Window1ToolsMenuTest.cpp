// The Tools menu's commands of the main window and the enable rules of the
// items whose state the window decides.
#include "controls/IMenuHandler.h"
#include "mainwindow/frame/FrameCommandsFixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "model/Track.h"

#include <QHash>
#include <functional>

namespace {

// Stands in for the menu and keeps the last state the window sets for each item name. A name the
// window has not set is absent from the hash, so `states.value()` reads it back as false.
class RecordingItems : public IMenuItemStates {
public:
    void setItemEnabled(const QString& itemName, bool enabled) override { states[itemName] = enabled; }
    QHash<QString, bool> states;
};

// Answers the entry popup with one typed text.
class TypingDialogs : public IDialogs {
public:
    QString messageDialog(const MessageDialogRequest&) override { return QString(); }
    // Notes the caption before answering, so the size of `captions` is the number of popups asked.
    // The answer counts as confirmed with Enter, whatever was requested.
    PopupEntryResult popupEntry(const PopupEntryRequest& request) override {
        captions << request.caption;
        PopupEntryResult r;
        r.dataEntered = typed;
        r.EnterPressed = true;
        return r;
    }
    void standardMessage(const QString&) override {}
    QString typed;
    QStringList captions;
};

class Window1ToolsMenuTest : public FrameCommandsFixture {
protected:
    // Uses a fresh recorder on each call, so no state carries over from an earlier update. A test
    // that changes a preference has to call this again to see the effect.
    QHash<QString, bool> enabledStates() {
        RecordingItems items;
        window->enableMenuItems(items);
        return items.states;
    }
    // Reads the stripe from the database row of the first track, not from the loaded track object,
    // so it shows what was really stored. It gives -1 when the query fails or finds no row. At
    // least one track must have been opened, because `trackIds[0]` is used unchecked.
    qint64 storedLtcStripe() const {
        const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral("SELECT LTC_STRIPE FROM TRACK_LIST WHERE ID = ?"), {trackIds[0]});
        return rows && !rows->isEmpty() ? rows->intColumn(QStringLiteral("LTC_STRIPE")) : -1;
    }
};

// Exact item names, used as lookup keys. Note the differing case in "ViewLTCisLeft" and
// "ViewLTCIsRight": the recorded states are keyed by QString, where case counts.
const QStringList kToolsItems = {
    QStringLiteral("ToolsNewOffsetFromCurrentPosition"), QStringLiteral("ToolsToggleFadeTimeDisplay"),
    QStringLiteral("ToolsToggleMultiTrackView"),         QStringLiteral("ToolsLabelVardelOsAtCreation"),
    QStringLiteral("ToolsTogglePauseForLabel"),          QStringLiteral("ViewLTCisLeft"),
    QStringLiteral("ViewLTCIsRight"),                    QStringLiteral("ViewOffsets"),
};

// The items run one after another on the same window, so each starts from what the previous ones
// left. The return value is checked here, and the effects in the tests below.
TEST_F(Window1ToolsMenuTest, EveryToolsItemHasAHandlerThatReportsHandled) {
    openWithTracks(1);
    for (const QString& item : kToolsItems) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_TRUE(window->hasMenuHandler(item));
        EXPECT_TRUE(window->handleMenuItem(item));
    }
}

TEST_F(Window1ToolsMenuTest, EnableRulesFollowLabellingAndTheLoadedTrack) {
    struct Case {
        const char* name;
        bool withTrack;
        bool labelling;
        bool pauseForLabel;
        bool ltc;
    };
    // The four combinations show that the two rules are independent: the pause toggle follows
    // labelling with or without a track, and both LTC items follow the track whatever labelling
    // is.
    const Case cases[] = {
        {"no track, labelling off", false, false, false, false},
        {"no track, labelling on", false, true, true, false},
        {"track, labelling off", true, false, false, true},
        {"track, labelling on", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing. The window goes first, so that it no longer holds a track
        // when the rows are deleted, and the old IDs are dropped so that `trackIds[0]` cannot name
        // a deleted row.
        destroyWindow();
        trackIds.clear();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        openWithTracks(c.withTrack ? 1 : 0);
        // Set after the window is open, so the expected state has to come from the update itself
        // and not from opening.
        prefs()->pLabelMarkersAtCreation = c.labelling;
        const QHash<QString, bool> states = enabledStates();
        EXPECT_EQ(states.value(QStringLiteral("ToolsTogglePauseForLabel")), c.pauseForLabel);
        EXPECT_EQ(states.value(QStringLiteral("ViewLTCisLeft")), c.ltc);
        EXPECT_EQ(states.value(QStringLiteral("ViewLTCIsRight")), c.ltc);
    }
}

TEST_F(Window1ToolsMenuTest, LabellingToggleEnablesPauseToggleAtTheNextUpdate) {
    openWithTracks(1);
    prefs()->pLabelMarkersAtCreation = false;
    EXPECT_FALSE(enabledStates().value(QStringLiteral("ToolsTogglePauseForLabel")));
    window->handleMenuItem(QStringLiteral("ToolsLabelVardelOsAtCreation"));
    EXPECT_TRUE(prefs()->pLabelMarkersAtCreation);
    EXPECT_TRUE(enabledStates().value(QStringLiteral("ToolsTogglePauseForLabel")));
}

TEST_F(Window1ToolsMenuTest, PreferenceTogglesFlipInMemory) {
    openWithTracks(1);
    struct Case {
        const char* item;
        // Returns a reference through `prefs()` at each call, so every check reads the live value.
        std::function<bool&()> field;
    };
    const Case cases[] = {
        {"ToolsToggleFadeTimeDisplay", []() -> bool& { return prefs()->pUseFadeTimesForMarkers; }},
        {"ToolsLabelVardelOsAtCreation", []() -> bool& { return prefs()->pLabelMarkersAtCreation; }},
        {"ToolsTogglePauseForLabel", []() -> bool& { return prefs()->pPausePlaybackForLabelEntry; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A copy, not a reference; otherwise the comparisons below would compare the field with
        // itself.
        const bool before = c.field();
        window->handleMenuItem(QLatin1String(c.item));
        EXPECT_EQ(c.field(), !before);
        // The second command brings the value back, so the test holds for either starting value
        // and leaves the preference as it was.
        window->handleMenuItem(QLatin1String(c.item));
        EXPECT_EQ(c.field(), before);
    }
}

TEST_F(Window1ToolsMenuTest, MultiTrackToggleDecidesByThePresentHeight) {
    openWithTracks(1);
    const int lanes = window->state().mNumberOfVisibleMarkerTypes;
    // With no lanes the expanded and collapsed heights would both be 150, and the checks below
    // could not tell them apart.
    ASSERT_GT(lanes, 0);
    ASSERT_EQ(window->form().canvasTimeline1->height(), 150);
    window->handleMenuItem(QStringLiteral("ToolsToggleMultiTrackView"));
    EXPECT_TRUE(prefs()->pExpandTimeline);
    // Each visible marker type adds 26 to the collapsed height of 150, so 2 lanes would give 202.
    EXPECT_EQ(window->form().canvasTimeline1->height(), 150 + 26 * lanes);
    window->handleMenuItem(QStringLiteral("ToolsToggleMultiTrackView"));
    EXPECT_FALSE(prefs()->pExpandTimeline);
    EXPECT_EQ(window->form().canvasTimeline1->height(), 150);
    // A stored setting that disagrees with the height does not decide.
    prefs()->pExpandTimeline = true;
    // Flipping the stored value would give false here. The height is still 150, so the view counts
    // as collapsed and is expanded.
    window->handleMenuItem(QStringLiteral("ToolsToggleMultiTrackView"));
    EXPECT_TRUE(prefs()->pExpandTimeline);
    EXPECT_EQ(window->form().canvasTimeline1->height(), 150 + 26 * lanes);
}

TEST_F(Window1ToolsMenuTest, LtcItemsStoreTheStripeOfTheLoadedTrack) {
    openWithTracks(1);
    // Cleared after opening, so that true further down comes from the command.
    App().SaveNeeded = false;
    window->handleMenuItem(QStringLiteral("ViewLTCisLeft"));
    EXPECT_EQ(storedLtcStripe(), ModuleGlobal::LTCStripeIsLeft);
    EXPECT_EQ(window->state().LoadedTrack->ltcStripe, ModuleGlobal::LTCStripeIsLeft);
    EXPECT_TRUE(App().SaveNeeded);
    // Choosing the same side again keeps it; the item sets a side and does not toggle it.
    window->handleMenuItem(QStringLiteral("ViewLTCisLeft"));
    EXPECT_EQ(storedLtcStripe(), ModuleGlobal::LTCStripeIsLeft);
    window->handleMenuItem(QStringLiteral("ViewLTCIsRight"));
    EXPECT_EQ(storedLtcStripe(), ModuleGlobal::LTCStripeIsRight);
}

TEST_F(Window1ToolsMenuTest, LtcItemsWithoutATrackChangeNothing) {
    openWithTracks(0);
    ASSERT_FALSE(window->state().LoadedTrack);
    // The command still reports itself as handled when there is no track to change.
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("ViewLTCisLeft")));
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("ViewLTCIsRight")));
    EXPECT_FALSE(window->state().LoadedTrack);
}

TEST_F(Window1ToolsMenuTest, NewOffsetFromPlayheadAsksAndStoresTheDifference) {
    openWithTracks(1);
    TypingDialogs typing;
    typing.typed = QStringLiteral("00:00:40:00");
    Dialogs::set(&typing);
    // With the playhead at 30 s and 40 s typed, the stored offset is 40 - 30 = 10 s.
    window->state().mPlayheadPositionInSeconds = 30.0;
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("ToolsNewOffsetFromCurrentPosition")));
    // The fixture's dialogs go back in before the checks, because `typing` is local and a failing
    // ASSERT would leave the test early.
    Dialogs::set(&dialogs);
    EXPECT_EQ(typing.captions.size(), 1);
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT TRACK_OFFSET FROM TRACK_LIST WHERE ID = ?"), {trackIds[0]});
    ASSERT_TRUE(rows && !rows->isEmpty());
    EXPECT_DOUBLE_EQ(rows->doubleColumn(QStringLiteral("TRACK_OFFSET")), 10.0);
}

TEST_F(Window1ToolsMenuTest, ShowOffsetDoesNothing) {
    openWithTracks(1);
    // The whole preferences text is compared, so a change to any setting written in it would show.
    const QByteArray before = prefs()->documentText();
    App().SaveNeeded = false;
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("ViewOffsets")));
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_EQ(prefs()->documentText(), before);
}

} // namespace
