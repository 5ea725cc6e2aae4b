#pragma once

#include <QString>

class QWidget;

// The open dialog of the media slots. The application shows the desktop's
// file dialog; tests answer from a script.
class IMediaFileChooser {
public:
    virtual ~IMediaFileChooser() = default;
    // The chosen media file as an absolute path; empty when cancelled.
    virtual QString chooseMediaFile(QWidget* parent) = 0;
};
