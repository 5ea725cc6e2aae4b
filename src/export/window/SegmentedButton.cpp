/*
 * Makes one checkable button per caption and leaves the selection to an exclusive button group,
 * with the caption's position as the button's ID. That ID is what the Pressed signal and
 * selectedSegment report, so no second copy of the selection has to be kept in step.
 */
#include "export/window/SegmentedButton.h"

#include "controls/KitFont.h"
#include "core/global/ModuleGlobal.h"

#include <QButtonGroup>
#include <QPushButton>

namespace {
QString hex(ModuleGlobal::Color c) {
    // Keeps the low 24 bits and pads to six digits, so 0x0000FF becomes "#0000ff".
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}
} // namespace

SegmentedButton::SegmentedButton(const QStringList& segments, QWidget* parent)
    : QWidget(parent), mGroup(new QButtonGroup(this)) {
    using namespace ModuleGlobal;
    mGroup->setExclusive(true);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new QPushButton(segments.at(i), this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Return in the window's number fields must never press a segment.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFont(KitFont::system());
        const bool first = i == 0;
        const bool last = i == segments.size() - 1;
        // Only the outer corners are rounded, so that neighbours join; a single segment is both
        // first and last and gets all four.
        const QString radius =
            QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px; "
                           "border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                .arg(first ? 6 : 0)
                .arg(last ? 6 : 0);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid #555555; %3 }"
                           "QPushButton:checked { background: %4; }")
                .arg(hex(uiColour5_ButtonCancel), hex(cTextColor), radius, hex(uiColour4_ButtonSave)));
        mGroup->addButton(button, i);
        mButtons.append(button);
    }
    connect(mGroup, &QButtonGroup::idClicked, this, &SegmentedButton::Pressed);
}

int SegmentedButton::selectedSegment() const {
    return mGroup->checkedId();
}

void SegmentedButton::setSelectedSegment(int index) {
    // Checking a button from code emits no idClicked, so no Pressed follows and an owner may call
    // this from its Pressed handler.
    if (index >= 0 && index < mButtons.size())
        mButtons.at(index)->setChecked(true);
}

int SegmentedButton::segmentCount() const {
    return static_cast<int>(mButtons.size());
}

QPushButton* SegmentedButton::segment(int index) const {
    return index >= 0 && index < mButtons.size() ? mButtons.at(index) : nullptr;
}

void SegmentedButton::resizeEvent(QResizeEvent*) {
    // The segments share the width; the last one takes what is left over.
    const int n = static_cast<int>(mButtons.size());
    if (n == 0)
        return;
    // At a width of 886, three segments get 295, 295 and 296 pixels.
    const int each = width() / n;
    for (int i = 0; i < n; ++i) {
        const int w = i == n - 1 ? width() - each * (n - 1) : each;
        mButtons.at(i)->setGeometry(i * each, 0, w, height());
    }
}
