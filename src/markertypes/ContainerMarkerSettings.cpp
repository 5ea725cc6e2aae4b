/*
 * Edits one marker type in a fixed-size form and stores it in the MARKER_TYPES table. LoadUI has
 * to run after construction: it finds the row by ID, fills the controls and remembers the loaded
 * name and sync values, which later steps compare against. The chosen colour and shape live only
 * as cell tags in the picker, which both the painting and SaveAction read back, while the chosen
 * sync file lives in SyncTarget. Updates and deletions run in a transaction; after a successful
 * write the host window is closed and the views that show marker types are redrawn.
 */
#include "markertypes/ContainerMarkerSettings.h"
#include "controls/PaintArea.h"

#include "controls/IDialogs.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/KeyDictionaries.h"
#include "markertypes/IMarkerTypesMainWindow.h"
#include "markertypes/ISyncTargetChooser.h"
#include "markertypes/MarkerTypeNameField.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/lbMarkerSettingsDetails.h"
#include "markertypes/lbMarkerSettingsList.h"
#include "markertypes/sync/SyncFile.h"
#include "markertypes/sync/XmlMarkerExport.h"
#include "markertypes/sync/XmlMarkerTypeDiscovery.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

#include <functional>

namespace {

// The tag that marks a picker cell as chosen. Loading, clicking and reading the choice all compare
// against this one value.
const QString kChosen = QStringLiteral("chosen");
const QString kBroadcastMark = QStringLiteral("\u21F6");
const QString kListenMark = QStringLiteral("\u21E4");
// LoadUI compares the host window's title with this text, so the two must stay identical. If they
// differ, LoadUI no longer takes the ID from the settings window.
const QString kHostTitle = QStringLiteral("Marker Settings Details");

// Builds a label owned by its parent widget; bounds are relative to that parent.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& bounds, Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(bounds);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Plain text stops QLabel from guessing that a text with tags in it is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitFont::system());
    // Mouse presses go through the label to what lies beneath. Label3 sits on top of the picker,
    // and without this it would swallow clicks meant for the cells there.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kitColor(ModuleGlobal::cTextColor));
    label->setPalette(pal);
    return label;
}

} // namespace

ContainerMarkerSettings::ContainerMarkerSettings(QWidget* parent) : QWidget(parent) {
    setFixedSize(420, 300);
    // Lets whatever is behind the form show at the four corners, which the rounded background does
    // not cover.
    setAttribute(Qt::WA_TranslucentBackground);

    // The colour is looked up at each paint, so a new choice needs only a repaint. The lookup
    // reads lbMarkerSettingsDetails1, which must therefore exist before the first paint.
    grpCanvasBackground = new PaintArea(this, [this](QPainter& p, const QSize& s) {
        const QRectF area(0, 0, s.width(), s.height());
        KitPaint::fillRoundRect(p, area, 30, 30, kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
        KitPaint::strokeRoundRect(p, area, 30, 30, kitColor(mActualChosenColor(), 50));
    });
    grpCanvasBackground->setGeometry(0, 0, 420, 300);

    Canvas1 = new PaintArea(grpCanvasBackground, [this](QPainter& p, const QSize& s) {
        KitPaint::fillRoundRect(p, QRectF(0, 0, s.width(), s.height()), 10, 10,
                                kitColor(mActualChosenColor(), 75));
    });
    Canvas1->setGeometry(52, 36, 320, 27);

    TextField1 = new MarkerTypeNameField(Canvas1);
    // Positions are written in form coordinates less the parent's origin, here (52, 36). The field
    // lands at (10, 5) inside Canvas1, and its width of 300 leaves 10 free on either side of the
    // 320 wide strip.
    TextField1->setGeometry(62 - 52, 41 - 36, 300, 22);

    lbMarkerSettingsDetails1 = new lbMarkerSettingsDetails(grpCanvasBackground);
    lbMarkerSettingsDetails1->setGeometry(52, 72, 320, 80);
    lbMarkerSettingsDetails1->DrawRows();

    Label3 = makeLabel(lbMarkerSettingsDetails1, QStringLiteral("Points:"), QRect(72 - 52, 126 - 72, 61, 20),
                       Qt::AlignLeft);

    IconGenericButtonCancel = new IconGenericButton(grpCanvasBackground);
    IconGenericButtonCancel->setGeometry(188, 253, 100, 28);
    IconGenericButtonCancel->Caption = QStringLiteral("Cancel");
    IconGenericButtonCancel->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;

    IconGenericButtonDelete = new IconGenericButton(grpCanvasBackground);
    IconGenericButtonDelete->setGeometry(20, 252, 100, 28);
    IconGenericButtonDelete->Caption = QStringLiteral("Delete");
    IconGenericButtonDelete->ButtonColor = ModuleGlobal::uiColour6_ButtonDelete;

    IconGenericButtonSave = new IconGenericButton(grpCanvasBackground);
    IconGenericButtonSave->setGeometry(300, 253, 100, 28);
    IconGenericButtonSave->Caption = QStringLiteral("Save");
    IconGenericButtonSave->ButtonColor = ModuleGlobal::uiColour4_ButtonSave;

    buttonSyncOptions = new IconGenericCycleButton(grpCanvasBackground);
    buttonSyncOptions->setGeometry(186, 175, 146, 28);

    ButtonSyncTarget = new IconGenericButton(grpCanvasBackground);
    ButtonSyncTarget->setGeometry(186, 207, 186, 28);
    ButtonSyncTarget->Caption = QStringLiteral("Set Sync Target...");
    ButtonSyncTarget->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    // Hidden until a sync mode that needs a file is loaded or selected.
    ButtonSyncTarget->hide();

    LabelIcon = makeLabel(grpCanvasBackground, QString(), QRect(363, 171, 32, 28), Qt::AlignHCenter);
    // LabelIcon shows arrow characters, so it gets a font of its own in place of the system font
    // that makeLabel set.
    QFont iconFont(KitFont::resolveFamily(QStringLiteral("DejaVu Sans")));
    iconFont.setPixelSize(20);
    LabelIcon->setFont(iconFont);

    Label4 = makeLabel(grpCanvasBackground, QStringLiteral("Sync:"), QRect(112, 179, 65, 20), Qt::AlignRight);

    // Return in the name field takes the same path as the Save button, even while that button is
    // hidden, so SaveAction has to do its own checks.
    connect(TextField1, &MarkerTypeNameField::ReturnPressed, this, [this] { SaveAction(); });
    connect(lbMarkerSettingsDetails1, &lbMarkerSettingsDetails::CellClick, this,
            [this](int row, int column, int, int) { lbMarkerSettingsDetails1_CellClick(row, column); });
    connect(IconGenericButtonCancel, &IconGenericButton::Pressed, this,
            &ContainerMarkerSettings::IconGenericButtonCancel_Pressed);
    connect(IconGenericButtonDelete, &IconGenericButton::Pressed, this,
            &ContainerMarkerSettings::IconGenericButtonDelete_Pressed);
    connect(IconGenericButtonSave, &IconGenericButton::Pressed, this, [this] { SaveAction(); });
    connect(buttonSyncOptions, &IconGenericCycleButton::Pressed, this,
            &ContainerMarkerSettings::buttonSyncOptions_Pressed);
    connect(ButtonSyncTarget, &IconGenericButton::Pressed, this,
            &ContainerMarkerSettings::ButtonSyncTarget_Pressed);
}

// ---- the palette's choice ----

QString ContainerMarkerSettings::mChosenColor() const {
    // The first tagged cell of row 0 wins. An empty result means no choice, which SaveAction
    // treats as "keep the stored colour" for an existing type and replaces with a default for a
    // new one.
    for (int c = 0; c < lbMarkerSettingsDetails::kColumns; ++c)
        if (lbMarkerSettingsDetails1->CellTag(0, c) == kChosen)
            return lbMarkerSettingsDetails::colorNameOfColumn(c);
    return {};
}

QString ContainerMarkerSettings::mChosenShape() const {
    // The same column range is walked in LoadUI, so the two must change together. A shape tagged
    // outside columns 2 to 5 would not be found here.
    for (int c = 2; c <= 5; ++c)
        if (lbMarkerSettingsDetails1->CellTag(1, c) == kChosen)
            return lbMarkerSettingsDetails::shapeNameOfColumn(c);
    return {};
}

ModuleGlobal::Color ContainerMarkerSettings::mActualChosenColor() const {
    return ModuleDatabase::paletteColorOrBlack(mChosenColor());
}

void ContainerMarkerSettings::lbMarkerSettingsDetails1_CellClick(int row, int column) {
    ModuleGlobal::log(QStringLiteral("cell clicked: row: ") + QString::number(row) +
                      QStringLiteral(" column: ") + QString::number(column));
    // A press on a shape row cell without a shape would leave the type
    // without a shape: it is passed over.
    if (row == 1 && lbMarkerSettingsDetails::shapeNameOfColumn(column).isEmpty())
        return;
    // The whole row is cleared before one cell is tagged, so a row holds a single choice after a
    // click. The other row is not touched: picking a colour keeps the shape.
    for (int c = 0; c < lbMarkerSettingsDetails::kColumns; ++c)
        lbMarkerSettingsDetails1->setCellTag(row, c, QString());
    lbMarkerSettingsDetails1->setCellTag(row, column, kChosen);
    repaintChoice();
}

// The form's outline and the strip behind the name are both painted in the chosen colour, so they
// have to be repainted along with the picker.
void ContainerMarkerSettings::repaintChoice() {
    lbMarkerSettingsDetails1->update();
    grpCanvasBackground->update();
    Canvas1->update();
}

// ---- loading ----

void ContainerMarkerSettings::LoadUI() {
    // Under any other title the ID already held in mMarkerTypeDBIndexOnOpen is used. Its initial
    // value 0 does not mean a new type; only -1 does.
    if (window() && window()->windowTitle() == kHostTitle) {
        if (WindowSettings01MarkerTypes* settings = WindowSettings01MarkerTypes::existing())
            mMarkerTypeDBIndexOnOpen = settings->mDBindexID;
    }
    ModuleGlobal::log(QStringLiteral("mDBIndexID = ") + QString::number(mMarkerTypeDBIndexOnOpen));

    const QStringList options = {QStringLiteral("Off"), QStringLiteral("Broadcast"),
                                 QStringLiteral("Listen")};
    buttonSyncOptions->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;

    // A new type starts with the first colour cell and the first shape column chosen.
    // mMarkerTypeNameOnOpen stays empty and dbSyncSetting stays 0, so later comparisons find no
    // earlier name and no earlier sync file.
    if (mMarkerTypeDBIndexOnOpen == -1) {
        IconGenericButtonDelete->hide();
        IconGenericButtonSave->Caption = QStringLiteral("Add");
        lbMarkerSettingsDetails1->setCellTag(0, 0, kChosen);
        lbMarkerSettingsDetails1->setCellTag(1, 2, kChosen);
        buttonSyncOptions->InitCycleButton(options, 0);
        LabelIcon->clear();
        repaintChoice();
        return;
    }

    const std::optional<DatabaseRow> row = ModuleDatabase::dbaReturnSingleRow(
        QStringLiteral("MARKER_TYPES"), QString(), QStringLiteral("ID"), QVariant(mMarkerTypeDBIndexOnOpen));
    if (!row) {
        // Nothing to edit (the type has gone): only Cancel is offered.
        SystemLog::warning(QStringLiteral("No marker type with ID ") +
                           QString::number(mMarkerTypeDBIndexOnOpen) + QStringLiteral(" to edit"));
        // Hiding Save is not enough, since Return in the name field also leads to SaveAction. This
        // flag makes both SaveAction and the Delete handler turn back.
        mLoadFailed = true;
        IconGenericButtonDelete->hide();
        IconGenericButtonSave->hide();
        buttonSyncOptions->InitCycleButton(options, 0);
        return;
    }

    // Kept as the reference for SaveAction, which lets a type keep its own name although that name
    // is already in the table.
    mMarkerTypeNameOnOpen = row->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
    TextField1->setText(mMarkerTypeNameOnOpen);

    const QString path = row->stringColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"));
    // The loaded path is held twice: SyncTarget follows the user's choices, while dbSyncTarget
    // keeps the stored value so that buttonSyncOptions_Pressed can bring it back.
    if (!path.isEmpty()) {
        dbSyncTarget = path;
        setTarget(path);
    } else {
        clearTarget(QStringLiteral("Choose Target..."));
    }

    dbSyncSetting = row->intColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"));
    // OptionIndex and the stored number are the same scale: 0 is Off, 1 is Broadcast and 2 is
    // Listen. SaveAction writes the index back unchanged.
    switch (dbSyncSetting) {
    case 1:
        buttonSyncOptions->InitCycleButton(options, 1);
        ButtonSyncTarget->show();
        LabelIcon->setText(kBroadcastMark);
        break;
    case 2:
        buttonSyncOptions->InitCycleButton(options, 2);
        ButtonSyncTarget->show();
        LabelIcon->setText(kListenMark);
        break;
    default:
        // Off, and any value the editor never stores, shows as Off.
        buttonSyncOptions->InitCycleButton(options, 0);
        ButtonSyncTarget->hide();
        break;
    }

    const QString color = row->stringColumn(QStringLiteral("MARKER_TYPE_COLOR"));
    // Names are matched without regard to case. A stored colour that matches no column leaves the
    // row without a choice, and saving then leaves that stored value alone.
    for (int c = 0; c < lbMarkerSettingsDetails::kColumns; ++c)
        if (color.compare(lbMarkerSettingsDetails::colorNameOfColumn(c), Qt::CaseInsensitive) == 0)
            lbMarkerSettingsDetails1->setCellTag(0, c, kChosen);
    const QString shape = row->stringColumn(QStringLiteral("MARKER_TYPE_SHAPE"));
    for (int c = 2; c <= 5; ++c)
        if (shape.compare(lbMarkerSettingsDetails::shapeNameOfColumn(c), Qt::CaseInsensitive) == 0)
            lbMarkerSettingsDetails1->setCellTag(1, c, kChosen);
    repaintChoice();
}

// Keeps the path, the button's caption and its tooltip in step. For /shows/a/Cue.xml the button
// reads "Cue.xml" and the tooltip gives the full path. Caption is a plain member, so the repaint
// has to be asked for.
void ContainerMarkerSettings::setTarget(const QString& path) {
    SyncTarget = path;
    ButtonSyncTarget->Caption = QFileInfo(path).fileName();
    ButtonSyncTarget->setToolTip(QDir::toNativeSeparators(path));
    ButtonSyncTarget->update();
}

// The counterpart of setTarget: the path becomes empty, which SaveAction refuses for Broadcast and
// Listen, and the caption invites a new choice.
void ContainerMarkerSettings::clearTarget(const QString& caption) {
    SyncTarget.clear();
    ButtonSyncTarget->Caption = caption;
    ButtonSyncTarget->setToolTip(QString());
    ButtonSyncTarget->update();
}

// ---- saving ----

bool ContainerMarkerSettings::SaveAction() {
    if (mLoadFailed)
        return false;
    const int option = buttonSyncOptions->OptionIndex;
    // Both this check and the one on the name come before any write, so a refusal leaves the
    // database untouched and the entries on screen.
    if ((option == 1 || option == 2) && SyncTarget.isEmpty()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Please choose a Sync Target"));
        return false;
    }
    const bool isNew = mMarkerTypeDBIndexOnOpen == -1;
    const QString typed = TextField1->text();
    // The name the type will carry, an empty one replaced, must be unique:
    // the sync and the keyboard shortcuts find types by name. The count
    // binds the name, so any character in it is safe.
    const QString name =
        typed.isEmpty() ? (isNew ? QStringLiteral("New Marker") : QStringLiteral("Marker")) : typed;
    const qint64 sameName = ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKER_TYPES"),
                                                              QStringLiteral("MARKER_TYPE_NAME"), name);
    // An unchanged name counts its own row and must still pass: "Cue" saved again as "Cue" gives a
    // count of 1 and is accepted, while "Cue" renamed to an existing "Hit" is refused. For a new
    // type the loaded name is empty and name never is, so a single match refuses it, including a
    // second "New Marker".
    if (sameName > 0 && name != mMarkerTypeNameOnOpen) {
        ModuleGlobal::MessageBoxPro(
            QStringLiteral("Vardelo Type Names must be unique. Please enter a different name."));
        return false;
    }

    const QString color = mChosenColor();
    const QString shape = mChosenShape();
    if (isNew) {
        DatabaseRow row;
        // One more than the largest number in use puts the new type after the others: with 7 as
        // the largest it gets 8.
        row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"),
                             ModuleDatabase::dbaReturnMAXintegerValue(QStringLiteral("MARKER_TYPES"),
                                                                      QStringLiteral("SORTING_NUMBER"),
                                                                      QString()) +
                                 1);
        row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
        row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"),
                          color.isEmpty() ? QStringLiteral("Color1_Yellow") : color);
        row.setTextColumn(QStringLiteral("MARKER_TYPE_SHAPE"),
                          shape.isEmpty() ? QStringLiteral("Triangle") : shape);
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_VISABILITY"), 1);
        // A listening type takes its markers from the sync file, so it is stored as not editable;
        // Off and Broadcast types can be edited.
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EDITABLE"), option == 2 ? 0 : 1);
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"), option);
        if (option > 0)
            row.setTextColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"), SyncTarget);
        if (!ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), row))
            return false;
        ModuleGlobal::log(QStringLiteral("DB Row Added:"));
        App().SaveNeeded = true;
    } else {
        Db* db = ModuleDatabase::myDB();
        if (!db)
            return false;
        const QString id = QString::number(mMarkerTypeDBIndexOnOpen);
        // One write: a failure part-way leaves the type as it was.
        try {
            // Only the commit below makes the updates last. Both the early return on a failed step
            // and a DbError leave this block before reaching it.
            Transaction tx(*db);
            // Each later update runs only while ok is still true, so the first failure skips the
            // rest and leads to the return before the commit.
            bool ok =
                lbMarkerSettingsDetails1->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_NAME"), name, 0);
            // Without a choice the stored colour or shape stays.
            if (ok && !color.isEmpty())
                ok = lbMarkerSettingsDetails1->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_COLOR"), color,
                                                              0);
            if (ok && !shape.isEmpty())
                ok = lbMarkerSettingsDetails1->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_SHAPE"), shape,
                                                              0);
            if (ok)
                ok = lbMarkerSettingsDetails1->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_CLOUDSYNC"),
                                                              QString::number(option), 0);
            // Off skips this step, so a path stored earlier stays in the row and is read again at
            // the next LoadUI.
            if (ok && option > 0)
                ok = lbMarkerSettingsDetails1->UpdateDBRecord(
                    id, QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"), SyncTarget, 0);
            if (ok && option == 2)
                ok = lbMarkerSettingsDetails1->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_EDITABLE"),
                                                              QStringLiteral("0"), 0);
            if (!ok)
                return false;
            tx.commit();
        } catch (const DbError& e) {
            Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
            return false;
        }
    }
    // Reached only after a successful write. The refreshes that follow use the settings window and
    // the main window and none of this editor's own members.
    closeHost();
    refreshAfterSave();
    return true;
}

void ContainerMarkerSettings::refreshAfterSave() {
    // The settings window may not exist, so its list is redrawn only when there is one.
    if (WindowSettings01MarkerTypes* settings = WindowSettings01MarkerTypes::existing())
        settings->lbMarkerSettings1->DrawRows();
    IMarkerTypesMainWindow& main = MarkerTypesMainWindow::get();
    main.DrawLozenges();
    // The position is read before the list is rebuilt and put back afterwards, so that the user's
    // place in the list survives the rebuild. Reading it later could return the position the
    // rebuild left.
    const int scroll = main.markerListScrollPosition();
    main.UpdateMarkersToListbox();
    main.setMarkerListScrollPosition(scroll);
}

void ContainerMarkerSettings::closeHost() {
    QWidget* host = window();
    // window() returns the widget itself when it has no host; the editor then stays open instead
    // of closing itself.
    if (host && host != this)
        host->close();
}

// ---- deleting ----

void ContainerMarkerSettings::IconGenericButtonDelete_Pressed() {
    // A new type and one that failed to load have no row to delete.
    if (mLoadFailed || mMarkerTypeDBIndexOnOpen == -1)
        return;
    const qint64 n = ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"),
                                                       QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"),
                                                       QVariant(mMarkerTypeDBIndexOnOpen));
    // A type without markers is deleted without a question; the warning is only about losing
    // markers.
    if (n == 0) {
        DeleteAction();
        return;
    }
    MessageDialogRequest request;
    request.activeWindow = window();
    request.message = QStringLiteral("There are ") + QString::number(n) +
                      QStringLiteral(" Vardelos of this type, are you sure you want to delete all of them?");
    request.explanation = QStringLiteral("This cannot be undone.");
    request.actionButton = {QStringLiteral("Delete"), true, std::nullopt};
    request.alternateActionButton.visible = false;
    request.cancelButton = {QStringLiteral("Cancel"), true, std::nullopt};
    // Any answer other than the action button, such as Cancel, leaves everything as it is.
    if (Dialogs::get().messageDialog(request) == QLatin1String("ActionButton"))
        DeleteAction();
}

bool ContainerMarkerSettings::DeleteAction() {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        return false;
    const QVariant id(mMarkerTypeDBIndexOnOpen);
    // Counted before the deletion, because afterwards the answer would be 0. It decides whether
    // marker rows are removed and, later, whether the loaded track must be read again.
    const bool hadMarkers =
        ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"),
                                          QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), id) > 0;
    // The type and its markers go together or not at all: no marker is
    // ever left pointing at a type that is gone.
    bool removed = false;
    try {
        Transaction tx(*db);
        removed = ModuleDatabase::dbaRemoveRow(QStringLiteral("MARKER_TYPES"), QStringLiteral("ID"), id);
        if (removed && hadMarkers)
            removed = ModuleDatabase::dbaRemoveMultipleRows(QStringLiteral("MARKERS"),
                                                            QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), id);
        // If either removal reports failure, the block ends without a commit and the failure
        // message below is shown.
        if (removed)
            tx.commit();
    } catch (const DbError&) {
        // The exception may come from the commit, when removed is already true. Without this reset
        // the code below would report success for a deletion that did not take place.
        removed = false;
    }
    if (!removed) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Database Error deleting Marker Types"));
        return false;
    }
    ModuleGlobal::log(QStringLiteral("MarkerType Removed from DB"));
    if (hadMarkers)
        ModuleGlobal::log(QStringLiteral("Individual Markers Removed from DB"));
    App().SaveNeeded = true;
    // Runs after the commit, so that the reload no longer finds the deleted type.
    ModuleGlobal::LoadKSC_Dictionaries();
    IMarkerTypesMainWindow& main = MarkerTypesMainWindow::get();
    // The loaded track may still show markers that have just been deleted, so it is loaded again.
    // Without deleted markers this is skipped, and an ID of 0 or less counts as no loaded track.
    if (hadMarkers) {
        const qint64 track = main.loadedTrackId();
        if (track > 0)
            main.LoadTrackIntoWindow1(track, 0.0);
    }
    closeHost();
    if (WindowSettings01MarkerTypes* settings = WindowSettings01MarkerTypes::existing())
        settings->lbMarkerSettings1->DrawRows();
    main.DrawLozenges();
    return true;
}

void ContainerMarkerSettings::IconGenericButtonCancel_Pressed() {
    closeHost();
}

// ---- sync controls ----

void ContainerMarkerSettings::buttonSyncOptions_Pressed(const QString& option) {
    ModuleGlobal::log(option);
    // The mode is taken from OptionIndex; the option text passed in is only logged.
    switch (buttonSyncOptions->OptionIndex) {
    case 0:
        ButtonSyncTarget->hide();
        LabelIcon->clear();
        SyncTarget.clear();
        break;
    case 1:
    case 2: {
        const int index = buttonSyncOptions->OptionIndex;
        ButtonSyncTarget->show();
        LabelIcon->setText(index == 1 ? kBroadcastMark : kListenMark);
        // A target belongs to one mode and is not carried over to the other. A type loaded as
        // Broadcast with a file loses it on the way to Listen or Off and gets it back on returning
        // to Broadcast. A file chosen since loading is not remembered this way and has to be
        // chosen again.
        if (dbSyncSetting == index && !dbSyncTarget.isEmpty())
            setTarget(dbSyncTarget);
        else
            clearTarget(QStringLiteral("Choose Sync Target..."));
        break;
    }
    default:
        break;
    }
    ButtonSyncTarget->update();
}

QString ContainerMarkerSettings::broadcastBaseName() const {
    if (!mMarkerTypeNameOnOpen.isEmpty())
        return mMarkerTypeNameOnOpen;
    if (!TextField1->text().isEmpty())
        return TextField1->text();
    return QStringLiteral("New Marker");
}

// The dialogs open at the first of these that is known: the folder of the current target, the
// folder of the project database, the Documents folder.
QString ContainerMarkerSettings::startFolder() const {
    if (!SyncTarget.isEmpty())
        return QFileInfo(SyncTarget).absolutePath();
    if (!ModuleGlobal::globalDbFile.isEmpty())
        return QFileInfo(ModuleGlobal::globalDbFile).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Choosing a target changes the form only; the type's row is written by SaveAction. A new
// broadcast file is the exception: it is created on disk at once and stays there if the editor is
// then cancelled. Any early return before setTarget keeps the previous target.
void ContainerMarkerSettings::ButtonSyncTarget_Pressed() {
    const int option = buttonSyncOptions->OptionIndex;
    if (option == 1) {
        const QString baseName = broadcastBaseName();
        const QString fileName = SyncFile::fileNameForMarkerType(baseName);
        const std::optional<QString> folder = SyncTargetChooser::get().chooseBroadcastFolder(
            window(), QStringLiteral("Choose Folder To Broadcast ") + fileName, startFolder());
        if (!folder)
            return;
        const QString path = QDir(*folder).absoluteFilePath(fileName);
        if (QFileInfo::exists(path)) {
            // An existing sync file is kept as it is; anything else there
            // is never overwritten.
            SyncFile::Content content;
            // Filled in because read asks for it; the message below gives its own wording instead.
            QString why;
            if (!SyncFile::read(path, content, why)) {
                ModuleGlobal::MessageBoxPro(
                    QStringLiteral("The folder already holds ") + fileName +
                    QStringLiteral(", which is not a marker sync file. Please choose another folder."));
                return;
            }
        } else if (!CreateEmptyXmlFile(path, baseName)) {
            return;
        }
        // Reached only when the file was already a readable sync file or has just been created.
        setTarget(path);
    } else if (option == 2) {
        const std::optional<QString> file =
            SyncTargetChooser::get().chooseListenFile(window(), startFolder());
        if (!file)
            return;
        XmlMarkerTypeDiscovery discovery;
        // The file is parsed before it is accepted, both to reject other XML files and to learn
        // the name of the type it carries.
        if (!discovery.parseFile(*file)) {
            ModuleGlobal::MessageBoxPro(QFileInfo(*file).fileName() +
                                        QStringLiteral(" is not a marker sync file: ") +
                                        discovery.errorString() + QLatin1Char('.'));
            return;
        }
        // Set before the name is examined. The first two outcomes below keep it, and the name
        // conflict at the end clears it again.
        setTarget(QFileInfo(*file).absoluteFilePath());
        const QString discovered = discovery.MarkerType;
        if (discovered == mMarkerTypeNameOnOpen)
            return;
        if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKER_TYPES"),
                                              QStringLiteral("MARKER_TYPE_NAME"), discovered) == 0) {
            // The name is free, so the type takes it over from the file: sync finds types by name,
            // and the two have to agree.
            TextField1->setText(discovered);
            return;
        }
        ModuleGlobal::MessageBoxPro(
            QStringLiteral("It is not possible to listen to the '") + discovered +
            QStringLiteral("' Vardelo type when there is already an existing Vardelo type "
                           "of the same name."));
        // Assigning OptionIndex does not go through buttonSyncOptions_Pressed, so the steps of its
        // Off case are repeated here by hand.
        buttonSyncOptions->OptionIndex = 0;
        buttonSyncOptions->update();
        ButtonSyncTarget->hide();
        LabelIcon->clear();
        SyncTarget.clear();
    }
}

bool ContainerMarkerSettings::CreateEmptyXmlFile(const QString& path, const QString& markerTypeName) {
    QString error;
    // The reason for a failure is shown here, so the caller only has to stop.
    if (!XmlMarkerExport::writeStarterFile(path, markerTypeName, &error)) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("The sync file ") + QDir::toNativeSeparators(path) +
                                    QStringLiteral(" could not be written: ") + error + QLatin1Char('.'));
        return false;
    }
    ModuleGlobal::log(QStringLiteral("writeXMLDummyFile has finished"));
    return true;
}
