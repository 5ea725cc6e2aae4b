/*
 * Swaps the track editor's static collaborators for fakes while an EditorEnvironment lives, and
 * makes small media files on demand. The constructor registers pointers to the environment's own
 * members, so it has to exist for as long as editors use them; the destructor clears those
 * registrations. The media functions share one temporary folder and reuse files found there,
 * except notMedia, which rewrites its own.
 */
#include "trackeditor/support/EditorFakes.h"

#include "core/global/ModuleGlobal.h"
#include "model/MediaTools.h"
#include "support/FixtureTools.h"
#include "trackeditor/TrackEditor.h"

#include <QDir>
#include <QFile>

EditorEnvironment::EditorEnvironment() {
    TrackEditor::setHost(&host);
    TrackEditor::setFileChooser(&chooser);
    TrackEditor::setPlayerFactory([this](MoviePlayerRole role) {
        auto* p = new FakeMoviePlayer;
        // The role's value is the list index, so nulls fill the gap first: value 2 on an empty
        // list gives three entries, and the third then takes the player.
        while (players.size() <= static_cast<int>(role))
            players << nullptr;
        players[static_cast<int>(role)] = p;
        return p;
    });
    Services::setFileRevealer(&revealer);
    MediaTools::clearToolPathOverrides();
    MediaTools::resetLimits();
    MediaTools::setApplicationFolderOverride(appFolder());
}

EditorEnvironment::~EditorEnvironment() {
    TrackEditor::setHost(nullptr);
    TrackEditor::setFileChooser(nullptr);
    // The factory captures this, and would write to a destroyed list if it stayed installed.
    TrackEditor::setPlayerFactory({});
    Services::setFileRevealer(nullptr);
    MediaTools::clearToolPathOverrides();
    MediaTools::resetLimits();
    MediaTools::setApplicationFolderOverride(QString());
}

FakeMoviePlayer* EditorEnvironment::player(MoviePlayerRole role) const {
    const int i = static_cast<int>(role);
    // Null for a role without a player, and also once the player is deleted, since QPointer clears
    // itself.
    return i < players.size() ? players[i].data() : nullptr;
}

QString EditorEnvironment::appFolder() const {
    return mFolder.filePath(QStringLiteral("appdata/Vardelos"));
}

namespace TestMedia {
namespace {
QTemporaryDir& folder() {
    // Created on first use; the directory is removed when the static is destroyed at program exit.
    static QTemporaryDir dir;
    return dir;
}
QString made(const QString& name, const QStringList& arguments) {
    const QString path = folder().filePath(name);
    if (QFile::exists(path))
        return path;
    const QString file = makeWithFfmpeg(path, arguments);
    // What a failed run left would pass as made to the next test that asks.
    if (file.isEmpty())
        QFile::remove(path);
    return file;
}
} // namespace

bool haveTools() {
    return !ModuleGlobal::MediaToolPath(QStringLiteral("ffmpeg")).isEmpty() &&
           !ModuleGlobal::MediaToolPath(QStringLiteral("ffprobe")).isEmpty();
}

QString tone() {
    return made(QStringLiteral("tone.wav"),
                {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100", "-f", "lavfi", "-i",
                 "sine=frequency=1000:duration=2:sample_rate=44100", "-filter_complex",
                 "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]"});
}

QString toneCopy(const QString& name) {
    const QString source = tone();
    const QString path = folder().filePath(name);
    if (!source.isEmpty() && !QFile::exists(path))
        QFile::copy(source, path);
    // Checking the disk covers a failed tone and a failed copy alike, while a copy from an earlier
    // call still counts.
    return QFile::exists(path) ? path : QString();
}

QString clip() {
    return made(QStringLiteral("clip.mp4"),
                {"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
}

QString notMedia() {
    const QString path = folder().filePath(QStringLiteral("notes.mp4"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("These are notes, not a movie.\n");
    return path;
}
} // namespace TestMedia
