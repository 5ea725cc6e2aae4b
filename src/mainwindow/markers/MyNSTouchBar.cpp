/*
 * Turns a Touch Bar identifier into a button item on demand. The name is looked up among the
 * marker types as the database holds them at that moment, so a type renamed or hidden since the
 * bar was built yields nullptr. A match gets its colour through bezelColorFor and is appended to
 * Items before it is returned, so the bar and the caller share it.
 */
#include "mainwindow/markers/MyNSTouchBar.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/SystemLog.h"
#include "mainwindow/markers/TouchBar.h"

std::shared_ptr<MyNSCustomTouchBarItem> MyNSTouchBar::makeItemForIdentifier(const QString& identifier) {
    SystemLog::info(QStringLiteral("TouchBar MyNSTouchBar makeItemForIdentifier ") + identifier);
    const RowSetPtr rows = TouchBar::qualifyingMarkerTypes(false);
    if (!rows)
        return nullptr;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
        const QString name = rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
        if (name.compare(identifier, Qt::CaseInsensitive) != 0)
            continue;
        auto item = std::make_shared<MyNSCustomTouchBarItem>();
        item->identifier = identifier;
        item->title = identifier;
        item->bezelColor = bezelColorFor(
            ModuleDatabase::dbaMarkerColorLookupTouchbar(rows->intColumn(QStringLiteral("ID"))));
        item->imageScaling = 2;
        item->customizationLabel = QStringLiteral("Test Item");
        item->visibilityPriority = 1000.0F;
        Items << item;
        return item;
    }
    return nullptr;
}

QColor MyNSTouchBar::bezelColorFor(quint32 darkenedRgb) {
    const auto channel = [darkenedRgb](int shift) {
        // Dividing by 100 instead of 255 can pass 1, so the result is capped: a channel of 50
        // gives 0.5, while 128 would give 1.28 and becomes 1.0.
        return std::min(1.0, static_cast<double>((darkenedRgb >> shift) & 0xFF) / 100.0);
    };
    return QColor::fromRgbF(static_cast<float>(channel(16)), static_cast<float>(channel(8)),
                            static_cast<float>(channel(0)), 1.0F);
}

void MyNSTouchBar::Shown() {
    SystemLog::info(QStringLiteral("TouchBar MyNSTouchBar Shown"));
}

void MyNSTouchBar::Hidden() {
    SystemLog::info(QStringLiteral("TouchBar MyNSTouchBar Hidden"));
}
