// Puts every control of the kit into one window and saves a picture of it,
// for a person to look at. Usage: controls_gallery <output.png>

#include "controls/Appearance.h"
#include "controls/ContainerTimecodeEntry.h"
#include "controls/Faders.h"
#include "controls/IconAddAdd.h"
#include "controls/IconAddTrack.h"
#include "controls/IconCloseWindow.h"
#include "controls/IconDragDropDelete.h"
#include "controls/IconDragDropFile.h"
#include "controls/IconEdit.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericButtonLeftRight.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/IconListShowHide.h"
#include "controls/IconMute.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "controls/IconTCClock.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "controls/MessageDialogPro.h"
#include "controls/PopupEntryWindow.h"
#include "controls/ResizeCanvas.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

// A filled area standing in for a window's bar or panel.
class Backdrop : public QWidget {
public:
    // Keeps the kit's colour number and turns it into a QColor only when painting.
    Backdrop(QWidget* parent, ModuleGlobal::Color color) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kitColor(m_color));
    }

private:
    ModuleGlobal::Color m_color;
};

// Makes a small grey heading. The parent owns the label, so callers may ignore the result.
// adjustSize() has to come after the font is set, because it measures the text with the current
// font.
QLabel* title(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setFont(KitFont::system(11));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kitColor(kPressedGrey));
    label->setPalette(pal);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The rectangle is in the parent's coordinates. Controls placed on the returned area count from
// its own corner.
Backdrop* backdrop(QWidget* parent, ModuleGlobal::Color color, const QRect& r) {
    auto* b = new Backdrop(parent, color);
    b->setGeometry(r);
    return b;
}

// Creates a control of type T, which needs a constructor taking just the parent, and gives it a
// fixed place. The position is relative to the parent: a button at (40, 10) on the bar, itself at
// (20, 26), appears at (60, 36) in the window. The parent deletes the control.
template <typename T> T* place(QWidget* parent, int x, int y, int w, int h) {
    auto* control = new T(parent);
    control->setGeometry(x, y, w, h);
    return control;
}

} // namespace

// Returns 0 when the main picture is written, 1 when saving it fails and 2 when no output path is
// given.
int main(int argc, char** argv) {
    // Sends QStandardPaths to separate test folders, so nothing looked up through it lands in the
    // user's own settings. It has to be on before other code asks for a path.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Checked after QApplication is built, because Qt removes the options it knows, such as
    // -platform, from the arguments. What is left at argv[1] is then the output path.
    if (argc < 2) {
        std::fprintf(stderr, "usage: controls_gallery <output.png>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    applyApplicationAppearance(app);
    XmlWritePrefs prefs;
    // The controls read the preferences through this global pointer, so it is set before the first
    // control is made. The object lives on main's stack, and the pointer is cleared again at the
    // end.
    ModuleGlobal::mPreferences = &prefs;

    // On the stack and without a parent, it owns the whole tree of controls below it and deletes
    // them when main returns.
    Backdrop root(nullptr, ModuleGlobal::uiColour2_DarkWindowBackground);
    root.setWindowTitle(QStringLiteral("Controls"));
    root.resize(1240, 760);
    ModuleGlobal::ForceDarkMode(&root);

    // Transport bar.
    title(&root, QStringLiteral("Transport and step buttons (normal / pressed / Alt held)"), 20, 8);
    // The bar is 50 high and most of its buttons 30, so a y of 10 centres them.
    auto* bar = backdrop(&root, ModuleGlobal::uiColour11_DarkToolbarBackground, QRect(20, 26, 560, 50));
    place<IconListShowHide>(bar, 10, 17, 18, 16);
    place<IconTransportSkipToStart>(bar, 40, 10, 30, 30);
    place<IconTransportPlayPause>(bar, 75, 10, 30, 30);
    auto* pause = place<IconTransportPlayPause>(bar, 110, 10, 30, 30);
    // The same control draws both symbols; this flag switches it to the other one.
    pause->DrawPlaySymbol = false;
    place<IconTransportSkipToEnd>(bar, 145, 10, 30, 30);
    place<IconTransportFrameBwd>(bar, 190, 10, 30, 30);
    place<IconTransportFrameFwd>(bar, 225, 10, 30, 30);
    auto* shiftBwd = place<IconTransportFrameBwd>(bar, 260, 10, 30, 30);
    // mValue picks the step size, so this button and the next show a different step from the plain
    // pair before them.
    shiftBwd->mValue = ModuleGlobal::TransportControlSkipBackwards2;
    auto* cmdFwd = place<IconTransportFrameFwd>(bar, 295, 10, 30, 30);
    cmdFwd->mValue = ModuleGlobal::TransportControlSkipForwards3;
    auto* pressedPlay = place<IconTransportPlayPause>(bar, 345, 10, 30, 30);
    // Set by hand to get the pressed look, as no mouse takes part in the gallery.
    pressedPlay->mHighlight = true;
    auto* pressedFwd = place<IconTransportFrameFwd>(bar, 380, 10, 30, 30);
    pressedFwd->mHighlight = true;
    auto* altFwd = place<IconTransportFrameFwd>(bar, 430, 10, 30, 30);
    altFwd->ButtonColor = ModuleGlobal::Color1_Yellow;
    // The buttons ask this function for the Alt state while painting. A constant true shows the
    // held look without a key being down.
    altFwd->altKeyDown = [] { return true; };
    auto* altBwd = place<IconTransportFrameBwd>(bar, 465, 10, 30, 30);
    altBwd->ButtonColor = ModuleGlobal::Color1_Yellow;
    altBwd->altKeyDown = [] { return true; };

    // Track list buttons and small icons.
    title(&root, QStringLiteral("Icon buttons"), 20, 86);
    auto* panel = backdrop(&root, ModuleGlobal::uiColour12_DarkSurroundBackground, QRect(20, 104, 560, 40));
    place<IconAddTrack>(panel, 10, 11, 124, 18);
    place<IconEdit>(panel, 150, 11, 58, 18);
    auto* addType = place<IconAddAdd>(panel, 230, 12, 95, 16);
    addType->Caption = QStringLiteral(" New Type");
    auto* pressedAdd = place<IconAddTrack>(panel, 340, 11, 124, 18);
    pressedAdd->mHighlight = true;
    place<IconCloseWindow>(panel, 500, 13, 14, 14);

    // Clock.
    title(&root, QStringLiteral("Timecode clock (frames / milliseconds / overlay at 50)"), 20, 154);
    // The three clocks are 70 high and stand directly under one another, at 172, 242 and 312.
    auto* clock = place<IconTCClock>(&root, 20, 172, 516, 70);
    clock->ClockColor = ModuleGlobal::cTextColor;
    clock->Timecode = QStringLiteral("01:23:45:12");
    auto* clockMs = place<IconTCClock>(&root, 20, 242, 516, 70);
    clockMs->ClockColor = ModuleGlobal::cTextColor;
    // A dot before the last group gives the milliseconds form; the other two clocks use a fourth
    // group after a colon.
    clockMs->Timecode = QStringLiteral("00:02:03.456");
    auto* overlay = place<IconTCClock>(&root, 20, 312, 516, 70);
    overlay->ClockColor = ModuleGlobal::Color3_Red;
    overlay->ClockTransparancy = 50;
    overlay->Timecode = QStringLiteral("00:00:10:00");

    // Caption, cycle and toggle buttons.
    title(&root, QStringLiteral("Caption, arrow, cycle and toggle buttons"), 20, 392);
    // Buttons 110 wide at steps of 120 leave gaps of 10 pixels.
    auto* save = place<IconGenericButton>(&root, 20, 410, 110, 28);
    save->Caption = QStringLiteral("Save");
    save->ButtonColor = ModuleGlobal::uiColour4_ButtonSave;
    auto* cancel = place<IconGenericButton>(&root, 140, 410, 110, 28);
    cancel->Caption = QStringLiteral("Cancel");
    cancel->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    auto* del = place<IconGenericButton>(&root, 260, 410, 110, 28);
    del->Caption = QStringLiteral("Delete");
    del->ButtonColor = ModuleGlobal::uiColour6_ButtonDelete;
    auto* pressedSave = place<IconGenericButton>(&root, 380, 410, 110, 28);
    pressedSave->Caption = QStringLiteral("Pressed");
    pressedSave->ButtonColor = ModuleGlobal::uiColour4_ButtonSave;
    pressedSave->mHighlight = true;
    auto* left = place<IconGenericButtonLeftRight>(&root, 500, 410, 28, 28);
    left->Caption = QStringLiteral("\u2190");
    auto* right = place<IconGenericButtonLeftRight>(&root, 535, 410, 28, 28);
    right->Caption = QStringLiteral("\u2192");
    right->mHighlight = true;
    auto* cycle = place<IconGenericCycleButton>(&root, 20, 448, 220, 30);
    cycle->InitCycleButton({QStringLiteral("Single Executor"), QStringLiteral("Executor Per Track")}, 1);
    auto* cycleRed = place<IconGenericCycleButton>(&root, 250, 448, 150, 30);
    cycleRed->InitCycleButton({QStringLiteral("Off"), QStringLiteral("On")}, 0);
    cycleRed->LabelColor = ModuleGlobal::Color3_Red;
    // Three of these stand edge to edge: 420 + 60 = 480 and 480 + 60 = 540. HighlightFill is set
    // only on the two that are highlighted, so the first shows the plain state.
    auto* muteOff = place<IconMute>(&root, 420, 455, 60, 16);
    muteOff->ButtonCaption = QStringLiteral("SOLO L");
    auto* muteOn = place<IconMute>(&root, 480, 455, 60, 16);
    muteOn->ButtonCaption = QStringLiteral("MONO");
    muteOn->HighlightFill = ModuleGlobal::uiColour4_ButtonSave;
    muteOn->mHighlight = true;
    auto* rate = place<IconMute>(&root, 540, 455, 40, 16);
    rate->ButtonCaption = QStringLiteral("1x");
    rate->HighlightFill = ModuleGlobal::uiColour6_ButtonDelete;
    rate->mHighlight = true;

    // Media slot.
    title(&root, QStringLiteral("Media drop target (normal / hover / hidden) and Remove"), 20, 488);
    place<IconDragDropFile>(&root, 20, 506, 180, 140);
    auto* hover = place<IconDragDropFile>(&root, 210, 506, 180, 140);
    hover->mHighlight = true;
    auto* hidden = place<IconDragDropFile>(&root, 400, 506, 180, 140);
    // Hidden is a state of the slot and not of the widget: the control stays visible and paints
    // the hidden look.
    hidden->statusIsHidden = true;
    place<IconDragDropDelete>(&root, 20, 654, 90, 24);

    // Timecode entry, faders, background button, splitter handle.
    title(&root, QStringLiteral("Timecode entry (25 fps / ms), faders, owner-drawn button, splitter"), 620,
          8);
    // 206 is the width of four boxes of 50 with three gaps of 2.
    auto* entry = place<ContainerTimecodeEntry>(&root, 620, 30, 206, 40);
    entry->ContainerTinyFont = 8;
    // Reads 01 02 03 05, since 0.2 seconds at 25 frames is 5 frames.
    entry->SetValueFromSeconds(3723.2, 25);
    auto* entryMs = place<ContainerTimecodeEntry>(&root, 840, 30, 206, 40);
    entryMs->ContainerTinyFont = 8;
    // Reads 00 00 01 250, with the last box counting milliseconds.
    entryMs->SetValueFromSeconds(1.25, 1000);
    struct FaderSetup {
        bool colourful;
        int faders;
        int pages;
    };
    // The four sets go from a single plain fader to coloured ones with two pages. At 60 pixels a
    // step they stand at 620, 680, 740 and 800, which ends before the button at 870.
    const FaderSetup faderSetups[] = {{false, 1, 0}, {false, 3, 1}, {true, 3, 1}, {true, 3, 2}};
    int fx = 620;
    for (const FaderSetup& setup : faderSetups) {
        auto* faders = place<Faders>(&root, fx, 84, 48, 32);
        faders->Colourful = setup.colourful;
        faders->FaderQty = setup.faders;
        faders->PageQty = setup.pages;
        fx += 60;
    }
    auto* newButton = place<IconSimpleBackgroundButton>(&root, 870, 82, 181, 35);
    // The button emits Paint with its painter, and the connected code does the drawing. The
    // painter is passed by reference and is valid only during that paint, so the slot has to run
    // directly, as it does within one thread. Naming newButton as the context ends the connection
    // with the button, so the captured pointer cannot outlive it.
    QObject::connect(newButton, &IconSimpleBackgroundButton::Paint, newButton, [newButton](QPainter& p) {
        // The size repeats the one given to place() above; change both together.
        KitPaint::fillRoundRect(p, QRectF(0, 0, 181, 35), 10, 10,
                                kitColor(ModuleGlobal::ui_ColorOfTheDay, newButton->mHighlight ? 30 : 0));
        const QFont font = KitFont::named(15);
        // Half the button's width less half the text's: a text 31 wide would start at 90.5 - 15.5
        // = 75.
        KitPaint::text(p, font, 181 / 2.0 - KitPaint::textWidth(font, QStringLiteral("New")) / 2.0,
                       KitPaint::baselineCentred(font, 35), QStringLiteral("New"),
                       kitColor(ModuleGlobal::cTextColor));
    });
    // Made before the splitter handle and with the same rectangle, so it lies beneath the handle
    // and gives it a ground to show on.
    backdrop(&root, 0x3A3A3A, QRect(1080, 76, 8, 48));
    place<ResizeCanvas>(&root, 1080, 76, 8, 48);

    // The modal windows, shown here inside the gallery.
    title(&root, QStringLiteral("Message dialog"), 620, 140);
    auto* dialog = new MessageDialogPro(&root);
    // Turns the dialog from a window of its own into an ordinary child, so that grabbing the root
    // takes it in. The other three below need the same.
    dialog->setWindowFlags(Qt::Widget);
    dialog->Message = QStringLiteral("Do you want to save this project?");
    dialog->Explanation = QStringLiteral("Your changes will be lost if you don't save them.");
    dialog->ActionButton->Caption = QStringLiteral("Save");
    dialog->AlternateActionButton->Caption = QStringLiteral("Don't Save");
    auto* notice = new MessageDialogPro(&root);
    notice->setWindowFlags(Qt::Widget);
    // With no message and two buttons hidden, only the explanation and one button remain. A widget
    // hidden explicitly stays hidden when its parent is shown.
    notice->Message.clear();
    notice->Explanation = QStringLiteral("A plain notice with a single Ok button.");
    notice->ActionButton->Caption = QStringLiteral("Ok");
    notice->AlternateActionButton->hide();
    notice->CancelButton->hide();

    title(&root, QStringLiteral("Entry popup (plain / marker colour)"), 620, 500);
    auto* popup = new PopupEntryWindow(&root);
    popup->setWindowFlags(Qt::Widget);
    popup->Label1->setText(QStringLiteral("set playhead position to:"));
    popup->TextField1->setText(QStringLiteral("00:01:30:00"));
    auto* labelPopup = new PopupEntryWindow(&root);
    labelPopup->setWindowFlags(Qt::Widget);
    // Switches on the colour set in the next line; the plain popup above leaves both alone.
    labelPopup->useUIColor = true;
    labelPopup->uiColor = ModuleGlobal::Color7_Cyan;
    labelPopup->Label1->setText(QStringLiteral("label"));
    labelPopup->TextField1->setText(QStringLiteral("Chorus [1]; drop"));

    // Changing window flags hides a widget, so these four need an explicit show(). The casts give
    // the list one common element type.
    for (QWidget* w : {static_cast<QWidget*>(dialog), static_cast<QWidget*>(notice),
                       static_cast<QWidget*>(popup), static_cast<QWidget*>(labelPopup)})
        w->show();
    root.show();
    // The dialogs place themselves over their parent when shown; put them
    // side by side here instead.
    dialog->move(620, 158);
    notice->move(620, 330);
    popup->move(620, 518);
    labelPopup->move(920, 518);

    // Let the window system map and expose the window before it is grabbed.
    QEventLoop wait;
    // The timer ends the loop after 400 ms. Events are handled during that time, which a plain
    // sleep would not do.
    QTimer::singleShot(400, &wait, &QEventLoop::quit);
    wait.exec();

    const QPixmap picture = root.grab();
    // Creates the output folder when it does not exist yet, as save() does not make folders.
    QDir().mkpath(QFileInfo(output).absolutePath());
    // The format is named, so the picture is a PNG whatever the file's extension.
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("wrote %s (%dx%d, platform %s)\n", qPrintable(output), picture.width(), picture.height(),
                qPrintable(QGuiApplication::platformName()));

    // On a real display, also the two modal windows as the user sees them:
    // separate frameless windows over the gallery window.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Real windows this time, as they keep their own flags. They live on the stack until the
        // end of this block and close there.
        MessageDialogPro real;
        // Set before show(), because the dialog places itself over its parent when it is shown.
        real.ActiveWindow = &root;
        real.Message = QStringLiteral("Do you want to save this project?");
        real.Explanation = QStringLiteral("A real window, placed one third down its parent.");
        real.show();
        PopupEntryWindow entry;
        entry.Label1->setText(QStringLiteral("label"));
        entry.TextField1->setText(QStringLiteral("Verse 2"));
        // Placed from the root's screen position, as a separate window does not use its parent's
        // coordinates.
        entry.move(root.x() + 40, root.y() + 560);
        entry.show();
        // The new windows need their own wait, since the first one ended before they were made.
        QEventLoop settle;
        QTimer::singleShot(400, &settle, &QEventLoop::quit);
        settle.exec();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QString windows =
                QFileInfo(output).absolutePath() + QStringLiteral("/controls_gallery_windows.png");
            // Window 0 stands for the desktop, so the two separate windows are in the picture;
            // root.grab() would leave them out. The rectangle covers the root window's area of the
            // screen.
            screen->grabWindow(0, root.x(), root.y(), root.width(), root.height()).save(windows, "PNG");
            std::printf("wrote %s\n", qPrintable(windows));
        }
    }
    // prefs is destroyed when main returns, so the global pointer must not keep pointing at it.
    ModuleGlobal::mPreferences = nullptr;
    return 0;
}
