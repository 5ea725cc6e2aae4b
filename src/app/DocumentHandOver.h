#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One program per user: a start with a project path while the program already
// runs hands the path to the running one over a local socket and ends; the
// running one listens and opens each path it is handed.
class DocumentHandOver : public QObject {
    Q_OBJECT
public:
    explicit DocumentHandOver(QObject* parent = nullptr);
    ~DocumentHandOver() override;

    // The user's socket: in the user's runtime folder when there is one, else
    // in the temporary folder with the user's id in its name.
    static QString defaultSocketPath();

    // Sends the path (made absolute) to the program listening on the socket
    // and waits, at most waitMs, for it to take the path. True when it took
    // it; false when nothing listens there (or it did not answer in time).
    static bool handOver(const QString& path, const QString& socketPath = defaultSocketPath(),
                         int waitMs = 3000);

    // Listens on the socket; every path handed over goes to open. A socket
    // left behind by a program that ended is taken over; one where another
    // program answers is left to it (false).
    bool listen(std::function<void(const QString&)> open, const QString& socketPath = defaultSocketPath());
    bool isListening() const;

private:
    void readFrom(QLocalSocket* socket);

    QLocalServer* mServer = nullptr;
    std::function<void(const QString&)> mOpen;
};
