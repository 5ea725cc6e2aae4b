/*
 * Turns the visible rows of MARKER_TYPES into a scrollable row of painted buttons and reports
 * presses on them. DrawLozenges fills m_columns and columnWidthArray, two lists that share one
 * index, and has to run before there is anything to draw or press. Painting and hit testing both
 * add up those widths from the left. They differ only in the scroll offset: paintEvent subtracts
 * m_scroll to get screen positions, mousePressEvent adds it to get back to bar positions. The same
 * rebuild hands lanes, colours and shapes to the window state and the global dictionaries, so
 * these match the bar.
 */
#include "mainwindow/markers/lbMarkerTypes.h"

#include "controls/Appearance.h"
#include "controls/IconGenericButtonLeftRight.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/Services.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/TouchBar.h"
#include "model/MarkerType.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

lbMarkerTypes::lbMarkerTypes(QWidget* parent) : QWidget(parent) {
    // Strong focus lets the bar take the keyboard by click or Tab, which keyPressEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

// One index walks both lists and stops at the shorter, so a mismatch in length cannot read past an
// end. The button tagged -1 is skipped, which makes positions here differ from column numbers if
// it is not last.
QList<lbMarkerTypes::Lozenge> lbMarkerTypes::lozenges() const {
    QList<Lozenge> buttons;
    for (int i = 0; i < m_columns.size() && i < columnWidthArray.size(); ++i)
        if (m_columns[i].tag != -1)
            buttons << Lozenge{m_columns[i].tag, m_columns[i].text, m_columns[i].color,
                               static_cast<int>(columnWidthArray[i])};
    return buttons;
}

// A bar 40 high gives 40 / 3 = 13.33, so 13; the half is then 6 by integer division and the top
// 13.
int lbMarkerTypes::sizeOfGraphic() const {
    return static_cast<int>(std::lround(height() / 3.0));
}

int lbMarkerTypes::sizeHalfOfGraphic() const {
    return sizeOfGraphic() / 2;
}

int lbMarkerTypes::topY() const {
    return sizeOfGraphic();
}

QFont lbMarkerTypes::barFont() const {
    return KitFont::named(static_cast<int>(lozengeFontSize));
}

int lbMarkerTypes::StringLengthInPixels(const QString& text) const {
    // Measured with the font the names are drawn in.
    return static_cast<int>(std::lround(KitPaint::textWidth(barFont(), text)));
}

// The new columns and widths are built in full before the members used for drawing are replaced.
// Column widths include the glyph size, so the bar needs its height before this runs. Without a
// window the bar itself is still built.
void lbMarkerTypes::DrawLozenges() {
    const RowSetPtr rows =
        ModuleDatabase::dbaReturnRowSet(QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"),
                                        QStringLiteral("MARKER_TYPE_VISABILITY"), QVariant(1));
    if (!rows) {
        // The query has reported its error; the bar keeps its buttons.
        return;
    }
    ContentForSizing.clear();
    QList<Column> columns;
    QList<std::shared_ptr<MarkerType>> lanes;
    // Maps the lane number, as text, to the type's ID: visible types 7 and 3, in that order, give
    // "0" to 7 and "1" to 3.
    QHash<QString, qint64> laneDictionary;
    QHash<qint64, ModuleGlobal::Color> colors;
    QHash<qint64, QString> shapes;
    int lane = 0;
    // With no visible types the loop adds nothing, and the bar ends up with the settings button
    // alone.
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext(), ++lane) {
        Column c;
        c.tag = rows->intColumn(QStringLiteral("ID"));
        c.text = rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
        const QString colorName = rows->stringColumn(QStringLiteral("MARKER_TYPE_COLOR"));
        c.color = ModuleDatabase::paletteColorOrBlack(colorName);
        c.shape = rows->stringColumn(QStringLiteral("MARKER_TYPE_SHAPE"));
        columns << c;
        ContentForSizing << c.text;

        auto type = std::make_shared<MarkerType>();
        type->dbIndexID = c.tag;
        type->lozengeColor = ModuleGlobal::GetColor(colorName);
        type->name = c.text;
        lanes << type;
        laneDictionary.insert(QString::number(lane), c.tag);
        colors.insert(c.tag, type->lozengeColor);
        shapes.insert(c.tag, c.shape);
    }
    const qint64 visibleTypes = columns.size();

    // The settings button, always last, as wide as a pill named "---".
    Column settings;
    // The blank cell text is not what the width is measured from; ContentForSizing gets its own
    // entry below, which keeps both lists the same length.
    settings.text = QStringLiteral("    ");
    settings.tag = -1;
    columns << settings;
    ContentForSizing << QStringLiteral("---");

    columnWidthArray.clear();
    // With the default margins and a glyph of 13 this is 10 + 10 + 13 = 33. A name 50 wide then
    // gets a column of 50 + 33 + 15 = 98: the text starts at 33, ends at 83 and leaves 15 free on
    // the right.
    const qint64 offset = 2 * paddingX + buttonGap + sizeOfGraphic();
    qint64 sum = 0;
    QStringList widthTexts;
    for (const QString& text : std::as_const(ContentForSizing)) {
        const qint64 width = StringLengthInPixels(text) + offset + paddingX + buttonGap;
        columnWidthArray << width;
        widthTexts << QString::number(width);
        sum += width;
        ModuleGlobal::log(QStringLiteral("Length: ") + text + QLatin1Char(' ') + QString::number(width));
    }
    m_columns = columns;
    mSumOfColumnWidths = sum;

    // Both dictionaries are replaced whole, so IDs of types that are no longer visible drop out.
    ModuleGlobal::dMarkerTypeColor = colors;
    ModuleGlobal::dMarkerTypeShape = shapes;
    if (mWindow) {
        Window1State& state = mWindow->state();
        state.mMarkerTypesToDraw = lanes;
        state.dCurrentMarkerTypes2 = laneDictionary;
        state.hasCurrentMarkerTypes = true;
        state.mNumberOfVisibleMarkerTypes = visibleTypes;
    }

    // Has to follow the assignment of mSumOfColumnWidths, which it compares with the bar's width.
    LozengeNavigation();
    // A sum of 400 with a last column of 61 gives 400 - 30.5 = 369.5, cut to 369. The list is
    // never empty here because the settings entry was added above.
    XPosOfCentreOfSettingsButton =
        static_cast<qint64>(std::trunc(static_cast<double>(sum) - columnWidthArray.last() / 2.0));
    if (mWindow)
        mWindow->form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Single);
    update();
    TouchBar::BuildAppTouchBar();
}

void lbMarkerTypes::LozengeNavigation() {
    if (!mWindow)
        return;
    Window1Form& form = mWindow->form();
    if (width() >= mSumOfColumnWidths) {
        form.IconLozengeScrollLeft->hide();
        form.IconLozengeScrollRight->hide();
    } else if (m_scroll != 0) {
        form.IconLozengeScrollLeft->show();
        form.IconLozengeScrollRight->hide();
    } else {
        form.IconLozengeScrollLeft->hide();
        form.IconLozengeScrollRight->show();
    }
}

// With widths 98, 120 and 61 (sum 279), x = 97 gives column 0, 98 gives 1, 279 gives 2 and 280
// gives -2. With no columns, x = 0 gives -1, so callers must refuse any negative result, not just
// -2.
int lbMarkerTypes::whatColumnWasClicked(qint64 x) const {
    qint64 sum = 0;
    for (qint64 w : columnWidthArray)
        sum += w;
    if (sum < x)
        return -2;
    qint64 right = 0;
    for (int i = 0; i < columnWidthArray.size(); ++i) {
        right += columnWidthArray[i];
        if (right > x)
            return i;
    }
    // x equal to the sum belongs to the last column.
    return static_cast<int>(columnWidthArray.size()) - 1;
}

// The column name is matched case-sensitively. A refused column or an ID that is not a number
// returns before the database or the change flags are touched.
bool lbMarkerTypes::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                   const QString& newStringValue, qint64 newIntegerValue) {
    ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD: dbIndexID: ") + dbIndexID +
                      QStringLiteral(", columnToUpdate ") + columnToUpdate +
                      QStringLiteral(", Optional newStringValue ") + newStringValue +
                      QStringLiteral(", Optional newIntegerValue ") + QString::number(newIntegerValue));
    // The column name goes into the statement: only the flags the marker
    // list changes are taken.
    QString statement;
    if (columnToUpdate == QLatin1String("MARKER_TYPE_EDITABLE"))
        statement = QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = ? WHERE ID = ?");
    else if (columnToUpdate == QLatin1String("MARKER_TYPE_VISABILITY"))
        statement = QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = ? WHERE ID = ?");
    else
        return false;
    bool ok = false;
    const qint64 id = dbIndexID.toLongLong(&ok);
    if (!ok)
        return false;
    // An empty text selects the integer, so this method cannot write an empty text.
    const QVariant value = newStringValue.isEmpty() ? QVariant(newIntegerValue) : QVariant(newStringValue);
    const bool written = ModuleDatabase::dbaUpdateSQL(statement, {value, QVariant(id)});
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
    return written;
}

// Stores x without limiting it and leaves the scroll buttons alone; LozengeNavigation has to be
// called separately to refresh them.
void lbMarkerTypes::setScrollPosition(qint64 x) {
    m_scroll = x;
    update();
}

// Here left is where the column starts, not the pill: the first buttonGap pixels stay free and the
// pill fills the rest up to the column's right edge.
void lbMarkerTypes::paintColumn(QPainter& p, int column, int left) const {
    if (column < 0 || column >= m_columns.size() || column >= columnWidthArray.size())
        return;
    const Column& c = m_columns[column];
    const double H = height();
    const double W = static_cast<double>(columnWidthArray[column]);
    const double P = static_cast<double>(paddingX);
    const double G = static_cast<double>(buttonGap);
    const double S = sizeOfGraphic();
    const double S2 = sizeHalfOfGraphic();
    const double T = topY();
    if (c.tag == -1) {
        // The settings button: three dots, no pill.
        const QColor dots = kitColor(ModuleGlobal::cTextColor, 50);
        // With the default margins the dots start 12.5, 19.5 and 26.5 from the column's left edge,
        // each 4 wide and centred on the bar's height.
        for (int k = 0; k < 3; ++k)
            KitPaint::fillOval(p, QRectF(left + P / 2.0 + G + 7.0 * k, H / 2.0 - 2.0, 4.0, 4.0), dots);
        return;
    }
    const bool pressed = mHighlightColumn == column;
    KitPaint::fillRoundRect(p, QRectF(left + G, 0, W - G, H), H, H, kitColor(c.color, pressed ? 40 : 80));
    const QColor glyph = kitColor(c.color);
    const double x = left + P + G;
    if (c.shape == QLatin1String("Triangle")) {
        KitPaint::fillPolygon(p, {QPointF(x, T), QPointF(x + S, T), QPointF(x + S2, T + S)}, glyph);
    } else if (c.shape == QLatin1String("Circle")) {
        KitPaint::fillOval(p, QRectF(x, T, S, S), glyph);
    } else if (c.shape == QLatin1String("Square")) {
        KitPaint::fillRect(p, QRectF(x, T, S, S), glyph);
    } else {
        // Any shape name other than the three above, an empty one included, gets this
        // five-cornered glyph with its point at the bottom.
        KitPaint::fillPolygon(p,
                              {QPointF(x, T), QPointF(x + S, T), QPointF(x + S, T + S2),
                               QPointF(x + S2, T + S), QPointF(x, T + S2)},
                              glyph);
    }
    const QFont font = barFont();
    KitPaint::text(p, font, left + 2 * P + G + S, KitPaint::baselineCentred(font, static_cast<int>(H)),
                   c.text, glyph);
}

void lbMarkerTypes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bar matches the toolbar behind it.
    const bool dark = ModuleGlobal::ForceDarkModeAlways || systemIsInDarkMode();
    KitPaint::fillRect(p, rect(),
                       dark ? kitColor(ModuleGlobal::uiColour11_DarkToolbarBackground)
                            : kitColor(ModuleGlobal::cTextColor, 95));
    // Scrolled by 100 with widths 98 and 120, the first column spans -100 to -2 and is skipped;
    // the second spans -2 to 118 and is drawn. The clip keeps a column's painting out of its
    // neighbours.
    qint64 left = -m_scroll;
    for (int i = 0; i < m_columns.size() && i < columnWidthArray.size(); ++i) {
        if (left < width() && left + columnWidthArray[i] > 0) {
            p.save();
            p.setClipRect(QRect(static_cast<int>(left), 0, static_cast<int>(columnWidthArray[i]), height()));
            paintColumn(p, i, static_cast<int>(left));
            p.restore();
        }
        left += columnWidthArray[i];
    }
}

void lbMarkerTypes::mousePressEvent(QMouseEvent* event) {
    // Screen position plus scroll gives the bar position: a press at 10 with a scroll of 100 is
    // looked up at 110.
    const qint64 x = static_cast<qint64>(event->position().x()) + m_scroll;
    const int column = whatColumnWasClicked(x);
    ModuleGlobal::log(QStringLiteral("column ") + QString::number(column) + QStringLiteral(" was pressed"));
    if (column < 0 || column >= m_columns.size())
        return;
    mHighlightColumn = column;
    update();
    // Emitted last, because a listener may rebuild the bar and replace m_columns; nothing is read
    // from it afterwards.
    emit ButtonWasPressed(m_columns[column].tag);
}

// Qt sends the release to the widget that took the press, so the highlight also clears when the
// button is let go outside the bar.
void lbMarkerTypes::mouseReleaseEvent(QMouseEvent*) {
    mHighlightColumn = -1;
    update();
}

void lbMarkerTypes::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event->key());
    // The base class ignores the key, which lets it travel on to the parent widget after the
    // signal.
    QWidget::keyPressEvent(event);
}
