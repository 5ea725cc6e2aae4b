#pragma once

#include "trackeditor/IMediaFileChooser.h"

// The desktop's open dialog: it starts in the user's Documents folder and
// lists only the media files the track editor takes.
class MediaFileChooser : public IMediaFileChooser {
public:
    QString chooseMediaFile(QWidget* parent) override;
    // The dialog's file filter.
    static QString mediaFilter();
};
