#include "core/global/MediaEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

void prepareMediaEnvironment() {
    if (qEnvironmentVariableIsEmpty("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE");
}
