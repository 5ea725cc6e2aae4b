#include "controls/SecondaryMenuBar.h"

namespace SecondaryMenuBar {

namespace {
std::function<void(QWidget*, Kind)>& installerSlot() {
    static std::function<void(QWidget*, Kind)> installer;
    return installer;
}
} // namespace

void setInstaller(std::function<void(QWidget* window, Kind kind)> installer) {
    installerSlot() = std::move(installer);
}

void install(QWidget* window, Kind kind) {
    if (window && installerSlot())
        installerSlot()(window, kind);
}

} // namespace SecondaryMenuBar
