/*
 * Holds the one installed host without owning it; a later setHost replaces it.
 */
#include "core/autobackup/IAutoBackupHost.h"

namespace {
IAutoBackupHost* gHost = nullptr;
} // namespace

namespace AutoBackup {

void setHost(IAutoBackupHost* host) {
    gHost = host;
}

IAutoBackupHost* host() {
    return gHost;
}

} // namespace AutoBackup
