/*
 * Sets process-wide defaults for GStreamer and malloc, leaving alone what the environment already
 * decides.
 */
#include "core/global/MediaEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// The main thread's heap and one for every other thread.
constexpr int kMallocArenas = 2;
} // namespace

int chosenMallocArenas() {
    // Being set is enough here, even to an empty value.
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") || qgetenv("GLIBC_TUNABLES").contains("arena_max"))
        return 0;
    return kMallocArenas;
}

void prepareMediaEnvironment() {
    // An empty value counts as unset; any other is kept whole, with none of these entries merged
    // in.
    if (qEnvironmentVariableIsEmpty("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE");
#ifdef __GLIBC__
    if (const int arenas = chosenMallocArenas())
        mallopt(M_ARENA_MAX, arenas);
#endif
}
