/*
 * Checks the message dialog from its layout rules up to the route a user message takes to it. The
 * static functions are tested with plain sizes, and live dialogs are filled through their fields
 * or configure(), driven by keys and clicks, and read back through Button, which holds the name of
 * the chosen button. Where drawing matters, bands of ink are counted in a grabbed image. The last
 * fixture puts ScriptedDialogs in place of the real dialogs, so requests are recorded and no modal
 * window opens.
 */
#include "KitTestEvents.h"
#include "support/Fakes.h"
#include "support/InkBands.h"

#include "controls/IconGenericButton.h"
#include "controls/KitPaint.h"
#include "controls/MessageDialogPro.h"
#include "controls/ScriptedDialogs.h"
#include "controls/WidgetDialogs.h"
#include "controls/WidgetUserMessages.h"
#include "core/preferences/InitPrefs.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

class MessageDialog : public CoreFixture {};

// The lines of text in the dialog's text area, as drawn.
int textBands(MessageDialogPro& dialog) {
    const QImage image = dialog.grab().toImage();
    const QRect area = dialog.textArea();
    // The pixel just inside the corner gives the grey of the bare background, so no text may be
    // drawn there.
    return inkBands(image, area, qGray(image.pixel(area.left() + 1, area.top() + 1)));
}

// The bottom of the explanation's last line in the text area, as the dialog
// places it.
double explanationBottom(const MessageDialogPro& dialog) {
    // The explanation's baseline depends on the message too, so both texts are placed first and
    // the explanation's lines are then laid out from the baseline found.
    const MessageDialogPro::TextPlacement placed =
        MessageDialogPro::placeTexts(dialog.Message, dialog.Explanation, 394, 107);
    const QList<KitPaint::TextLine> lines = KitPaint::wrappedLines(
        MessageDialogPro::explanationFont(), placed.explanationBaseline, 394, dialog.Explanation);
    // Measured from the top of the text area; an explanation without lines gives 0.
    return lines.isEmpty() ? 0.0 : lines.last().top + lines.last().height;
}

TEST_F(MessageDialog, DefaultsWhenTheCallerSetsNothing) {
    MessageDialogPro dialog;
    EXPECT_EQ(dialog.Message, "DefaultMessage");
    EXPECT_TRUE(dialog.Explanation.isEmpty());
    EXPECT_TRUE(dialog.Button.isEmpty());
    EXPECT_EQ(dialog.ActionButton->Caption, "Button");
    EXPECT_EQ(dialog.AlternateActionButton->Caption, "Button");
    EXPECT_EQ(dialog.CancelButton->Caption, "Cancel");
    EXPECT_EQ(dialog.ActionButton->ButtonColor, ModuleGlobal::uiColour4_ButtonSave);
    EXPECT_EQ(dialog.AlternateActionButton->ButtonColor, ModuleGlobal::uiColour5_ButtonCancel);
    EXPECT_EQ(dialog.CancelButton->ButtonColor, ModuleGlobal::uiColour5_ButtonCancel);
    EXPECT_EQ(dialog.size(), QSize(434, 160));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(MessageDialog, KeysEndItWithTheirButtonName) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* result; // empty: the dialog stays open
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "ActionButton"},
        {Qt::Key_Enter, Qt::KeypadModifier, "ActionButton"},
        {Qt::Key_Escape, Qt::NoModifier, "CancelButton"},
        {Qt::Key_W, Qt::ControlModifier, ""},
        {Qt::Key_A, Qt::NoModifier, ""},
        {Qt::Key_Space, Qt::NoModifier, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case needs a fresh dialog, since the chosen name stays in Button.
        MessageDialogPro dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        kit_test::key(&dialog, c.key, {}, c.mods);
        EXPECT_EQ(dialog.Button, QString::fromLatin1(c.result));
        // The first character tells an empty result from a name. key() sends a press and a
        // release, and the two together must finish the dialog just once.
        EXPECT_EQ(finished.count(), *c.result ? 1 : 0);
    }
}

TEST_F(MessageDialog, KeysChooseTheirResultEvenWhenThatButtonIsHidden) {
    MessageDialogPro dialog;
    dialog.configure(Dialogs::notice("Saved."));
    // The dialog has not been shown, so isVisible() would be false for every button; isVisibleTo()
    // tells whether the button would appear along with the dialog.
    EXPECT_FALSE(dialog.CancelButton->isVisibleTo(&dialog));
    kit_test::key(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.Button, "CancelButton");
}

TEST_F(MessageDialog, ButtonsEndItWithTheirNamesOnlyWhenReleasedOverThem) {
    const struct {
        // A pointer to member lets the table name a button before any dialog exists; each round
        // applies it to its own dialog.
        IconGenericButton* MessageDialogPro::*button;
        const char* name;
    } cases[] = {{&MessageDialogPro::ActionButton, "ActionButton"},
                 {&MessageDialogPro::AlternateActionButton, "AlternateActionButton"},
                 {&MessageDialogPro::CancelButton, "CancelButton"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialogPro dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        IconGenericButton* button = dialog.*(c.button);
        kit_test::press(button, {10, 10});
        // Letting go at x = 200 counts as outside the button. Nothing is chosen, and the same
        // dialog must then still accept an ordinary click.
        kit_test::drag(button, {200, 10});
        kit_test::release(button, {200, 10});
        EXPECT_TRUE(dialog.Button.isEmpty());
        EXPECT_EQ(finished.count(), 0);
        kit_test::click(button, {10, 10});
        EXPECT_EQ(dialog.Button, QString::fromLatin1(c.name));
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST_F(MessageDialog, ConfigureSetsTextsCaptionsVisibilityAndColours) {
    MessageDialogRequest request;
    request.message = "Delete 3 markers?";
    request.explanation = "This cannot be undone.";
    request.actionButton = {"Delete", true, ModuleGlobal::uiColour6_ButtonDelete};
    request.alternateActionButton.visible = false;
    // Only the caption is changed, so the button must keep its default colour, which the last
    // check reads.
    request.cancelButton.caption = "Keep";
    MessageDialogPro dialog;
    dialog.configure(request);
    EXPECT_EQ(dialog.Message, "Delete 3 markers?");
    EXPECT_EQ(dialog.Explanation, "This cannot be undone.");
    EXPECT_EQ(dialog.ActionButton->Caption, "Delete");
    EXPECT_EQ(dialog.ActionButton->ButtonColor, ModuleGlobal::uiColour6_ButtonDelete);
    EXPECT_FALSE(dialog.AlternateActionButton->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CancelButton->Caption, "Keep");
    EXPECT_EQ(dialog.CancelButton->ButtonColor, ModuleGlobal::uiColour5_ButtonCancel);
}

TEST_F(MessageDialog, PlacedCentredAcrossAndOneThirdDownTheParent) {
    const QSize size(434, 160);
    // Across: 100 + 900 / 2 - 434 / 2 = 333. Down: 50 + 600 / 3 - 160 / 2 = 170.
    EXPECT_EQ(MessageDialogPro::placement(QRect(100, 50, 900, 600), size), QPoint(333, 170));
    EXPECT_EQ(MessageDialogPro::placement(QRect(0, 0, 1000, 600), size).x(), 283);
    // 601 / 3 - 80 is 120.33, and the fraction is dropped.
    EXPECT_EQ(MessageDialogPro::placement(QRect(0, 0, 1000, 601), size).y(), 120);

    QWidget parent;
    parent.setGeometry(100, 50, 900, 600);
    MessageDialogPro dialog;
    dialog.ActiveWindow = &parent;
    // The place follows from ActiveWindow alone; neither window has been shown yet.
    EXPECT_EQ(dialog.cLeft(), 333);
    EXPECT_EQ(dialog.cTop(), 170);
}

TEST_F(MessageDialog, PlacedOnTheParentsContentBelowItsMenuBar) {
    // A real main window with a menu bar: the parent is the area the
    // program draws in, below the bar.
    QMainWindow parent;
    parent.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
    parent.setCentralWidget(new QWidget);
    parent.setGeometry(100, 50, 900, 600);
    parent.show();
    // The bar gets its final height when the window is laid out, so it is measured only after the
    // window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent, 30000));
    const int bar = parent.menuBar()->height();
    // With a bar of no height the content would equal the whole window, and the test could not
    // tell the two apart.
    ASSERT_GT(bar, 0);
    const QRect frame = parent.geometry();
    const QRect content(frame.left(), frame.top() + bar, frame.width(), frame.height() - bar);
    ASSERT_EQ(parent.centralWidget()->geometry().top(), bar);

    MessageDialogPro dialog;
    dialog.ActiveWindow = &parent;
    // The rule itself: centred across, its centre one third down.
    const QPoint expected(static_cast<int>(content.left() + content.width() / 2.0 - 434 / 2.0),
                          static_cast<int>(content.top() + content.height() / 3.0 - 160 / 2.0));
    EXPECT_EQ(dialog.cLeft(), expected.x());
    EXPECT_EQ(dialog.cTop(), expected.y());
    dialog.show();
    EXPECT_EQ(dialog.pos(), expected);
    dialog.hide();

    // A child widget given as the parent stands for its window.
    MessageDialogPro fromChild;
    fromChild.ActiveWindow = parent.centralWidget();
    EXPECT_EQ(QPoint(fromChild.cLeft(), fromChild.cTop()), expected);
}

TEST_F(MessageDialog, ShownItPlacesItselfAndCopiesTheTextsToItsLabels) {
    QWidget parent;
    parent.setGeometry(100, 50, 900, 600);
    MessageDialogPro dialog;
    dialog.ActiveWindow = &parent;
    dialog.Message = "Question";
    dialog.Explanation = "Details";
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(333, 170));
    EXPECT_EQ(dialog.Label1->text(), "Question");
    EXPECT_EQ(dialog.Label2->text(), "Details");
    dialog.hide();
}

TEST_F(MessageDialog, LongTextsStartHigherToLeaveRoomForWrapping) {
    const QFontMetricsF m(MessageDialogPro::messageFont());
    const double W = 394, H = 107;
    const QString shortText = "Save?";
    const QString longText = QString("Do you want to save ").repeated(5);
    // Makes sure that the long text really needs more than one line in the font at hand; otherwise
    // the checks below would compare the wrong rule.
    ASSERT_GT(m.horizontalAdvance(longText), W);
    // A message that fits on one line sits one ascent above the middle, a wider one two ascents.
    // The expected values come from the font's metrics because these differ between systems.
    EXPECT_EQ(MessageDialogPro::messageBaseline(m, shortText, W, H), static_cast<int>(H / 2 - m.ascent()));
    EXPECT_EQ(MessageDialogPro::messageBaseline(m, longText, W, H), static_cast<int>(H / 2 - 2 * m.ascent()));
    const QFontMetricsF e(MessageDialogPro::explanationFont());
    // The explanation moves the other way: a text too wide for one line starts 1.6 ascents below
    // the middle instead of one, further away from the message.
    EXPECT_EQ(MessageDialogPro::explanationBaseline(e, shortText, W, H),
              static_cast<int>(H / 2 + e.ascent()));
    EXPECT_EQ(MessageDialogPro::explanationBaseline(e, longText, W, H),
              static_cast<int>(H / 2 + 1.6 * e.ascent()));
}

TEST_F(MessageDialog, ItsTextsBreakTheirLinesAtALineBreak) {
    // As the export's hint and the track editor's refusal write them; the
    // letters have no ascenders or descenders, so that lines leave a gap.
    const struct {
        const char* message;
        const char* explanation;
        // A band is a run of rows with ink in them. The empty line in "ace ace\n\nace ace"
        // therefore adds none, and the count is 2, not 3.
        int bands;
    } cases[] = {
        {"", "ace ace ace", 1},  {"", "ace ace ace\nace ace", 2},         {"", "ace ace\n\nace ace", 2},
        {"ace ace\nace", "", 2}, {"ace ace\nace", "ace ace\nace ace", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message) + "|" + c.explanation);
        MessageDialogPro dialog;
        // notice() fills only the explanation, so the message is added to the request afterwards.
        MessageDialogRequest request = Dialogs::notice(QString::fromLatin1(c.explanation));
        request.message = QString::fromLatin1(c.message);
        dialog.configure(request);
        dialog.show();
        EXPECT_EQ(textBands(dialog), c.bands);
        dialog.hide();
    }
}

TEST_F(MessageDialog, AMessageOfManyLinesPushesTheExplanationBelowIt) {
    const QString message = QStringLiteral("One\nTwo\nThree\nFour");
    const QString explanation = QStringLiteral("Details");
    const MessageDialogPro::TextPlacement placed =
        MessageDialogPro::placeTexts(message, explanation, 394, 107);
    const QList<KitPaint::TextLine> lines =
        KitPaint::wrappedLines(MessageDialogPro::messageFont(), placed.messageBaseline, 394, message);
    ASSERT_EQ(lines.size(), 4);
    // Baseline less ascent is the top of the explanation. It may reach into the message's last
    // line by one pixel at most.
    EXPECT_GE(placed.explanationBaseline - QFontMetricsF(MessageDialogPro::explanationFont()).ascent(),
              lines.last().top + lines.last().height - 1);
    // Two lines keep the places the rules give them.
    const QString two = QStringLiteral("One\nTwo");
    // Here the explanation's own rule already clears the message, so placeTexts() must return that
    // baseline unchanged. Only a taller message moves it.
    const MessageDialogPro::TextPlacement kept = MessageDialogPro::placeTexts(two, explanation, 394, 107);
    EXPECT_EQ(kept.explanationBaseline,
              MessageDialogPro::explanationBaseline(QFontMetricsF(MessageDialogPro::explanationFont()),
                                                    explanation, 394, 107));
}

TEST_F(MessageDialog, ALongMessageAboutDamagedPreferencesIsShownWhole) {
    // The message the program shows at start when its preferences file is
    // damaged, with the file's real place.
    RecordingMessages recorded;
    // The recorder takes the place of the fixture's messages, so the text that InitPrefs() reports
    // can be picked up and given to a real dialog below.
    Services::setUserMessages(&recorded);
    const QString location = XmlWritePrefs().pXMLPrefsLocation;
    const QString damaged = location + QStringLiteral(".damaged");
    // The folder may not exist yet on a fresh machine; mkpath() also succeeds when it does.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(location).absolutePath()));
    QFile file(location);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside a tag, so it cannot be read as XML.
    file.write("<Vardelos><Preferences pMasterVolume=\"7\"/><Export");
    // Closing writes out what is still buffered, so InitPrefs() finds the whole text.
    file.close();
    EXPECT_FALSE(ModuleGlobal::InitPrefs());
    // Both names are cleared, so that no damaged preferences are left for a later test to read.
    // Removing a file that is not there only returns false.
    QFile::remove(location);
    QFile::remove(damaged);
    // The recorder is local to this test, so the fixture's messages are put back before it goes
    // away.
    Services::setUserMessages(&messages);
    ASSERT_EQ(recorded.pro.size(), 1);

    MessageDialogPro dialog;
    dialog.configure(Dialogs::notice(recorded.pro.first()));
    dialog.show();
    // Every line lies in the text area, above the buttons, within the dialog.
    const QRect area = dialog.textArea();
    // The text ends below 107, the height used for a dialog of normal size, so it fits only if the
    // dialog has grown. The next check shows that it has grown enough, without a scroll bar.
    EXPECT_GT(explanationBottom(dialog), 107);
    EXPECT_LE(explanationBottom(dialog), area.height());
    EXPECT_FALSE(dialog.TextScrollBar->isVisible());
    EXPECT_LE(area.bottom(), dialog.ActionButton->geometry().top());
    EXPECT_LE(dialog.ActionButton->geometry().bottom(), dialog.height());
    // Both labels lie below the dialog's lower edge: they hold the texts but do not appear over
    // the drawn ones.
    EXPECT_GE(dialog.Label1->geometry().top(), dialog.height());
    EXPECT_GE(dialog.Label2->geometry().top(), dialog.height());
    EXPECT_EQ(dialog.width(), 434);
    dialog.hide();
}

TEST_F(MessageDialog, AMessageTallerThanTheScreenAllowsScrolls) {
    QString log;
    for (int i = 1; i <= 200; ++i)
        log += QStringLiteral("line %1\n").arg(i);
    QWidget parent;
    parent.setGeometry(0, 0, 800, 600);
    MessageDialogPro dialog;
    dialog.configure(Dialogs::notice(log));
    dialog.ActiveWindow = &parent;
    dialog.show();
    const QRect area = dialog.textArea();
    // Grown, and kept on the screen although its centre belongs one third
    // down the parent.
    const QRect screen = parent.screen()->availableGeometry();
    EXPECT_GT(dialog.height(), 160);
    EXPECT_GE(dialog.y(), screen.top());
    // QRect::bottom() is the last row inside, one less than top plus height, hence the added 1.
    EXPECT_LE(dialog.y() + dialog.height(), screen.bottom() + 1);
    ASSERT_TRUE(dialog.TextScrollBar->isVisible());
    // Scrolled to its end, the last line is in the area.
    kit_test::key(&dialog, Qt::Key_End);
    // The layout counts from the top of the whole text; taking off the scroll value gives the
    // place within the visible area.
    const double bottom = explanationBottom(dialog) - dialog.TextScrollBar->value();
    EXPECT_LE(bottom, area.height());
    // The end must also lie within two line spacings of the area's lower edge, so scrolling stops
    // at the text and does not run on into empty space.
    EXPECT_GT(bottom, area.height() - 2 * QFontMetricsF(MessageDialogPro::explanationFont()).lineSpacing());
    // Keys that do not scroll still leave the dialog open; Return ends it.
    kit_test::key(&dialog, Qt::Key_A);
    EXPECT_TRUE(dialog.Button.isEmpty());
    kit_test::key(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.Button, "ActionButton");
}

TEST_F(MessageDialog, ShowModalReturnsTheKeyPressedInTheRealWindow) {
    MessageDialogRequest request;
    request.message = "Really?";
    // messageDialog() does not return until the dialog ends. The timer is therefore set beforehand
    // and fires in the dialog's own event loop, once the window is up.
    QTimer::singleShot(0, [] { kit_test::keyToModal(Qt::Key_Return); });
    EXPECT_EQ(WidgetDialogs().messageDialog(request), "ActionButton");
}

class UserMessages : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        Dialogs::set(&dialogs);
        // Comes after the base class has set up, so that the widget messages are the ones in use
        // during the test.
        installWidgetUserMessages();
    }
    void TearDown() override {
        // The scripted dialogs are a member of this fixture, so the pointer to them is cleared
        // before they are destroyed.
        Dialogs::set(nullptr);
        CoreFixture::TearDown();
    }
    ScriptedDialogs dialogs;
};

TEST_F(UserMessages, MessageBoxProShowsANoticeWithOneOkButton) {
    ModuleGlobal::MessageBoxPro("Backup folder not found.");
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    const MessageDialogRequest& r = dialogs.messageRequests.first();
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(r.explanation, "Backup folder not found.");
    EXPECT_EQ(r.actionButton.caption, "Ok");
    EXPECT_TRUE(r.actionButton.visible);
    EXPECT_FALSE(r.alternateActionButton.visible);
    EXPECT_FALSE(r.cancelButton.visible);
    EXPECT_TRUE(dialogs.standardMessages.isEmpty());
}

TEST_F(UserMessages, OtherKindsGoToTheStandardMessageBox) {
    Services::messages().messageDialog("Error: no such table");
    Services::messages().standardMessageBox("DB Error: constraint failed");
    EXPECT_EQ(dialogs.standardMessages, QStringList({"Error: no such table", "DB Error: constraint failed"}));
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
}

TEST_F(UserMessages, AMessageFromAWorkerThreadIsShownOnTheGuiThread) {
    QThread* worker = QThread::create([] { ModuleGlobal::MessageBoxPro("from a worker"); });
    worker->start();
    // The GUI thread is blocked here and handles no events, so the worker can finish only if
    // MessageBoxPro() does not wait for the dialog. A call that waited would run into the 5000 ms
    // limit.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    // No events have been handled since the worker started, so the request is still waiting.
    // qWaitFor() then runs the event loop that delivers it, although the worker is already
    // deleted.
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.messageRequests.isEmpty(); }, 10000));
    EXPECT_EQ(dialogs.messageRequests.first().explanation, "from a worker");
}

} // namespace
