/*
 * Builds the preferences window in code, shows the values of the shared preferences object in its
 * controls and writes each change back into that object. A press or an edited field runs a handler
 * that stores the value; some handlers also write the file, restart the auto-backup or update the
 * main window at once. The rest reaches the file when the window closes. Loading is not one-way:
 * filling a number field runs its change handler, which stores the amount again. The constructor's
 * order therefore matters: build the controls, connect them, then set their options and load the
 * values.
 */
#include "preferences/WindowPreferences.h"

#include "controls/SecondaryMenuBar.h"
#include "controls/Appearance.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/autobackup/ProcessAutoSave.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ShellPath.h"
#include "core/preferences/XmlWritePrefs.h"
#include "preferences/IFolderChooser.h"
#include "preferences/IPreferencesMainWindow.h"
#include "preferences/LeadingNumber.h"
#include "preferences/PreferencesCanvas.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace {

// Cleared automatically when the window deletes itself on closing, so a later instance() call
// makes a new window.
QPointer<WindowPreferences> s_instance;

// Serves both as the button's option text and as the value stored in pAutoBackupLocation, so
// changing it would make stored preferences stop matching.
const QString kCustomLocation = QStringLiteral("Custom Location");

bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A whole amount from a field's text, its fraction dropped toward zero.
qint64 wholeAmount(const QString& text) {
    // "12.9" gives 12, "-3.7" gives -3, and empty text gives 0.
    const double value = std::trunc(leadingNumber(text));
    // Converting a double outside the range of qint64 is undefined, so the value is limited first.
    // Doubles represent whole numbers of this size exactly.
    constexpr double limit = 1e15;
    if (value > limit)
        return static_cast<qint64>(limit);
    if (value < -limit)
        return static_cast<qint64>(-limit);
    return static_cast<qint64>(value);
}

enum class LabelAlign { Left, Right, Centre };

// Sets the text colour for each palette group, because a disabled label such as Label8 draws with
// the Disabled group and would otherwise fall back to the style's colour.
QLabel* makeLabel(QWidget* parent, int x, int y, int w, int h, const QString& text, int pixelSize,
                  ModuleGlobal::Color colour, LabelAlign align = LabelAlign::Left) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    label->setFont(KitFont::named(pixelSize));
    QPalette pal = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::WindowText, kitColor(colour));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, kitColor(colour, 50));
    label->setPalette(pal);
    Qt::Alignment a = Qt::AlignVCenter;
    a |= align == LabelAlign::Right    ? Qt::AlignRight
         : align == LabelAlign::Centre ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
    label->setAlignment(a);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// The parent owns the new control, and the position counts from the parent's corner, not the
// window's.
template <typename T> T* place(QWidget* parent, int x, int y, int w, int h) {
    auto* control = new T(parent);
    control->setGeometry(x, y, w, h);
    return control;
}

// The faint pill behind a number field.
void paintPill(QPainter& p, const QSize& size) {
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(ModuleGlobal::cTextColor, 90));
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 5, 5);
}

// The pattern and the length limit what can be typed. The patterns used here also accept empty
// text, so a field can be cleared before a new amount is entered; the change handlers must cope
// with that.
QLineEdit* makeField(QWidget* parent, int x, int y, int w, int h, const QString& pattern, int maxLength) {
    auto* field = new QLineEdit(QStringLiteral("1"), parent);
    field->setGeometry(x, y, w, h);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setFont(KitFont::system());
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: #EAEAEA; }"));
    field->setMaxLength(maxLength);
    // The validator is a child of the field and is deleted with it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

} // namespace

WindowPreferences* WindowPreferences::instance(QWidget* parent) {
    if (!s_instance)
        s_instance = new WindowPreferences(parent);
    return s_instance;
}

WindowPreferences* WindowPreferences::existing() {
    return s_instance;
}

// Event_Open comes last because it needs the controls, their connections and an existing
// preferences object. Loading before connecting would show the values without running the field
// handlers that setFieldText relies on.
WindowPreferences::WindowPreferences(QWidget* parent) : QDialog(parent) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::CopyWithNormalCopyPaste);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Preferrences"));
    setFixedSize(900, 662);
    if (!ModuleGlobal::mPreferences)
        ModuleGlobal::mPreferences = new XmlWritePrefs();
    buildForm();
    connectHandlers();
    Event_Open();
}

WindowPreferences::~WindowPreferences() = default;

// Looks the object up on each call, since RestoreDefaults replaces it and deletes the old one. A
// reference from here must not be kept across that call.
XmlWritePrefs& WindowPreferences::prefs() {
    return *ModuleGlobal::mPreferences;
}

// Places each control at fixed coordinates on the background canvas. Siblings created later lie on
// top of earlier ones, so the order of creation decides whether a field or its pill receives the
// clicks.
void WindowPreferences::buildForm() {
    using namespace ModuleGlobal;
    const Color text = cTextColor;
    auto* bg = grpCanvasBackground = new PreferencesCanvas(this, [](QPainter& p, const QSize& size) {
        // The same dark grey in the light appearance as in the dark one.
        p.fillRect(QRect(QPoint(0, 0), size), kitColor(uiColour2_DarkWindowBackground));
    });
    bg->setGeometry(0, 0, 900, 662);

    buttonAutoBackup = place<IconGenericCycleButton>(bg, 163, 81, 200, 32);
    Label7 = makeLabel(bg, 20, 84, 131, 25, QStringLiteral("Auto Backup Interval"), 14, text);
    buttonExitLoadDefaults = place<IconGenericButton>(bg, 20, 610, 140, 30);
    LabelAutoBackup1 = makeLabel(bg, 20, 128, 131, 25, QStringLiteral("Backups To Keep"), 14, text);
    LabelAutoBackup2 = makeLabel(bg, 20, 172, 131, 25, QStringLiteral("Backup Location"), 14, text);
    buttonAutoBackupNumber = place<IconGenericCycleButton>(bg, 163, 125, 200, 32);
    buttonAutoBackupLocation = place<IconGenericCycleButton>(bg, 163, 169, 200, 32);
    LabelBackupLocation =
        makeLabel(bg, 20, 209, 288, 48, QStringLiteral("Backup Location Filepath"), 14, text);
    LabelBackupLocation->setWordWrap(true);
    // Replaces the vertical centring from makeLabel, because a long path wraps and should start at
    // the top of the label.
    LabelBackupLocation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A path is shown letter for letter; with automatic detection, one that contains something
    // like a tag could be drawn as rich text.
    LabelBackupLocation->setTextFormat(Qt::PlainText);
    buttonChooseLocation = place<IconGenericButton>(bg, 320, 213, 43, 32);
    buttonBackupNow = place<IconGenericButton>(bg, 163, 257, 200, 30);
    buttonAutoBackupOnOff = place<IconGenericCycleButton>(bg, 163, 37, 200, 32);
    Label11 = makeLabel(bg, 448, 262, 278, 25, QStringLiteral("ARROW KEY SKIP TIMING"), 18, text);
    Label12 =
        makeLabel(bg, 448, 292, 220, 25, QStringLiteral("←→ Arrows Left/Right"), 14, text, LabelAlign::Right);
    Label13 = makeLabel(bg, 448, 337, 220, 25, QStringLiteral("⇧←→ Shift Arrows Left/Right"), 14, text,
                        LabelAlign::Right);
    Label14 = makeLabel(bg, 433, 378, 235, 25, QStringLiteral("Ctrl←→ Ctrl Arrows Left/Right"), 14, text,
                        LabelAlign::Right);
    Canvas1 = new PreferencesCanvas(bg, paintPill);
    Canvas1->setGeometry(680, 292, 60, 30);
    // Its parent is the pill; the position is given in the window's terms.
    TextField1 = makeField(Canvas1, 694 - 680, 299 - 292, 32, 22, QStringLiteral("[0-9]{0,2}"), 2);
    Canvas2 = new PreferencesCanvas(bg, paintPill);
    Canvas2->setGeometry(680, 334, 60, 30);
    TextField3 = makeField(bg, 694, 382, 32, 22, QStringLiteral("[0-9]{0,2}"), 2);
    Canvas3 = new PreferencesCanvas(bg, paintPill);
    Canvas3->setGeometry(680, 375, 60, 30);
    // The third pill is made after its field; the field goes on top so that
    // clicks reach it, as in the other rows.
    TextField3->raise();
    buttonSkip1 = place<IconGenericCycleButton>(bg, 752, 292, 128, 30);
    buttonSkip2 = place<IconGenericCycleButton>(bg, 752, 334, 128, 30);
    buttonSkip3 = place<IconGenericCycleButton>(bg, 752, 375, 128, 30);
    Label15 = makeLabel(bg, 20, 12, 140, 25, QStringLiteral("AUTO BACKUP"), 18, text);
    Label17 = makeLabel(bg, 448, 12, 140, 25, QStringLiteral("VARDELOS"), 18, text);
    buttonLabelMarkersAtCreation = place<IconGenericCycleButton>(bg, 679, 37, 60, 32);
    Label3 = makeLabel(bg, 448, 40, 220, 25, QStringLiteral("Label Vardelos At Creation"), 14, text,
                       LabelAlign::Right);
    buttonAutoScrollCuelist = place<IconGenericCycleButton>(bg, 679, 81, 200, 32);
    Label1 = makeLabel(bg, 448, 84, 220, 25, QStringLiteral("Auto-scroll Vardelos List"), 14, text,
                       LabelAlign::Right);
    buttonClockColorChange = place<IconGenericCycleButton>(bg, 679, 169, 200, 32);
    Label2 = makeLabel(bg, 448, 172, 220, 25, QStringLiteral("Color Change Big Clock"), 14, text,
                       LabelAlign::Right);
    // Made after Canvas2, so it already lies above its pill and needs no raise() as the third
    // field does.
    TextField2 = makeField(bg, 694, 341, 32, 22, QStringLiteral("[0-9]{0,2}"), 2);
    Label18 = makeLabel(bg, 448, 415, 432, 25,
                        QStringLiteral("Hint: Hold Alt to additionally move the selected Vardelo"), 14,
                        uiColour4_ButtonSave, LabelAlign::Centre);
    buttonTrackDefaultFrameRate = place<IconGenericCycleButton>(bg, 679, 490, 200, 32);
    buttonTrackNumbering = place<IconGenericCycleButton>(bg, 679, 530, 200, 32);
    buttonShowOffset = place<IconGenericCycleButton>(bg, 679, 570, 200, 32);
    Label9 = makeLabel(bg, 451, 493, 220, 25, QStringLiteral("Default Frame Rate for new tracks"), 14, text,
                       LabelAlign::Right);
    Label6 = makeLabel(bg, 451, 533, 220, 25, QStringLiteral("Display Track Numbering"), 14, text,
                       LabelAlign::Right);
    Label16 = makeLabel(bg, 451, 465, 140, 25, QStringLiteral("TRACKS"), 18, text);
    Label4 = makeLabel(bg, 451, 573, 220, 25, QStringLiteral("Display Offset"), 14, text, LabelAlign::Right);
    buttonUseFadeTimesForMarkers = place<IconGenericCycleButton>(bg, 679, 213, 132, 32);
    Label8 = makeLabel(bg, 448, 216, 220, 25, QStringLiteral("Use Fade Timing"), 14, text, LabelAlign::Right);
    Label8->setEnabled(false);
    Canvas4 = new PreferencesCanvas(bg, paintPill);
    Canvas4->setGeometry(817, 213, 48, 32);
    // The pattern takes up to two digits and one decimal: "12.5", "3." and ".5" can be typed,
    // "12.34" cannot.
    TextField4 =
        makeField(Canvas4, 826 - 817, 220 - 213, 28, 25, QStringLiteral("[0-9]{0,2}(\\.[0-9]?)?"), 4);
    Label20 = makeLabel(bg, 869, 213, 14, 25, QStringLiteral("s"), 14, 0xAAAAAA);
    Label20->setEnabled(false);
    buttonPauseTrackForLabelEntry = place<IconGenericCycleButton>(bg, 752, 37, 128, 32);
    buttonSkipToStart = place<IconGenericCycleButton>(bg, 679, 610, 200, 32);
    Label21 = makeLabel(bg, 427, 614, 244, 25, QStringLiteral("Skip To Start When Changing Tracks"), 14, text,
                        LabelAlign::Right);
    buttonAutoCheckForUpdates = place<IconGenericCycleButton>(bg, 162, 495, 200, 32);
    Label19 = makeLabel(bg, 20, 465, 278, 25, QStringLiteral("UPDATES"), 18, text);
    Label5 = makeLabel(bg, 20, 498, 130, 25, QStringLiteral("Check For Updates"), 14, text);
    buttonVardeloRowHeight = place<IconGenericCycleButton>(bg, 679, 125, 200, 32);
    Label22 =
        makeLabel(bg, 448, 124, 220, 25, QStringLiteral("Vardelos Row Height"), 14, text, LabelAlign::Right);

    // The form's cycle buttons start in the kit's button blue.
    for (IconGenericCycleButton* b :
         {buttonAutoBackup, buttonAutoBackupNumber, buttonAutoBackupLocation, buttonAutoBackupOnOff,
          buttonSkip1, buttonSkip2, buttonSkip3, buttonLabelMarkersAtCreation, buttonAutoScrollCuelist,
          buttonClockColorChange, buttonTrackDefaultFrameRate, buttonTrackNumbering, buttonShowOffset,
          buttonUseFadeTimesForMarkers, buttonPauseTrackForLabelEntry, buttonSkipToStart,
          buttonAutoCheckForUpdates, buttonVardeloRowHeight})
        b->ButtonColor = kDefaultButtonColor;

    // The push buttons' own set-up.
    buttonExitLoadDefaults->Caption = QStringLiteral("Restore Default");
    buttonExitLoadDefaults->ButtonColor = uiColour6_ButtonDelete;
    buttonChooseLocation->Caption = QStringLiteral("...");
    buttonChooseLocation->ButtonColor = uiColour5_ButtonCancel;
    buttonBackupNow->Caption = QStringLiteral("Test Backup File Now");
    buttonBackupNow->ButtonColor = uiColour5_ButtonCancel;

    // Only the four number fields take the keyboard focus, in this order.
    setTabOrder(TextField1, TextField2);
    setTabOrder(TextField2, TextField3);
    setTabOrder(TextField3, TextField4);
    // A focused field gets key presses before the window does, so the filter is what lets the
    // closing keys work while typing.
    for (QLineEdit* field : {TextField1, TextField2, TextField3, TextField4})
        field->installEventFilter(this);
}

// Ties each control to its handler. It must run once per window, since a second run would make
// each press call its handler twice.
void WindowPreferences::connectHandlers() {
    // The signal carries the text of the chosen option, which the small lambda passes to the given
    // member function. With the window as context object, the connection ends when the window is
    // destroyed.
    const auto cycle = [this](IconGenericCycleButton* b, void (WindowPreferences::*handler)(const QString&)) {
        connect(b, &IconGenericCycleButton::Pressed, this,
                [this, handler](const QString& o) { (this->*handler)(o); });
    };
    cycle(buttonAutoBackupOnOff, &WindowPreferences::buttonAutoBackupOnOff_Pressed);
    cycle(buttonAutoBackup, &WindowPreferences::buttonAutoBackup_Pressed);
    cycle(buttonAutoBackupNumber, &WindowPreferences::buttonAutoBackupNumber_Pressed);
    cycle(buttonAutoBackupLocation, &WindowPreferences::buttonAutoBackupLocation_Pressed);
    cycle(buttonLabelMarkersAtCreation, &WindowPreferences::buttonLabelMarkersAtCreation_Pressed);
    cycle(buttonPauseTrackForLabelEntry, &WindowPreferences::buttonPauseTrackForLabelEntry_Pressed);
    cycle(buttonAutoScrollCuelist, &WindowPreferences::buttonAutoScrollCuelist_Pressed);
    cycle(buttonVardeloRowHeight, &WindowPreferences::buttonVardeloRowHeight_Pressed);
    cycle(buttonClockColorChange, &WindowPreferences::buttonClockColorChange_Pressed);
    cycle(buttonUseFadeTimesForMarkers, &WindowPreferences::buttonUseFadeTimesForMarkers_Pressed);
    cycle(buttonTrackDefaultFrameRate, &WindowPreferences::buttonTrackDefaultFrameRate_Pressed);
    cycle(buttonTrackNumbering, &WindowPreferences::buttonTrackNumbering_Pressed);
    cycle(buttonShowOffset, &WindowPreferences::buttonShowOffset_Pressed);
    cycle(buttonSkipToStart, &WindowPreferences::buttonSkipToStart_Pressed);
    cycle(buttonAutoCheckForUpdates, &WindowPreferences::buttonAutoCheckForUpdates_Pressed);
    cycle(buttonSkip1, &WindowPreferences::buttonSkip1_Pressed);
    cycle(buttonSkip2, &WindowPreferences::buttonSkip2_Pressed);
    cycle(buttonSkip3, &WindowPreferences::buttonSkip3_Pressed);
    connect(buttonChooseLocation, &IconGenericButton::Pressed, this,
            &WindowPreferences::buttonChooseLocation_Pressed);
    connect(buttonBackupNow, &IconGenericButton::Pressed, this, &WindowPreferences::buttonBackupNow_Pressed);
    connect(buttonExitLoadDefaults, &IconGenericButton::Pressed, this,
            &WindowPreferences::buttonExitLoadDefaults_Pressed);
    // Connected after the form is built: the fields' initial "1" never
    // reaches the preferences.
    connect(TextField1, &QLineEdit::textChanged, this, &WindowPreferences::TextField1_TextChange);
    connect(TextField2, &QLineEdit::textChanged, this, &WindowPreferences::TextField2_TextChange);
    connect(TextField3, &QLineEdit::textChanged, this, &WindowPreferences::TextField3_TextChange);
    connect(TextField4, &QLineEdit::textChanged, this, &WindowPreferences::TextField4_TextChange);
}

// ---- window events ----

void WindowPreferences::Event_Open() {
    ModuleGlobal::ForceDarkMode(this);
    // The backup timer rests while the window is open; the window's closing
    // sets it up again.
    autoSaveTimerOff();
    // The options must be in place before loading, because LoadPrefsToWindow selects them by their
    // texts.
    ConfigureSpecialButtons();
    LoadPrefsToWindow();
}

// Reached from both closeEvent and done, which may both run for one closing; m_closed lets the
// work happen once.
void WindowPreferences::Event_Close() {
    if (m_closed)
        return;
    m_closed = true;
    // The order counts: the three skip rows are stored first, the file then receives them, and the
    // auto-backup starts again from the finished settings.
    CalculateSkipSettings(0);
    writePrefs();
    ModuleGlobal::ProcessAutoSave(false);
}

// Returns true when the key closed the window, so that the caller does not pass it on to QDialog.
bool WindowPreferences::Event_KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->text() == QString(QChar(27)) ||
        event->matches(QKeySequence::Close)) {
        close();
        return true;
    }
    return false;
}

void WindowPreferences::closeEvent(QCloseEvent* event) {
    Event_Close();
    QDialog::closeEvent(event);
}

// Covers the ways out that end in done() without a close event, so that the settings are written
// for them as well.
void WindowPreferences::done(int result) {
    Event_Close();
    QDialog::done(result);
}

void WindowPreferences::keyPressEvent(QKeyEvent* event) {
    if (!Event_KeyDown(event))
        QDialog::keyPressEvent(event);
}

bool WindowPreferences::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends a shortcut override before the key press. Accepting it makes the key arrive as an
    // ordinary press instead of firing a shortcut; that press then closes the window and is
    // consumed.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool closeKey = key->key() == Qt::Key_Escape || key->matches(QKeySequence::Close);
        if (closeKey) {
            // Neither key reaches the field.
            if (event->type() == QEvent::KeyPress)
                Event_KeyDown(key);
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- methods ----

void WindowPreferences::autoSaveTimerOff() {
    // Without a host there is no timer to stop, and the call does nothing.
    if (IAutoBackupHost* host = AutoBackup::host())
        host->autoSaveTimerOff();
}

void WindowPreferences::writePrefs() {
    prefs().writeXMLPrefs();
}

void WindowPreferences::AutoBackupLocationVisability(bool visible) {
    LabelBackupLocation->setVisible(visible);
    buttonChooseLocation->setVisible(visible);
}

// Gives each cycle button its option texts. LoadPrefsToWindow and the press handlers find their
// options by these texts, so a changed text must be changed there too.
void WindowPreferences::ConfigureSpecialButtons() {
    const QStringList enabled = {QStringLiteral("Enabled"), QStringLiteral("Disabled")};
    const QStringList yesNo = {QStringLiteral("Yes"), QStringLiteral("No")};
    // "Frames" must stay first: CalculateSkipSettings takes OptionIndex 0 as frames and any other
    // index as seconds.
    const QStringList units = {QStringLiteral("Frames"), QStringLiteral("Seconds")};
    buttonAutoScrollCuelist->InitCycleButton(enabled, 0);
    buttonClockColorChange->InitCycleButton(enabled, 0);
    buttonShowOffset->InitCycleButton(enabled, 1);
    buttonUseFadeTimesForMarkers->InitCycleButton(enabled, 1);
    buttonLabelMarkersAtCreation->InitCycleButton(yesNo, 0);
    buttonSkipToStart->InitCycleButton(yesNo, 0);
    buttonPauseTrackForLabelEntry->InitCycleButton(
        {QStringLiteral("Pause Track"), QStringLiteral("Keep Playing")}, 0);
    buttonVardeloRowHeight->InitCycleButton({QStringLiteral("Double"), QStringLiteral("Single")}, 0);
    buttonSkip1->InitCycleButton(units, 0);
    buttonSkip2->InitCycleButton(units, 0);
    buttonSkip3->InitCycleButton(units, 0);
    buttonAutoCheckForUpdates->InitCycleButton({QStringLiteral("Automatically"), QStringLiteral("Never")}, 0);
    buttonAutoBackupOnOff->InitCycleButton(
        {QStringLiteral("Auto Backup Disabled"), QStringLiteral("Auto Backup Enabled")}, 0);
    // The interval is kept in seconds, so these texts are translated both ways: 60, 300 and 900
    // here stand for 1, 5 and 15 minutes.
    buttonAutoBackup->InitCycleButton(
        {QStringLiteral("1 Minute"), QStringLiteral("5 Minutes"), QStringLiteral("15 Minutes")}, 1);
    AutoBackupLocationVisability(false);
    // These texts are read back as numbers by wholeAmount, so each must begin with its number.
    buttonAutoBackupNumber->InitCycleButton(
        {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10")}, 1);
    // The chosen text itself is stored in pAutoBackupLocation and later selected again unchanged.
    buttonAutoBackupLocation->InitCycleButton({QStringLiteral("'Backups' Subfolder"), kCustomLocation}, 1);
    // pTrackNumbering likewise holds one of these texts, and the main window's prefixes are made
    // from it.
    buttonTrackNumbering->InitCycleButton({QStringLiteral("No Prefix"), QStringLiteral("'1.' Track Name"),
                                           QStringLiteral("'[1]' Track Name"),
                                           QStringLiteral("'1-' Track Name")},
                                          1);
    buttonTrackDefaultFrameRate->InitCycleButton({QStringLiteral("1/1000"), QStringLiteral("30 FPS"),
                                                  QStringLiteral("25 FPS"), QStringLiteral("24 FPS")},
                                                 1);

    // The three skip units and the pause button keep the blue from buildForm, and the on/off
    // button gets its colour from LoadPrefsToWindow; the others turn grey here.
    for (IconGenericCycleButton* b :
         {buttonAutoScrollCuelist, buttonAutoBackup, buttonClockColorChange, buttonLabelMarkersAtCreation,
          buttonShowOffset, buttonTrackNumbering, buttonUseFadeTimesForMarkers, buttonAutoBackupNumber,
          buttonAutoBackupLocation, buttonAutoCheckForUpdates, buttonTrackDefaultFrameRate, buttonSkipToStart,
          buttonVardeloRowHeight})
        b->ButtonColor = kPressedGrey;
    for (IconGenericCycleButton* b : findChildren<IconGenericCycleButton*>())
        b->update();
}

// A stored value that matches no option is logged and not corrected, for example a backup number
// of 7, which the button does not offer.
void WindowPreferences::selectOption(IconGenericCycleButton* button, const QString& text,
                                     const char* buttonName) {
    if (!button->SetToOption(text))
        ModuleGlobal::log(QString::fromLatin1(buttonName) + QStringLiteral(" setting error"));
}

// Makes sure the field's handler runs exactly once. Qt sends no change signal when the text stays
// the same, yet the handler may still have work: a row going from 10 frames to 10 seconds shows
// "10" both times, but must be stored under the other unit.
void WindowPreferences::setFieldText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        field->setText(text); // its text-change handler runs
        return;
    }
    if (field == TextField1)
        TextField1_TextChange();
    else if (field == TextField2)
        TextField2_TextChange();
    else if (field == TextField3)
        TextField3_TextChange();
    else if (field == TextField4)
        TextField4_TextChange();
}

// Shows one skip row from its pair of stored amounts. Frames are looked at first, so they win
// should both be above zero.
void WindowPreferences::loadSkipRow(int row) {
    const XmlWritePrefs& p = prefs();
    // The amounts are copied, not referenced, because setting the field below runs
    // CalculateSkipSettings, which writes to the same members.
    const qint64 frames = row == 1 ? p.pSkipFrames1 : row == 2 ? p.pSkipFrames2 : p.pSkipFrames3;
    const qint64 seconds = row == 1 ? p.pSkipSeconds1 : row == 2 ? p.pSkipSeconds2 : p.pSkipSeconds3;
    IconGenericCycleButton* unit = row == 1 ? buttonSkip1 : row == 2 ? buttonSkip2 : buttonSkip3;
    QLineEdit* field = row == 1 ? TextField1 : row == 2 ? TextField2 : TextField3;
    const char* name = row == 1 ? "buttonSkip1" : row == 2 ? "buttonSkip2" : "buttonSkip3";
    // The unit first: the field's text-change handler stores the amount
    // under the unit shown.
    if (frames > 0) {
        selectOption(unit, QStringLiteral("Frames"), name);
        setFieldText(field, QString::number(frames));
    } else if (seconds > 0) {
        selectOption(unit, QStringLiteral("Seconds"), name);
        setFieldText(field, QString::number(seconds));
    } else {
        // The fallbacks: 10 frames, 1 second, 1 frame.
        selectOption(unit, row == 2 ? QStringLiteral("Seconds") : QStringLiteral("Frames"), name);
        // These fallbacks agree with those of CalculateSkipSettings, so a row with no amount shows
        // the step that is really stored for it.
        setFieldText(field, row == 1 ? QStringLiteral("10") : QStringLiteral("1"));
    }
}

// Brings the whole window in line with the preferences object. Handlers whose change also shows or
// hides other controls call it again after storing, so it must give the same result when repeated.
void WindowPreferences::LoadPrefsToWindow() {
    using namespace ModuleGlobal;
    XmlWritePrefs& p = prefs();
    // Decides three things below: which path the label shows, whether the path row is visible, and
    // where the test button stands.
    const bool custom = sameText(p.pAutoBackupLocation, kCustomLocation);

    // 1-4: the auto-backup set-up.
    if (p.pAutoBackupIsRunning) {
        selectOption(buttonAutoBackupOnOff, QStringLiteral("Auto Backup Enabled"), "buttonAutoBackupOnOff");
        buttonAutoBackupOnOff->ButtonColor = uiColour4_ButtonSave;
    } else {
        selectOption(buttonAutoBackupOnOff, QStringLiteral("Auto Backup Disabled"), "buttonAutoBackupOnOff");
        buttonAutoBackupOnOff->ButtonColor = uiColour6_ButtonDelete;
    }
    buttonAutoBackupOnOff->update();
    // An interval other than these three leaves the button on the option it already shows.
    if (p.pAutoBackupIntervalSeconds == 60)
        selectOption(buttonAutoBackup, QStringLiteral("1 Minute"), "buttonAutoBackup");
    else if (p.pAutoBackupIntervalSeconds == 300)
        selectOption(buttonAutoBackup, QStringLiteral("5 Minutes"), "buttonAutoBackup");
    else if (p.pAutoBackupIntervalSeconds == 900)
        selectOption(buttonAutoBackup, QStringLiteral("15 Minutes"), "buttonAutoBackup");
    selectOption(buttonAutoBackupLocation, p.pAutoBackupLocation, "buttonAutoBackupLocation");
    selectOption(buttonAutoBackupNumber, QString::number(p.pAutoBackupNumber), "buttonAutoBackupNumber");

    // 5-7: the backup path label.
    SystemLog::info(QStringLiteral("mPreferences.pAutoBackupLocationShellPath = ") +
                    p.pAutobackupLocationShellPath);
    // Without a chosen folder, or without an open project in the other case, the label keeps its
    // earlier text.
    if (custom && !AutoBackupFolderItem.isEmpty()) {
        const QString path = QDir::toNativeSeparators(AutoBackupFolderItem);
        LabelBackupLocation->setText(path);
        SystemLog::info(QStringLiteral("LABEL SET TO: = ") + path);
    } else if (!custom && !globalDbFile.isEmpty()) {
        // The default folder lies beside the project file: "/shows/tour.db" gives
        // "/shows/Backups".
        LabelBackupLocation->setText(QDir::toNativeSeparators(
            QFileInfo(globalDbFile).absoluteDir().filePath(QStringLiteral("Backups"))));
    }
    // Must follow the text change, since it also copies the label's text into the tooltip.
    SetFolderLabelColour();

    // 8-9: the test button and the path row.
    buttonBackupNow->setVisible(p.pAutoBackupIsRunning);
    AutoBackupLocationVisability(custom);
    // The test button moves up into the place of the hidden path row: with that row at 213, it
    // stands at 258 for a custom location and at 213 otherwise.
    buttonBackupNow->move(buttonBackupNow->x(), buttonChooseLocation->y() + (custom ? 45 : 0));

    // 10-16.
    selectOption(buttonAutoScrollCuelist,
                 p.pAutoScrollCuelist ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
                 "buttonAutoScrollCuelist");
    // Only 20 counts as single height; any other stored value is shown as "Double", which the
    // press handler stores as 30.
    selectOption(buttonVardeloRowHeight,
                 p.pRowHeight == 20 ? QStringLiteral("Single") : QStringLiteral("Double"),
                 "buttonVardeloRowHeight");
    selectOption(buttonClockColorChange,
                 p.pClockColorChange ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
                 "buttonClockColorChange");
    selectOption(buttonLabelMarkersAtCreation,
                 p.pLabelMarkersAtCreation ? QStringLiteral("Yes") : QStringLiteral("No"),
                 "buttonLabelMarkersAtCreation");
    // Pausing for label entry has a meaning only while labels are asked for at creation, so its
    // button follows that setting.
    buttonPauseTrackForLabelEntry->setVisible(p.pLabelMarkersAtCreation);
    selectOption(buttonPauseTrackForLabelEntry,
                 p.pPausePlaybackForLabelEntry ? QStringLiteral("Pause Track")
                                               : QStringLiteral("Keep Playing"),
                 "buttonPauseTrackForLabelEntry");
    selectOption(buttonShowOffset, p.pShowOffset ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
                 "buttonShowOffset");
    selectOption(buttonAutoCheckForUpdates,
                 p.pCheckForUpdatesAutomatically ? QStringLiteral("Automatically") : QStringLiteral("Never"),
                 "buttonAutoCheckForUpdates");

    // 17: fade timing and the default fade.
    if (p.pUseFadeTimesForMarkers) {
        selectOption(buttonUseFadeTimesForMarkers, QStringLiteral("Enabled"), "buttonUseFadeTimesForMarkers");
        // Through the field's handler the shown text is read back into pUseFadeTimeDefault, so the
        // default fade takes the precision of the display.
        setFieldText(TextField4, p.cFadeTimeDisplay());
        TextField4->setVisible(true);
    } else {
        selectOption(buttonUseFadeTimesForMarkers, QStringLiteral("Disabled"),
                     "buttonUseFadeTimesForMarkers");
        // Hiding the field leaves pUseFadeTimeDefault as it is, so the amount returns when fade
        // timing is enabled again.
        TextField4->setVisible(false);
    }

    // 18-19.
    selectOption(buttonTrackNumbering, p.pTrackNumbering, "buttonTrackNumbering");
    // The rate is stored as a plain number, 1000 standing for "1/1000". Another value leaves the
    // button as it is, without a log entry.
    switch (p.pTrackDefaultFrameRate) {
    case 1000:
        buttonTrackDefaultFrameRate->SetToOption(QStringLiteral("1/1000"));
        break;
    case 30:
        buttonTrackDefaultFrameRate->SetToOption(QStringLiteral("30 FPS"));
        break;
    case 25:
        buttonTrackDefaultFrameRate->SetToOption(QStringLiteral("25 FPS"));
        break;
    case 24:
        buttonTrackDefaultFrameRate->SetToOption(QStringLiteral("24 FPS"));
        break;
    default:
        break;
    }

    // 20-21. The rows store what they show through their fields' handlers,
    // so the preferences object is read again for each row.
    loadSkipRow(1);
    loadSkipRow(2);
    loadSkipRow(3);
    selectOption(buttonSkipToStart,
                 prefs().pSkipToStartOnTrackChange ? QStringLiteral("Yes") : QStringLiteral("No"),
                 "buttonSkipToStart");
}

void WindowPreferences::SetFolderLabelColour() {
    using namespace ModuleGlobal;
    // Warns when the chosen custom folder no longer exists. The default location and an unset
    // folder never count as missing.
    const bool missing = sameText(prefs().pAutoBackupLocation, kCustomLocation) &&
                         !AutoBackupFolderItem.isEmpty() && !QFileInfo::exists(AutoBackupFolderItem);
    QPalette pal = LabelBackupLocation->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::WindowText, kitColor(missing ? uiColour6_ButtonDelete : cTextColor));
    LabelBackupLocation->setPalette(pal);
    // A long path may not fit into the label, so the tooltip repeats it.
    LabelBackupLocation->setToolTip(LabelBackupLocation->text());
}

// Rows 1 to 3 store that row, 0 stores all three, and any other number merely repaints the step
// buttons. The amounts come from the fields and the units from the buttons, so both must be set
// before the call.
void WindowPreferences::CalculateSkipSettings(qint64 row) {
    const auto recompute = [this](int n) {
        XmlWritePrefs& p = prefs();
        QLineEdit* field = n == 1 ? TextField1 : n == 2 ? TextField2 : TextField3;
        IconGenericCycleButton* unit = n == 1 ? buttonSkip1 : n == 2 ? buttonSkip2 : buttonSkip3;
        // These are references into the preferences object, so the assignments below change the
        // stored row directly.
        qint64& frames = n == 1 ? p.pSkipFrames1 : n == 2 ? p.pSkipFrames2 : p.pSkipFrames3;
        qint64& seconds = n == 1 ? p.pSkipSeconds1 : n == 2 ? p.pSkipSeconds2 : p.pSkipSeconds3;
        const qint64 amount = wholeAmount(field->text());
        if (amount > 0) {
            // One member of the pair is always zeroed: "5" with "Seconds" stores 0 frames and 5
            // seconds. loadSkipRow relies on this to tell which unit was chosen.
            if (unit->OptionIndex == 0) {
                frames = amount;
                seconds = 0;
            } else {
                frames = 0;
                seconds = amount;
            }
        } else {
            // The row's fallback; the field goes on showing what was typed.
            frames = n == 2 ? 0 : n == 1 ? 10 : 1;
            // An empty field or "0" in row 1 stores 10 frames, in row 2 one second and in row 3
            // one frame, so a step is never zero, even while the user is retyping it.
            seconds = n == 2 ? 1 : 0;
        }
        // Repainted after storing, because the buttons show the step sizes just changed.
        PreferencesMainWindow::get().repaintStepButtons();
    };
    if (row >= 1 && row <= 3) {
        recompute(static_cast<int>(row));
        return;
    }
    if (row == 0) {
        recompute(1);
        recompute(2);
        recompute(3);
    }
    PreferencesMainWindow::get().repaintStepButtons();
}

// Replaces the whole preferences object with a new one instead of resetting its members, and
// carries over just the recent files and the file's location. References to the old object are
// invalid afterwards.
void WindowPreferences::RestoreDefaults() {
    XmlWritePrefs* old = ModuleGlobal::mPreferences;
    auto* fresh = new XmlWritePrefs();
    fresh->pRecentFiles = old->pRecentFiles;
    // The file stays the one the preferences were read from.
    fresh->pXMLPrefsLocation = old->pXMLPrefsLocation;
    // The pointer moves to the new object before the old one is deleted, so prefs() never returns
    // a deleted object.
    ModuleGlobal::mPreferences = fresh;
    delete old;
    writePrefs();
    // The timer is stopped and set up again last, so that it follows the default settings and not
    // the earlier ones.
    autoSaveTimerOff();
    LoadPrefsToWindow();
    ModuleGlobal::ProcessAutoSave(false);
}

// Flips the stored value and ignores the option the button has moved to. LoadPrefsToWindow then
// sets the button's text and colour from the result, so the two cannot drift apart.
void WindowPreferences::ToggleAutobackupSwitch() {
    prefs().pAutoBackupIsRunning = !prefs().pAutoBackupIsRunning;
    writePrefs();
    LoadPrefsToWindow();
    ModuleGlobal::ProcessAutoSave(false);
}

// ---- handlers: auto-backup ----

void WindowPreferences::buttonAutoBackupOnOff_Pressed(const QString&) {
    ToggleAutobackupSwitch();
}

void WindowPreferences::buttonAutoBackup_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    autoSaveTimerOff();
    qint64 seconds = 0;
    if (sameText(option, QStringLiteral("1 Minute")))
        seconds = 60;
    else if (sameText(option, QStringLiteral("5 Minutes")))
        seconds = 300;
    else if (sameText(option, QStringLiteral("15 Minutes")))
        seconds = 900;
    else
        return;
    // The file is written before the auto-backup is set up again with the new interval.
    prefs().pAutoBackupIntervalSeconds = seconds;
    writePrefs();
    ModuleGlobal::ProcessAutoSave(false);
}

void WindowPreferences::buttonAutoBackupNumber_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    autoSaveTimerOff();
    // The option's text is the number itself: "10" is stored as 10.
    prefs().pAutoBackupNumber = wholeAmount(option);
    writePrefs();
    ModuleGlobal::ProcessAutoSave(false);
}

void WindowPreferences::buttonAutoBackupLocation_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    autoSaveTimerOff();
    prefs().pAutoBackupLocation = option;
    writePrefs();
    ModuleGlobal::ProcessAutoSave(false);
    // The location decides the path label, the path row and the test button's position, so the
    // window is loaded again.
    LoadPrefsToWindow();
}

void WindowPreferences::buttonChooseLocation_Pressed() {
    FolderChooserRequest request;
    request.title = QStringLiteral("Choose Backup Location");
    request.prompt = QStringLiteral("Choose Backup Location");
    request.acceptLabel = QStringLiteral("Choose");
    request.startFolder = ModuleGlobal::AutoBackupFolderItem;
    const QString folder = FolderChooser::get().chooseFolder(request);
    // An empty answer means no folder was chosen; the earlier folder and the file stay as they
    // are.
    if (folder.isEmpty())
        return;
    // Cleaning removes detours and a trailing slash: "/shows/old/../new/" becomes "/shows/new".
    ModuleGlobal::AutoBackupFolderItem = QDir::cleanPath(folder);
    // The folder is kept in two forms that must change together: the plain path in the global for
    // use here, and the escaped one in the preferences.
    prefs().pAutobackupLocationShellPath = ShellPath::escape(ModuleGlobal::AutoBackupFolderItem);
    writePrefs();
    ModuleGlobal::ProcessAutoSave(false);
    // Shows the new path and recolours the label, which may have been marked for a missing folder.
    LoadPrefsToWindow();
}

void WindowPreferences::buttonBackupNow_Pressed() {
    ModuleGlobal::log(QStringLiteral("Backup Now Pressed"));
    writePrefs();
    // The flag is raised before the pass, so the requested backup starts with changes marked as
    // pending even if nothing was edited. The argument true sets this call apart from the others
    // here, which pass false.
    ModuleGlobal::AutoBackupChangesToSave = true;
    ModuleGlobal::ProcessAutoSave(true);
}

void WindowPreferences::buttonExitLoadDefaults_Pressed() {
    RestoreDefaults();
}

// ---- handlers: general settings ----

void WindowPreferences::buttonLabelMarkersAtCreation_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    // Like most general settings, this changes the object in memory, and Event_Close writes it to
    // the file.
    prefs().pLabelMarkersAtCreation = sameText(option, QStringLiteral("Yes"));
    buttonPauseTrackForLabelEntry->setVisible(prefs().pLabelMarkersAtCreation);
}

void WindowPreferences::buttonPauseTrackForLabelEntry_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pPausePlaybackForLabelEntry = sameText(option, QStringLiteral("Pause Track"));
}

void WindowPreferences::buttonAutoScrollCuelist_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pAutoScrollCuelist = sameText(option, QStringLiteral("Enabled"));
}

void WindowPreferences::buttonVardeloRowHeight_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    // The preference is set first and then handed to the main window, so the open marker list
    // changes height at once.
    prefs().pRowHeight = sameText(option, QStringLiteral("Double")) ? 30 : 20;
    PreferencesMainWindow::get().setMarkerRowHeight(prefs().pRowHeight);
}

void WindowPreferences::buttonClockColorChange_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pClockColorChange = sameText(option, QStringLiteral("Enabled"));
}

void WindowPreferences::buttonUseFadeTimesForMarkers_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pUseFadeTimesForMarkers = sameText(option, QStringLiteral("Enabled"));
    // Loading again shows or hides the default fade field according to the new setting.
    LoadPrefsToWindow();
}

void WindowPreferences::buttonTrackDefaultFrameRate_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    // The texts are mapped to plain numbers, the reverse of the switch in LoadPrefsToWindow; a
    // text outside these four leaves the stored rate alone.
    if (sameText(option, QStringLiteral("1/1000")))
        prefs().pTrackDefaultFrameRate = 1000;
    else if (sameText(option, QStringLiteral("30 FPS")))
        prefs().pTrackDefaultFrameRate = 30;
    else if (sameText(option, QStringLiteral("25 FPS")))
        prefs().pTrackDefaultFrameRate = 25;
    else if (sameText(option, QStringLiteral("24 FPS")))
        prefs().pTrackDefaultFrameRate = 24;
}

void WindowPreferences::buttonTrackNumbering_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    // Stored before the update call, because the main window builds its prefixes from this value.
    prefs().pTrackNumbering = option;
    PreferencesMainWindow::get().UpdatePrefixPreference();
}

void WindowPreferences::buttonShowOffset_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pShowOffset = sameText(option, QStringLiteral("Enabled"));
    // The offset must be stored before the two calls below, since the marker times are rebuilt
    // from it.
    writePrefs();
    PreferencesMainWindow::get().UpdateMarkersToListbox();
    // The clock normally redraws when the playhead moves; with playback stopped it would go on
    // showing the time without the change.
    PreferencesMainWindow::get().forceClockRedraw();
}

void WindowPreferences::buttonSkipToStart_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pSkipToStartOnTrackChange = sameText(option, QStringLiteral("Yes"));
}

void WindowPreferences::buttonAutoCheckForUpdates_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    prefs().pCheckForUpdatesAutomatically = sameText(option, QStringLiteral("Automatically"));
}

// ---- handlers: skip rows and the default fade ----

void WindowPreferences::buttonSkip1_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    ModuleGlobal::log(QStringLiteral("OptionIndex = ") + QString::number(buttonSkip1->OptionIndex));
    // Stores the unchanged amount under the new unit: with "5" in the field, a press from frames
    // to seconds turns 5 frames into 5 seconds. OptionIndex must already have advanced when the
    // signal arrives.
    CalculateSkipSettings(1);
}

void WindowPreferences::buttonSkip2_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    ModuleGlobal::log(QStringLiteral("OptionIndex = ") + QString::number(buttonSkip2->OptionIndex));
    CalculateSkipSettings(2);
}

void WindowPreferences::buttonSkip3_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    ModuleGlobal::log(QStringLiteral("OptionIndex = ") + QString::number(buttonSkip3->OptionIndex));
    CalculateSkipSettings(3);
}

void WindowPreferences::TextField1_TextChange() {
    // Runs on each keystroke, so typing "25" stores first 2 and then 25.
    CalculateSkipSettings(1);
}

void WindowPreferences::TextField2_TextChange() {
    CalculateSkipSettings(2);
}

void WindowPreferences::TextField3_TextChange() {
    CalculateSkipSettings(3);
}

void WindowPreferences::TextField4_TextChange() {
    // Half-typed text is accepted: "3." stores 3, ".5" stores 0.5 and an empty field stores 0.
    prefs().pUseFadeTimeDefault = leadingNumber(TextField4->text());
}
