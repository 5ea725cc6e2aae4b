#include "mainwindow/support/Window1Fixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"

#include <QCoreApplication>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

bool RecordingApplication::fileSaveAs(bool quick) {
    calls << (quick ? QStringLiteral("fileSaveAs(quick)") : QStringLiteral("fileSaveAs(dialog)"));
    // The call is already recorded here, so a refused save still counts as an attempt and leaves
    // the flags alone.
    if (!saveSucceeds)
        return false;
    App().SaveNeeded = false;
    App().AllowSave = true;
    return true;
}

QString Window1ScriptedDialogs::messageDialog(const MessageDialogRequest& request) {
    questions << request;
    // QQueue::dequeue needs a non-empty queue, hence the test before it.
    return answers.isEmpty() ? QString() : answers.dequeue();
}

PopupEntryResult Window1ScriptedDialogs::popupEntry(const PopupEntryRequest&) {
    PopupEntryResult r;
    r.Cancelled = true;
    return r;
}

void Window1Fixture::SetUp() {
    CoreFixture::SetUp();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    Dialogs::set(&dialogs);
    Window1::setApplication(&app);
    // Comes before the hook below is replaced, so the reset cannot undo the replacement.
    Window1::resetHooks();
    // No update check reaches the network from a test.
    Window1::hooks().checkForUpdates = [](bool) {};
    Window1::setPlayerFactory([this](MoviePlayerRole role) {
        auto* p = new FakeMoviePlayer;
        // Roles may be asked for in any order: if index 2 comes first, slots 0 and 1 are filled
        // with null. A second player for a role takes over its slot.
        while (players.size() <= static_cast<int>(role))
            players << nullptr;
        players[static_cast<int>(role)] = p;
        return p;
    });
}

void Window1Fixture::TearDown() {
    // The window goes first, while the application and dialogs it may still call are in place.
    destroyWindow();
    Window1::setPlayerFactory({});
    Window1::setApplication(nullptr);
    Window1::resetHooks();
    Dialogs::set(nullptr);
    CoreFixture::TearDown();
}

Window1* Window1Fixture::openWindow() {
    window = Window1::instance();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    return window;
}

void Window1Fixture::destroyWindow() {
    // The QPointer is null once the window is gone, so a repeated call deletes nothing twice.
    if (window)
        delete window.data();
    // Objects given to deleteLater() wait for the event loop; this deletes them now, whoever the
    // receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

qint64 Window1Fixture::addTrack(const QString& name, qint64 sortingNumber, const QString& primaryFile,
                                double duration, qint64 frameRate) {
    DatabaseRow row;
    row.setTextColumn(QStringLiteral("TRACK_NAME"), name);
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sortingNumber);
    row.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), frameRate);
    row.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    row.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), primaryFile);
    row.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), duration);
    row.setIntegerColumn(QStringLiteral("TRACK_AUDIO_SETTING"), 0);
    row.setIntegerColumn(QStringLiteral("LTC_STRIPE"), 0);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row));
    // Read straight after the insert, because another insert into the table would change the
    // answer.
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

bool Window1Fixture::giveOffsetFilms(qint64 track, const QString& secondary, double secondaryOffset,
                                     const QString& tertiary, double tertiaryOffset) {
    return ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, TRACK_FILE_SECONDARY_OFFSET = ?, "
                       "TRACK_FILEPATH_TERTIARY = ?, TRACK_FILE_TERTIARY_OFFSET = ? WHERE ID = ?"),
        {secondary, secondaryOffset, tertiary, tertiaryOffset, track});
}

FakeMoviePlayer* Window1Fixture::player(MoviePlayerRole role) const {
    const int i = static_cast<int>(role);
    // Null for a role beyond the list, a padded slot or a player already deleted.
    return i < players.size() ? players[i].data() : nullptr;
}

QPoint pageUpPoint(const QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance();
    QStyle* style = slider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect thumb = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // Halfway between the right edges: thumb at 60 and groove at 100 give x 80. This suits a
    // horizontal slider whose values grow to the right.
    return QPoint((thumb.right() + groove.right()) / 2, groove.center().y());
}
