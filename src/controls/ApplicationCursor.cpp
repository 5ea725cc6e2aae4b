/*
 * Switches the application-wide splitter cursor on and off, changing an existing override in place
 * so that repeated calls do not pile up on Qt's cursor stack.
 */
#include "controls/ApplicationCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ApplicationCursor {

void setSplitter() {
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::changeOverrideCursor(QCursor(Qt::SplitHCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::SplitHCursor));
}

void setStandardPointer() {
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ApplicationCursor
