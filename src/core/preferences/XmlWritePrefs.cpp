#include "core/preferences/XmlWritePrefs.h"

#include <QDir>
#include <QStandardPaths>

XmlWritePrefs::XmlWritePrefs() {
    ConstructDefaultKeyboardShortcuts();
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vardelos");
    QDir().mkpath(folder);
    pXMLPrefsLocation = folder + QStringLiteral("/VardelosPrefs.xml");
}

void XmlWritePrefs::ConstructDefaultKeyboardShortcuts() {
    static const struct {
        const char* name;
        qint64 key;
    } defaults[] = {{"PlayPause", 32},  {"SkipPlayheadBackwards", 28}, {"SkipPlayheadForwards", 29},
                    {"PreviousVardelo", 30}, {"NextVardelo", 31},      {"SkipToStart", 44},
                    {"PreviousTrack", 60},   {"NextTrack", 62}};
    pKBShortcuts.clear();
    for (const auto& d : defaults) {
        KeyboardShortcuts k;
        k.kbName = QString::fromLatin1(d.name);
        k.kbKey = d.key;
        pKBShortcuts.append(k);
    }
}
