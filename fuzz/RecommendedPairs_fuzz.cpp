// The log's pairs as the fast scan reads them once per tick (the 16 fixed
// bytes of each record, texts skipped) from damaged, cut or made-up content:
// the read ends, stays inside the file, allocates no more than it holds, and
// knows exactly the pairs the full read yields, as the pair check does.
#include "FuzzSupport.h"
#include "storage/RecommendationLog.h"
#include "storage/RecommendedPairs.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::WriteInput("bugs_recomm.bug", data, size);
    RecommendedPairs pairs;
    fuzz::WithinFileSize(size, [&] { pairs = RecommendedPairs::ReadLog(); });
    const std::vector<RecommendationRecord> records = ReadRecommendations();

    std::set<std::pair<int32_t, int32_t>> distinct;
    for (const auto& record : records) {
        distinct.emplace(record.OwnBugId, record.RecommendedBugId);
    }
    fuzz::Check(pairs.Size() == distinct.size(),
                "as many pairs as the full read has distinct ones");
    std::size_t checked = 0;
    for (const auto& [own, other] : distinct) {
        fuzz::Check(pairs.Contains(own, other), "every pair of the full read is known");
        // The pair check reads the file each time: a sample is enough.
        if (checked++ < 8) {
            fuzz::Check(WasRecommended(own, other), "the pair check finds it too");
        }
        // The reversed pair is another pair: known only when the log has it.
        fuzz::Check(pairs.Contains(other, own) == distinct.count({other, own}) > 0,
                    "a reversed pair is known only when logged");
    }
    const int32_t lowest = -2147483647 - 1;
    fuzz::Check(pairs.Contains(lowest, 2147483647) == distinct.count({lowest, 2147483647}) > 0,
                "an extreme pair is known only when logged");
    fuzz::Check(pairs.Contains(lowest, 2147483647) == WasRecommended(lowest, 2147483647),
                "the pair check agrees on an extreme pair");

    // Inserting keeps what was known and adds the new pair once.
    const std::size_t before = pairs.Size();
    const bool had = pairs.Contains(123456789, -5);
    pairs.Insert(123456789, -5);
    pairs.Insert(123456789, -5);
    fuzz::Check(pairs.Contains(123456789, -5) && pairs.Size() == before + (had ? 0 : 1),
                "an inserted pair is known once");
    for (const auto& [own, other] : distinct) {
        fuzz::Check(pairs.Contains(own, other), "an insert loses no pair");
    }
    return 0;
}
