#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The main window's connection to the update service: one GET at a time,
// its reply or its failure reported on the GUI thread. The evaluation of
// the reply is the window's; the connection only keeps which kind of check
// the next reply answers.
class UpdateCheckConnection : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheckConnection(QObject* parent = nullptr);
    ~UpdateCheckConnection() override;

    // The reply answers the automatic check (true) or the File menu's.
    bool Window1UpdateRequestWasAutomaic = true;
    // The service's certificate is always checked.
    bool AllowCertificateValidation = true;
    // The longest a request may take before it fails, in milliseconds.
    int TransferTimeout = 60000;

    // Sends a GET of the address without a body or headers of its own. A
    // request still in flight is dropped first, so a reply is always judged
    // by the kind of the last request sent.
    void Send(const QUrl& url);
    // Drops the request in flight, if any; it reports nothing more.
    void Disconnect();
    bool isBusy() const { return !m_reply.isNull(); }

signals:
    // Any reply with a body (an HTTP error status included): the address,
    // the HTTP status and the body as UTF-8 text.
    void ContentReceived(const QString& url, int httpStatus, const QString& content);
    // No reply: refused, no such host, time-out, TLS failure.
    void Error(const QString& reason, const QString& message);

private:
    void finished(QNetworkReply* reply);

    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
};
