/*
 * Asks a file manager on the session bus to show the file, else opens a folder through
 * QDesktopServices.
 */
#include "app/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool FileRevealer::showItemsOverDBus(const QString& filePath, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    // Blocks the calling thread for up to timeoutMs; an error or a timeout is no ReplyMessage and
    // so counts as failure.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void FileRevealer::reveal(const QString& filePath) {
    const QFileInfo info(filePath);
    if (showItemsOverDBus(info.absoluteFilePath()))
        return;
    // A folder is opened itself; a file or a missing path opens its parent, so /a/b.wav opens /a.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(info.exists() && info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}
