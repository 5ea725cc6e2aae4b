#include "app/DocumentHandOver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// A path longer than this is no path a file manager hands over.
constexpr qint64 kMaxMessage = 64 * 1024;
const QByteArray kTaken = QByteArrayLiteral("OK\n");

// A socket another user made at our name must not receive our paths.
bool ownedByUser(const QString& socketPath) {
    const QFileInfo info(socketPath);
    return info.exists() && info.ownerId() == ::getuid();
}

} // namespace

DocumentHandOver::DocumentHandOver(QObject* parent) : QObject(parent) {}

DocumentHandOver::~DocumentHandOver() {
    if (mServer)
        mServer->close();
}

QString DocumentHandOver::defaultSocketPath() {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return QDir(runtime).filePath(QStringLiteral("vardelos.socket"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("vardelos-%1.socket").arg(::getuid()));
}

bool DocumentHandOver::handOver(const QString& path, const QString& socketPath, int waitMs) {
    if (path.isEmpty() || !ownedByUser(socketPath))
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(QFileInfo(path).absoluteFilePath().toUtf8() + '\n');
    if (!socket.waitForBytesWritten(waitMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(waitMs))
            return false;
        answer += socket.readAll();
    }
    return answer == kTaken;
}

bool DocumentHandOver::listen(std::function<void(const QString&)> open, const QString& socketPath) {
    mOpen = std::move(open);
    if (!mServer) {
        mServer = new QLocalServer(this);
        mServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(mServer, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = mServer->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                readFrom(socket);
            }
        });
    }
    if (mServer->isListening())
        return true;
    // Someone answers there: that program gets the paths. (Listening would
    // take the name from it: the server replaces the socket file.)
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(500)) {
        probe.disconnectFromServer();
        return false;
    }
    // A socket file left behind by a program that ended goes.
    QLocalServer::removeServer(socketPath);
    return mServer->listen(socketPath);
}

bool DocumentHandOver::isListening() const {
    return mServer && mServer->isListening();
}

void DocumentHandOver::readFrom(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessage).trimmed();
    const QString path = QString::fromUtf8(line);
    // Only an absolute path is taken: the sender made it absolute in its own
    // working folder, which this program does not share.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        socket->abort();
        return;
    }
    socket->write(kTaken);
    socket->flush();
    if (mOpen)
        mOpen(path);
}
