/*
 * Runs a GET through a network manager made on the first send and turns its finish into one
 * signal, content or error. m_reply marks the request that counts: Disconnect, which Send also
 * calls first, clears it, and a finish from any other reply is ignored.
 */
#include "mainwindow/frame/UpdateCheckConnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateCheckConnection::UpdateCheckConnection(QObject* parent) : QObject(parent) {}

UpdateCheckConnection::~UpdateCheckConnection() {
    Disconnect();
}

void UpdateCheckConnection::Send(const QUrl& url) {
    Disconnect();
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeout);
    QNetworkReply* reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void UpdateCheckConnection::Disconnect() {
    if (QNetworkReply* reply = m_reply.data()) {
        // abort() emits finished before it returns; with m_reply cleared and the connection cut
        // first, a dropped request reports no error.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateCheckConnection::finished(QNetworkReply* reply) {
    if (reply != m_reply.data())
        return;
    m_reply = nullptr;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status still brings the service's page: that is a reply.
    if (status.isValid()) {
        const QString content = QString::fromUtf8(reply->readAll());
        emit ContentReceived(reply->url().toString(), status.toInt(), content);
        return;
    }
    // An expired transfer timeout aborts the reply with this code; aborts made by Disconnect never
    // get here, so it can be read as a time-out.
    const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                               ? QStringLiteral("Time-out")
                               : QStringLiteral("Network error ") + QString::number(reply->error());
    emit Error(reason, reply->errorString());
}
