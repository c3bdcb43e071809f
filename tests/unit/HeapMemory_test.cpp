#include "platform/HeapMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SanitizerHeap =
    true; // its own allocator, which the system heap's trim does not reach
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SanitizerHeap = true;
#else
constexpr bool SanitizerHeap = false;
#endif
#else
constexpr bool SanitizerHeap = false;
#endif

long ResidentKb()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    status >> pages >> resident;
    return resident * 4;
}

// What a tick leaves: many small blocks freed below one that lives on, so
// the heap cannot simply shrink from its top. Only the trim gives the pages
// between back.
TEST(HeapMemory, FreedPagesBelowALiveBlockGoBackToTheSystem)
{
    if (SanitizerHeap) {
        GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    }
    constexpr int Blocks = 200000;
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(Blocks);
    for (int k = 0; k < Blocks; ++k) {
        blocks.emplace_back(new char[200]);
        blocks.back()[0] = static_cast<char>(k); // touched, so resident
        for (int b = 1; b < 200; b += 64) {
            blocks.back()[b] = 1;
        }
    }
    const auto live = std::make_unique<char[]>(200);
    blocks.clear();
    const long before = ResidentKb();
    ReleaseFreeMemory();
    const long after = ResidentKb();
    EXPECT_GT(before - after, 20 * 1024)
        << "resident before " << before << " KB, after " << after << " KB";
}

// A big block's pages leave the resident set when returned, before it is
// freed; the block stays the program's to write and free.
TEST(HeapMemory, ReturnedPagesOfABlockLeaveTheResidentSetAtOnce)
{
    constexpr std::size_t Bytes = std::size_t{32} << 20;
    std::vector<char> block(Bytes, 1);
    const long before = ResidentKb();
    ReturnPages(block.data(), block.size());
    const long after = ResidentKb();
    EXPECT_GT(before - after, 24 * 1024)
        << "resident before " << before << " KB, after " << after << " KB";
    block[Bytes / 2] = 2;
    EXPECT_EQ(block[Bytes / 2], 2);
}

} // namespace
