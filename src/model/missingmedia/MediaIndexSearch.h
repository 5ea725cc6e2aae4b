#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Finds files by name on the whole machine or below one folder: with the
// desktop's search index where there is one ("mdfind"), else the locate
// database ("plocate" or "locate"), else a bounded walk of the folder or of
// the home folder. The helpers run with an argument list, no shell, for at
// most 30 seconds.
class MediaIndexSearch {
public:
    struct Result {
        // 0 on success; the helper's exit status otherwise (127 when it could
        // not be started, -1 when it crashed or ran out of time).
        int status = 0;
        // The paths found, in the helper's order.
        QStringList paths;
        // Which way was taken: "mdfind", "plocate", "locate" or "walk".
        QString method;
    };

    // folder empty: everywhere the way can look.
    static Result find(const QString& fileName, const QString& folder);

    // The argument lists of the helpers.
    static QStringList mdfindArguments(const QString& fileName, const QString& folder);
    static QStringList locateArguments(const QString& fileName);
    // A name made a locate pattern that matches only itself: *, ?, [, ] and
    // backslash escaped.
    static QString locatePattern(const QString& fileName);

    // The helper limit in milliseconds.
    static int helperTimeoutMs();

    // Tests replace the whole search (nullptr restores it).
    using Override = std::function<Result(const QString& fileName, const QString& folder)>;
    static void setOverride(Override search);
    // Tests hide the helpers so that the walk is taken.
    static void setHelpersDisabled(bool disabled);
    // The home folder the walk starts in when no folder is given.
    static void setHomeFolderOverride(const QString& folder);

private:
    static Result runHelper(const QString& program, const QString& method, const QStringList& arguments,
                            bool nulSeparated);
    static Result walk(const QString& fileName, const QString& folder);
};
