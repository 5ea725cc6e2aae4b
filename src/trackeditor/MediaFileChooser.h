#pragma once

#include "trackeditor/IMediaFileChooser.h"

#include <QStringList>

// The desktop's open dialog: it starts in the user's Documents folder and
// first lists the media files the track editor's drop areas take; the other
// formats the program plays and processes, and any file, can be chosen too.
class MediaFileChooser : public IMediaFileChooser {
public:
    QString chooseMediaFile(QWidget* parent) override;
    // The dialog's file filters, in the order it offers them: the track-media
    // type, every media format the program takes, all files.
    static QStringList mediaFilters();
    // The extensions of every media format the program takes (lower case,
    // without dots): the track-media type's, then the others.
    static QStringList acceptedMediaExtensions();
};
