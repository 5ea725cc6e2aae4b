#pragma once

// How the program's heap gives memory back to the system. A large project's
// load, export or marker list fills tens of megabytes of small blocks and
// frees them at the end; by default the C library returns that memory at
// once, and the next run pays again for every page it touches (on some
// machines more than the work itself). The program keeps up to a bound of
// freed memory for reuse instead. Called once, first thing in main.
namespace HeapPolicy {
void apply();
}
