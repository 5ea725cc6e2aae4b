/*
 * Shows the shortcuts of two stores in two tables and writes each change straight back: the first
 * table edits the preferences object in memory, the second the MARKER_TYPES rows in the database.
 * The event filter catches a key press before the table does, turns it into a code and then a
 * text, and stores it for the selected row. After each accepted press the key dictionaries are
 * rebuilt and the duplicates of both tables are tagged again. Rows of the first table match
 * pKBShortcuts by position, so neither may be sorted or filtered without the other.
 */
#include "preferences/Window3.h"

#include "controls/Appearance.h"
#include "controls/IconGenericButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/SecondaryMenuBar.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/MarkerType.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include <algorithm>

namespace {

// Becomes null by itself when the dialog deletes itself on closing, so instance() then builds a
// new one instead of returning a dangling pointer.
QPointer<Window3> s_instance;

const QString kDuplicate = QStringLiteral("Duplicate");

// Gives -1 when nothing is selected; with single selection of whole rows, the first selected item
// is enough to find the row.
int selectedRow(const QTableWidget* list) {
    const QList<QTableWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : items.constFirst()->row();
}

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Without the editable flag the text can change only through code, which keeps the table and
    // the stored key in step.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

void addRow(QTableWidget* list, const QString& name, const QString& key) {
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0, cell(name));
    list->setItem(row, 1, cell(key));
}

void setKeyText(QTableWidget* list, int row, const QString& text) {
    if (QTableWidgetItem* item = list->item(row, 1))
        item->setText(text);
}

} // namespace

Window3* Window3::instance(QWidget* parent) {
    if (!s_instance)
        s_instance = new Window3(parent);
    return s_instance;
}

Window3* Window3::existing() {
    return s_instance;
}

QTableWidget* Window3::makeList(QWidget* parent, int x, const QString& firstHeading) {
    auto* list = new QTableWidget(0, 2, parent);
    list->setGeometry(x, 20, 260, 207);
    list->setHorizontalHeaderLabels({firstHeading, QStringLiteral("Key")});
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setSortingEnabled(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setShowGrid(false);
    list->setFont(KitFont::system());
    QHeaderView* header = list->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    applyColumnWidths(list);
    return list;
}

void Window3::applyColumnWidths(QTableWidget* list) {
    // 0.8* and 0.2* of the list's inside, which narrows when the scroll bar shows.
    const int inside =
        list->viewport()->width() > 0 ? list->viewport()->width() : 260 - 2 * list->frameWidth();
    // The second column takes the remainder, so truncation leaves no gap: an inside width of 243
    // gives 194 and 49.
    const int first = static_cast<int>(inside * 0.8);
    list->setColumnWidth(0, first);
    list->setColumnWidth(1, inside - first);
}

Window3::Window3(QWidget* parent) : QDialog(parent) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::ApplicationDefault);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setFixedSize(600, 346);
    // LoadUI and the key handlers dereference mPreferences without testing it, so it must exist
    // before Event_Open runs.
    if (!ModuleGlobal::mPreferences)
        ModuleGlobal::mPreferences = new XmlWritePrefs();

    Listbox1 = makeList(this, 20, QStringLiteral("Action"));
    Listbox2 = makeList(this, 320, QStringLiteral("Vardelo Type"));
    IconGenericButtonDefault = new IconGenericButton(this);
    IconGenericButtonDefault->setGeometry(20, 294, 130, 32);
    IconGenericButtonDefault->Caption = QStringLiteral("Restore Defaults");
    IconGenericButtonDefault->ButtonColor = ModuleGlobal::uiColour6_ButtonDelete;
    IconGenericButtonDefault->ButtonRadius = 20;
    IconGenericButtonDone = new IconGenericButton(this);
    IconGenericButtonDone->setGeometry(450, 294, 130, 32);
    IconGenericButtonDone->Caption = QStringLiteral("Done");
    IconGenericButtonDone->ButtonColor = ModuleGlobal::uiColour4_ButtonSave;
    IconGenericButtonDone->ButtonRadius = 20;
    setTabOrder(Listbox1, Listbox2);
    // Both objects are watched because key presses arrive at the list, while the resize that
    // changes the column widths arrives at its viewport.
    for (QTableWidget* list : {Listbox1, Listbox2}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    connect(IconGenericButtonDone, &IconGenericButton::Pressed, this,
            &Window3::IconGenericButtonDone_Pressed);
    connect(IconGenericButtonDefault, &IconGenericButton::Pressed, this,
            &Window3::IconGenericButtonDefault_Pressed);
    SecondaryMenuBar::makeRoomForBar(this);
    Event_Open();
}

Window3::~Window3() = default;

void Window3::Event_Open() {
    ModuleGlobal::ForceDarkMode(this);
    LoadUI();
}

// One closing can pass through both closeEvent and done, so m_closed makes the dictionary rebuild
// run once.
void Window3::Event_Close() {
    if (m_closed)
        return;
    m_closed = true;
    ModuleGlobal::LoadKSC_Dictionaries();
}

void Window3::closeEvent(QCloseEvent* event) {
    Event_Close();
    QDialog::closeEvent(event);
}

void Window3::done(int result) {
    Event_Close();
    QDialog::done(result);
}

void Window3::keyPressEvent(QKeyEvent* event) {
    // "Done" is the way out: Escape and Return do not close the dialog.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

QString Window3::ChrCodeLookup(qint64 code) {
    if (code == 28)
        return QStringLiteral("Left");
    if (code == 29)
        return QStringLiteral("Right");
    if (code == 32)
        return QStringLiteral("Space");
    if (code >= 33 && code <= 125)
        return QString(QChar(static_cast<char16_t>(code)));
    return {};
}

// Backspace and Delete are told apart by key, not by text, and get the codes 8 and 127 that the
// key handlers treat as "clear".
qint64 Window3::keyCode(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Delete:
        return 127;
    default:
        return ModuleGlobal::KeyCodeFromQtKey(event->key(), event->text());
    }
}

void Window3::LoadUI() {
    XmlWritePrefs& prefs = *ModuleGlobal::mPreferences;
    Listbox1->setRowCount(0);
    // The keys are copied first, because restoring the defaults below overwrites the list they
    // come from.
    QList<qint64> noted;
    for (const KeyboardShortcuts& k : std::as_const(prefs.pKBShortcuts))
        noted << k.kbKey;
    if (prefs.pKBShortcuts.size() < 8) {
        // An older or damaged file: all eight actions again, the keys it
        // had put back by position.
        prefs.ConstructDefaultKeyboardShortcuts();
        // With six keys noted, positions 0 to 5 get them back and the last two actions keep their
        // default keys.
        for (qsizetype i = 0; i < noted.size() && i < prefs.pKBShortcuts.size(); ++i)
            prefs.pKBShortcuts[i].kbKey = noted[i];
    }
    for (const KeyboardShortcuts& k : std::as_const(prefs.pKBShortcuts)) {
        // The up and down arrows have no key text (codes 30 and 31 give an empty one), so these
        // two actions get theirs by name.
        QString key = ChrCodeLookup(k.kbKey);
        if (key.isEmpty() && k.kbName == QLatin1String("PreviousVardelo"))
            key = QStringLiteral("Up");
        else if (key.isEmpty() && k.kbName == QLatin1String("NextVardelo"))
            key = QStringLiteral("Down");
        addRow(Listbox1, k.kbName, key);
    }

    Listbox2->setRowCount(0);
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM MARKER_TYPES ORDER BY SORTING_NUMBER"));
    // A failed query has shown its error; the list stays empty.
    if (rows) {
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
            addRow(Listbox2, rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME")),
                   ChrCodeLookup(rows->intColumn(QStringLiteral("MARKER_TYPE_KEYBOARD_SHORTCUT"))));
            // The database ID travels in the name cell's user role, from where Listbox2_KeyDown
            // takes it to find the record to update.
            Listbox2->item(Listbox2->rowCount() - 1, 0)
                ->setData(Qt::UserRole, QString::number(rows->intColumn(QStringLiteral("ID"))));
        }
    }
    CellTagDuplicates();
}

QString Window3::keyCellTag(const QTableWidget* list, int row) {
    const QTableWidgetItem* item = list->item(row, 1);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Works in two passes over both lists: the first clears the old tags and collects the key texts,
// the second tags each text found more than once. With "a" in one list and "A" in the other, both
// count two and both cells are tagged.
void Window3::CellTagDuplicates() {
    DuplicateError = false;
    QStringList texts;
    for (QTableWidget* list : {Listbox1, Listbox2}) {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (QTableWidgetItem* item = list->item(row, 1)) {
                item->setData(Qt::UserRole, QString());
                texts << item->text();
            }
        }
    }
    for (QTableWidget* list : {Listbox1, Listbox2}) {
        for (int row = 0; row < list->rowCount(); ++row) {
            QTableWidgetItem* item = list->item(row, 1);
            // Empty cells are skipped, so that several actions without a key do not count as
            // duplicates of each other.
            if (!item || item->text().isEmpty())
                continue;
            const QString text = item->text();
            const auto same = [&text](const QString& other) {
                return other.compare(text, Qt::CaseInsensitive) == 0;
            };
            if (std::count_if(texts.cbegin(), texts.cend(), same) > 1) {
                item->setData(Qt::UserRole, kDuplicate);
                DuplicateError = true;
            }
        }
    }
    paintKeyColumns();
}

void Window3::paintKeyColumns() {
    for (QTableWidget* list : {Listbox1, Listbox2}) {
        for (int row = 0; row < list->rowCount(); ++row) {
            QTableWidgetItem* item = list->item(row, 1);
            if (!item)
                continue;
            if (item->data(Qt::UserRole).toString() == kDuplicate)
                item->setForeground(QColor(0xFF, 0x00, 0x00));
            else
                item->setData(Qt::ForegroundRole, QVariant());
        }
        list->viewport()->update();
    }
}

// Returns true without a selected row, which swallows the key. Otherwise the row indexes
// pKBShortcuts directly, hence the range test against its size.
bool Window3::Listbox1_KeyDown(QKeyEvent* event) {
    const int row = selectedRow(Listbox1);
    XmlWritePrefs& prefs = *ModuleGlobal::mPreferences;
    if (row < 0 || row >= prefs.pKBShortcuts.size())
        return true;
    const qint64 code = keyCode(event);
    const QString text = ChrCodeLookup(code);
    // Clearing is tested first because 8 and 127 have no key text and would otherwise be ignored.
    // A cleared action stores code 0.
    if (code == 8 || code == 127) {
        setKeyText(Listbox1, row, QString());
        prefs.pKBShortcuts[row].kbKey = 0;
    } else if (!text.isEmpty()) {
        // A key without a text, such as the up arrow, reaches neither branch: the old shortcut
        // stays and the list may use the key to move the selection.
        setKeyText(Listbox1, row, text);
        prefs.pKBShortcuts[row].kbKey = code;
    }
    ModuleGlobal::LoadKSC_Dictionaries();
    CellTagDuplicates();
    return false;
}

// Works like Listbox1_KeyDown, but the row leads to a database ID and the change is written to the
// database at once, with the values bound as parameters.
bool Window3::Listbox2_KeyDown(QKeyEvent* event) {
    const int row = selectedRow(Listbox2);
    if (row < 0)
        return true;
    const qint64 id = Listbox2->item(row, 0)->data(Qt::UserRole).toString().toLongLong();
    const qint64 code = keyCode(event);
    const QString text = ChrCodeLookup(code);
    static const QString update =
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?");
    if (code == 8 || code == 127) {
        setKeyText(Listbox2, row, QString());
        ModuleDatabase::dbaUpdateSQL(update, {QVariant(QString(QLatin1String(""))), QVariant(id)});
    } else if (!text.isEmpty()) {
        setKeyText(Listbox2, row, text);
        ModuleDatabase::dbaUpdateSQL(update, {QVariant(code), QVariant(id)});
    }
    // The rebuild follows the update, so that the dictionaries are made from the key just stored.
    ModuleGlobal::LoadKSC_Dictionaries();
    CellTagDuplicates();
    return false;
}

// Resizes only adjust the columns and go on to the normal handling; key presses on the lists are
// handled here first. Returning true keeps an event from the table.
bool Window3::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        for (QTableWidget* list : {Listbox1, Listbox2})
            if (watched == list->viewport())
                applyColumnWidths(list);
    }
    if (event->type() == QEvent::KeyPress && (watched == Listbox1 || watched == Listbox2)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool consumed = watched == Listbox1 ? Listbox1_KeyDown(key) : Listbox2_KeyDown(key);
        if (consumed)
            return true;
        // The list moves its selection and focus with the keys that type
        // nothing; a typed character would make it jump to a row by name.
        const bool typesNothing =
            key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Typing "k" has already assigned the key and stops here, while the down arrow carries no
        // text and passes on to move the selection. Tab carries a text of its own and therefore
        // needs the explicit test above.
        return !typesNothing;
    }
    return QDialog::eventFilter(watched, event);
}

void Window3::IconGenericButtonDone_Pressed() {
    // DuplicateError is as current as the last CellTagDuplicates run, so code that changes a key
    // text must run that check again.
    if (DuplicateError) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Please fix duplicate errors highlighted in red"));
        return;
    }
    close();
}

void Window3::IconGenericButtonDefault_Pressed() {
    // Both stores are reset before LoadUI reads them. LoadUI also repeats the duplicate check,
    // which releases "Done" when the defaults hold no doubled key.
    ModuleGlobal::mPreferences->ConstructDefaultKeyboardShortcuts();
    MarkerType().DefaultKBShortcuts();
    LoadUI();
    ModuleGlobal::LoadKSC_Dictionaries();
}
