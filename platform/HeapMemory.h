#pragma once

#include <cstddef>

// The heap of a program that runs for months and works once a minute: between
// ticks it should hold no more than the data kept.

// One heap arena for every thread. glibc gives each thread that allocates
// (the tick's worker, the log reader, the search threads) an arena of its
// own, and the pages such an arena freed stay mapped: about 40 MB more
// between ticks at 200,000 bugs, for no gain in speed here. Call before any
// thread starts.
void UseOneHeapArena();

// Gives the heap's free pages back to the system.
void ReleaseFreeMemory();

// Gives the whole pages inside a block back to the system at once, for a
// block about to be freed: the heap keeps a freed block's pages resident
// until a trim, so a build that frees big blocks while it fills others would
// otherwise hold both. What the block held is lost (it reads as zeros).
void ReturnPages(void* data, std::size_t bytes);

// Asks for large pages under a big block about to be filled: its first
// touches then fault once per 2 MB instead of once per 4 KB, which is most of
// the cost of writing millions of results. Blocks too small for that, and
// systems without such pages, are left as they are.
void AdviseLargePages(void* data, std::size_t bytes);
