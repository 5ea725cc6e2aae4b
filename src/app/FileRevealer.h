#pragma once

#include "core/global/Services.h"

#include <QString>

// Shows a file in the desktop's file manager: over D-Bus
// (org.freedesktop.FileManager1.ShowItems), else by opening its folder.
class FileRevealer : public IFileRevealer {
public:
    void reveal(const QString& filePath) override;
    // The D-Bus call; false when no file manager answered in time.
    static bool showItemsOverDBus(const QString& filePath, int timeoutMs = 3000);
};
