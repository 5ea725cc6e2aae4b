#pragma once

#include <QString>
#include <functional>

// Where the console's folder tree goes for a chosen folder. A folder chosen
// inside a console data folder ("gma2" or "dot2") puts the plug-in into the
// "gma2" folder beside it; any other folder gets a "gma2" folder of its own.
// Console folder names match without regard to letter case, as on the
// console's own file systems.
class ExportDestination {
public:
    // True for a folder that has no parent on its volume.
    using VolumeRootTest = std::function<bool(const QString& folder)>;
    // The path of a folder's child of that name: an existing child whose name
    // differs only in letter case, else the name as given.
    using ChildLookup = std::function<QString(const QString& folder, const QString& name)>;

    struct Plan {
        QString consoleFolder; // the "gma2" folder
        QString pluginsFolder; // its "plugins" folder, where both files go
    };

    // The folders for a chosen folder (an absolute path); creates nothing.
    // Without a lookup a child is the name as given.
    static Plan plan(const QString& chosenFolder, const VolumeRootTest& isVolumeRoot,
                     const ChildLookup& childNamed = {});
    // The file system's root and every mount point count as volume roots.
    static bool isVolumeRoot(const QString& folder);
    // The lookup on the file system.
    static QString existingChild(const QString& folder, const QString& name);

    // Checks the chosen folder, creates the console folder and its plugins
    // folder where they are missing, and returns the plugins folder. Throws
    // ExportFailure when the chosen folder is unusable or a folder cannot be made.
    static QString prepare(const QString& chosenFolder);
};
