/*
 * A line edit that keeps forbidden characters out on two paths: keyPressEvent stops a typed one
 * before it enters the text, and clean() repairs text that arrives in another way.
 */
#include "markertypes/MarkerTypeNameField.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/global/ModuleGlobal.h"

#include <QKeyEvent>

MarkerTypeNameField::MarkerTypeNameField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setPlaceholderText(QStringLiteral("Vardelo Type Name"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(KitFont::system());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, kitColor(ModuleGlobal::cTextColor));
    pal.setColor(QPalette::PlaceholderText, kitColor(ModuleGlobal::cTextColor, 50));
    setPalette(pal);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    connect(this, &QLineEdit::textChanged, this, &MarkerTypeNameField::clean);
}

void MarkerTypeNameField::clean() {
    const QString cleaned = ModuleGlobal::IllegalCharacterCleaner(text());
    // setText below emits textChanged and enters clean() again; this return ends that second pass,
    // because cleaned text is expected to stay unchanged.
    if (cleaned == text())
        return;
    // setText moves the cursor to the end, so its place is kept, cut to the new length: 5 becomes
    // 4 when a five-character text loses one.
    const int cursor = std::min(cursorPosition(), static_cast<int>(cleaned.size()));
    setText(cleaned);
    setCursorPosition(cursor);
}

void MarkerTypeNameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Raised before the base class acts, so its handlers run ahead of those of QLineEdit's own
        // returnPressed.
        emit ReturnPressed();
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (ModuleGlobal::IllegalCharacterKeyDownTest(event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
