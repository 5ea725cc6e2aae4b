#include "app/MissingMediaLocatorProgress.h"

#include "model/missingmedia/MissingMedia.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <atomic>
#include <memory>

namespace MissingMediaLocatorProgress {

QString locate(QWidget* within, const QString& missingFile, double storedDuration) {
    const QString name = QFileInfo(missingFile).fileName();
    if (name.isEmpty())
        return {};
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto found = std::make_shared<QString>();

    QProgressDialog window(QStringLiteral("Searching for \"%1\"...").arg(name), QStringLiteral("Cancel"), 0, 0,
                           within);
    window.setWindowTitle(QStringLiteral("Missing Media"));
    window.setWindowModality(Qt::ApplicationModal);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumDuration(kShowAfterMs);
    window.setMinimumWidth(480);
    // Cancel, the close box and Escape all end the search.
    QObject::connect(&window, &QProgressDialog::canceled, [stop] { stop->store(true); });
    QObject::connect(&window, &QDialog::rejected, [stop] { stop->store(true); });

    // The window outlives the search (it is waited for below); its text is
    // set on the GUI thread, where it belongs.
    QProgressDialog* shown = &window;
    QThread* thread = QThread::create([missingFile, storedDuration, stop, found, shown] {
        *found = MissingMedia::MissingMediaLocator(
            missingFile, storedDuration, QString(), stop.get(), [shown](const QString& text) {
                QMetaObject::invokeMethod(
                    shown, [shown, text] { shown->setLabelText(text); }, Qt::QueuedConnection);
            });
    });
    thread->setObjectName(QStringLiteral("MissingMediaLocator"));
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The window's own timer shows it once the search has run a moment.
    window.setValue(0);
    loop.exec();
    thread->wait();
    delete thread;
    window.hide();
    return stop->load() ? QString() : *found;
}

} // namespace MissingMediaLocatorProgress
