/*
 * Hands out menu bars through one stored installer and lays out a window around the bar it got.
 * showAlongTop marks the bar with an object name, and barHeight and makeRoomForBar find it again
 * by that name, so no separate registry is kept.
 */
#include "controls/SecondaryMenuBar.h"

#include <QEvent>
#include <QMenuBar>

namespace SecondaryMenuBar {

namespace {
std::function<void(QWidget*, Kind)>& installerSlot() {
    // Constructed on first use, so setInstaller works even during static initialisation.
    static std::function<void(QWidget*, Kind)> installer;
    return installer;
}

const char* const kShownBar = "SecondaryMenuBarAlongTop";

// Keeps the bar as wide as its window.
class FollowWidth : public QObject {
public:
    // The bar is the parent, so the filter is deleted together with the bar it resizes.
    FollowWidth(QWidget* window, QMenuBar* bar) : QObject(bar), mBar(bar) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            mBar->resize(static_cast<QWidget*>(watched)->width(), mBar->height());
        // Lets the window still handle its own resize.
        return false;
    }

private:
    QMenuBar* mBar;
};

QMenuBar* shownBar(const QWidget* window) {
    return window ? window->findChild<QMenuBar*>(QLatin1String(kShownBar), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

void setInstaller(std::function<void(QWidget* window, Kind kind)> installer) {
    installerSlot() = std::move(installer);
}

void install(QWidget* window, Kind kind) {
    if (window && installerSlot())
        installerSlot()(window, kind);
}

void showAlongTop(QWidget* window, QMenuBar* bar) {
    if (!window || !bar)
        return;
    bar->setObjectName(QLatin1String(kShownBar));
    bar->setNativeMenuBar(false);
    bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
    new FollowWidth(window, bar);
    bar->show();
}

int barHeight(const QWidget* window) {
    const QMenuBar* bar = shownBar(window);
    return bar ? bar->height() : 0;
}

void makeRoomForBar(QWidget* window) {
    QMenuBar* bar = shownBar(window);
    if (!bar)
        return;
    const int height = bar->height();
    const QList<QWidget*> children = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Child windows are skipped because their positions are in screen coordinates.
    for (QWidget* child : children)
        if (child != bar && !child->isWindow())
            child->move(child->x(), child->y() + height);
    // Equal minimum and maximum mean a fixed size, which a plain resize could not exceed: with a
    // 22 pixel bar, a fixed 400x300 window becomes a fixed 400x322.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(window->width(), window->height() + height);
    else
        window->resize(window->width(), window->height() + height);
    bar->raise();
}

} // namespace SecondaryMenuBar
