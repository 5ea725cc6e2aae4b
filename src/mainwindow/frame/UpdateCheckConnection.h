#pragma once

#include <QObject>

// The main window's connection to the update service. The request and the
// evaluation of the reply are the update check's; the window only keeps
// which kind of check the next reply answers.
class UpdateCheckConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The reply answers the automatic check (true) or the File menu's.
    bool Window1UpdateRequestWasAutomaic = true;
    // The service's certificate is always checked.
    bool AllowCertificateValidation = true;
};
