#include "trackeditor/MediaFileChooser.h"

#include "core/filetypes/FileTypes1.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Formats that ffprobe and ffmpeg read and the player plays, beyond the
// track-media type's own list: among them the MPEG transport streams of
// cameras (.mts, .m2ts) and of broadcasts (.ts).
const char* const kMoreMediaExtensions[] = {"m4a",  "m4v", "aac",  "flac", "aif", "aiff", "ogg", "oga",
                                            "opus", "mkv", "webm", "avi",  "mts", "m2ts", "ts"};

} // namespace

QStringList MediaFileChooser::acceptedMediaExtensions() {
    QStringList extensions = FileTypes1::DroppedMedia().extensionList();
    for (const char* extension : kMoreMediaExtensions)
        if (!extensions.contains(QLatin1String(extension)))
            extensions << QString::fromLatin1(extension);
    return extensions;
}

QStringList MediaFileChooser::mediaFilters() {
    FileType allMedia;
    allMedia.Name = QStringLiteral("All media files");
    allMedia.Extensions = acceptedMediaExtensions().join(QLatin1Char(';'));
    return {FileTypes1::DroppedMedia().nameFilter(), allMedia.nameFilter(), QStringLiteral("All files (*)")};
}

QString MediaFileChooser::chooseMediaFile(QWidget* parent) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen = QFileDialog::getOpenFileName(parent, QStringLiteral("Select a Text file"),
                                                        documents, mediaFilters().join(QStringLiteral(";;")));
    return chosen.isEmpty() ? QString() : QFileInfo(chosen).absoluteFilePath();
}
