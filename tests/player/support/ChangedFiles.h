#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>

// Changes made to a film's file on disk, as they are made to a film in
// use: each a real write, rename or truncation of the file.

// Copies a file over another, byte for byte into the same file, as a copy
// of a film rendered again over the old one writes it.
inline bool copyOver(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = in.readAll();
    return out.write(bytes) == bytes.size();
}

// Moves a copy of a file into another's place, as a program that saves
// through a file of its own does.
inline bool moveInto(const QString& from, const QString& to) {
    return QFile::copy(from, to + ".new") && std::rename(qPrintable(to + ".new"), qPrintable(to)) == 0;
}

// Cuts a file short to that share of its bytes, as a copy that never
// finished leaves it.
inline bool cutShort(const QString& file, double share) {
    return QFile(file).resize(static_cast<qint64>(QFileInfo(file).size() * share));
}
