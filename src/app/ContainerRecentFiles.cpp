/*
 * Builds one clickable row from a background button that fills it and three labels laid over that
 * button. The constructor connects the button's paint, press, drag and release signals to this
 * widget and fills the labels once from the file. Press and drag set mHighlight and release clears
 * it; each handler then calls ColorLabels, which only reads the flag, so the flag has to change
 * first. A release inside the row ends in AppObject::fileOpenMenu with the stored file.
 */
#include "app/ContainerRecentFiles.h"

#include "app/AppObject.h"
#include "app/WindowSplash.h"
#include "controls/Appearance.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace {
constexpr ModuleGlobal::Color kRestGrey = 0x808080;

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& text,
                  int size) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitFont::named(size));
    // The row is one button: the labels let the pointer through to it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Changes only the WindowText role in a copy of the label's palette, so its other colours stay as
// they were.
void setTextColor(QLabel* label, ModuleGlobal::Color color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kitColor(color));
    label->setPalette(palette);
}
} // namespace

ContainerRecentFiles::ContainerRecentFiles(const QString& file, QWidget* parent)
    : QWidget(parent), mFile(file) {
    setObjectName(QStringLiteral("ContainerRecentFiles"));
    resize(360, 56);
    // Created before the labels: later siblings stack on top, so the button's painted background
    // stays behind the texts.
    grpCanvasBackgRecent = new IconSimpleBackgroundButton(this);
    grpCanvasBackgRecent->setObjectName(QStringLiteral("grpCanvasBackgRecent"));
    grpCanvasBackgRecent->setGeometry(0, 0, 360, 56);
    // The slot draws with a painter passed by reference, so it has to run during the emission; a
    // queued call would come too late.
    connect(grpCanvasBackgRecent, &IconSimpleBackgroundButton::Paint, this,
            &ContainerRecentFiles::grpCanvasBackgRecent_Paint, Qt::DirectConnection);
    connect(grpCanvasBackgRecent, &IconSimpleBackgroundButton::PressedDown, this,
            &ContainerRecentFiles::grpCanvasBackgRecent_PressedDown);
    connect(grpCanvasBackgRecent, &IconSimpleBackgroundButton::MouseDrag, this,
            &ContainerRecentFiles::grpCanvasBackgRecent_MouseDrag);
    connect(grpCanvasBackgRecent, &IconSimpleBackgroundButton::PressedUp, this,
            &ContainerRecentFiles::grpCanvasBackgRecent_PressedUp);

    // The label rectangles overlap (the name covers y 0 to 24, the date starts at 19), but the
    // texts are centred vertically, at about 12, 32 and 45.
    LabelName =
        makeLabel(this, QStringLiteral("LabelName"), QRect(19, 0, 321, 25), QStringLiteral("File Name"), 16);
    LabelDate =
        makeLabel(this, QStringLiteral("LabelDate"), QRect(19, 19, 321, 26), QStringLiteral("Date"), 12);
    LabelPath =
        makeLabel(this, QStringLiteral("LabelPath"), QRect(19, 36, 321, 19), QStringLiteral("Path"), 10);
    if (!mFile.isEmpty()) {
        const QFileInfo info(mFile);
        LabelName->setText(listedName(mFile));
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        // A file that vanished since the preferences were read has no date.
        LabelDate->setText(modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat)
                                              : QString());
        LabelPath->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
    }
    ColorLabels();
}

QString ContainerRecentFiles::listedName(const QString& file) {
    QString name = QFileInfo(file).fileName();
    // Case-sensitive, and found anywhere in the name: "Song.vdlop" is listed as "Song",
    // "Song.VDLOP" stays whole. The 6 below is the length of ".vdlop".
    const int at = name.indexOf(QLatin1String(".vdlop"));
    if (at >= 0)
        name.remove(at, 6);
    return name;
}

// The accent is read on each call, so a changed ui_ColorOfTheDay reaches a row only the next time
// its colours are set.
void ContainerRecentFiles::ColorLabels() {
    const ModuleGlobal::Color accent = ModuleGlobal::ui_ColorOfTheDay;
    const ModuleGlobal::Color dimmedAccent = ModuleGlobal::Brightness(accent, 0.7, 1.0);
    setTextColor(LabelName, mHighlight ? accent : ModuleGlobal::cTextColor);
    setTextColor(LabelDate, mHighlight ? dimmedAccent : kRestGrey);
    setTextColor(LabelPath, mHighlight ? dimmedAccent : kRestGrey);
}

void ContainerRecentFiles::grpCanvasBackgRecent_Paint(QPainter& g) {
    // Asked at each paint, so a switch of appearance shows with the next repaint.
    const bool dark = ModuleGlobal::ForceDarkModeAlways || systemIsInDarkMode();
    const int w = grpCanvasBackgRecent->width();
    const int h = grpCanvasBackgRecent->height();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.fillRect(QRect(0, 0, w, h), kitColor(dark ? ModuleGlobal::uiColour2_DarkWindowBackground
                                                : ModuleGlobal::uiColour3_LightWindowBackground1));
    g.setPen(QPen(kitColor(ModuleGlobal::uiColour5_ButtonCancel), 1));
    g.drawLine(0, 0, w, 0);
}

void ContainerRecentFiles::grpCanvasBackgRecent_PressedDown() {
    mHighlight = true;
    // update() only schedules a repaint, so the labels are drawn after ColorLabels has set the new
    // colours.
    LabelDate->update();
    LabelName->update();
    LabelPath->update();
    ColorLabels();
}

void ContainerRecentFiles::grpCanvasBackgRecent_MouseDrag(int x, int y) {
    // Leaving the row while pressed drops the accent, and coming back restores it.
    mHighlight = grpCanvasBackgRecent->isStrictlyInside(x, y);
    grpCanvasBackgRecent->update();
    ColorLabels();
}

void ContainerRecentFiles::grpCanvasBackgRecent_PressedUp(bool inside) {
    mHighlight = false;
    ColorLabels();
    if (!inside)
        return;
    // The row never asks the save question: the project it replaces is the
    // empty one of the start window.
    WindowSplash::forgetEmptyProjectChanges();
    // An empty mFile makes fileOpenMenu ask for a file. The result can be ignored, since a failed
    // load is reported there.
    AppObject::instance().fileOpenMenu(mFile);
}
