#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/IconGenericButton.h"
#include "controls/MessageDialogPro.h"
#include "controls/ScriptedDialogs.h"
#include "controls/WidgetDialogs.h"
#include "controls/WidgetUserMessages.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

class MessageDialog : public CoreFixture {};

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
        MessageDialogPro dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        kit_test::key(&dialog, c.key, {}, c.mods);
        EXPECT_EQ(dialog.Button, QString::fromLatin1(c.result));
        EXPECT_EQ(finished.count(), *c.result ? 1 : 0);
    }
}

TEST_F(MessageDialog, KeysChooseTheirResultEvenWhenThatButtonIsHidden) {
    MessageDialogPro dialog;
    dialog.configure(Dialogs::notice("Saved."));
    EXPECT_FALSE(dialog.CancelButton->isVisibleTo(&dialog));
    kit_test::key(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.Button, "CancelButton");
}

TEST_F(MessageDialog, ButtonsEndItWithTheirNamesOnlyWhenReleasedOverThem) {
    const struct {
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
    EXPECT_EQ(MessageDialogPro::placement(QRect(100, 50, 900, 600), size), QPoint(333, 170));
    EXPECT_EQ(MessageDialogPro::placement(QRect(0, 0, 1000, 600), size).x(), 283);
    EXPECT_EQ(MessageDialogPro::placement(QRect(0, 0, 1000, 601), size).y(), 120);

    QWidget parent;
    parent.setGeometry(100, 50, 900, 600);
    MessageDialogPro dialog;
    dialog.ActiveWindow = &parent;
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent, 30000));
    const int bar = parent.menuBar()->height();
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
    ASSERT_GT(m.horizontalAdvance(longText), W);
    EXPECT_EQ(MessageDialogPro::messageBaseline(m, shortText, W, H), static_cast<int>(H / 2 - m.ascent()));
    EXPECT_EQ(MessageDialogPro::messageBaseline(m, longText, W, H), static_cast<int>(H / 2 - 2 * m.ascent()));
    const QFontMetricsF e(MessageDialogPro::explanationFont());
    EXPECT_EQ(MessageDialogPro::explanationBaseline(e, shortText, W, H),
              static_cast<int>(H / 2 + e.ascent()));
    EXPECT_EQ(MessageDialogPro::explanationBaseline(e, longText, W, H),
              static_cast<int>(H / 2 + 1.6 * e.ascent()));
}

TEST_F(MessageDialog, ShowModalReturnsTheKeyPressedInTheRealWindow) {
    MessageDialogRequest request;
    request.message = "Really?";
    QTimer::singleShot(0, [] { kit_test::keyToModal(Qt::Key_Return); });
    EXPECT_EQ(WidgetDialogs().messageDialog(request), "ActionButton");
}

class UserMessages : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        Dialogs::set(&dialogs);
        installWidgetUserMessages();
    }
    void TearDown() override {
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
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.messageRequests.isEmpty(); }, 10000));
    EXPECT_EQ(dialogs.messageRequests.first().explanation, "from a worker");
}

} // namespace
