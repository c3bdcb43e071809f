// "bugs_recomm.bug" as damaged, cut or made-up content, read the way the list
// window reads a big log: the offsets pass, records read back by offset and
// single fields read for a sort must all agree with the plain full read.
#include "FuzzSupport.h"
#include "storage/LogOffsets.h"
#include "storage/RecommendationLog.h"

#include <cstring>
#include <vector>

namespace {

// Compares the bytes rather than the values: a damaged file can hold a NaN, which == calls unequal
// even to itself, and == would also let 0.0 pass for -0.0.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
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
    std::vector<RecommendationRecord> records;
    LogOffsets offsets;
    // The limit applies to the largest single allocation of the two passes, not to their sum, and
    // the growth of both result vectors counts towards it.
    fuzz::WithinFileSize(size, [&] {
        records = ReadRecommendations();
        offsets = ReadRecordOffsetsSince(LogPosition{});
    });
    fuzz::Check(offsets.starts.size() == records.size(),
                "the offsets pass finds the records the full read yields");
    // The calls below take starts.front(), which is undefined on an empty vector; the check above
    // has made both counts equal, so testing records covers offsets too.
    if (records.empty()) {
        return 0;
    }

    std::vector<RecommendationRecord> again;
    fuzz::WithinFileSize(size, [&] {
        // Starts at the first record's offset and asks for as many records as the offsets pass
        // found, so the whole log is read again in file order and again[i] pairs with records[i].
        const LogReading reading = ReadRecordsAt(
            offsets.position, offsets.starts.front(), offsets.starts.size(), AllLogTexts,
            [&](const RecommendationRecord& record) { again.push_back(record); });
        fuzz::Check(reading == LogReading::Read, "records are read back by offset");
    });
    fuzz::Check(again.size() == records.size(), "every record is read back by offset");
    for (std::size_t i = 0; i < records.size() && i < again.size(); ++i) {
        const RecommendationRecord& a = records[i];
        const RecommendationRecord& b = again[i];
        fuzz::Check(a.OwnBugId == b.OwnBugId && a.RecommendedBugId == b.RecommendedBugId &&
                        SameBits(a.Similarity, b.Similarity) && a.HandlerName == b.HandlerName &&
                        a.HandlerEmail == b.HandlerEmail && a.DateText == b.DateText,
                    "a record read back by offset is the one the full read yields");
    }

    // Each field gets a pass of its own over all records, with row back at 0. DateText is not
    // among them; it is compared only in the loop above.
    for (const LogField field :
         {LogField::OwnBugId, LogField::RecommendedBugId, LogField::Similarity,
          LogField::HandlerName, LogField::HandlerEmail}) {
        std::size_t row = 0;
        fuzz::WithinFileSize(size, [&] {
            ReadFieldAt(
                offsets.position, offsets.starts.front(), offsets.starts.size(), field,
                [&](const LogFieldValue& value) {
                    // Has to come before the indexing: with three records, a fourth value arrives
                    // while row is 3 and aborts here instead of reading records[3].
                    fuzz::Check(row < records.size(), "no more fields than records");
                    const RecommendationRecord& record = records[row++];
                    switch (field) {
                    case LogField::OwnBugId:
                        fuzz::Check(value.id == record.OwnBugId, "own bug id");
                        break;
                    case LogField::RecommendedBugId:
                        fuzz::Check(value.id == record.RecommendedBugId, "recommended bug id");
                        break;
                    case LogField::Similarity:
                        fuzz::Check(SameBits(value.similarity, record.Similarity), "similarity");
                        break;
                    case LogField::HandlerName:
                        fuzz::Check(value.text == record.HandlerName, "handler name");
                        break;
                    case LogField::HandlerEmail:
                        fuzz::Check(value.text == record.HandlerEmail, "handler e-mail");
                        break;
                    }
                });
        });
        // The check inside the callback catches only surplus values; this one catches missing
        // ones, as when three records give two values and row stops at 2.
        fuzz::Check(row == records.size(), "a field of every record");
    }
    return 0;
}
