#include "markertypes/WindowMarkerDetailsPanel.h"

#include "controls/SecondaryMenuBar.h"
#include "controls/Appearance.h"
#include "markertypes/ContainerMarkerSettings.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {
QPointer<WindowMarkerDetailsPanel> gInstance;
} // namespace

WindowMarkerDetailsPanel* WindowMarkerDetailsPanel::instance(QWidget* parent) {
    if (!gInstance)
        gInstance = new WindowMarkerDetailsPanel(parent);
    return gInstance;
}

WindowMarkerDetailsPanel* WindowMarkerDetailsPanel::existing() {
    return gInstance;
}

WindowMarkerDetailsPanel::WindowMarkerDetailsPanel(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::OnlyCopyPaste);
    setWindowTitle(QStringLiteral("Marker Settings Details"));
    setFixedSize(420, 300);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the editor's rounded panel is seen.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    C = new ContainerMarkerSettings(this);
    C->setGeometry(0, 0, 420, 300);
    C->LoadUI();
    ModuleGlobal::ForceDarkMode(this);
}

WindowMarkerDetailsPanel::~WindowMarkerDetailsPanel() = default;

void WindowMarkerDetailsPanel::keyPressEvent(QKeyEvent* event) {
    // Nothing in the editor cancels or closes on Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WindowMarkerDetailsPanel::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Closed is gone: the next use makes and loads a fresh editor, even
    // before this one has been deleted.
    if (event->isAccepted() && gInstance == this)
        gInstance = nullptr;
}
