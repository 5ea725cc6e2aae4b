// The start window: the working state each opening builds, the recent rows,
// and the press-and-release buttons.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/ContainerRecentFiles.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "controls/KitColor.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The event is delivered synchronously, so the widget's handler has finished when this returns and
// the caller can check the result at once. `buttons` is the state after the event, while the
// button that caused it is worked out from the type.
void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // A move has no causing button, so it carries NoButton here even while the left button is
    // held. The global position is derived from the local one so that a handler reading either
    // gets the same point.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
void press(QWidget* w, QPoint at) {
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void drag(QWidget* w, QPoint at) {
    send(w, QEvent::MouseMove, at, Qt::LeftButton);
}
// A release reports no button as held, because the one that caused it is already up.
void release(QWidget* w, QPoint at) {
    send(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Reads the colour the label is set to draw its text in, so no rendering or pixel comparison is
// needed.
QColor textColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

class StartWindowTest : public AppFixture {
protected:
    // Whatever an opening reads, such as the recent files or the colour draw, has to be set before
    // this call. Window and row pointers fetched earlier belong to the closed window, so fetch
    // them again afterwards.
    void reopen() {
        startWindow.closeStartWindow();
        flushDeletes();
        startWindow.showStartWindow();
        ASSERT_TRUE(startWindow.window());
    }
    // Creates Show0.vdlop, Show1.vdlop and so on in the test's home and lists them in that order,
    // index 0 first. The files hold a single byte, enough to be listed but not to be opened as
    // projects. A count of 0 stores an empty list.
    QStringList makeRecentFiles(int count) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString path = QDir(home->path()).filePath(QStringLiteral("Show%1.vdlop").arg(i));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            files << path;
        }
        ModuleGlobal::mPreferences->pRecentFiles = files;
        EXPECT_TRUE(ModuleGlobal::mPreferences->writeXMLPrefs());
        return files;
    }
};

TEST_F(StartWindowTest, EveryOpeningStartsAnEmptyProjectWithTheSevenDefaultTypes) {
    // Everything the opening should reset is first given another value, so the checks below cannot
    // pass on values that were there from the start.
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Left over"));
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track));
    App().SaveNeeded = true;
    App().SaveHandled = true;
    App().AllowSave = true;
    ModuleGlobal::globalDbFile = QStringLiteral("/somewhere/Old.vdlop");
    reopen();
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()), 0);
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKER_TYPES"), QString(), QVariant()), 7);
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_FALSE(App().SaveHandled);
    EXPECT_FALSE(App().AllowSave);
    EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
    ASSERT_TRUE(ModuleGlobal::currentExportSettings);
    EXPECT_EQ(startWindow.window()->windowTitle(), QStringLiteral("Vardelos v0.82"));
    EXPECT_EQ(startWindow.window()->Label2->text(), QStringLiteral("v0.82"));
    EXPECT_EQ(startWindow.window()->centralWidget()->size(), QSize(900, 600));
}

TEST_F(StartWindowTest, TheColourOfTheDayIsPinkCyanOrGreen) {
    const struct {
        int draw;
        ModuleGlobal::Color colour;
    } draws[] = {{1, ModuleGlobal::Color4_Pink},
                 {2, ModuleGlobal::Color7_Cyan},
                 {3, ModuleGlobal::Color8_Green},
                 {4, ModuleGlobal::Color4_Pink}};
    for (const auto& d : draws) {
        SCOPED_TRACE(d.draw);
        WindowSplash::setColourDraw([&d] { return d.draw; });
        reopen();
        EXPECT_EQ(ModuleGlobal::ui_ColorOfTheDay, d.colour);
    }
    // The setter is static and its last function refers to an element of `draws`, so it is removed
    // before that array goes out of scope.
    WindowSplash::setColourDraw(nullptr);
}

TEST_F(StartWindowTest, TwelveRecentProjectsGiveTheNineNewestRows) {
    const QStringList files = makeRecentFiles(12);
    reopen();
    const QList<ContainerRecentFiles*> rows = startWindow.window()->recentRows();
    ASSERT_EQ(rows.size(), 9);
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(i)->f(), files.at(i));
        // Rows are stacked below a 48 pixel offset: row 0 starts at 48, row 1 at 104 and row 8 at
        // 496.
        EXPECT_EQ(rows.at(i)->geometry(), QRect(0, 48 + 56 * i, 360, 56));
        EXPECT_EQ(rows.at(i)->LabelName->text(), QStringLiteral("Show%1").arg(i));
        EXPECT_EQ(rows.at(i)->LabelPath->text(), files.at(i));
        EXPECT_FALSE(rows.at(i)->LabelDate->text().isEmpty());
    }
    // QRect::bottom() is the last row of pixels inside, here 496 + 56 - 1 = 551, hence the + 1.
    EXPECT_EQ(rows.last()->geometry().bottom() + 1, 552);
}

TEST_F(StartWindowTest, NoRecentProjectsNoRows) {
    makeRecentFiles(0);
    reopen();
    EXPECT_TRUE(startWindow.window()->recentRows().isEmpty());
}

TEST_F(StartWindowTest, ARowListsTheNameWithoutItsFirstProjectExtension) {
    EXPECT_EQ(ContainerRecentFiles::listedName(QStringLiteral("/p/Show.vdlop")), QStringLiteral("Show"));
    // Only one extension is taken off, and a name with another extension is kept whole.
    EXPECT_EQ(ContainerRecentFiles::listedName(QStringLiteral("/p/a.vdlop.vdlop")),
              QStringLiteral("a.vdlop"));
    EXPECT_EQ(ContainerRecentFiles::listedName(QStringLiteral("/p/Notes.txt")), QStringLiteral("Notes.txt"));
    // Braces are needed: with parentheses this would declare a function. An empty path leaves the
    // labels on their placeholder texts.
    ContainerRecentFiles empty{QString()};
    EXPECT_EQ(empty.LabelName->text(), QStringLiteral("File Name"));
    EXPECT_EQ(empty.LabelDate->text(), QStringLiteral("Date"));
    EXPECT_EQ(empty.LabelPath->text(), QStringLiteral("Path"));
}

TEST_F(StartWindowTest, TheNewButtonActsOnlyOnAReleaseStrictlyInside) {
    IconSimpleBackgroundButton* button = startWindow.window()->LeftButtonNew;
    // The points at 0, and those at x = 181 and y = 35, lie on the limits, which already count as
    // outside; the last is well away.
    const QPoint outside[] = {{0, 10}, {181, 10}, {90, 0}, {90, 35}, {300, 10}};
    for (const QPoint& at : outside) {
        // Packs the point into one number for the failure message: {181, 10} shows as 181010.
        SCOPED_TRACE(at.x() * 1000 + at.y());
        press(button, {90, 17});
        EXPECT_TRUE(button->mHighlight);
        drag(button, at);
        EXPECT_FALSE(button->mHighlight) << "the look follows the pointer out";
        drag(button, {90, 17});
        EXPECT_TRUE(button->mHighlight) << "and back in";
        // The pointer was last seen inside and the button is highlighted, so this shows that the
        // position of the release itself decides, not the last move.
        release(button, at);
        EXPECT_FALSE(button->mHighlight);
        EXPECT_FALSE(mainWindow.isMainWindowOpen());
        EXPECT_TRUE(startWindow.isStartWindowOpen());
    }
    // With an unsaved change pending, a question would show up in messageRequests if the button
    // asked one.
    App().SaveNeeded = true;
    press(button, {90, 17});
    release(button, {90, 17});
    flushDeletes();
    EXPECT_TRUE(questions.messageRequests.isEmpty()) << "the button never asks";
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_FALSE(startWindow.isStartWindowOpen());
}

TEST_F(StartWindowTest, ARecentRowHighlightsWhilePressedOverItAndOpensOnRelease) {
    const QString path = writeProject(QStringLiteral("Tour.vdlop"), 2);
    ModuleGlobal::mPreferences->pRecentFiles = {path};
    ASSERT_TRUE(ModuleGlobal::mPreferences->writeXMLPrefs());
    // Fixes the accent to cyan. It must be in place before the opening, which makes the draw, and
    // can be removed right after.
    WindowSplash::setColourDraw([] { return 2; });
    reopen();
    WindowSplash::setColourDraw(nullptr);
    ASSERT_EQ(startWindow.window()->recentRows().size(), 1);
    ContainerRecentFiles* row = startWindow.window()->recentRows().first();
    // The mouse events go to this canvas, while the colours are read from the row's labels.
    QWidget* button = row->grpCanvasBackgRecent;
    const QColor accent = kitColor(ModuleGlobal::Color7_Cyan);
    const QColor grey = kitColor(0x808080);

    press(button, {100, 20});
    EXPECT_EQ(textColor(row->LabelName), accent);
    EXPECT_EQ(textColor(row->LabelPath),
              kitColor(ModuleGlobal::Brightness(ModuleGlobal::Color7_Cyan, 0.7, 1.0)));
    drag(button, {400, 20});
    EXPECT_EQ(textColor(row->LabelName), kitColor(ModuleGlobal::cTextColor));
    EXPECT_EQ(textColor(row->LabelDate), grey);
    drag(button, {100, 20});
    EXPECT_EQ(textColor(row->LabelName), accent);
    // Rows are 360 wide, so x = 359 is the last column inside and 360 the first one outside.
    release(button, {360, 20});
    EXPECT_EQ(textColor(row->LabelName), kitColor(ModuleGlobal::cTextColor));
    EXPECT_FALSE(mainWindow.isMainWindowOpen());

    App().SaveNeeded = true;
    ModuleGlobal::globalDbFile = path;
    press(button, {100, 20});
    release(button, {100, 20});
    flushDeletes();
    EXPECT_TRUE(questions.messageRequests.isEmpty()) << "a row never asks";
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    // The test adds no markers itself, so these two come from the project written above and show
    // that it was really loaded.
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant()), 2);
}

TEST_F(StartWindowTest, ClosingTheStartWindowAsksTheApplicationToQuit) {
    startWindow.window()->close();
    // close() leaves the window open at first; it goes only when the event loop has run the quit
    // request below.
    EXPECT_TRUE(startWindow.isStartWindowOpen()) << "the quit request comes first";
    QCoreApplication::processEvents();
    flushDeletes();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(startWindow.isStartWindowOpen());
}

} // namespace
