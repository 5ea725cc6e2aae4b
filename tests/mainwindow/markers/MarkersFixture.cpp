/*
 * Opens the main window on a prepared track, answers its dialogs from scripts and reads back both
 * the list and the MARKERS table. SetUp() installs the scripted dialogs; a test then calls
 * openOnTrack(), which sets trackId, because addMarker() and stored() work on that track. Markers
 * are written straight to the database, and rebuild() refills the list from there. rows() reports
 * what the widget shows and stored() what the table holds, so a test can check one against the
 * other.
 */
#include "mainwindow/markers/MarkersFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QFile>
#include <QTest>

QString MarkerDialogs::messageDialog(const MessageDialogRequest& request) {
    messages << request;
    return messageAnswers.isEmpty() ? QString() : messageAnswers.takeFirst();
}

PopupEntryResult MarkerDialogs::popupEntry(const PopupEntryRequest& request) {
    popups << request;
    // Runs after the request is recorded and before an answer is taken, so the callback may still
    // append to popupAnswers and have that answer used.
    if (whileOpen)
        whileOpen(request);
    return popupAnswers.isEmpty() ? cancelled() : popupAnswers.takeFirst();
}

PopupEntryResult MarkerDialogs::typed(const QString& text) {
    PopupEntryResult r;
    r.dataEntered = text;
    r.EnterPressed = true;
    return r;
}

PopupEntryResult MarkerDialogs::tabbed(const QString& text) {
    PopupEntryResult r;
    r.dataEntered = text;
    r.TabPressed = true;
    return r;
}

PopupEntryResult MarkerDialogs::cancelled() {
    PopupEntryResult r;
    r.Cancelled = true;
    return r;
}

PopupEntryResult MarkerDialogs::closedWithoutEntry() {
    // No ending flag is set here, which is what tells this ending apart from the other three.
    return PopupEntryResult{};
}

void MarkersFixture::SetUp() {
    Window1Fixture::SetUp();
    // Comes after the base SetUp(), so these dialogs are in force even if the base installs its
    // own.
    Dialogs::set(&entries);
}

void MarkersFixture::TearDown() {
    Window1Fixture::TearDown();
}

Window1* MarkersFixture::openOnTrack(double duration, qint64 frameRate, double offset) {
    const QString file = media.file(QStringLiteral("song.wav"));
    // Opening for writing creates an empty file. The track's length comes from the duration
    // argument, not from the content.
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    trackId = addTrack(QStringLiteral("Song"), 1, file, duration, frameRate);
    // Written before openWindow(), so the window finds the offset when it loads the track.
    if (offset != 0.0) {
        EXPECT_TRUE(ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE TRACK_LIST SET TRACK_OFFSET = ? WHERE ID = ?"),
            {QVariant(offset), QVariant(trackId)}));
    }
    Window1* w = openWindow();
    EXPECT_NE(w->state().LoadedTrack, nullptr);
    return w;
}

qint64 MarkersFixture::addMarkerOnTrack(qint64 track, double position, qint64 type, const QString& note,
                                        bool selected, double fade) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
    row.setTextColumn(QStringLiteral("NOTE"), note);
    row.setDoubleColumn(QStringLiteral("FADE"), fade);
    row.setTextColumn(QStringLiteral("EXEC_REF"), QStringLiteral("EXEC_REF"));
    row.setTextColumn(QStringLiteral("EXEC_ACTION"), QStringLiteral("EXEC_ACTION"));
    row.setDoubleColumn(QStringLiteral("POSITION_OFFSET"), 0.0);
    // The selection is stored as the text "True" or "False", not as a number.
    row.setTextColumn(QStringLiteral("M_SELECTED"),
                      selected ? QStringLiteral("True") : QStringLiteral("False"));
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    // Read straight after the insert, before another new marker can become the last one.
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

qint64 MarkersFixture::addMarker(double position, qint64 type, const QString& note, bool selected,
                                 double fade) {
    return addMarkerOnTrack(trackId, position, type, note, selected, fade);
}

void MarkersFixture::setTypeFlag(qint64 type, const char* column, qint64 value) {
    const QString name = QString::fromLatin1(column);
    // A column name cannot be bound as an SQL parameter, so it is joined into the statement and
    // limited to these four names. A failed ASSERT leaves this method only; the calling test goes
    // on.
    ASSERT_TRUE(name == QLatin1String("MARKER_TYPE_EDITABLE") ||
                name == QLatin1String("MARKER_TYPE_VISABILITY") ||
                name == QLatin1String("MARKER_TYPE_CLOUDSYNC") || name == QLatin1String("SORTING_NUMBER"));
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE MARKER_TYPES SET ") + name +
                                                 QStringLiteral(" = ? WHERE ID = ?"),
                                             {QVariant(value), QVariant(type)}));
}

void MarkersFixture::setPlayhead(double seconds) {
    window->transport().UpdateMoviePosition(seconds);
}

void MarkersFixture::rebuild() {
    window->markers().UpdateMarkersToListbox();
}

lbMarkersList* MarkersFixture::list() const {
    return window->form().ListboxMarkers;
}

lbMarkerTypes* MarkersFixture::bar() const {
    return window->form().lbMarkerTypes1;
}

Window1Markers& MarkersFixture::markers() const {
    return window->markers();
}

QList<MarkersFixture::Row> MarkersFixture::rows() const {
    QList<Row> out;
    const lbMarkersList* l = list();
    for (int r = 0; r < l->rowCount(); ++r)
        out << Row{l->cellText(r, 0), l->cellText(r, 1), l->cellText(r, 2), l->cellText(r, 3),
                   l->isRowSelected(r)};
    return out;
}

QList<MarkersFixture::Stored> MarkersFixture::stored() const {
    QList<Stored> out;
    // Markers at the same position come in ID order, which keeps comparisons stable. A null row
    // set gives an empty list, just as a track without markers does.
    const RowSetPtr set = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY POSITION, ID"),
        {QVariant(trackId)});
    if (!set)
        return out;
    for (set->moveFirst(); !set->afterLastRow(); set->moveNext())
        out << Stored{set->doubleColumn(QStringLiteral("POSITION")),
                      set->intColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP")),
                      set->stringColumn(QStringLiteral("NOTE")), set->doubleColumn(QStringLiteral("FADE")),
                      set->stringColumn(QStringLiteral("M_SELECTED"))};
    return out;
}

void MarkersFixture::clickCell(int row, int column, Qt::KeyboardModifiers modifiers) {
    lbMarkersList* l = list();
    // Scrolling comes first because visualRect() depends on the scroll position; its result is in
    // viewport coordinates, so the click goes to the viewport.
    l->scrollToItem(l->item(row, 0));
    const QRect cell = l->visualRect(l->model()->index(row, column));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(l->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void MarkersFixture::pressBarColumn(int column) {
    lbMarkerTypes* b = bar();
    qint64 left = 0;
    for (int i = 0; i < column; ++i)
        left += b->columnWidthArray[i];
    // Aims at the middle of the column. With widths 40, 60 and 50, column 2 and a scroll position
    // of 30, left is 100 and x is 100 - 30 + 25 = 95.
    const int x = static_cast<int>(left - b->scrollPosition() + b->columnWidthArray[column] / 2);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(x, b->height() / 2));
}

std::ostream& operator<<(std::ostream& os, const MarkersFixture::Row& row) {
    return os << '{' << row.time.toStdString() << " | " << row.type.toStdString() << " | "
              << row.note.toStdString() << " | " << row.fade.toStdString()
              << (row.selected ? " | selected" : "") << '}';
}
