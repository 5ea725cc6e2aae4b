// The editor's window on its own: opening in each mode, the name field's
// character rules, the keys, and the slot layout derived from the track.
#include "EditorFixture.h"

#include "controls/IconDragDropFile.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// A widget's rectangle in the editor's content coordinates.
QRect windowRect(const WindowTrackEditor* editor, const QWidget* w) {
    // mapTo climbs from w through its parents to editor->content, so that widget must be an
    // ancestor of w. Widgets nested inside another control can then be compared in the same
    // coordinates as direct children.
    return QRect(w->mapTo(editor->content, QPoint(0, 0)), w->size());
}

// Reads the widget's own hidden flag, not isVisible(), which would also be false whenever an
// ancestor is hidden. A layout decision can therefore be checked on the widget alone.
bool shown(const QWidget* w) {
    return !w->isHidden();
}

// The key code is 0, so the receiver has only the text to go by. sendEvent delivers at once, so
// the caller may check the field as soon as this returns.
void typeKey(QWidget* w, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

} // namespace

using EditorWindow = EditorFixture;

// Add mode starts from an empty track. The controls for a loaded file exist from the beginning but
// stay hidden, so the test reads their captions, texts and places without showing them.
TEST_F(EditorWindow, AddModeOffersOnlyTheLargeDropZoneAndANewTrack) {
    WindowTrackEditor* editor = openAdd();
    EXPECT_EQ(editor->windowTitle(), "Track Details");
    EXPECT_EQ(editor->content->size(), QSize(900, 600));
    EXPECT_EQ(editor->PushButton1->Caption, "Add");
    EXPECT_FALSE(shown(editor->PushButton1));

    EXPECT_TRUE(shown(editor->IconDragDropFile1));
    // The large zone spans the window: 20 + 860 leaves a margin of 20 in the width of 900, and 103
    // + 480 = 583 stays within the height of 600.
    EXPECT_EQ(windowRect(editor, editor->IconDragDropFile1), QRect(20, 103, 860, 480));
    EXPECT_FALSE(shown(editor->IconDragDropFile2));
    EXPECT_FALSE(shown(editor->IconDragDropFile3));
    // The progress display waits, left of the centre line, inside the zone.
    EXPECT_EQ(windowRect(editor, editor->UIProgress), QRect(322, 240, 215, editor->UIProgress->height()));
    // The bar already has its place but stays hidden until processing starts; the notice test
    // below shows it by hand.
    EXPECT_FALSE(shown(editor->UIProgress));

    for (QWidget* w : std::initializer_list<QWidget*>{editor->TextFieldTrackName, editor->PopupMenuFrameRate,
                                                      editor->IconSoloPrimaryLeft, editor->IconMono,
                                                      editor->VolumeSlider, editor->LabelTitle1})
        EXPECT_FALSE(shown(w));
    // An unused player is not only hidden but moved far outside the window, the same place
    // PlayersTakeTheHeightOfTheirMedia expects after hiding slot 2.
    EXPECT_EQ(editor->MoviePlayer1->view()->pos(), QPoint(-10000, -10000));
    // This view keeps a real size but ends at -95 + 39 = -56, wholly above the top edge of the
    // content.
    EXPECT_EQ(editor->MoviePlayer1Left->view()->geometry(), QRect(0, -95, 73, 39));

    // The hidden name field already holds the default name, wholly selected.
    EXPECT_EQ(editor->TextFieldTrackName->text(), "New Track");
    EXPECT_EQ(editor->TextFieldTrackName->selectedText(), "New Track");
    // A reference, not a copy: the checks below read the editor's own track as opening left it.
    const Track& t = editor->CurrentTrack;
    EXPECT_EQ(t.trackName, "New Track");
    EXPECT_EQ(t.tcFrameRate, 30);
    EXPECT_EQ(t.dbIndexID, 0);
    EXPECT_EQ(t.tcOffset, 0.0);
    EXPECT_TRUE(t.trackFilePrimary.isEmpty());
    EXPECT_EQ(t.trackAudioSetting, ModuleGlobal::TrackAudioSettingNativeStereo);
}

// The text is measured as the label would draw it, not by the label's rectangle, which can be
// larger than the words in it. The check runs in both zone sizes because the compact one leaves
// much less room.
TEST_F(EditorWindow, TheProgressNoticeReadsInFullAboveTheBar) {
    // Where the notice's text is drawn, in the drop zone: the label draws
    // its text aligned in its own rectangle, wrapped at its width.
    const auto noticeText = [](const QLabel* label) {
        // The alignment and word-wrap flags must match the label's drawing, or the measured
        // rectangle would differ from what is seen. The result is in the label's own coordinates.
        const QRect drawn = label->fontMetrics().boundingRect(
            label->contentsRect(), static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
        // Moving by the label's position gives the coordinates of its parent, the ones
        // bar.geometry() and the zone's rect() are compared in below.
        return drawn.translated(label->pos());
    };
    const struct {
        const char* layout;
        bool withMedia;
    } cases[] = {{"adding a track (large zone)", false},
                 {"re-drawing a track's waveform (compact zone)", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        WindowTrackEditor* editor = nullptr;
        if (c.withMedia) {
            Track t;
            t.trackName = QStringLiteral("Song");
            t.trackFilePrimary = QStringLiteral("/media/song.wav");
            // Opening in edit mode reads the stored row, but no file is ever created at this path.
            // The path is therefore set again and slot 1 laid out by hand, so the compact layout
            // does not depend on what opening made of it.
            editor = openEdit(storeTrack(t));
            editor->CurrentTrack.trackFilePrimary = t.trackFilePrimary;
            editor->MoviePlayerVisability(editor->MoviePlayer1, true, t.trackFilePrimary);
        } else {
            editor = openAdd();
        }
        // What the processing shows while it runs.
        editor->IconDragDropFile1->show();
        editor->UIProgress->show();
        editor->UIProgressLabel->show();
        // Unlike shown(), isVisible() also needs every ancestor visible. With a primary file the
        // layout hides zone 1, so this holds only because the zone was shown by hand first.
        ASSERT_TRUE(editor->UIProgressLabel->isVisible());
        const QRect text = noticeText(editor->UIProgressLabel);
        const QRect bar = editor->UIProgress->geometry();
        // Printed with a failure of any check further down in this pass, giving the measured text
        // and bar side by side.
        SCOPED_TRACE(QStringLiteral("text %1,%2 %3x%4, bar %5,%6 %7x%8")
                         .arg(text.x())
                         .arg(text.y())
                         .arg(text.width())
                         .arg(text.height())
                         .arg(bar.x())
                         .arg(bar.y())
                         .arg(bar.width())
                         .arg(bar.height())
                         .toStdString());
        EXPECT_TRUE(editor->UIProgressLabel->text().startsWith("Generating waveforms..."));
        EXPECT_FALSE(text.intersects(bar));
        // QRect::bottom() is y + height - 1, so a text at y 10 with height 20 has its bottom at
        // 29. This check fixes the order, text over bar; the one before it alone would also accept
        // a text below or beside the bar.
        EXPECT_LE(text.bottom(), bar.top());
        // Nothing of it is cut: the whole text lies inside the label and
        // inside the zone.
        EXPECT_TRUE(editor->UIProgressLabel->geometry().contains(text));
        EXPECT_TRUE(editor->IconDragDropFile1->rect().contains(text));
    }
}

TEST_F(EditorWindow, TheFrameRatePreferenceChoosesTheFirstRow) {
    // Rows 0 to 3 stand for 1000, 30, 25 and 24. The last case is a rate without a row: 48 falls
    // back to row 1, and a new track then takes 30 as well. A stored track behaves differently and
    // keeps its 48, as the edit mode test shows.
    const struct {
        qint64 preference;
        int row;
        qint64 frameRate;
    } cases[] = {{1000, 0, 1000}, {30, 1, 30}, {25, 2, 25}, {24, 3, 24}, {48, 1, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference);
        // Set before openAdd, because the new track receives its rate while the editor opens.
        ModuleGlobal::mPreferences->pTrackDefaultFrameRate = c.preference;
        WindowTrackEditor* editor = openAdd();
        EXPECT_EQ(editor->PopupMenuFrameRate->currentIndex(), c.row);
        EXPECT_EQ(editor->CurrentTrack.tcFrameRate, c.frameRate);
        EXPECT_EQ(editor->PopupMenuFrameRate->itemText(0), "1/100 seconds");
    }
}

TEST_F(EditorWindow, CentresOnTheMainWindowCuttingTowardZero) {
    // Half the spare room is added to the host's origin: (1001 - 900) / 2 = 50.5 becomes 50, and
    // (801 - 600) / 2 = 100.5 becomes 100.
    EXPECT_EQ(WindowTrackEditor::centredOrigin(QRect(0, 0, 1001, 801), QSize(900, 600)), QPoint(50, 100));
    EXPECT_EQ(WindowTrackEditor::centredOrigin(QRect(-101, -1, 900, 600), QSize(900, 600)), QPoint(-101, -1));
    // The case that tells truncation from rounding down: the spare width is 899 - 900 = -1, half
    // of it is -0.5, which is cut to 0. Rounding down would give -1001.
    EXPECT_EQ(WindowTrackEditor::centredOrigin(QRect(-1000, 0, 899, 600), QSize(900, 600)), QPoint(-1000, 0));
    // The host's geometry must be in place before opening. The expected position is 100 + (1500 -
    // 900) / 2 = 400 and 50 + (877 - 600) / 2 = 188.5, cut to 188.
    env->host.geometry = QRect(100, 50, 1500, 877);
    WindowTrackEditor* editor = openAdd();
    EXPECT_EQ(editor->pos(), QPoint(400, 188));
}

// Two paths lead into the field and their rules differ: single keys are filtered before they
// enter, while a whole text set at once is cleaned afterwards. Both must also reach
// CurrentTrack.trackName.
TEST_F(EditorWindow, NamesKeepOnlyTheAllowedCharacters) {
    WindowTrackEditor* editor = openAdd();
    QLineEdit* field = editor->TextFieldTrackName;
    field->show();
    field->setFocus();
    field->clear();
    // Typed: the refused characters never enter the field.
    const struct {
        const char* key;
        bool accepted;
    } keys[] = {{"a", true},   {",", false}, {"[", false}, {"!", false}, {"?", false}, {"~", false},
                {"\"", false}, {"B", true},  {" ", true},  {"7", true},  {"-", true}};
    // Grows only with accepted keys, so a refused key must leave the earlier text untouched. After
    // the table it holds "aB 7-".
    QString expected;
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        typeKey(field, QString::fromUtf8(k.key));
        if (k.accepted)
            expected += QString::fromUtf8(k.key);
        EXPECT_EQ(field->text(), expected);
    }
    // U+00E9 is a letter, yet it is refused: being a letter is not enough to be allowed.
    typeKey(field, QString(QChar(0xE9)));
    EXPECT_EQ(field->text(), expected);
    // The track's name follows the field directly; no separate step to commit the edit is needed.
    EXPECT_EQ(editor->CurrentTrack.trackName, expected);

    // Pasted or set: the cleaner runs; it keeps a comma.
    const struct {
        QString in;
        QString out;
    } pasted[] = {{QStringLiteral("a[b]!,") + QChar(0xE9), QStringLiteral("ab,")},
                  {QStringLiteral("Intro (take 2): 'live'"), QStringLiteral("Intro (take 2): 'live'")},
                  {QStringLiteral("{x}|y;z"), QStringLiteral("xyz")}};
    // setText replaces the whole content, so the cases do not build on each other. In the first,
    // the brackets, the exclamation mark and the accented letter go, leaving "ab,"; round
    // brackets, colon and apostrophe pass in the second.
    for (const auto& p : pasted) {
        SCOPED_TRACE(p.in.toStdString());
        field->setText(p.in);
        EXPECT_EQ(field->text(), p.out);
        EXPECT_EQ(editor->CurrentTrack.trackName, p.out);
    }
}

// A name is changed first, so that there is something to lose. Closing must then leave no trace in
// any of three places: the table, the host's list of added tracks and the SaveNeeded flag.
TEST_F(EditorWindow, EscapeClosesWithoutStoringAnything) {
    WindowTrackEditor* editor = openAdd();
    editor->TextFieldTrackName->setText(QStringLiteral("Unsaved"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the window itself rather than to the name field, so the window's own key handling is
    // what is tested.
    QApplication::sendEvent(editor, &escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()), 0);
    EXPECT_TRUE(env->host.added.isEmpty());
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(EditorWindow, EditModeWithoutAReadableTrackIsRefused) {
    // No row was stored by this test, so this id leads nowhere. The flag set next selects edit
    // mode and has to be set before openEditor.
    env->host.currentId = 4711;
    ModuleGlobal::global_trackEditPressed = true;
    EXPECT_EQ(WindowTrackEditor::openEditor(), nullptr);
    // Asserted rather than expected, because first() on an empty list is not allowed.
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro.first().contains("could not be read"));
}

// The slot layout as a table: which files the track holds, which slot is
// laid out, and what the window then shows.
TEST_F(EditorWindow, SlotLayoutFollowsTheTracksFiles) {
    const QString P = QStringLiteral("/media/p.mov");
    const QString S = QStringLiteral("/media/s.mp4");
    const QString T = QStringLiteral("/media/t.mp4");
    // slot names the player whose layout is requested, not the slot that holds the file. The
    // captions show the promotion rule: a file in slot 2 or 3 without a primary offers "Promote To
    // Master", while a tertiary with a primary but no secondary offers "Promote To Secondary".
    const struct {
        const char* name;
        QString p, s, t;
        int slot;
        bool zone1, zone2, zone3;
        const char* caption2;
        const char* caption3;
        bool addButton;
        QSize zone1Size;
    } cases[] = {
        {"nothing", {}, {}, {}, 1, true, false, false, "Show In Finder", "Show In Finder", false, {860, 480}},
        {"only secondary",
         {},
         S,
         {},
         1,
         true,
         false,
         true,
         "Promote To Master",
         "Show In Finder",
         true,
         {290, 150}},
        {"only tertiary",
         {},
         {},
         T,
         1,
         true,
         false,
         false,
         "Show In Finder",
         "Promote To Master",
         true,
         {290, 150}},
        {"primary and tertiary",
         P,
         {},
         T,
         3,
         false,
         true,
         false,
         "Show In Finder",
         "Promote To Secondary",
         false,
         {860, 480}},
        {"all three", P, S, T, 1, false, false, false, "Show In Finder", "Show In Finder", true, {290, 150}},
        {"primary only",
         P,
         {},
         {},
         1,
         false,
         true,
         false,
         "Show In Finder",
         "Show In Finder",
         true,
         {290, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again brings back the add layout: zone 1 at 860 by 480 and no Add button. The
        // slot 3 case still expects exactly these values, since its call leaves both alone.
        WindowTrackEditor* editor = openAdd();
        editor->CurrentTrack.trackFilePrimary = c.p;
        editor->CurrentTrack.trackFileSecondary = c.s;
        editor->CurrentTrack.trackFileTertiary = c.t;
        const QString file = c.slot == 1 ? c.p : c.slot == 2 ? c.s : c.t;
        // The visible flag follows from the slot's file. For "only secondary" with slot 1 the file
        // is empty, so the call hides player 1 and lays out the empty slot, while the files of the
        // other slots still decide captions and zones.
        editor->MoviePlayerVisability(editor->playerOfSlot(c.slot), !file.isEmpty(), file);
        EXPECT_EQ(shown(editor->IconDragDropFile1), c.zone1);
        EXPECT_EQ(shown(editor->IconDragDropFile2), c.zone2);
        EXPECT_EQ(shown(editor->IconDragDropFile3), c.zone3);
        EXPECT_EQ(editor->IconShowInFinder2->ButtonCaption, c.caption2);
        EXPECT_EQ(editor->IconShowInFinder3->ButtonCaption, c.caption3);
        // Only a slot-1 call sizes zone 1 and shows or hides Add.
        EXPECT_EQ(shown(editor->PushButton1), c.addButton);
        EXPECT_EQ(editor->IconDragDropFile1->size(), c.zone1Size);
    }
}

TEST_F(EditorWindow, PlayersTakeTheHeightOfTheirMedia) {
    WindowTrackEditor* editor = openAdd();
    // Height 150 is the normal frame and 24 a bare control strip, placed on the frame's bottom
    // edge: 267 + 150 - 24 = 393 for slot 2, 430 + 126 = 556 for slot 3 and 103 + 126 = 229 for
    // slot 1. Letter case does not matter, as .MP3 shows, and not every sound format gets the
    // strip: .M4A and .aac keep the full frame.
    const struct {
        int slot;
        const char* file;
        QRect rect;
    } cases[] = {{2, "/m/a.wav", {33, 393, 265, 24}}, {2, "/m/a.M4A", {33, 267, 265, 150}},
                 {3, "/m/b.MP3", {33, 556, 265, 24}}, {3, "/m/b.aac", {33, 430, 265, 150}},
                 {1, "/m/c.caf", {33, 229, 265, 24}}, {1, "/m/c.mov", {33, 103, 265, 150}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MoviePlayer* player = editor->playerOfSlot(c.slot);
        editor->MoviePlayerVisability(player, true, QString::fromLatin1(c.file));
        EXPECT_EQ(player->view()->geometry(), c.rect);
        EXPECT_TRUE(shown(player->view()));
    }
    // Shown without a file: at the slot's top, height kept.
    editor->MoviePlayerVisability(editor->MoviePlayer2, true, QString());
    // The height kept is 150 because "/m/a.M4A" was the last slot 2 case in the table. If
    // "/m/a.wav" came last, the kept height would be 24, so the order of the table matters here.
    EXPECT_EQ(editor->MoviePlayer2->view()->geometry(), QRect(33, 267, 265, 150));
    editor->MoviePlayerVisability(editor->MoviePlayer2, false, QString());
    EXPECT_EQ(editor->MoviePlayer2->view()->pos(), QPoint(-10000, -10000));
    EXPECT_FALSE(shown(editor->MoviePlayer2->view()));
}

// One setting drives three toggles. Left or right lights for both the mono and the solo setting of
// its side, and the mono toggle lights only for the mono ones, which is how LeftMono and LeftSolo
// are told apart.
TEST_F(EditorWindow, RoutingTogglesFollowTheTracksSetting) {
    WindowTrackEditor* editor = openAdd();
    editor->CurrentTrack.trackFilePrimary = QStringLiteral("/m/p.wav");
    const struct {
        ModuleGlobal::TrackAudioSettings setting;
        bool left, right, mono, monoShown;
        // The mono toggle moves to the row of the chosen side, 149 for left and 182 for right. In
        // stereo it is hidden, and the -1 is never compared.
        int monoTop;
    } cases[] = {{ModuleGlobal::TrackAudioSettingNativeStereo, false, false, false, false, -1},
                 {ModuleGlobal::TrackAudioSettingLeftMono, true, false, true, true, 149},
                 {ModuleGlobal::TrackAudioSettingRightMono, false, true, true, true, 182},
                 {ModuleGlobal::TrackAudioSettingLeftSolo, true, false, false, true, 149},
                 {ModuleGlobal::TrackAudioSettingRightSolo, false, true, false, true, 182}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        editor->CurrentTrack.trackAudioSetting = c.setting;
        // Changing the setting on the track alone moves nothing; this call derives the toggles
        // from CurrentTrack again.
        editor->MoviePlayerVisability(editor->MoviePlayer1, true, editor->CurrentTrack.trackFilePrimary);
        EXPECT_EQ(editor->IconSoloPrimaryLeft->mHighlight, c.left);
        EXPECT_EQ(editor->IconSoloPrimaryRight->mHighlight, c.right);
        EXPECT_EQ(editor->IconMono->mHighlight, c.mono);
        EXPECT_EQ(shown(editor->IconMono), c.monoShown);
        if (c.monoShown) {
            EXPECT_EQ(editor->IconMono->y(), c.monoTop);
        }
    }
    // Hiding slot 1 hides the mono toggle and keeps the latched states.
    editor->MoviePlayerVisability(editor->MoviePlayer1, false, QString());
    EXPECT_FALSE(shown(editor->IconMono));
    // The table ended with RightSolo, so the right toggle is the one still lit.
    EXPECT_TRUE(editor->IconSoloPrimaryRight->mHighlight);
}

TEST_F(EditorWindow, SlotButtonsRevealOnlyFilesThatExist) {
    TempDir temp;
    const QString present = temp.file(QStringLiteral("present.mov"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. Its mere existence is enough for this test.
    QFile(present).open(QIODevice::WriteOnly);
    WindowTrackEditor* editor = openAdd();
    editor->CurrentTrack.trackFilePrimary = present;
    // Only the path is made; no file is ever created under it.
    editor->CurrentTrack.trackFileSecondary = temp.file(QStringLiteral("gone.mov"));
    editor->MoviePlayerVisability(editor->MoviePlayer1, true, present);
    editor->MoviePlayerVisability(editor->MoviePlayer2, true, editor->CurrentTrack.trackFileSecondary);

    mouseDown(editor->IconShowInFinder1);
    // Lit while held, acting at once.
    EXPECT_TRUE(editor->IconShowInFinder1->mHighlight);
    // Checked between press and release, so a reveal that waited for the release would fail here.
    EXPECT_EQ(env->revealer.revealed, QStringList{present});
    mouseUp(editor->IconShowInFinder1);
    EXPECT_FALSE(editor->IconShowInFinder1->mHighlight);

    click(editor->IconShowInFinder2);
    // The list still holds only the first slot's file: the click on the missing one added nothing.
    EXPECT_EQ(env->revealer.revealed, QStringList{present});
}

TEST_F(EditorWindow, ACancelledOpenDialogChangesNothing) {
    WindowTrackEditor* editor = openAdd();
    // No answer was queued in env->chooser, which stands for a cancelled dialog. The count of 1
    // checked next proves that the click did reach the chooser, so the unchanged track is not just
    // a click that went nowhere.
    click(editor->IconDragDropFile1);
    EXPECT_EQ(env->chooser.asked, 1);
    EXPECT_TRUE(editor->CurrentTrack.trackFilePrimary.isEmpty());
    EXPECT_FALSE(editor->isBusy());
    EXPECT_TRUE(messages.pro.isEmpty());
}

TEST_F(EditorWindow, AFileThePlayerCannotOpenIsRefused) {
    TempDir temp;
    const QString file = temp.file(QStringLiteral("broken.mov"));
    // The file must exist, so that the refusal comes from the player and not from a missing file.
    QFile(file).open(QIODevice::WriteOnly);
    const struct { int slot; } cases[] = {{1}, {2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // The collected messages outlast a pass; without clearing, the second slot would find two
        // of them.
        messages.clear();
        WindowTrackEditor* editor = openAdd();
        // Zone 2 is offered only once a primary is present, so slot 1 is filled and laid out
        // before anything is dropped there.
        if (c.slot == 2) {
            editor->CurrentTrack.trackFilePrimary = QStringLiteral("/m/p.wav");
            editor->MoviePlayerVisability(editor->MoviePlayer1, true, editor->CurrentTrack.trackFilePrimary);
        }
        MoviePlayerRole role = c.slot == 1 ? MoviePlayerRole::Primary : MoviePlayerRole::Secondary;
        // Set after opening, when the editor's players exist, and before the drop that makes the
        // player open the file.
        player(role)->openSucceeds = false;
        IconDragDropFile* zone = c.slot == 1 ? editor->IconDragDropFile1 : editor->IconDragDropFile2;
        dropFile(zone, file);
        EXPECT_EQ(messages.pro, QStringList{"This file format is not yet supported"});
        EXPECT_TRUE(
            (c.slot == 1 ? editor->CurrentTrack.trackFilePrimary : editor->CurrentTrack.trackFileSecondary)
                .isEmpty());
        EXPECT_TRUE(shown(zone));
        EXPECT_FALSE(editor->isBusy());
    }
}

// A full round trip: the track is stored, read back by the editor and compared. The numbers are
// compared with EXPECT_EQ, so any rounding on the way to the database or back fails the test.
TEST_F(EditorWindow, EditModeShowsTheStoredTrackWithItsExactValues) {
    TempDir temp;
    // All three files are really created, because the labels for missing files are expected to
    // stay hidden below.
    const auto touch = [&temp](const QString& name) {
        const QString path = temp.file(name);
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    };
    const struct {
        const char* name;
        qint64 frameRate;
        int row;
        double secondaryOffset;
        double tertiaryOffset;
        const char* secondarySign;
        const char* tertiarySign;
    } cases[] = {{"Intro [live]!", 25, 2, -1.2345, 0.0, "-", "+"},
                 {"Odd rate", 48, 1, 2.75, -0.04, "+", "-"},
                 {"Millis", 1000, 0, 0.5, 3.001, "+", "+"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        t.trackName = QString::fromLatin1(c.name);
        t.tcFrameRate = c.frameRate;
        t.tcOffset = 3600.123456;
        t.trackFilePrimary = touch(QStringLiteral("p.mov"));
        t.trackFileSecondary = touch(QStringLiteral("s.mp4"));
        t.trackFileSecondaryOffset = c.secondaryOffset;
        t.trackFileTertiary = touch(QStringLiteral("t.wav"));
        t.trackFileTertiaryOffset = c.tertiaryOffset;
        WindowTrackEditor* editor = openEdit(storeTrack(t));
        const Track& loaded = editor->CurrentTrack;
        // The row holds the name as given, illegal characters included; the cleaning happens on
        // the way into the editor. For "Intro [live]!" the field therefore differs from the stored
        // text.
        EXPECT_EQ(loaded.trackName, ModuleGlobal::IllegalCharacterCleaner(QString::fromLatin1(c.name)));
        EXPECT_EQ(editor->TextFieldTrackName->text(), loaded.trackName);
        EXPECT_EQ(editor->PopupMenuFrameRate->currentIndex(), c.row);
        // A format the popup does not list stays the track's own.
        EXPECT_EQ(loaded.tcFrameRate, c.frameRate);
        EXPECT_EQ(loaded.tcOffset, 3600.123456);
        EXPECT_EQ(loaded.trackFileSecondaryOffset, c.secondaryOffset);
        EXPECT_EQ(loaded.trackFileTertiaryOffset, c.tertiaryOffset);
        // The sign stands apart from the number and zero counts as plus: 0.0 gives "+", while even
        // -0.04 gives "-".
        EXPECT_EQ(editor->OffsetPlusMinusSecondary->Caption, c.secondarySign);
        EXPECT_EQ(editor->OffsetPlusMinusTertiary->Caption, c.tertiarySign);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 editor->MoviePlayer1->view(), editor->MoviePlayer2->view(), editor->MoviePlayer3->view(),
                 editor->PushButton1, editor->TextFieldTrackName})
            EXPECT_TRUE(shown(w));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 editor->IconDragDropFile1, editor->IconDragDropFile2, editor->IconDragDropFile3,
                 editor->LabelMissing1, editor->LabelMissing2, editor->LabelMissing3})
            EXPECT_FALSE(shown(w));
        EXPECT_EQ(player(MoviePlayerRole::Secondary)->file(), t.trackFileSecondary);
        EXPECT_FALSE(editor->isBusy());
    }
}

// Both ways of writing are made to fail after the editor has opened. In each the call returns
// false, the window stays with the user's input, something is reported and the host is not told of
// a stored track.
TEST_F(EditorWindow, AWriteThatFailsKeepsTheEditorOpen) {
    // Save: the row went away while the editor was open.
    Track t;
    t.trackName = QStringLiteral("Vanishing");
    const qint64 id = storeTrack(t);
    WindowTrackEditor* editor = openEdit(id);
    ASSERT_TRUE(
        ModuleDatabase::dbaRemoveRow(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"), QVariant(id)));
    // Called directly, so the write is tried without the button press and processing that would
    // come before it.
    EXPECT_FALSE(editor->PushButton1ActionAfterThread());
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro.first().contains("no longer in the project"));
    EXPECT_TRUE(env->host.saved.isEmpty());

    // Add: the insert fails; its error is shown by the row writer.
    messages.clear();
    WindowTrackEditor* adding = openAdd();
    // Dropped only after openAdd, so that opening is not disturbed and just the insert fails.
    // Nothing later in this test may rely on the table.
    ModuleDatabase::myDB()->execute(QStringLiteral("DROP TABLE TRACK_LIST"));
    EXPECT_FALSE(adding->PushButton1ActionAfterThread());
    EXPECT_TRUE(adding->isVisible());
    // Looks at messages of every kind, since the test does not fix which kind the row writer uses.
    EXPECT_FALSE(messages.all().isEmpty());
    EXPECT_TRUE(env->host.added.isEmpty());
}
