#pragma once

#include <QString>
#include <stdexcept>

// Ends an export run: the project could not be read, a folder could not be
// made or a file could not be written. The run reports the message and
// shows no success.
class ExportFailure : public std::runtime_error {
public:
    explicit ExportFailure(const QString& message)
        : std::runtime_error(message.toStdString()), mMessage(message) {}
    const QString& message() const { return mMessage; }

private:
    QString mMessage;
};
