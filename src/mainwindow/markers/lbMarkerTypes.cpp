#include "mainwindow/markers/lbMarkerTypes.h"

#include "controls/IconGenericButtonLeftRight.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "model/MarkerType.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kSettingsWidth = 40;
constexpr int kGap = 6;
} // namespace

lbMarkerTypes::lbMarkerTypes(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void lbMarkerTypes::DrawLozenges() {
    m_lozenges.clear();
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? ORDER BY SORTING_NUMBER"),
        {QVariant(qint64(1))});
    const QFont font = KitFont::named(13, true);
    qint64 sum = 0;
    QHash<qint64, ModuleGlobal::Color> colors;
    QHash<qint64, QString> shapes;
    if (rows) {
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
            Lozenge l;
            l.id = rows->intColumn(QStringLiteral("ID"));
            l.name = rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
            l.color =
                ModuleDatabase::paletteColorOrBlack(rows->stringColumn(QStringLiteral("MARKER_TYPE_COLOR")));
            l.width = static_cast<int>(KitPaint::textWidth(font, l.name)) + 24 + kGap;
            sum += l.width;
            m_lozenges << l;
            colors.insert(l.id, l.color);
            shapes.insert(l.id, rows->stringColumn(QStringLiteral("MARKER_TYPE_SHAPE")));
        }
    }
    ModuleGlobal::dMarkerTypeColor = colors;
    ModuleGlobal::dMarkerTypeShape = shapes;
    XPosOfCentreOfSettingsButton = sum + kSettingsWidth / 2;
    mSumOfColumnWidths = sum + kSettingsWidth;
    if (mWindow) {
        Window1State& state = mWindow->state();
        state.mMarkerTypesToDraw.clear();
        state.dCurrentMarkerTypes2.clear();
        for (int i = 0; i < m_lozenges.size(); ++i) {
            auto type = std::make_shared<MarkerType>();
            type->dbIndexID = m_lozenges[i].id;
            type->name = m_lozenges[i].name;
            type->lozengeColor = m_lozenges[i].color;
            state.mMarkerTypesToDraw << type;
            state.dCurrentMarkerTypes2.insert(QString::number(i), m_lozenges[i].id);
        }
        state.hasCurrentMarkerTypes = true;
        state.mNumberOfVisibleMarkerTypes = m_lozenges.size();
        mWindow->form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Single);
    }
    LozengeNavigation();
    update();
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

void lbMarkerTypes::setScrollPosition(qint64 x) {
    m_scroll = x;
    update();
}

int lbMarkerTypes::columnAt(int x) const {
    int left = static_cast<int>(-m_scroll);
    for (int i = 0; i < m_lozenges.size(); ++i) {
        if (x >= left && x < left + m_lozenges[i].width)
            return i;
        left += m_lozenges[i].width;
    }
    if (x >= left && x < left + kSettingsWidth)
        return static_cast<int>(m_lozenges.size());
    return -1;
}

void lbMarkerTypes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = KitFont::named(13, true);
    const int h = height();
    int left = static_cast<int>(-m_scroll);
    for (int i = 0; i < m_lozenges.size(); ++i) {
        const Lozenge& l = m_lozenges[i];
        const QRectF r(left, 2, l.width - kGap, h - 4);
        const bool pressed = mHighlightColumn == i;
        KitPaint::fillRoundRect(p, r, h - 4, h - 4, kitColor(l.color, pressed ? 0 : 20));
        KitPaint::text(p, font, left + 12, KitPaint::baselineCentred(font, h), l.name,
                       kitColor(ModuleGlobal::cTextColor));
        left += l.width;
    }
    // The settings button: a ring with three dots.
    const QRectF settings(left + 8, (h - 24) / 2.0, 24, 24);
    KitPaint::strokeOval(p, settings, kitColor(ModuleGlobal::cTextColor, 30), 1.5);
    for (int d = -1; d <= 1; ++d)
        KitPaint::fillOval(p, QRectF(settings.center().x() + d * 6 - 1.5, settings.center().y() - 1.5, 3, 3),
                           kitColor(ModuleGlobal::cTextColor, 30));
}

void lbMarkerTypes::mousePressEvent(QMouseEvent* event) {
    const int column = columnAt(static_cast<int>(event->position().x()));
    if (column < 0)
        return;
    mHighlightColumn = column;
    update();
    emit ButtonWasPressed(column < m_lozenges.size() ? m_lozenges[column].id : -1);
}

void lbMarkerTypes::mouseReleaseEvent(QMouseEvent*) {
    mHighlightColumn = -1;
    update();
}

void lbMarkerTypes::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event->key());
    QWidget::keyPressEvent(event);
}
