/*
 * Builds the start window, runs its buttons and menu commands, and keeps track of the one window
 * shown. The constructor lays out two canvases with their controls and then calls Event_Open,
 * which picks the accent colour, resets the working project unless a main window still shows one,
 * and fills the recent-project rows. Buttons and menu items hand over to AppObject, and the window
 * closes itself once fileNewMenu returns true. closeEvent tells a plain close from a request to
 * quit by closingFromHost, so that flag has to be set before close() is called.
 */
#include "app/WindowSplash.h"

#include "app/AppObject.h"
#include "app/ContainerRecentFiles.h"
#include "app/MainMenuBarSplash.h"
#include "controls/Appearance.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/InitPrefs.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

namespace {

// Shared by the whole process and empty until setColourDraw fills it. While it is empty,
// Event_Open draws a random number instead, so passing an empty function restores the random draw.
std::function<int()> gColourDraw;

// A canvas whose paint is the owner's.
class PaintedCanvas : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QSize&)>;
    // The painter is called without a check on every paint, so it must not be an empty function.
    PaintedCanvas(QWidget* parent, Painter painter) : QWidget(parent), mPainter(std::move(painter)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setRenderHint(QPainter::TextAntialiasing, true);
        mPainter(g, size());
    }

private:
    // It may capture the window, because the canvas is a descendant of that window and is
    // destroyed with it.
    Painter mPainter;
};

// Plain text keeps Qt from reading markup into a label's text. The palette is a copy, so it has to
// be set back after the change.
void styleLabel(QLabel* label, int size) {
    label->setFont(KitFont::named(size));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kitColor(ModuleGlobal::cTextColor));
    label->setPalette(palette);
}

} // namespace

// Pink stands for 1, 4 and any number outside the range, so with a uniform draw of 1 to 4 it comes
// up half the time.
ModuleGlobal::Color WindowSplash::ColourOfTheDay(int draw) {
    switch (draw) {
    case 2:
        return ModuleGlobal::Color7_Cyan;
    case 3:
        return ModuleGlobal::Color8_Green;
    default:
        return ModuleGlobal::Color4_Pink;
    }
}

void WindowSplash::setColourDraw(std::function<int()> draw) {
    gColourDraw = std::move(draw);
}

WindowSplash::WindowSplash() {
    setObjectName(QStringLiteral("WindowSplash"));
    // An accepted close also deletes the window. StartWindowHost holds it in a QPointer, which
    // turns null at that moment instead of dangling.
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBarSplash::instance().installOn(this);
    setWindowTitle(QStringLiteral("Vardelos"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* content = new QWidget(this);
    content->setFixedSize(900, 600);
    setCentralWidget(content);

    grpCanvasBackgroundRight = new PaintedCanvas(content, [](QPainter& g, const QSize& size) {
        g.fillRect(QRect(QPoint(0, 0), size), kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    });
    grpCanvasBackgroundRight->setObjectName(QStringLiteral("grpCanvasBackgroundRight"));
    // The canvas spans 539 to 900, while the left one is 540 wide and so covers column 539 too.
    // The left canvas is created later and therefore lies on top in that shared column.
    grpCanvasBackgroundRight->setGeometry(539, 0, 361, 600);

    LabelRecentProjects = new QLabel(QStringLiteral("Recent Projects"), grpCanvasBackgroundRight);
    LabelRecentProjects->setObjectName(QStringLiteral("LabelRecentProjects"));
    // The x values are written as the window position minus the canvas position, here 548 - 539 =
    // 9.
    LabelRecentProjects->setGeometry(548 - 539, 11, 321, 37);
    LabelRecentProjects->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    styleLabel(LabelRecentProjects, 22);

    LeftButtonNew = new IconSimpleBackgroundButton(grpCanvasBackgroundRight);
    LeftButtonNew->setObjectName(QStringLiteral("LeftButtonNew"));
    LeftButtonNew->setGeometry(539 - 539, 565, 181, 35);
    RightButtonOpen = new IconSimpleBackgroundButton(grpCanvasBackgroundRight);
    RightButtonOpen->setObjectName(QStringLiteral("RightButtonOpen"));
    // 719 - 539 = 180, and 180 + 181 = 361 reaches the right edge of the canvas. The button shares
    // column 180 with the left one, where paintStartButton draws the divider.
    RightButtonOpen->setGeometry(719 - 539, 565, 181, 35);
    // The slot gets a reference to the painter of the paint event in progress, so it must run
    // before the signal returns. A queued call would come after that painter is gone.
    connect(
        LeftButtonNew, &IconSimpleBackgroundButton::Paint, this,
        [this](QPainter& g) { paintStartButton(LeftButtonNew, g, QStringLiteral("New Project"), true); },
        Qt::DirectConnection);
    connect(
        RightButtonOpen, &IconSimpleBackgroundButton::Paint, this,
        [this](QPainter& g) { paintStartButton(RightButtonOpen, g, QStringLiteral("Open..."), false); },
        Qt::DirectConnection);
    connect(LeftButtonNew, &IconSimpleBackgroundButton::MouseDrag, this,
            [this](int x, int y) { followPointer(LeftButtonNew, x, y); });
    connect(RightButtonOpen, &IconSimpleBackgroundButton::MouseDrag, this,
            [this](int x, int y) { followPointer(RightButtonOpen, x, y); });
    connect(LeftButtonNew, &IconSimpleBackgroundButton::PressedUp, this,
            &WindowSplash::LeftButtonNew_PressedUp);
    connect(RightButtonOpen, &IconSimpleBackgroundButton::PressedUp, this,
            &WindowSplash::RightButtonOpen_PressedUp);

    grpCanvasBackgroundLeft = new PaintedCanvas(
        content, [this](QPainter& g, const QSize& size) { grpCanvasBackgroundLeft_Paint(g, size); });
    grpCanvasBackgroundLeft->setObjectName(QStringLiteral("grpCanvasBackgroundLeft"));
    grpCanvasBackgroundLeft->setGeometry(0, 0, 540, 600);

    Label2 = new QLabel(QStringLiteral("Version Number"), grpCanvasBackgroundLeft);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(190, 280, 160, 36);
    Label2->setAlignment(Qt::AlignCenter);
    styleLabel(Label2, 16);
    Label2->setText(AppObject::kAppVersion());

    // The buttons come before each other in this order for the keyboard.
    setTabOrder(LeftButtonNew, RightButtonOpen);

    // This comes last because it places the recent rows by the geometry of LabelRecentProjects and
    // makes them children of the right canvas.
    Event_Open();
}

void WindowSplash::Event_Open() {
    ModuleGlobal::ForceDarkMode(this);
    ModuleGlobal::log(QStringLiteral("SPLASH OPENED"));
    setWindowTitle(QStringLiteral("Vardelos ") + AppObject::kAppVersion());

    // The upper bound of bounded() is excluded, so this gives 1 to 4.
    const int draw = gColourDraw ? gColourDraw() : QRandomGenerator::global()->bounded(1, 5);
    // The colour is global: the marker in the title and the highlighted button text both read it
    // when they paint.
    ModuleGlobal::ui_ColorOfTheDay = ColourOfTheDay(draw);

    // A main window that still shows its project keeps it, with its unsaved
    // changes, its file and its settings: only a project that has been left
    // makes way for the new empty one.
    if (AppObject::instance().mainWindowShowsProject()) {
        // Returning here skips the database, the flags, the file name, the export settings and the
        // reading of preferences. The rows are built from the preferences already in memory.
        SystemLog::warning(QStringLiteral("The start window opened over an open project: the project stays"));
        buildRecentRows();
        return;
    }

    // A new, empty project: whatever the working database held is dropped,
    // and nothing of the closed project (its unsaved changes, its answered
    // question, its file) may be written over another.
    if (ModuleDatabase::dba_InitDB(ModuleDatabase::DatabaseTypeInMemory))
        ModuleDatabase::dbaCreateTables();
    // The flags and the file name are cleared whether or not the database call above succeeded.
    App().SaveNeeded = false;
    App().SaveHandled = false;
    App().AllowSave = false;
    ModuleGlobal::globalDbFile.clear();

    // The preferences reader fills the export settings: they come first.
    delete ModuleGlobal::currentExportSettings;
    ModuleGlobal::currentExportSettings = new ExportSettings();
    ModuleGlobal::InitPrefs();

    // The rows read pRecentFiles, so they have to wait for InitPrefs.
    buildRecentRows();
    // The default types' keys depend on the application shortcuts just read.
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
}

void WindowSplash::forgetEmptyProjectChanges() {
    // The buttons and rows replace the window's own empty project, whose
    // unsaved-changes flag means nothing. A project a main window still
    // shows keeps its flag, so that its save question comes.
    if (!AppObject::instance().mainWindowShowsProject())
        App().SaveNeeded = false;
}

void WindowSplash::buildRecentRows() {
    // qDeleteAll destroys the rows but leaves their pointers in the list. Without the clear() that
    // follows, recentRows() would hand out dangling pointers.
    qDeleteAll(mRows);
    mRows.clear();
    if (!ModuleGlobal::mPreferences)
        return;
    const QStringList& recent = ModuleGlobal::mPreferences->pRecentFiles;
    // Indexes 0 to 8 give at most nine rows; further entries stay in the preferences but get no
    // row.
    for (int i = 0; i < recent.size() && i <= 8; ++i) {
        auto* row = new ContainerRecentFiles(recent.at(i), grpCanvasBackgroundRight);
        // The first row starts at 11 + 37 = 48, right below the label. Nine rows stay above the
        // buttons at 565 as long as a row is no higher than 57 pixels: 48 + 9 * 57 = 561.
        row->move(0, LabelRecentProjects->y() + LabelRecentProjects->height() + i * row->height());
        row->show();
        mRows << row;
    }
}

void WindowSplash::grpCanvasBackgroundLeft_Paint(QPainter& g, const QSize& size) {
    g.fillRect(QRect(QPoint(0, 0), size), kitColor(ModuleGlobal::uiColour1_BlackWindowBackground));
    const QFont font = KitFont::named(70);
    const QFontMetricsF metrics(font);
    g.setFont(font);
    g.setPen(kitColor(ModuleGlobal::cTextColor));
    // This is the baseline, not the top of the text. Four fifths of the ascent stands in for the
    // height of the capitals, which centres them, and the title is then raised by 50. With an
    // ascent of 70 and a height of 600, (56 + 600) / 2 - 50 = 278.
    const int y = static_cast<int>((metrics.ascent() * 0.8 + size.height()) / 2.0 - 50.0);
    const QString title = QStringLiteral("Vardelos");
    const double w = metrics.horizontalAdvance(title);
    const double x = size.width() / 2.0 - w / 2.0;
    g.drawText(QPointF(x, y), title);

    // A marker over the letter "l": a stem rising 50 from the baseline under
    // a disc, in the colour of the day.
    const double p = metrics.horizontalAdvance(QStringLiteral("Varde"));
    const QColor accent = kitColor(ModuleGlobal::ui_ColorOfTheDay);
    g.setPen(Qt::NoPen);
    g.setBrush(accent);
    // Stem and disc share one centre line, since 5 + 6 / 2 and 16 / 2 are both 8. The disc reaches
    // from 52 to 36 above the baseline and so covers the top of the stem.
    g.fillRect(QRectF(x + p + 5, y - 50, 6, 50), accent);
    g.drawEllipse(QRectF(x + p, y - 52, 16, 16));
}

// Runs inside the button's Paint signal and draws in the button's own coordinates. The divider on
// the last column is what separates the two neighbouring buttons.
void WindowSplash::paintStartButton(IconSimpleBackgroundButton* button, QPainter& g, const QString& text,
                                    bool divider) {
    const int w = button->width();
    const int h = button->height();
    // Smoothing would spread the one-pixel lines over two rows or columns, so it is off for the
    // lines and on again for the text.
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(kitColor(ModuleGlobal::uiColour5_ButtonCancel), 1));
    g.drawLine(0, 0, w, 0);
    if (divider)
        g.drawLine(w - 1, 0, w - 1, h);
    g.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = KitFont::system(18);
    const QFontMetricsF metrics(font);
    g.setFont(font);
    g.setPen(kitColor(button->mHighlight ? ModuleGlobal::ui_ColorOfTheDay : ModuleGlobal::cTextColor));
    const double x = w / 2.0 - metrics.horizontalAdvance(text) / 2.0;
    const int y = static_cast<int>((metrics.ascent() * 0.8 + h) / 2.0);
    g.drawText(QPointF(x, y), text);
}

// paintStartButton picks the text colour from mHighlight, so the change shows only after the
// requested repaint.
void WindowSplash::followPointer(IconSimpleBackgroundButton* button, int x, int y) {
    button->mHighlight = button->isStrictlyInside(x, y);
    button->update();
}

// A release outside the button cancels the press, and nothing is touched.
void WindowSplash::LeftButtonNew_PressedUp(bool inside) {
    if (!inside)
        return;
    forgetEmptyProjectChanges();
    // When fileNewMenu returns false the window stays open. On success the flag goes up before
    // close(), or closeEvent would refuse the close and ask the application to quit.
    if (AppObject::instance().fileNewMenu()) {
        closingFromHost = true;
        close();
    }
}

void WindowSplash::RightButtonOpen_PressedUp(bool inside) {
    if (!inside)
        return;
    ModuleGlobal::log(RightButtonOpen->objectName() + QStringLiteral("Mouse Up"));
    forgetEmptyProjectChanges();
    // The main window closes this window when it opens; after a cancelled
    // dialog it simply stays.
    AppObject::instance().fileOpenMenu();
}

// The names here must match those handled in handleMenuItem.
bool WindowSplash::hasMenuHandler(const QString& itemName) const {
    return itemName == QLatin1String("FileNewProject") || itemName == QLatin1String("FileOpenProject");
}

// The result says whether the item name is known, not whether a project was started:
// FileNewProject returns true even when fileNewMenu returned false.
bool WindowSplash::handleMenuItem(const QString& itemName) {
    if (itemName == QLatin1String("FileNewProject")) {
        if (AppObject::instance().fileNewMenu()) {
            closingFromHost = true;
            close();
        }
        return true;
    }
    if (itemName == QLatin1String("FileOpenProject")) {
        // Like the button: the window stays when the dialog is cancelled, so
        // the application always keeps a window.
        AppObject::instance().fileOpenMenu();
        return true;
    }
    return false;
}

void WindowSplash::closeEvent(QCloseEvent* event) {
    if (closingFromHost || App().Quitting) {
        event->accept();
        return;
    }
    // The start window is the last window: closing it quits the application.
    event->ignore();
    // The zero timer lets the ignored close event finish before the quit request runs. The lambda
    // captures nothing and is tied to qApp, so it does not depend on this window still existing.
    QTimer::singleShot(0, qApp, [] { AppObject::instance().requestQuit(); });
}

void WindowSplash::mousePressEvent(QMouseEvent* event) {
    // A click on the window itself takes the focus from every control.
    setFocus(Qt::MouseFocusReason);
    QMainWindow::mousePressEvent(event);
}

void StartWindowHost::showStartWindow() {
    if (mWindow && mWindow->isVisible()) {
        mWindow->raise();
        mWindow->activateWindow();
        return;
    }
    mWindow = new WindowSplash();
    // The size follows from the fixed 900 by 600 content and is then locked, so the user cannot
    // resize the window.
    mWindow->adjustSize();
    mWindow->setFixedSize(mWindow->size());
    // The centring uses the frame, title bar included, and the screen area left free by panels and
    // task bars. Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = mWindow->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mWindow->move(frame.topLeft());
    }
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

void StartWindowHost::closeStartWindow() {
    if (!mWindow)
        return;
    mWindow->closingFromHost = true;
    mWindow->close();
    // Deletion on close is deferred, so the object can outlive close() for a moment. Clearing the
    // pointer makes isStartWindowOpen() answer false at once and lets the next showStartWindow()
    // build a fresh window.
    mWindow.clear();
}

bool StartWindowHost::isStartWindowOpen() const {
    return mWindow && mWindow->isVisible();
}
