#include "platform/HeapMemory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

void UseOneHeapArena()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReleaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

#ifdef __linux__
namespace {

// Advises the system of the whole `unit`-aligned stretches inside a block
// (`unit` a power of two); nothing when the block holds none.
void AdviseWithin(void* data, std::size_t bytes, std::uintptr_t unit, int advice)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
    const std::uintptr_t last = (begin + bytes) & ~(unit - 1);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, advice);
    }
}

} // namespace
#endif

void ReturnPages(void* data, std::size_t bytes)
{
#ifdef __linux__
    // Only pages wholly inside: the heap's own words about a block lie
    // outside it, or are written when it is freed.
    AdviseWithin(data, bytes, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), MADV_DONTNEED);
#else
    (void)data;
    (void)bytes;
#endif
}

void AdviseLargePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where it is not taken, the pages are the usual ones.
    AdviseWithin(data, bytes, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
