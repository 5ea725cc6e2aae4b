// Times the check of a listened sync file (SyncFile::readData) on hostile
// and large inputs that fit under the size limit: empty Marker elements
// packed up to the limit, a million nested Marker elements, and the largest
// file a listener takes (100,000 real markers). A pass runs every two
// seconds, so each must stay well under a second.
#include "markertypes/sync/SyncFile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>

namespace {

QByteArray wrap(const QByteArray& inside) {
    return "<Vardelos><Markers>" + inside + "</Markers></Vardelos>";
}

void time(const char* name, const QByteArray& data) {
    SyncFile::Content content;
    QString error;
    QElapsedTimer clock;
    clock.start();
    const bool ok = SyncFile::readData(data, content, error);
    std::printf("%-34s %8.1f MB %10.0f ms  %s, %lld markers\n", name, data.size() / 1e6,
                clock.nsecsElapsed() / 1e6, ok ? "taken" : "refused", static_cast<long long>(content.markers.size()));
}

} // namespace

int main() {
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
    return 0;
}
