#include "app/DocumentHandOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kMagic = QByteArrayLiteral("VDLH");
constexpr qsizetype kHeaderSize = 4 + 1 + 4;
// A path longer than this is no path a file manager hands over.
constexpr quint32 kMaxPayload = 64 * 1024;
constexpr char kTaken = 'T';
constexpr char kRefused = 'R';
// A connection that never completes its request is dropped after this.
constexpr int kIdleConnectionMs = 60000;
// Set on a connection once its request was answered, or it was dropped.
const char* const kDone = "vardelosHandOverDone";

QByteArray frame(char kind, const QByteArray& payload = QByteArray()) {
    QByteArray out = kMagic;
    out += kind;
    char length[4];
    qToBigEndian(static_cast<quint32>(payload.size()), length);
    out.append(length, 4);
    out += payload;
    return out;
}

// True when buffer starts with a whole frame (then used is its size). A
// buffer that can never become a frame (another program's bytes, a length
// beyond any path) sets malformed.
bool readFrame(const QByteArray& buffer, char* kind, QByteArray* payload, qint64* used, bool* malformed) {
    *malformed = !kMagic.startsWith(buffer.left(kMagic.size()));
    if (*malformed || buffer.size() < kHeaderSize)
        return false;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + kMagic.size() + 1);
    if (length > kMaxPayload) {
        *malformed = true;
        return false;
    }
    if (buffer.size() < kHeaderSize + qsizetype(length))
        return false;
    *kind = buffer.at(kMagic.size());
    *payload = buffer.mid(kHeaderSize, length);
    *used = kHeaderSize + length;
    return true;
}

// A socket another user made at our name must not receive our paths.
bool ownedByUser(const QString& socketPath) {
    const QFileInfo info(socketPath);
    return info.exists() && info.ownerId() == ::getuid();
}

// A folder only this user can enter: the user's own, not a link, no access
// for anyone else (another user could otherwise hold our lock or socket).
bool privateFolder(const QString& folder) {
    struct stat status {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

DocumentHandOver::DocumentHandOver(QObject* parent) : QObject(parent) {}

DocumentHandOver::~DocumentHandOver() {
    stopListening();
    // Its connections go while this object is whole (they call back).
    delete mServer;
}

QString DocumentHandOver::defaultSocketPath() {
    // The runtime folder only when it is the user's own and closed to
    // everyone else, as it should be: anyone who can enter it could take
    // the lock or put a socket of theirs at our name.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && privateFolder(runtime) && QFileInfo(runtime).isWritable())
        return QDir(runtime).filePath(QStringLiteral("vardelos.socket"));
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("vardelos-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    if (!privateFolder(own))
        return QString();
    return QDir(own).filePath(QStringLiteral("vardelos.socket"));
}

DocumentHandOver::Claim DocumentHandOver::claim(const QString& socketPath) {
    if (mLock && mLock->isLocked())
        return Claim::Claimed;
    if (socketPath.isEmpty())
        return Claim::Unavailable;
    mLock = std::make_unique<QLockFile>(socketPath + QStringLiteral(".lock"));
    // Held as long as the program runs, however long that is; a lock whose
    // program is gone (it crashed) is taken over.
    mLock->setStaleLockTime(0);
    if (mLock->tryLock(0))
        return Claim::Claimed;
    return mLock->error() == QLockFile::LockFailedError ? Claim::HeldElsewhere : Claim::Unavailable;
}

DocumentHandOver::Outcome DocumentHandOver::deliver(const Request& request, const QString& socketPath,
                                                    int reachMs, int answerMs) {
    const QDeadlineTimer reach(reachMs);
    for (;;) {
        switch (claim(socketPath)) {
        case Claim::Claimed:
            return Outcome::Claimed;
        case Claim::Unavailable:
            return Outcome::Alone;
        case Claim::HeldElsewhere:
            break;
        }
        const Outcome sent = send(request, socketPath, reach, answerMs);
        // Unreachable: not connected, or the program closed the connection
        // without an answer (it is ending, and took nothing): claim again.
        if (sent != Outcome::Unreachable || reach.hasExpired())
            return sent;
        QThread::msleep(100);
    }
}

DocumentHandOver::Outcome DocumentHandOver::send(const Request& request, const QString& socketPath,
                                                 const QDeadlineTimer& reach, int answerMs) {
    if (!ownedByUser(socketPath))
        return Outcome::Unreachable;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(qMax<qint64>(1, reach.remainingTime()))))
        return Outcome::Unreachable;
    const QByteArray payload = request.kind == Kind::Open ? request.path : QByteArray();
    socket.write(frame(char(request.kind), payload));
    const QDeadlineTimer answer(answerMs);
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState && !answer.hasExpired())
        socket.waitForBytesWritten(int(qMax<qint64>(1, answer.remainingTime())));
    if (socket.bytesToWrite() > 0)
        return socket.state() == QLocalSocket::ConnectedState ? Outcome::Unanswered : Outcome::Unreachable;
    // From here the request is the running program's: however long it
    // takes to answer, the request is never sent again nor served here.
    // Only a connection it closes without an answer (it answers before it
    // serves anything) leaves the request with this start.
    QByteArray buffer;
    for (;;) {
        buffer += socket.readAll();
        char kind = 0;
        QByteArray ignored;
        qint64 used = 0;
        bool malformed = false;
        if (readFrame(buffer, &kind, &ignored, &used, &malformed))
            return kind == kTaken ? Outcome::Taken : Outcome::Refused;
        if (malformed)
            return Outcome::Refused;
        if (socket.state() != QLocalSocket::ConnectedState)
            return Outcome::Unreachable;
        if (answer.hasExpired())
            return Outcome::Unanswered;
        socket.waitForReadyRead(int(qMax<qint64>(1, answer.remainingTime())));
    }
}

bool DocumentHandOver::listen(std::function<void(const Request&)> handle, const QString& socketPath) {
    mHandle = std::move(handle);
    if (isListening())
        return true;
    if (claim(socketPath) != Claim::Claimed)
        return false;
    if (!mServer) {
        mServer = new QLocalServer(this);
        mServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(mServer, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = mServer->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
                // A sender that gave up waiting has closed its end: what it
                // sent is still read, and served once.
                connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                    readFrom(socket);
                    socket->deleteLater();
                });
                QTimer::singleShot(kIdleConnectionMs, socket, [socket] { socket->abort(); });
                readFrom(socket);
            }
        });
    }
    // We hold the lock: a socket file here was left by a program that ended.
    QLocalServer::removeServer(socketPath);
    if (mServer->listen(socketPath))
        return true;
    // Nobody could reach this program: holding the lock would only make
    // every later start wait for an answer that never comes, then give up.
    mLock.reset();
    return false;
}

bool DocumentHandOver::isListening() const {
    return mServer && mServer->isListening();
}

void DocumentHandOver::stopListening() {
    if (!mServer)
        return;
    mServer->close();
    const QList<QLocalSocket*> connections = mServer->findChildren<QLocalSocket*>();
    for (QLocalSocket* socket : connections) {
        if (!socket->property(kDone).toBool()) {
            socket->setProperty(kDone, true);
            socket->abort();
        }
    }
}

void DocumentHandOver::readFrom(QLocalSocket* socket) {
    if (socket->property(kDone).toBool() || !socket->isOpen())
        return;
    char kind = 0;
    QByteArray payload;
    qint64 used = 0;
    bool malformed = false;
    if (!readFrame(socket->peek(kHeaderSize + kMaxPayload), &kind, &payload, &used, &malformed)) {
        if (malformed) {
            socket->setProperty(kDone, true);
            socket->abort();
        }
        return;
    }
    socket->read(used);
    Request request;
    bool taken = false;
    if (kind == char(Kind::BringToFront)) {
        taken = payload.isEmpty();
    } else if (kind == char(Kind::Open)) {
        request.kind = Kind::Open;
        request.path = payload;
        // Only an absolute path: the sender made it absolute in its own
        // working folder, which this program does not share.
        taken = !payload.contains('\0') && payload.startsWith('/');
    }
    socket->setProperty(kDone, true);
    socket->write(frame(taken ? kTaken : kRefused));
    socket->flush();
    if (taken && mHandle)
        mHandle(request);
}
