/*
 * Keeps a list of texts and an index, shows the current text and steps on at each mouse release.
 * InitCycleButton() stores both unchecked, SetToOption() moves the index without a signal, and
 * mouseUp() moves it and emits the new text. An index outside the list is tolerated:
 * currentOption() is then empty and the next release goes to the first option.
 */
#include "controls/IconGenericCycleButton.h"

#include "controls/Appearance.h"
#include "controls/IconGenericButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <cmath>

IconGenericCycleButton::IconGenericCycleButton(QWidget* parent) : KitCanvas(parent) {}

void IconGenericCycleButton::InitCycleButton(const QStringList& options, int index) {
    Options = options;
    OptionIndex = index;
}

bool IconGenericCycleButton::SetToOption(const QString& text) {
    for (int i = 0; i < Options.size(); ++i) {
        if (Options.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            OptionIndex = i;
            update();
            return true;
        }
    }
    return false;
}

QString IconGenericCycleButton::currentOption() const {
    return OptionIndex >= 0 && OptionIndex < Options.size() ? Options.at(OptionIndex) : QString();
}

bool IconGenericCycleButton::mouseDown(int, int) {
    mHighlight = true;
    update();
    return true;
}

void IconGenericCycleButton::mouseUp(int, int) {
    mHighlight = false;
    // A release outside still steps on. With no options there is nothing to
    // step to and nothing to tell.
    if (Options.isEmpty()) {
        update();
        return;
    }
    // With three options, 0 goes to 1 and 2 wraps to 0. A stray index such as -1 or 7 also becomes
    // 0, which keeps at() below in range.
    if (OptionIndex >= 0 && OptionIndex < Options.size() - 1)
        ++OptionIndex;
    else
        OptionIndex = 0;
    update();
    emit Pressed(Options.at(OptionIndex));
}

void IconGenericCycleButton::paint(QPainter& p) {
    const double t = IconGenericButton::fillTransparency(mHighlight, systemIsInDarkMode(),
                                                         ModuleGlobal::ForceDarkModeAlways);
    KitPaint::fillRoundRect(p, QRectF(0, 0, width(), height()), 20, 20, kitColor(ButtonColor, t));

    const QColor text = kitColor(ModuleGlobal::cTextColor);
    // At a height of 30 the upper chevron peaks at 9 and the lower one bottoms out at 20.
    const double top = std::trunc(0.333 * height());
    const double bottom = std::trunc(0.667 * height());
    const double c = width() - 18;
    KitPaint::line(p, {c - 4, top + 3}, {c, top}, text, 2.0);
    KitPaint::line(p, {c + 4, top + 3}, {c, top}, text, 2.0);
    KitPaint::line(p, {c - 4, bottom - 3}, {c, bottom}, text, 2.0);
    KitPaint::line(p, {c + 4, bottom - 3}, {c, bottom}, text, 2.0);

    // As 0x000000 is the marker for the text colour, black itself cannot be chosen.
    const QColor label = LabelColor == 0x000000 ? text : kitColor(LabelColor);
    const QFont font = KitFont::named(14);
    KitPaint::text(p, font, 10, KitPaint::baselineCentred(font, height()), currentOption(), label);
}
