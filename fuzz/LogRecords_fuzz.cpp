// The list window's reading of the log from damaged, cut or made-up content:
// from the start it yields what the full read yields; after appends, the
// read from where the whole records ended yields exactly the appended
// records. It ends, stays inside the file and allocates no more than it holds.
#include "FuzzSupport.h"
#include "platform/LocaleText.h"
#include "storage/LogRecords.h"
#include "storage/RecommendationLog.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool Same(const RecommendationRecord& a, const RecommendationRecord& b)
{
    // Bit for bit: a damaged similarity may be a NaN.
    return a.OwnBugId == b.OwnBugId && a.RecommendedBugId == b.RecommendedBugId &&
           std::bit_cast<uint64_t>(a.Similarity) == std::bit_cast<uint64_t>(b.Similarity) &&
           a.HandlerName == b.HandlerName && a.HandlerEmail == b.HandlerEmail &&
           a.DateText == b.DateText;
}

bool Same(const std::vector<RecommendationRecord>& a, const std::vector<RecommendationRecord>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!Same(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::WriteInput("bugs_recomm.bug", data, size);
    LogRecords first;
    fuzz::WithinFileSize(size, [&] { first = ReadRecommendationsFrom(0); });
    fuzz::Check(first.opened && first.size == static_cast<int64_t>(size), "the log opens");
    fuzz::Check(Same(first.records, ReadRecommendations()), "from 0 as the full read");
    fuzz::Check(first.wholeEnd >= 0 && first.wholeEnd <= first.size, "whole records end inside");
    fuzz::Check(first.torn ? !first.records.empty() && first.wholeEnd < first.size
                           : first.wholeEnd == first.size,
                "only a torn last record leaves bytes after the whole ones");

    // One to three records appended by the program's own writer, with ids
    // and texts from the input.
    std::vector<RecommendationRecord> appended;
    const std::size_t count = 1 + size % 3;
    for (std::size_t i = 0; i < count; ++i) {
        RecommendationRecord record;
        record.OwnBugId = size > i ? data[i] * 65537 - 9 : 1;
        record.RecommendedBugId = static_cast<int32_t>(i) - static_cast<int32_t>(size);
        record.Similarity = 0.25 * static_cast<double>(i + 1);
        record.HandlerName = std::string(reinterpret_cast<const char*>(data), size % 5);
        record.HandlerName = record.HandlerName.substr(0, record.HandlerName.find('\0'));
        record.HandlerEmail = i % 2 == 0 ? "h@example.org" : "";
        AppendRecommendation(record.OwnBugId, record.RecommendedBugId, record.Similarity,
                             record.HandlerName, record.HandlerEmail);
        record.DateText = ShortDateText();
        appended.push_back(record);
    }

    LogRecords tail;
    fuzz::WithinFileSize(size, [&] { tail = ReadRecommendationsSince(first.position); });
    fuzz::Check(tail.opened && tail.continued && tail.device == first.device &&
                    tail.inode == first.inode,
                "the same log, appended to in place, read on from where it was");
    // A torn tail is cut (and kept beside the log); whole records found again
    // behind a damaged length come back before the appended ones.
    const std::string cut = fuzz::TakeCutFiles("bugs_recomm.bug");
    fuzz::Check(cut == std::string(reinterpret_cast<const char*>(data) + first.wholeEnd,
                                   size - static_cast<std::size_t>(first.wholeEnd)),
                "every byte cut is kept beside the log");
    fuzz::Check(tail.records.size() >= appended.size() &&
                    (first.torn || tail.records.size() == appended.size()),
                "records come back only from a cut tail");
    const auto firstAppended = tail.records.end() - static_cast<std::ptrdiff_t>(appended.size());
    const std::vector<RecommendationRecord> recovered(tail.records.begin(), firstAppended);
    fuzz::Check(
        Same(std::vector<RecommendationRecord>(firstAppended, tail.records.end()), appended),
        "from the whole end: the appended records last");
    fuzz::Check(!tail.torn && tail.wholeEnd == tail.size, "the appended records are whole");

    // And from the start: the whole records of before, then the appended ones.
    std::vector<RecommendationRecord> expected = first.records;
    if (first.torn) {
        expected.pop_back(); // the append cut it off
    }
    expected.insert(expected.end(), recovered.begin(), recovered.end());
    expected.insert(expected.end(), appended.begin(), appended.end());
    fuzz::Check(Same(ReadRecommendationsFrom(0).records, expected),
                "from 0: the whole records of before, then the appended ones");
    return 0;
}
