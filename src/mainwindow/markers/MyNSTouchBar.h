#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One button of the Touch Bar as the item maker sets it up: what AppKit's
// custom item and button would be given. No hardware shows it on this
// platform; the model keeps the behaviour testable and a strip widget can
// draw it.
struct MyNSCustomTouchBarItem {
    QString identifier;
    // The button: its title and bezel colour.
    QString title;
    QColor bezelColor;
    QString customizationLabel;
    float visibilityPriority = 0.0F;
    int imageScaling = 0;
};

// The application's Touch Bar: the identifiers of its buttons in order (the
// marker types' names at the time of the build) and the items made so far.
// Items are made on demand, as AppKit asks for them; every item made is
// kept, also a second one for the same identifier.
class MyNSTouchBar {
public:
    QStringList defaultItemIdentifiers;
    QList<std::shared_ptr<MyNSCustomTouchBarItem>> Items;

    // The item for an identifier: the first visible, unlocked marker type
    // of that name (letter case ignored) in SORTING_NUMBER order, with its
    // colour darkened for the bar. nullptr when no such type exists now.
    std::shared_ptr<MyNSCustomTouchBarItem> makeItemForIdentifier(const QString& identifier);

    void Shown();
    void Hidden();

    // The bezel colour of a darkened palette colour: each 8-bit channel
    // divided by 100 (the bar's own colour rule), alpha 1.
    static QColor bezelColorFor(quint32 darkenedRgb);
};
