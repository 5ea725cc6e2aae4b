/*
 * Builds the export window and keeps its controls, the shared export settings and the two lists in
 * step. An option button writes its setting and calls UpdateUI, which corrects groupings that do
 * not fit together and redraws controls and lists from the settings. A typed number writes its
 * setting and calls only UpdateLabels, which works out the number ranges and also runs on a timer.
 * An export derives the track grouping again, checks the lists and the timecode choice, and then
 * hands the settings to the writer.
 */
#include "export/window/WindowExportMaster.h"

#include "controls/Appearance.h"
#include "controls/Faders.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/IconMute.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/SecondaryMenuBar.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/window/ExportListBox.h"
#include "export/window/ExportValidation.h"
#include "export/window/ExportWindowBackground.h"
#include "export/window/FolderDialogDestinationChooser.h"
#include "export/window/NumberFieldBox.h"
#include "export/window/SegmentedButton.h"
#include "export/window/lbMarkerTypeExportNew.h"
#include "export/window/lbTrackListExportNew.h"
#include "export/writer/XmlWriteTimecode.h"
#include "model/RowUpdate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

using namespace ModuleGlobal;

namespace {

const QString kSequenceRangeTip =
    QStringLiteral("The range of Sequence Pool IDs that are currently empty in the console.");
const QString kTimecodeRangeTip =
    QStringLiteral("The range of Timecode Pool IDs that are currently empty in the console.");
const QString kLatencyTip = QStringLiteral(
    "Number of frames to allow for the time it takes for the system to process and send the data, "
    "and the fixtures to receive the data and operate their mechanics.");

void setTextColor(QLabel* label, Color color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kitColor(color));
    // The palette above is a copy, so the new colour shows only once it is set back on the label.
    label->setPalette(pal);
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    label->setFont(font);
    // Vertical centring is added here, so callers pass the horizontal alignment only.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground, true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, cTextColor);
    return label;
}

QWidget* makeLine(QWidget* parent, int x1, int y1, int x2, int y2) {
    auto* line = new QWidget(parent);
    // Both end points belong to the line, hence the added 1: from (800, 255) to (1110, 255) gives
    // a widget 311 pixels wide and 1 high.
    line->setGeometry(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kitColor(0xC0C0C0));
    line->setPalette(pal);
    return line;
}

// digits: how many the field admits; maxLength 0 leaves the text's length free.
QLineEdit* makeNumberField(QWidget* parent, const QString& text, int x, int y, int w, int h, int digits,
                           int maxLength) {
    auto* field = new QLineEdit(text, parent);
    field->setGeometry(x, y, w, h);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(KitFont::system());
    // Digits only; a field may be emptied, which reads as 0.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), field));
    // The validator restrains typing only, while a maximum length also cuts a text set by code:
    // with 4, "12345" would become "1234", and the field's change handler would then store 1234.
    // The latency field passes 0 and is held to two typed digits by the validator alone.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Light digits on the faint box read on the dark background.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #%1; }")
                             .arg(cTextColor & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return field;
}

// Inactive changes the colour and nothing else: the heading stays visible and keeps its place over
// its column.
void setActive(QLabel* label, bool active) {
    setTextColor(label, active ? cTextColor : uiColour5_ButtonCancel);
}

} // namespace

// The order of the steps matters: settings() needs the shared object, connectHandlers needs the
// controls that Layout makes, and Event_Open needs both, since its refresh fills the number fields
// and relies on their handlers. The fixed texts the fields are created with never reach the
// settings, because nothing is connected yet at that point.
WindowExportMaster::WindowExportMaster(QWidget* parent) : QDialog(parent) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::ApplicationDefault);
    if (!currentExportSettings)
        currentExportSettings = new ExportSettings();
    setWindowTitle(QStringLiteral("Export"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setSizeGripEnabled(false);
    Layout();
    SecondaryMenuBar::makeRoomForBar(this);
    connectHandlers();
    Event_Open();
}

WindowExportMaster::~WindowExportMaster() = default;

ExportSettings& WindowExportMaster::settings() {
    // The window goes through the lists' accessor, so that a value written here is the one the
    // lists read.
    return ExportListBox::settings();
}

void WindowExportMaster::Layout() {
    const QFont plain = KitFont::named(0);
    const QFont heading = KitFont::named(16);
    const QFont column = KitFont::named(10);
    const QFont system = KitFont::system();

    // The visible controls are children of Background, so the coordinates below are relative to it
    // and Qt deletes them along with it. The timer belongs to the dialog itself.
    Background = new ExportWindowBackground(this);
    Background->setGeometry(0, 0, 1200, 800);
    QWidget* b = Background;

    Label1 = makeLabel(b, QStringLiteral("TRACKS"), 429, 145, 100, 20, plain);
    IconSelectAll = new IconMute(b);
    IconSelectAll->setGeometry(532, 145, 61, 20);
    IconSelectNone = new IconMute(b);
    IconSelectNone->setGeometry(599, 145, 40, 20);
    lbTrackListExport1 = new lbTrackListExportNew(b);
    lbTrackListExport1->setGeometry(429, 169, 325, 433);
    lbMarkerTypeExportNew1 = new lbMarkerTypeExportNew(b);
    lbMarkerTypeExportNew1->setGeometry(20, 169, 365, 433);
    Label2 = makeLabel(b, QStringLiteral("VARDELOS"), 20, 145, 100, 20, plain);
    IconSelectAllMarkerTypes = new IconMute(b);
    IconSelectAllMarkerTypes->setGeometry(122, 145, 61, 20);
    IconSelectNoneMarkerTypes = new IconMute(b);
    IconSelectNoneMarkerTypes->setGeometry(189, 145, 40, 20);
    Label3 = makeLabel(b, QStringLiteral("VARDELO PLAYBACKS"), 30, 54, 188, 25, heading);
    buttonVardeloPlaybacks = new IconGenericCycleButton(b);
    buttonVardeloPlaybacks->setGeometry(20, 81, 257, 32);
    Label5 = makeLabel(b, QStringLiteral("TRACK PLAYBACKS"), 439, 54, 200, 25, heading);
    buttonTrackPlaybacks = new IconGenericCycleButton(b);
    buttonTrackPlaybacks->setGeometry(429, 81, 254, 32);
    FadersVardelos = new Faders(b);
    FadersVardelos->setGeometry(282, 81, 48, 32);
    FadersTracks = new Faders(b);
    FadersTracks->setGeometry(689, 81, 48, 32);
    Label6 = makeLabel(b, QStringLiteral("EXEC ID"), 238, 145, 45, 20, column, Qt::AlignHCenter);
    Label7 = makeLabel(b, QStringLiteral("EXEC ID"), 695, 145, 44, 20, column, Qt::AlignHCenter);
    buttonAppearancePools = new IconGenericCycleButton(b);
    buttonAppearancePools->setGeometry(800, 286, 310, 32);
    buttonAppearanceCues = new IconGenericCycleButton(b);
    buttonAppearanceCues->setGeometry(795, 81, 310, 32);
    buttonInfoColumn = new IconGenericCycleButton(b);
    buttonInfoColumn->setGeometry(795, 125, 310, 32);
    buttonTimecodePool = new IconGenericCycleButton(b);
    buttonTimecodePool->setGeometry(800, 398, 310, 32);
    Label10 = makeLabel(b, QStringLiteral("POOL COLOURS"), 809, 259, 200, 25, heading);
    Label11 = makeLabel(b, QStringLiteral("SEQUENCE OPTIONS"), 804, 53, 200, 25, heading);
    Label12 = makeLabel(b, QStringLiteral("TIMECODE OPTIONS"), 809, 371, 200, 25, heading);
    Canvas2 = new NumberFieldBox(b);
    Canvas2->setGeometry(989, 443, 60, 30);
    TextField2 = makeNumberField(b, QStringLiteral("1"), 997, 449, 44, 22, 4, 4);
    Label14 = makeLabel(b, QStringLiteral("to 1"), 1056, 450, 44, 20, system);
    Label15 =
        makeLabel(b, QStringLiteral("Timecode Destination:"), 808, 450, 176, 20, system, Qt::AlignRight);
    Line1 = makeLine(b, 800, 255, 1110, 255);
    Line2 = makeLine(b, 800, 365, 1110, 365);
    Line3 = makeLine(b, 398, 150, 398, 600);
    IconGenericButtonExport = new IconGenericButton(b);
    IconGenericButtonExport->setGeometry(795, 562, 310, 73);
    Line5 = makeLine(b, 769, 81, 769, 600);
    SegmentedButton1 = new SegmentedButton(
        {QStringLiteral("GrandMA3"), QStringLiteral("GrandMA2"), QStringLiteral("Spreadsheet")}, b);
    SegmentedButton1->setGeometry(112, 20, 886, 24);
    // UpdateUI takes the export type from the selected segment, so this choice makes the first
    // refresh set GrandMA2, whatever type the settings held before.
    SegmentedButton1->setSelectedSegment(1);
    Canvas1 = new NumberFieldBox(b);
    Canvas1->setGeometry(991, 169, 60, 30);
    Label9 = makeLabel(b, QStringLiteral("to 1"), 1057, 174, 44, 20, plain);
    Label13 =
        makeLabel(b, QStringLiteral("Sequence Destination:"), 844, 174, 141, 20, system, Qt::AlignRight);
    TextField1 = makeNumberField(b, QStringLiteral("1"), 999, 176, 44, 22, 4, 4);
    Label8 = makeLabel(b, QStringLiteral("PAGE"), 648, 145, 44, 20, column, Qt::AlignHCenter);
    buttonLoadDefaults = new IconGenericButton(b);
    buttonLoadDefaults->setGeometry(20, 614, 140, 30);
    Label16 = makeLabel(b, QStringLiteral("CMD"), 283, 145, 45, 20, column, Qt::AlignHCenter);
    Label17 = makeLabel(b, QStringLiteral("FIXED"), 328, 145, 45, 20, column, Qt::AlignHCenter);
    Canvas3 = new NumberFieldBox(b);
    Canvas3->setGeometry(989, 478, 60, 30);
    TextField3 = makeNumberField(b, QStringLiteral("0"), 991, 484, 56, 22, 2, 0);
    Label18 = makeLabel(b, QStringLiteral("frames"), 1052, 485, 44, 20, system);
    Label19 = makeLabel(b, QStringLiteral("Global Latency Negative Offset:"), 781, 485, 203, 20, system,
                        Qt::AlignRight);
    TimerUpdateLabels = new QTimer(this);
    // None of the connections made below tells the window that a tick in a list has changed.
    // Recomputing the labels every 200 ms picks up the new counts.
    TimerUpdateLabels->setInterval(200);
    TimerUpdateLabels->setSingleShot(false);

    // The fields lie over their boxes and take the clicks.
    TextField1->raise();
    TextField2->raise();
    TextField3->raise();

    for (QWidget* w : {static_cast<QWidget*>(Canvas1), static_cast<QWidget*>(Label9),
                       static_cast<QWidget*>(Label13), static_cast<QWidget*>(TextField1)})
        w->setToolTip(kSequenceRangeTip);
    for (QWidget* w :
         {static_cast<QWidget*>(Canvas2), static_cast<QWidget*>(Label14), static_cast<QWidget*>(Label15)})
        w->setToolTip(kTimecodeRangeTip);
    for (QWidget* w :
         {static_cast<QWidget*>(Canvas3), static_cast<QWidget*>(Label18), static_cast<QWidget*>(Label19)})
        w->setToolTip(kLatencyTip);
    setTabOrder(TextField2, TextField1);
    setTabOrder(TextField1, TextField3);

    // The looks the controls take when they open.
    for (IconGenericCycleButton* button :
         {buttonVardeloPlaybacks, buttonTrackPlaybacks, buttonAppearancePools, buttonAppearanceCues,
          buttonInfoColumn, buttonTimecodePool})
        button->ButtonColor = uiColour5_ButtonCancel;
    IconGenericButtonExport->ButtonColor = uiColour5_ButtonCancel;
    IconGenericButtonExport->Caption = QStringLiteral("Export to GrandMA2");
    buttonLoadDefaults->Caption = QStringLiteral("Restore Default");
    buttonLoadDefaults->ButtonColor = uiColour6_ButtonDelete;
    for (IconMute* icon :
         {IconSelectAll, IconSelectNone, IconSelectAllMarkerTypes, IconSelectNoneMarkerTypes}) {
        icon->buttonOutline = true;
        icon->HighlightFill = uiColour4_ButtonSave;
        icon->ButtonCaption = (icon == IconSelectAll || icon == IconSelectAllMarkerTypes)
                                  ? QStringLiteral("Select All")
                                  : QStringLiteral("None");
        icon->hide();
    }
    FadersVardelos->Colourful = false;
    FadersVardelos->FaderQty = 1;
    FadersVardelos->PageQty = 0;
    FadersTracks->Colourful = false;
    FadersTracks->FaderQty = 1;
    FadersTracks->PageQty = 0;
}

void WindowExportMaster::connectHandlers() {
    connect(buttonVardeloPlaybacks, &IconGenericCycleButton::Pressed, this,
            &WindowExportMaster::buttonVardeloPlaybacks_Pressed);
    connect(buttonTrackPlaybacks, &IconGenericCycleButton::Pressed, this,
            &WindowExportMaster::buttonTrackPlaybacks_Pressed);
    connect(buttonAppearancePools, &IconGenericCycleButton::Pressed, this,
            &WindowExportMaster::buttonAppearancePools_Pressed);
    connect(buttonAppearanceCues, &IconGenericCycleButton::Pressed, this,
            &WindowExportMaster::buttonAppearanceCues_Pressed);
    connect(buttonInfoColumn, &IconGenericCycleButton::Pressed, this,
            &WindowExportMaster::buttonInfoColumn_Pressed);
    connect(buttonTimecodePool, &IconGenericCycleButton::Pressed, this,
            &WindowExportMaster::buttonTimecodePool_Pressed);
    connect(IconGenericButtonExport, &IconGenericButton::Pressed, this,
            [this] { IconGenericButtonExport_Pressed(); });
    connect(buttonLoadDefaults, &IconGenericButton::Pressed, this,
            &WindowExportMaster::buttonLoadDefaults_Pressed);
    connect(SegmentedButton1, &SegmentedButton::Pressed, this, &WindowExportMaster::SegmentedButton1_Pressed);

    // Runs for each change of the text, typed or set by code, so the setting follows the field
    // without a confirming key. An emptied field stores 0. Only the labels are refreshed here:
    // UpdateUI would set the field's text again, putting a 1 in the field as soon as the user
    // cleared it to type another number.
    connect(TextField1, &QLineEdit::textChanged, this, [this] {
        settings().FirstSequencePoolID = ExportListBox::numberOf(TextField1->text());
        UpdateLabels();
    });
    connect(TextField2, &QLineEdit::textChanged, this, [this] {
        settings().FirstTimecodePoolID = ExportListBox::numberOf(TextField2->text());
        UpdateLabels();
    });
    connect(TextField3, &QLineEdit::textChanged, this, [this] {
        settings().pGlobalNegativeOffsetFrames = ExportListBox::numberOf(TextField3->text());
        UpdateLabels();
    });

    // ExportListBox does not declare SelectAllOrNone, so the list's type is left to the template
    // parameter and each call below binds the concrete list class.
    const auto selectIcon = [this](IconMute* icon, auto* list, bool all) {
        connect(icon, &IconMute::Pressed, this, [list, all] { list->SelectAllOrNone(all); });
        connect(icon, &IconMute::PressedUp, this, [icon] {
            icon->mHighlight = !icon->mHighlight;
            icon->update();
        });
    };
    selectIcon(IconSelectAll, lbTrackListExport1, true);
    selectIcon(IconSelectNone, lbTrackListExport1, false);
    selectIcon(IconSelectAllMarkerTypes, lbMarkerTypeExportNew1, true);
    selectIcon(IconSelectNoneMarkerTypes, lbMarkerTypeExportNew1, false);

    // The lists' own click code changes the cells; the window only hands the
    // click on.
    connect(lbMarkerTypeExportNew1, &QTableWidget::cellClicked, lbMarkerTypeExportNew1,
            &lbMarkerTypeExportNew::CellClickCode);
    connect(lbTrackListExport1, &QTableWidget::cellClicked, lbTrackListExport1,
            &lbTrackListExportNew::CellClickCode);

    connect(TimerUpdateLabels, &QTimer::timeout, this, &WindowExportMaster::UpdateLabels);
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    // Closing a visible dialog goes through reject() to done(), so the shortcut stops the timer
    // and writes the preferences just as the close button does.
    connect(closeShortcut, &QShortcut::activated, this, &QDialog::close);
}

void WindowExportMaster::Event_Open() {
    ForceDarkMode(this);
    UpdateUI();
    TimerUpdateLabels->start();
}

void WindowExportMaster::done(int result) {
    // done() may be reached more than once for the same window; the flag limits stopping the timer
    // and writing the preferences to the first time. Without a preferences writer the window
    // closes and nothing is written.
    if (!mClosed) {
        mClosed = true;
        TimerUpdateLabels->stop();
        // The preferences file carries the export settings to the next run.
        if (mPreferences)
            mPreferences->writeXMLPrefs();
    }
    QDialog::done(result);
}

void WindowExportMaster::keyPressEvent(QKeyEvent* event) {
    // Only the close button and Ctrl+W close the window; Escape in a number
    // field must not throw the window away.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- option handlers ----

void WindowExportMaster::buttonVardeloPlaybacks_Pressed(const QString& option) {
    log(option);
    // Index 0 is the combined sequence because UpdateUI lists that option first; the two places
    // must change together. The track grouping may no longer fit after this, and UpdateUI then
    // moves it to one that does.
    settings().pVardeloExport =
        buttonVardeloPlaybacks->OptionIndex == 0 ? SingleExecAllVardelos : ExecPerVardelo;
    UpdateUI();
}

void WindowExportMaster::buttonTrackPlaybacks_Pressed(const QString& option) {
    log(option);
    // The button's index means something only together with the marker-type grouping, so the two
    // are turned into pTrackExport first. UpdateUI sets the button from pTrackExport; called
    // without this step, it would put the old option back.
    ReCalcuateExportTypes();
    UpdateUI();
}

void WindowExportMaster::buttonAppearancePools_Pressed(const QString& option) {
    log(option);
    // The first option is the default look and any other turns the colours on, matching the index
    // that UpdateUI derives from this flag. The next two handlers work in the same way.
    settings().SetPoolAppearance = buttonAppearancePools->OptionIndex != 0;
    UpdateUI();
}

void WindowExportMaster::buttonAppearanceCues_Pressed(const QString& option) {
    log(option);
    settings().SetCueAppearance = buttonAppearanceCues->OptionIndex != 0;
    UpdateUI();
}

void WindowExportMaster::buttonInfoColumn_Pressed(const QString& option) {
    log(option);
    settings().VardeloNameAsInfoColumn = buttonInfoColumn->OptionIndex != 0;
    UpdateUI();
}

void WindowExportMaster::buttonTimecodePool_Pressed(const QString& option) {
    log(option);
    // The indexes follow the order in which UpdateUI lists the options: one timecode per track,
    // merged tracks, trigger times only. A new option has to be added in both places.
    switch (buttonTimecodePool->OptionIndex) {
    case 0:
        settings().pTimecodeExport = ExportTimecodePerTrack;
        break;
    case 1:
        settings().pTimecodeExport = ExportTimecodeMergeTracks;
        break;
    default:
        settings().pTimecodeExport = ExportTimecodeTrigTimeOnly;
        break;
    }
    UpdateUI();
}

void WindowExportMaster::SegmentedButton1_Pressed(int segment) {
    if (segment == 1) {
        UpdateUI();
        return;
    }
    // UpdateUI is not called on this path, so the export type in the settings stays what it was
    // while the other segment is briefly selected. Selecting segment 1 again from code emits no
    // Pressed, so this handler does not run a second time.
    MessageBoxPro(QStringLiteral("Coming Soon..."));
    SegmentedButton1->setSelectedSegment(1);
}

void WindowExportMaster::buttonLoadDefaults_Pressed() {
    // The shared object keeps its identity; only its values go back to the defaults.
    settings() = ExportSettings();
    UpdateUI();
}

// ---- export ----

WindowExportMaster::ExportStart WindowExportMaster::IconGenericButtonExport_Pressed() {
    ExportSettings& s = settings();
    // Comes before the checks, because they and the writer depend on its results: pTrackExport
    // decides which numbers may clash, and with one sequence for all marker types the enabled
    // types are set to Goto in the database, where IdiotCheck then reads them.
    ReCalcuateExportTypes();
    // An emptied destination field holds 0 until the next refresh; the
    // console's pools start at 1.
    if (s.FirstSequencePoolID < 1 || s.FirstTimecodePoolID < 1) {
        // Each number is raised on its own: 0 and 250 become 1 and 250. Setting the texts keeps
        // the fields equal to what is exported.
        s.FirstSequencePoolID = qMax<qint64>(1, s.FirstSequencePoolID);
        s.FirstTimecodePoolID = qMax<qint64>(1, s.FirstTimecodePoolID);
        TextField1->setText(QString::number(s.FirstSequencePoolID));
        TextField2->setText(QString::number(s.FirstTimecodePoolID));
    }

    // Every row of both lists is checked, also those scrolled out of view;
    // the repaint then shows the clashes in red.
    s.ErrorsExist = false;
    // ErrorsExist is cleared before the two checks, so a clash found by an earlier attempt does
    // not refuse this one. It is read only after both lists have been checked and repainted, so
    // the user sees the clashes of both at once behind the message.
    lbMarkerTypeExportNew1->checkDuplicates();
    lbTrackListExport1->checkDuplicates();
    lbMarkerTypeExportNew1->repaintNow();
    lbTrackListExport1->repaintNow();
    if (s.ErrorsExist) {
        MessageBoxPro(QLatin1String(ExportValidation::kDuplicatesMessage));
        return ExportStart::Refused;
    }
    if (!IdiotCheck())
        return ExportStart::Refused;
    // Ends without a message; only the return value tells the caller that there was nothing to
    // export.
    if (lbMarkerTypeExportNew1->rowCount() == 0)
        return ExportStart::NoMarkerTypes;

    // The writer gets a bare pointer to the chooser, so the dialog object is declared before it
    // and outlives it. Making the object opens nothing: the folder is asked for only when
    // chooseExportFolder is called, and not through this object when the window was given a
    // chooser of its own.
    FolderDialogDestinationChooser folderDialog(this);
    XmlWriteTimecode writer;
    writer.Settings = &s;
    writer.DestinationChooser = DestinationChooser ? DestinationChooser : &folderDialog;
    switch (writer.writeXMLData00SetExportLocation()) {
    case XmlWriteTimecode::Outcome::Cancelled:
        return ExportStart::Cancelled;
    case XmlWriteTimecode::Outcome::Exported:
        return ExportStart::Exported;
    case XmlWriteTimecode::Outcome::Failed:
        break;
    }
    return ExportStart::Failed;
}

void WindowExportMaster::ReCalcuateExportTypes() {
    ExportSettings& s = settings();
    const qint64 p = static_cast<qint64>(s.pVardeloExport);
    const int i = buttonTrackPlaybacks->OptionIndex;
    // Joins two two-way choices into one number: grouping 1 with option 0 gives 2 * 1 + 0 = 2, and
    // with option 1 gives 3. The values of ExportTypesTracks must therefore stay numbered in the
    // order of the option pairs in UpdateUI. When either part is outside 0 and 1, pTrackExport
    // keeps its value.
    if ((p == 0 || p == 1) && (i == 0 || i == 1))
        s.pTrackExport = static_cast<ExportTypesTracks>(2 * p + i);

    // From here on the method writes to the database, and only for the combined sequence; with one
    // sequence per type the chosen styles are left alone.
    if (p != SingleExecAllVardelos)
        return;
    // One sequence for all marker types: every cue is a plain Goto.
    RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT ID, MARKER_TYPE_EXPORT_PLAYBACK_STYLE FROM MARKER_TYPES "
                       "WHERE MARKER_TYPE_EXPORT_ENABLE = ?"),
        {QVariant(QStringLiteral("1"))});
    // A null row set skips the loop. Types that are already Goto are passed over, so once all
    // enabled types are set, further calls write nothing. Types not enabled for export are outside
    // the query and keep their style.
    for (; rows && !rows->afterLastRow(); rows->moveNext()) {
        if (rows->stringColumn(QStringLiteral("MARKER_TYPE_EXPORT_PLAYBACK_STYLE")) == QLatin1String("Goto"))
            continue;
        RowUpdate::byId(
            QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_EXPORT_PLAYBACK_STYLE = ? WHERE ID = ?"),
            {QVariant(QStringLiteral("Goto"))}, rows->intColumn(QStringLiteral("ID")),
            QStringLiteral("marker type"));
    }
}

bool WindowExportMaster::IdiotCheck() {
    // The styles are read from the database rather than from the list's cells, so changes just
    // made by ReCalcuateExportTypes count.
    RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral(
            "SELECT MARKER_TYPE_EXPORT_PLAYBACK_STYLE FROM MARKER_TYPES WHERE MARKER_TYPE_EXPORT_ENABLE = ?"),
        {QVariant(QStringLiteral("1"))});
    if (!rows)
        return false; // the query has shown its error; no export on a failed check
    QStringList styles;
    for (; !rows->afterLastRow(); rows->moveNext())
        styles << rows->stringColumn(QStringLiteral("MARKER_TYPE_EXPORT_PLAYBACK_STYLE"));
    // With the styles Goto, Goto, Temp a timecode object lets the export go on, while trigger
    // times only leads to the message below and a refusal.
    if (ExportValidation::timecodeChoiceFitsStyles(static_cast<qint64>(settings().pTimecodeExport), styles))
        return true;
    MessageBoxPro(QLatin1String(ExportValidation::kTimecodeNeededMessage));
    return false;
}

// ---- labels ----

qint64 WindowExportMaster::SequenceQuantity() const {
    // Despite its name the result is the last number of the range, not a count: starting at 5,
    // with 3 ticked tracks and 4 ticked marker types on a page per track, it is 5 + 12 - 1 = 16.
    // The single executor needs one sequence whatever is ticked. Where the ticks give a count of
    // 0, the result is one below the first number.
    const qint64 types = lbMarkerTypeExportNew1->tickedCount();
    const qint64 tracks = lbTrackListExport1->tickedCount();
    qint64 count = 0;
    switch (static_cast<qint64>(settings().pTrackExport)) {
    case ExportTracksSingleExec:
        count = 1;
        break;
    case ExportTracksExecPerTrack:
        count = tracks;
        break;
    case ExportTracksSinglePage:
        count = types;
        break;
    case ExportTracksPagePerTrack:
        count = tracks * types;
        break;
    default:
        break;
    }
    // Uses the field's text as it stands, so an empty field counts from 0 until it is filled
    // again.
    return ExportListBox::numberOf(TextField1->text()) + count - 1;
}

qint64 WindowExportMaster::TimecodeQuantity() const {
    // Gives the last timecode number in the same way: starting at 10, three ticked tracks end at
    // 12 and merged tracks at 10. For trigger times only the count stays 0 and the result has no
    // use, but UpdateLabels hides the label that would show it.
    qint64 count = 0;
    switch (static_cast<qint64>(settings().pTimecodeExport)) {
    case ExportTimecodeMergeTracks:
        count = 1;
        break;
    case ExportTimecodePerTrack:
        count = lbTrackListExport1->tickedCount();
        break;
    default:
        break;
    }
    return ExportListBox::numberOf(TextField2->text()) + count - 1;
}

// Changes labels and visibility but never a field's text, so the text handlers can call it without
// setting each other off. It is also cheap enough in effect to repeat: with unchanged ticks and
// numbers it sets the same texts again.
void WindowExportMaster::UpdateLabels() {
    Label9->setText(QStringLiteral("to ") + QString::number(SequenceQuantity()));
    Label14->setText(QStringLiteral("to ") + QString::number(TimecodeQuantity()));
    // Without a timecode object there is no pool number to choose, so the whole row goes, its box
    // and field included. The stored number is kept and shows again with the row.
    const bool timecodeRow = static_cast<qint64>(settings().pTimecodeExport) != ExportTimecodeTrigTimeOnly;
    for (QWidget* w : {static_cast<QWidget*>(Label14), static_cast<QWidget*>(TextField2),
                       static_cast<QWidget*>(Label15), static_cast<QWidget*>(Canvas2)})
        w->setVisible(timecodeRow);
    // Only exactly 1 takes the singular; 0 and an emptied field read "frames".
    Label18->setText(ExportListBox::numberOf(TextField3->text()) == 1 ? QStringLiteral("frame")
                                                                      : QStringLiteral("frames"));
}

// ---- refresh ----

void WindowExportMaster::UpdateUI() {
    // The order of the steps matters. The marker-type grouping is settled first, because the
    // allowed track groupings depend on it; both are settled before the lists draw their rows,
    // because the column flags are set from them. The method writes to the settings as well as
    // reading them, so after it the settings and the controls agree on the groupings.
    ExportSettings& s = settings();

    // 1. The console from the selected segment.
    switch (SegmentedButton1->selectedSegment()) {
    case 0:
        s.ExportType = ExportTypeGrandMA3;
        break;
    case 1:
        s.ExportType = ExportTypeGrandMA2;
        break;
    case 2:
        s.ExportType = ExportTypeSpreadsheet;
        break;
    default:
        break;
    }

    // 2-3. Marker-type grouping: anything but one sequence per type is the combined one.
    QStringList options = {QStringLiteral("Combine In One Sequence"),
                           QStringLiteral("Sequence Per Vardelo Type")};
    if (s.pVardeloExport == ExecPerVardelo) {
        buttonVardeloPlaybacks->InitCycleButton(options, 1);
        log(QStringLiteral("currentExportSettings.pVardeloExport = ExecPerVardelo"));
        lbMarkerTypeExportNew1->DisplayExecIDColumn = true;
        FadersVardelos->Colourful = true;
        FadersVardelos->FaderQty = 3;
    } else {
        buttonVardeloPlaybacks->InitCycleButton(options, 0);
        // Written back so that an unexpected value does not stay in the settings while the button
        // shows the combined option.
        s.pVardeloExport = SingleExecAllVardelos;
        log(QStringLiteral("currentExportSettings.pVardeloExport = SingleExecAllVardelos"));
        lbMarkerTypeExportNew1->DisplayExecIDColumn = false;
        FadersVardelos->Colourful = false;
        FadersVardelos->FaderQty = 1;
    }
    setActive(Label6, lbMarkerTypeExportNew1->DisplayExecIDColumn);
    setActive(Label16, lbMarkerTypeExportNew1->DisplayExecIDColumn);
    buttonVardeloPlaybacks->update();

    // 4-5. Track grouping: the pair of options that fits the marker-type grouping.
    if (s.pVardeloExport == SingleExecAllVardelos) {
        options = {QStringLiteral("All Tracks On Single Executor"), QStringLiteral("Executor Per Track")};
        // A track grouping from the other pair falls back to the first option. Leaving one
        // sequence per type with Page Per Track chosen, for example, ends at All Tracks On Single
        // Executor, not at Executor Per Track. The branch below does the same in the other
        // direction and ends at Single Page.
        if (s.pTrackExport == ExportTracksExecPerTrack) {
            buttonTrackPlaybacks->InitCycleButton(options, 1);
        } else {
            s.pTrackExport = ExportTracksSingleExec;
            buttonTrackPlaybacks->InitCycleButton(options, 0);
        }
    } else {
        options = {QStringLiteral("Single Page"), QStringLiteral("Page Per Track")};
        if (s.pTrackExport == ExportTracksPagePerTrack) {
            buttonTrackPlaybacks->InitCycleButton(options, 1);
        } else {
            s.pTrackExport = ExportTracksSinglePage;
            buttonTrackPlaybacks->InitCycleButton(options, 0);
        }
    }

    // 6. What the track grouping shows.
    struct GroupingLook {
        bool colourful;
        int faders;
        int pages;
        bool execActive;
        bool pools;
        bool fixActive;
    };
    // The values stand in the order of the struct's fields: colourful, faders, pages, executor
    // column, pool colours, fixed column. This starting value is the look of the single executor,
    // the one grouping without a case below; by now pTrackExport can hold only one of the four
    // groupings.
    GroupingLook look{false, 1, 1, true, false, false};
    switch (static_cast<qint64>(s.pTrackExport)) {
    case ExportTracksExecPerTrack:
        look = {false, 3, 1, true, false, false};
        break;
    case ExportTracksSinglePage:
        look = {true, 3, 1, false, true, false};
        break;
    case ExportTracksPagePerTrack:
        look = {true, 3, 2, false, true, true};
        break;
    default:
        break;
    }
    FadersTracks->Colourful = look.colourful;
    FadersTracks->FaderQty = look.faders;
    FadersTracks->PageQty = look.pages;
    setActive(Label7, look.execActive);
    setActive(Label8, true);
    lbTrackListExport1->DisplayExecIDColumn = look.execActive;
    lbTrackListExport1->DisplayPageColumn = true;
    // Pool colours are offered only in the two page groupings, which exist only while each marker
    // type has its own sequence; a combined sequence has no single type whose colour it could
    // take.
    buttonAppearancePools->setVisible(look.pools);
    Label10->setVisible(look.pools);
    setActive(Label17, look.fixActive);

    // 7-10. Track rows; in the single-page groupings every track shows the
    // shared page (and on one executor the shared executor) that the export
    // uses. Only shown: each track keeps its own numbers for the groupings
    // that tell tracks apart, and looking at the window changes nothing.
    const int trackScroll = lbTrackListExport1->verticalScrollBar()->value();
    // The shared numbers are laid over the rows that DrawRows has just made, so they have to come
    // second. The scroll position is read before the rows are redrawn and put back last, so that
    // pressing an option does not move the list under the user.
    lbTrackListExport1->DrawRows();
    if (s.pTrackExport == ExportTracksSingleExec || s.pTrackExport == ExportTracksSinglePage)
        lbTrackListExport1->showSharedNumbers(s.pTrackExport == ExportTracksSingleExec);
    lbTrackListExport1->verticalScrollBar()->setValue(trackScroll);

    // 11. Marker-type rows.
    const int typeScroll = lbMarkerTypeExportNew1->verticalScrollBar()->value();
    lbMarkerTypeExportNew1->DrawRows();
    lbMarkerTypeExportNew1->verticalScrollBar()->setValue(typeScroll);

    // 12.
    buttonTrackPlaybacks->update();
    // The faders' values were assigned directly above, so a repaint is asked for here, once all of
    // them are final.
    FadersVardelos->update();
    FadersTracks->update();

    // 13-16. Colour, info column and timecode options.
    options = {QStringLiteral("Default Pool Appearance"),
               QStringLiteral("Set Pool Objects to Vardelo Colours")};
    buttonAppearancePools->InitCycleButton(options, s.SetPoolAppearance ? 1 : 0);
    buttonAppearancePools->LabelColor = s.SetPoolAppearance ? ui_ColorOfTheDay : 0;
    buttonAppearancePools->update();
    options = {QStringLiteral("Default Cue Appearance"), QStringLiteral("Set Cues to Vardelo Colours")};
    buttonAppearanceCues->InitCycleButton(options, s.SetCueAppearance ? 1 : 0);
    buttonAppearanceCues->LabelColor = s.SetCueAppearance ? ui_ColorOfTheDay : 0;
    buttonAppearanceCues->update();
    options = {QStringLiteral("Leave Info Column Empty"),
               QStringLiteral("Set info Column to Vardelo Type Name")};
    buttonInfoColumn->InitCycleButton(options, s.VardeloNameAsInfoColumn ? 1 : 0);
    buttonInfoColumn->update();
    options = {QStringLiteral("Timecode Pool Per Track"), QStringLiteral("Merge Tracks To Single Timecode"),
               QStringLiteral("Use Cue TrigTime Only")};
    // The reverse of buttonTimecodePool_Pressed. Any value other than the two tested shows as a
    // timecode per track, and the setting itself is not changed here.
    int timecodeIndex = 0;
    if (s.pTimecodeExport == ExportTimecodeTrigTimeOnly)
        timecodeIndex = 2;
    else if (s.pTimecodeExport == ExportTimecodeMergeTracks)
        timecodeIndex = 1;
    buttonTimecodePool->InitCycleButton(options, timecodeIndex);
    buttonTimecodePool->update();

    // 17-18. Pool numbers start at 1.
    if (s.FirstSequencePoolID < 1)
        s.FirstSequencePoolID = 1;
    if (s.FirstTimecodePoolID < 1)
        s.FirstTimecodePoolID = 1;
    const qint64 latency = s.pGlobalNegativeOffsetFrames;
    // A text that differs from the field's present one runs that field's change handler, which
    // stores the number again and updates the labels. The pool numbers are raised to 1 before
    // this, so the handlers cannot bring a 0 back into the settings.
    TextField1->setText(QString::number(s.FirstSequencePoolID));
    TextField2->setText(QString::number(s.FirstTimecodePoolID));
    TextField3->setText(QString::number(latency));

    // 19.
    UpdateLabels();
}
