#pragma once

#include "model/missingmedia/FolderWalk.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// Finds files by name on the whole machine or below one folder: with the
// desktop's search index where there is one ("mdfind"), else the locate
// database ("plocate" or "locate"), else a bounded walk of the folder or of
// the home folder. The helpers run with an argument list, no shell, for at
// most 30 seconds. Everything but currentConfig() may run on a worker
// thread: it touches no widget, no database and no global state.
class MediaIndexSearch {
public:
    struct Result {
        // 0 on success; the helper's exit status otherwise (127 when it could
        // not be started, -1 when it crashed, ran out of time or was stopped).
        int status = 0;
        // The paths found, in the helper's order.
        QStringList paths;
        // Which way was taken: "mdfind", "plocate", "locate" or "walk".
        QString method;
    };

    using Override = std::function<Result(const QString& fileName, const QString& folder)>;

    // The ways of searching this machine offers, found on the GUI thread and
    // handed to a search that runs elsewhere.
    struct Config {
        Override override;
        QString mdfind;
        QString plocate;
        QString locate;
        // Where the walk starts when no folder is given.
        QString home;
        // The user's media folders, which the walk of home takes first.
        QStringList mediaFolders;
        FolderWalk::Limits walkLimits;
        int helperTimeoutMs = 30 * 1000;
        // Neither a helper nor a test's search: the walk.
        bool walks() const { return !override && mdfind.isEmpty() && plocate.isEmpty() && locate.isEmpty(); }
    };
    static Config currentConfig();

    // folder empty: everywhere the way can look. stop, when set, ends a
    // helper run or the walk early (the result then has status -1).
    static Result find(const QString& fileName, const QString& folder);
    static Result find(const Config& config, const QString& fileName, const QString& folder,
                       const std::atomic<bool>* stop = nullptr);

    // One bounded walk of the roots, in their order (see FolderWalk), for
    // several names at once: the paths of the files of each name, in the
    // walk's order. progress hears the root being walked and the entries
    // seen so far.
    struct WalkResult {
        QHash<QString, QStringList> paths;
        qint64 entries = 0;
        bool limitReached = false;
        bool stopped = false;
    };
    static WalkResult
    walkFor(const QSet<QString>& fileNames, const QStringList& roots, const std::atomic<bool>* stop,
            const std::function<void(const QString& root, qint64 entries)>& progress = nullptr,
            FolderWalk::Limits limits = {});

    // An outside program's run that a stop flag ends, as soon as it is set,
    // as well as the time limit: status as in Result.
    struct Run {
        int status = -1;
        QByteArray output;
    };
    static Run runProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                          const std::atomic<bool>* stop);

    // The argument lists of the helpers.
    static QStringList mdfindArguments(const QString& fileName, const QString& folder);
    static QStringList locateArguments(const QString& fileName);
    // A name made a locate pattern that matches only itself: *, ?, [, ] and
    // backslash escaped.
    static QString locatePattern(const QString& fileName);

    // The helper limit in milliseconds.
    static int helperTimeoutMs();

    // Tests replace the whole search (nullptr restores it).
    static void setOverride(Override search);
    // Tests hide the helpers so that the walk is taken.
    static void setHelpersDisabled(bool disabled);
    // The home folder the walk starts in when no folder is given.
    static void setHomeFolderOverride(const QString& folder);
    // The walks' bound of entries (0 restores the usual one), so that a test
    // can show what the bound cuts off on a small tree.
    static void setWalkEntryLimit(qint64 entries);

private:
    static Result runHelper(const QString& program, const QString& method, const QStringList& arguments,
                            bool nulSeparated, int timeoutMs, const std::atomic<bool>* stop);
};
