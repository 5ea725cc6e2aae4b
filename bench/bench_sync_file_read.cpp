// Times the check of a listened sync file (SyncFile::readData) on hostile
// and large inputs that fit under the size limit: empty Marker elements
// packed up to the limit, a million nested Marker elements, crowds of
// attributes on one element, a document type declaration (also one that a
// declared encoding brings the reader to), one very long
// comment, the most attributes and the longest tokens a file may hold, and
// the largest file a listener takes (100,000 real markers). A pass runs
// every two seconds, so each must stay well under a second.
//   bench_sync_file_read [part of a case's name]
#include "core/global/XmlInputScan.h"
#include "markertypes/sync/SyncFile.h"
#include "support/HostileXml.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

namespace {

QByteArray wrap(const QByteArray& inside) {
    return "<Vardelos><Markers>" + inside + "</Markers></Vardelos>";
}

const char* only = nullptr;

void time(const char* name, const QByteArray& data) {
    if (only && !std::strstr(name, only))
        return;
    SyncFile::Content content;
    QString error;
    QElapsedTimer clock;
    clock.start();
    const bool ok = SyncFile::readData(data, content, error);
    std::printf("%-40s %8.1f MB %10.0f ms  %s, %lld markers\n", name, data.size() / 1e6,
                clock.nsecsElapsed() / 1e6, ok ? "taken" : "refused",
                static_cast<long long>(content.markers.size()));
}

// One Marker element with `count` attributes.
QByteArray crowded(int count) {
    QByteArray marker = "<Marker";
    for (int i = 0; i < count; ++i)
        marker += " a" + QByteArray::number(i) + "=''";
    return marker + "/>";
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        only = argv[1];
    const QByteArray empty("<Marker/>");
    time("empty Marker elements up to 32 MiB", wrap(empty.repeated(SyncFile::kMaxFileBytes / empty.size() - 10)));
    constexpr int depth = 1000000;
    time("a million nested Marker elements",
         wrap(QByteArray("<Marker>").repeated(depth) + QByteArray("</Marker>").repeated(depth)));
    QByteArray real;
    for (int i = 0; i < SyncFile::kMaxMarkers; ++i)
        real += "<Marker MarkerTypeName=\"Hits\" TrackName=\"Intro\" Position=\"" + QByteArray::number(i * 0.5) +
                "\" Label=\"cue " + QByteArray::number(i) + "\"/>\n";
    time("100,000 markers with attributes", wrap(real));

    time("200,000 attributes on one element", wrap(crowded(200000)));
    time("a million attributes on one element", wrap(crowded(1000000)));
    const int most = static_cast<int>(XmlInputScan::kSyncFile.attributesPerElement);
    const QByteArray mostOnEach = crowded(most);
    time("the most attributes on each element",
         wrap(mostOnEach.repeated(SyncFile::kMaxFileBytes / mostOnEach.size() - 1)));
    QByteArray declaration = "<!DOCTYPE Vardelos [<!ATTLIST Marker";
    for (int i = 0; i < 1000000; ++i)
        declaration += " a" + QByteArray::number(i) + " CDATA #IMPLIED";
    time("a declaration of a million attributes", declaration + ">]>" + wrap(empty));
    time("a declaration behind a declared encoding",
         HostileXml::afterDeclaredEncoding(78, "UTF-16", HostileXml::hiddenDeclarationOfAttributes(47000)));
    time("one comment of 31 MB", wrap("<!--" + QByteArray(31 * 1024 * 1024, 'x') + "-->"));
    const QByteArray longest = "<!--" + QByteArray(XmlInputScan::kSyncFile.tokenLength, 'x') + "-->";
    time("the longest comments up to 31 MB", wrap(longest.repeated(31 * 1024 * 1024 / longest.size())));
    return 0;
}
