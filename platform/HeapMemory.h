#pragma once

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
