#include "core/global/HeapPolicy.h"

// Any C library header says which C library this is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapPolicy {

void apply() {
#if defined(__GLIBC__)
    // Blocks up to 64 MB come from the heap (a large export's biggest text
    // stays below that), larger ones are mapped and unmapped on their own;
    // up to 256 MB of free memory at the heap's top stays for reuse.
    // Setting either turns off the library's own adjustment of both, so
    // both are set.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace HeapPolicy
