// A whole column of numbers typed into the export window's lists the way a
// hand does it, with the X server making every click and key (xdotool):
// click a cell, wait for its entry, type the digits, Return, click the next
// cell, and so on. Return opens the next row's entry by itself, below that
// row's cell, so the hand's next click lands beside an open entry. Afterwards
// every cell holds what was typed into it and no other number of the window
// has changed. Runs under xvfb-run; skipped without an X server or xdotool.
#include "ExportWindowFixture.h"

#include "controls/IconGenericCycleButton.h"
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "export/window/lbMarkerTypeExportNew.h"
#include "export/window/lbTrackListExportNew.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace ModuleGlobal;

namespace {

// The entry that has the keyboard now, if any.
PopupEntryWindow* activeEntry() {
    auto* entry = qobject_cast<PopupEntryWindow*>(QApplication::activeWindow());
    return entry && entry->isVisible() ? entry : nullptr;
}

// Counts the keys that have reached the program's windows, whichever
// widget they went to: once all have come in, they have been handled.
class KeyCounter : public QObject {
public:
    KeyCounter() { qApp->installEventFilter(this); }
    ~KeyCounter() override { qApp->removeEventFilter(this); }
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType())
            ++releases;
        return QObject::eventFilter(watched, event);
    }
};

// Counts the button releases that reach a widget.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(QWidget* widget) { widget->installEventFilter(this); }
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return QObject::eventFilter(watched, event);
    }
};

// One thing the hand does, and what it waits to see before the next one.
struct Step {
    QString what;
    QStringList xdotool;
    // What the hand sees once the step has had its effect; empty when the
    // hand goes on at once. Runs when the step starts, so that it can note
    // how things stood before.
    std::function<std::function<bool()>()> expect;
};

// Plays the steps one after the other from the event loop, so that it goes
// on while an entry holds the window in its own modal loop. A step whose
// effect does not show within the limit is noted as missed, and the hand
// goes on as a user would, typing on regardless.
class Hand : public QObject {
public:
    Hand(QString xdotool, QList<Step> steps) : mXdotool(std::move(xdotool)), mSteps(std::move(steps)) {
        connect(&mTick, &QTimer::timeout, this, &Hand::tick);
        mTick.start(5);
    }
    bool finished() const { return mFinished; }
    QStringList missed;

private:
    void tick() {
        if (mProcess)
            return;
        if (mWaiting) {
            if (!mWaiting() && !mDeadline.hasExpired())
                return;
            if (!mWaiting())
                missed << mSteps.at(mNext - 1).what;
            mWaiting = nullptr;
        }
        if (mNext == mSteps.size()) {
            // An entry left open, or one that opens later, would keep its
            // modal loop running; the checks come after it has closed.
            if (PopupEntryWindow* left = activeEntry()) {
                missed << QStringLiteral("an entry was open at the end: ") + left->Label1->text();
                left->reject();
            }
            mFinished = true;
            return;
        }
        const Step& step = mSteps.at(mNext++);
        const std::function<bool()> effect = step.expect ? step.expect() : nullptr;
        mProcess = new QProcess(this);
        connect(mProcess, &QProcess::finished, this, [this, effect, what = step.what](int code) {
            if (code != 0)
                missed << what + QStringLiteral(": xdotool ended with ") + QString::number(code);
            mProcess->deleteLater();
            mProcess = nullptr;
            mWaiting = effect;
            mDeadline = QDeadlineTimer(kLimitMs);
        });
        mProcess->start(mXdotool, step.xdotool);
    }

    static constexpr int kLimitMs = 10000;
    QString mXdotool;
    QList<Step> mSteps;
    int mNext = 0;
    QTimer mTick;
    QProcess* mProcess = nullptr;
    std::function<bool()> mWaiting;
    QDeadlineTimer mDeadline;
    bool mFinished = false;
};

class ExportListsRealTyping : public ExportWindowFixture {
protected:
    void SetUp() override {
        ExportWindowFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            GTEST_SKIP() << "needs xdotool";
        // The real entry windows, not the scripted answers.
        Dialogs::set(nullptr);
    }

    void openActive() {
        WindowExportMaster& w = open();
        w.raise();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isActiveWindow(); }, 30000)) << "the window is not active";
    }

    QStringList clickAt(const QPoint& global) const {
        return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                QStringLiteral("click"), QStringLiteral("1")};
    }
    static QPoint cellCentre(ExportListBox* list, int row, int column) {
        return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, column)).center());
    }

    // Click, digits, Return for rows of a column from firstRow down, as a
    // hand types a column: it waits for the clicked cell's entry before it
    // types, and after Return for the next row's entry that opens by itself
    // (none after the first row, whose number fills the column).
    QList<Step> typeColumn(ExportListBox* list, int column, const QStringList& captions,
                           const QStringList& numbers, int firstRow = 0) {
        QList<Step> steps;
        for (int row = firstRow; row < firstRow + numbers.size(); ++row) {
            const QString caption = captions.at(row);
            const QString where = QStringLiteral(" (row %1)").arg(row);
            steps << Step{QStringLiteral("the click opens the entry") + where,
                          clickAt(cellCentre(list, row, column)), [caption] {
                              // An entry of this click: not one that was open before it.
                              QPointer<PopupEntryWindow> before = activeEntry();
                              return std::function<bool()>([before, caption] {
                                  PopupEntryWindow* entry = activeEntry();
                                  return entry && (before.isNull() || entry != before.data()) &&
                                         entry->Label1->text() == caption && entry->TextField1->hasFocus();
                              });
                          }};
            const QString number = numbers.at(row - firstRow);
            steps << Step{QStringLiteral("the digits reach the entry") + where,
                          {QStringLiteral("type"), number},
                          [caption, number] {
                              return std::function<bool()>([caption, number] {
                                  PopupEntryWindow* entry = activeEntry();
                                  return entry && entry->Label1->text() == caption &&
                                         entry->TextField1->text() == number;
                              });
                          }};
            const bool chain = row > 0 && row + 1 < list->rowCount();
            const QString next = chain ? captions.at(row + 1) : QString();
            steps << Step{QStringLiteral("Return ends the entry") + where,
                          {QStringLiteral("key"), QStringLiteral("Return")},
                          [caption, next] {
                              return std::function<bool()>([caption, next] {
                                  PopupEntryWindow* entry = activeEntry();
                                  // The next row's entry opens by itself, or none is left open.
                                  return next.isEmpty() ? !entry
                                                        : entry && entry->Label1->text() == next &&
                                                              entry->TextField1->hasFocus();
                              });
                          }};
        }
        return steps;
    }

    void play(QList<Step> steps) {
        Hand hand(xdotool, std::move(steps));
        ASSERT_TRUE(QTest::qWaitFor([&] { return hand.finished(); }, 300000)) << "the hand did not finish";
        EXPECT_TRUE(hand.missed.isEmpty()) << hand.missed.join(QStringLiteral("\n")).toStdString();
    }

    // The window's own numbers, shown and in the shared settings.
    void expectWindowNumbersUnchanged() {
        EXPECT_EQ(window->TextField1->text(), "1") << "Sequence Destination";
        EXPECT_EQ(window->TextField2->text(), "1") << "Timecode Destination";
        EXPECT_EQ(window->TextField3->text(), "0") << "Global Latency Negative Offset";
        EXPECT_EQ(settings().FirstSequencePoolID, 1);
        EXPECT_EQ(settings().FirstTimecodePoolID, 1);
        EXPECT_EQ(settings().pGlobalNegativeOffsetFrames, 0);
    }

    static QStringList cells(ExportListBox* list, int column) {
        QStringList texts;
        for (int r = 0; r < list->rowCount(); ++r)
            texts << list->cellText(r, column);
        return texts;
    }
    QStringList storedColumn(const QString& table, const QList<qint64>& ids, const QString& column) {
        QStringList values;
        for (qint64 id : ids)
            values << QString::number(storedInt(table, id, column));
        return values;
    }

    QString xdotool;
};

TEST_F(ExportListsRealTyping, AColumnOfMarkerTypeExecutorsTypedCellByCellLandsInItsCells) {
    QList<qint64> types, markers;
    QStringList captions;
    const qint64 track = addTrack(1, "Show", 1, 1);
    for (int i = 0; i < 7; ++i) {
        const QString name = QStringLiteral("Type %1").arg(i + 1);
        types << addType(i + 1, name);
        captions << name + QStringLiteral(" Exec ID");
        markers << addMarker(track, types.last(), 1.0 + i);
    }
    ASSERT_NO_FATAL_FAILURE(openActive());
    lbMarkerTypeExportNew* list = window->lbMarkerTypeExportNew1;

    // "Sequence Per Vardelo Type" by a click on its cycle button, then the
    // column: the first row numbers every row, the others are typed one by one.
    QList<Step> steps;
    steps << Step{
        QStringLiteral("the grouping button shows the executor column"),
        clickAt(window->buttonVardeloPlaybacks->mapToGlobal(window->buttonVardeloPlaybacks->rect().center())),
        [list] { return std::function<bool()>([list] { return list->DisplayExecIDColumn; }); }};
    const QStringList typed = {"1", "12", "23", "34", "45", "56", "67"};
    steps << typeColumn(list, 2, captions, typed);
    ASSERT_NO_FATAL_FAILURE(play(steps));

    EXPECT_EQ(cells(list, 2), typed);
    EXPECT_EQ(storedColumn("MARKER_TYPES", types, "MARKER_TYPE_EXPORT_EXEC_ID"), typed);
    expectWindowNumbersUnchanged();

    // The export numbers the sequences from the destination field and puts
    // each type's sequence on the executor typed for it.
    const QString show = dir.file("Show");
    ASSERT_TRUE(QDir().mkdir(show));
    destination.folder = show;
    ASSERT_EQ(window->IconGenericButtonExport_Pressed(), WindowExportMaster::ExportStart::Exported)
        << messages.all().join("\n").toStdString();
    QStringList sequences;
    for (int i = 0; i < markers.size(); ++i)
        sequences << QString::number(i + 1);
    EXPECT_EQ(storedColumn("MARKERS", markers, "MARKER_EXPORT_SEQ_ID"), sequences);
    EXPECT_EQ(storedColumn("MARKERS", markers, "MARKER_EXPORT_EXEC_ID"), typed);
}

TEST_F(ExportListsRealTyping, PagesAndExecutorsOfTracksTypedCellByCellLandInTheirCells) {
    settings().pTrackExport = ExportTracksExecPerTrack;
    QList<qint64> tracks;
    QStringList pageCaptions, execCaptions;
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("Song %1").arg(i + 1);
        tracks << addTrack(i + 1, name);
        pageCaptions << name + QStringLiteral(" Page");
        execCaptions << name + QStringLiteral(" Exec ID");
    }
    const qint64 type = addType(1, "Hits", 9);
    ASSERT_NO_FATAL_FAILURE(openActive());
    lbTrackListExportNew* list = window->lbTrackListExport1;

    // The first row's page counts up down the column, its executor is then
    // shared; every other row is typed one by one.
    const QStringList pages = {"1", "12", "23", "34", "45"};
    const QStringList executors = {"101", "202", "303", "404", "505"};
    QList<Step> steps = typeColumn(list, 3, pageCaptions, pages);
    steps << typeColumn(list, 4, execCaptions, executors);
    ASSERT_NO_FATAL_FAILURE(play(steps));

    EXPECT_EQ(cells(list, 3), pages);
    EXPECT_EQ(cells(list, 4), executors);
    EXPECT_EQ(storedColumn("TRACK_LIST", tracks, "TRACK_EXPORT_PAGE"), pages);
    EXPECT_EQ(storedColumn("TRACK_LIST", tracks, "TRACK_EXPORT_EXEC_ID"), executors);
    EXPECT_EQ(storedInt("MARKER_TYPES", type, "MARKER_TYPE_EXPORT_EXEC_ID"), 9);
    expectWindowNumbersUnchanged();
}

TEST_F(ExportListsRealTyping, AClickOnTheRowAboveAnOpenEntryOpensThatRowsEntryOnce) {
    settings().pVardeloExport = ExecPerVardelo;
    const QList<qint64> types = {addType(1, "Hits", 1), addType(2, "Drops", 2), addType(3, "Fills", 3)};
    ASSERT_NO_FATAL_FAILURE(openActive());
    lbMarkerTypeExportNew* list = window->lbMarkerTypeExportNew1;
    const QStringList captions = {"Hits Exec ID", "Drops Exec ID", "Fills Exec ID"};
    // Return in row 1 opens row 2's entry; the hand goes back to row 1, the
    // cell of its last click, and ends with Tab: one entry for that click,
    // and none left open after Tab.
    QList<Step> steps = typeColumn(list, 2, captions, {"12"}, 1);
    steps << typeColumn(list, 2, captions, {"21"}, 1).mid(0, 2);
    steps << Step{QStringLiteral("Tab ends the entry"), {QStringLiteral("key"), QStringLiteral("Tab")}, [] {
                      return std::function<bool()>([] { return !activeEntry(); });
                  }};
    ASSERT_NO_FATAL_FAILURE(play(steps));
    EXPECT_EQ(storedColumn("MARKER_TYPES", types, "MARKER_TYPE_EXPORT_EXEC_ID"),
              QStringList({"1", "21", "3"}));
    expectWindowNumbersUnchanged();
}

TEST_F(ExportListsRealTyping, DigitsTypedAfterAClickThatOpensNoEntryChangeNoNumber) {
    settings().pVardeloExport = ExecPerVardelo;
    const QList<qint64> types = {addType(1, "Hits", 1), addType(2, "Drops", 2, "Goto", 0, 0),
                                 addType(3, "Fills", 3)};
    const qint64 track = addTrack(1, "Song", 4, 5);
    const qint64 unticked = addTrack(2, "Spare", 6, 7, 0);
    ASSERT_NO_FATAL_FAILURE(openActive());
    lbMarkerTypeExportNew* typeList = window->lbMarkerTypeExportNew1;
    lbTrackListExportNew* trackList = window->lbTrackListExport1;
    ASSERT_TRUE(typeList->DisplayExecIDColumn);

    KeyCounter keys;
    ReleaseCounter typeClicks(typeList->viewport());
    ReleaseCounter trackClicks(trackList->viewport());
    const auto clicked = [](ReleaseCounter* counter) {
        return [counter] {
            const int before = counter->releases;
            return std::function<bool()>([counter, before] { return counter->releases > before; });
        };
    };
    const auto typeDigits = [&](const QString& digits) {
        return Step{QStringLiteral("the keys ") + digits + QStringLiteral(" reach the program"),
                    {QStringLiteral("type"), digits},
                    [&keys, n = int(digits.size())] {
                        const int before = keys.releases;
                        return std::function<bool()>(
                            [&keys, before, n] { return keys.releases >= before + n; });
                    }};
    };
    // Below the last row of a list: no cell.
    const QPoint belowRows = typeList->viewport()->mapToGlobal(
        QPoint(typeList->columnViewportPosition(2) + 20, typeList->rowViewportPosition(2) + 80));
    ASSERT_TRUE(typeList->viewport()->rect().contains(typeList->viewport()->mapFromGlobal(belowRows)));

    const QList<Step> steps = {
        // The executor cell of an unticked type and the page cell of an
        // unticked track open nothing.
        {QStringLiteral("the click reaches the marker types"), clickAt(cellCentre(typeList, 1, 2)),
         clicked(&typeClicks)},
        typeDigits(QStringLiteral("77")),
        {QStringLiteral("the click reaches the tracks"), clickAt(cellCentre(trackList, 1, 3)),
         clicked(&trackClicks)},
        typeDigits(QStringLiteral("66")),
        // A click beside an open entry, on no cell, closes it and opens nothing.
        {QStringLiteral("the click opens the entry"), clickAt(cellCentre(typeList, 0, 2)),
         [] { return std::function<bool()>([] { return activeEntry() != nullptr; }); }},
        {QStringLiteral("the click beside the entry closes it"), clickAt(belowRows),
         [this] {
             return std::function<bool()>([this] { return !activeEntry() && window->isActiveWindow(); });
         }},
        typeDigits(QStringLiteral("88")),
    };
    ASSERT_NO_FATAL_FAILURE(play(steps));

    EXPECT_EQ(cells(typeList, 2), QStringList({"1", "2", "3"}));
    EXPECT_EQ(storedColumn("MARKER_TYPES", types, "MARKER_TYPE_EXPORT_EXEC_ID"),
              QStringList({"1", "2", "3"}));
    EXPECT_EQ(storedColumn("TRACK_LIST", {track, unticked}, "TRACK_EXPORT_PAGE"), QStringList({"4", "6"}));
    EXPECT_EQ(storedColumn("TRACK_LIST", {track, unticked}, "TRACK_EXPORT_EXEC_ID"), QStringList({"5", "7"}));
    expectWindowNumbersUnchanged();
}

} // namespace
