// Times the preferences read at a start (ModuleGlobal::InitPrefs) with a
// plain preferences file and with files whose declared encoding takes the
// reader to a document type declaration of 47,000 attributes (from byte 76,
// 78, 80 or 82 on), next to what Qt's reader alone takes over each of them:
// the wait a start had while the look before the reader let them through.
//   bench_prefs_read
#include "core/global/ModuleGlobal.h"
#include "core/preferences/InitPrefs.h"
#include "core/preferences/XmlWritePrefs.h"
#include "support/HostileXml.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>

namespace {

void write(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

double startRead(const QString& path, const QByteArray& data, bool& read) {
    QFile::remove(path + QStringLiteral(".damaged"));
    write(path, data);
    QElapsedTimer clock;
    clock.start();
    read = ModuleGlobal::InitPrefs();
    return clock.nsecsElapsed() / 1e6;
}

double readerAlone(const QByteArray& data) {
    QElapsedTimer clock;
    clock.start();
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        reader.readNext();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    const QString path = XmlWritePrefs().pXMLPrefsLocation;

    // A plain file: the defaults as the program writes them.
    QFile::remove(path);
    ModuleGlobal::InitPrefs();
    QFile plainFile(path);
    plainFile.open(QIODevice::ReadOnly);
    const QByteArray plain = plainFile.readAll();
    plainFile.close();
    bool read = false;
    const double plainMs = startRead(path, plain, read);
    std::printf("%-36s %8.1f KB %10.1f ms  %s\n", "a plain preferences file", plain.size() / 1e3, plainMs,
                read ? "read" : "refused");

    const QString hidden = HostileXml::hiddenDeclarationOfAttributes(47000);
    for (const auto& f : HostileXml::kDeclaredEncodingPlaces) {
        const QByteArray data = HostileXml::afterDeclaredEncoding(f.offset, f.encoding, hidden);
        const double ms = startRead(path, data, read);
        std::printf("declaration from byte %d %18.1f KB %10.1f ms  %s; the reader alone: %.0f ms\n", f.offset,
                    data.size() / 1e3, ms, read ? "read" : "refused", readerAlone(data));
    }
    QFile::remove(path + QStringLiteral(".damaged"));
    return 0;
}
