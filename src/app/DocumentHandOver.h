#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One program per user. The program that holds the user's lock listens on a
// local socket; a later start sends it one request (bring your front window
// forward, or open this project) and ends instead of starting a program of
// its own. Two programs would share, and delete at quit, each other's
// working folders and preferences file.
//
// A request is one frame: "VDLH", a kind byte, the payload's length as four
// bytes (big-endian) and the payload, a path's bytes as the file system
// spells them, so any path arrives as it was sent, even one whose bytes are
// no text in the system's encoding. The answer is a frame of
// its own with an empty payload: taken or refused.
class DocumentHandOver : public QObject {
    Q_OBJECT
public:
    enum class Kind : char { BringToFront = 'F', Open = 'O' };
    struct Request {
        Kind kind = Kind::BringToFront;
        // Absolute, as the file system's bytes (a name need not be text);
        // only for Open.
        QByteArray path;
    };

    enum class Outcome {
        Claimed,     // no program ran: this start is the user's program now
        Taken,       // the running program took the request
        Refused,     // the running program answered that it cannot take it
        Unanswered,  // sent, but no answer in time: it will be served when the program is free
        Unreachable, // a program runs but never accepted the connection
        Alone,       // the lock cannot be made here: this start runs by itself
    };

    explicit DocumentHandOver(QObject* parent = nullptr);
    ~DocumentHandOver() override;

    // The user's socket: in the user's runtime folder when there is one that
    // is the user's own and private (mode 0700), else in a folder of the
    // user's own in the temporary folder. Empty when neither is usable. The
    // lock is beside it.
    static QString defaultSocketPath();

    // Takes the user's lock, or hands the request to the program that holds
    // it. While a program holds the lock, this retries connecting until
    // reachMs ends (the program may still be starting, or ending); once the
    // request went out on a connection it only waits, at most answerMs, for
    // the answer and never sends it again.
    Outcome deliver(const Request& request, const QString& socketPath = defaultSocketPath(),
                    int reachMs = 20000, int answerMs = 10000);

    // Listens on the socket (taking the lock first when this object does not
    // hold it); every request goes to handle, once, after it was answered.
    // False when another program holds the lock or the socket cannot be made
    // (then the lock is let go: later starts run by themselves).
    bool listen(std::function<void(const Request&)> handle, const QString& socketPath = defaultSocketPath());
    bool isListening() const;
    // Stops taking requests: the program is ending. Connections whose
    // request was not answered are dropped, so their senders try again.
    void stopListening();

private:
    enum class Claim { Claimed, HeldElsewhere, Unavailable };
    Claim claim(const QString& socketPath);
    static Outcome send(const Request& request, const QString& socketPath, const QDeadlineTimer& reach,
                        int answerMs);
    void readFrom(QLocalSocket* socket);

    std::unique_ptr<QLockFile> mLock;
    QLocalServer* mServer = nullptr;
    std::function<void(const Request&)> mHandle;
};
