#pragma once

#include "core/global/ModuleGlobal.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class Window1;

// The marker-type button bar along the top of the main window
// (lbMarkerTypes1): one button ("lozenge") per visible marker type in
// SORTING_NUMBER order, then the settings button. A press on a button
// raises ButtonWasPressed with the type's ID (-1 for the settings button).
class lbMarkerTypes : public QWidget {
    Q_OBJECT
public:
    explicit lbMarkerTypes(QWidget* parent = nullptr);

    // The window whose marker-type state the bar rebuilds.
    QPointer<Window1> mWindow;
    // The column drawn pressed; -1 for none.
    qint64 mHighlightColumn = -1;
    qint64 mSumOfColumnWidths = 0;
    qint64 XPosOfCentreOfSettingsButton = 0;

    struct Lozenge {
        qint64 id;
        QString name;
        ModuleGlobal::Color color;
        int width;
    };
    const QList<Lozenge>& lozenges() const { return m_lozenges; }

    // Rebuilds the buttons from the visible marker types and the window's
    // lanes (mMarkerTypesToDraw, dCurrentMarkerTypes2, the count), starts
    // the highlight-clearing timer once and updates the scroll buttons.
    void DrawLozenges();
    // Shows the window's scroll buttons that the bar needs: none while the
    // buttons fit; otherwise the left one while scrolled, the right one at
    // the start.
    void LozengeNavigation();

    // Horizontal scroll of the buttons, in pixels.
    qint64 scrollPosition() const { return m_scroll; }
    void setScrollPosition(qint64 x);

signals:
    void ButtonWasPressed(qint64 markerTypeId);
    void KeyDown(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int columnAt(int x) const;
    QList<Lozenge> m_lozenges;
    qint64 m_scroll = 0;
};
