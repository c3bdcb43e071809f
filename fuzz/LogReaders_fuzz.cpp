// "bugs_recomm.bug" as damaged, cut or made-up content: both readers end,
// stay inside the file, allocate no more than it holds, and agree: every
// record the full read yields is a pair the pair check finds.
#include "FuzzSupport.h"
#include "storage/RecommendationLog.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::WriteInput("bugs_recomm.bug", data, size);
    std::vector<RecommendationRecord> records;
    fuzz::WithinFileSize(size, [&] { records = ReadRecommendations(); });
    // Every record but a cut last one takes at least its 28 fixed bytes.
    fuzz::Check(records.size() <= size / 28 + 1, "no more records than the file can hold");
    std::size_t texts = 0;
    for (const auto& record : records) {
        texts += record.HandlerName.size() + record.HandlerEmail.size() + record.DateText.size();
    }
    fuzz::Check(texts <= size, "no text holds more than the file");

    fuzz::WithinFileSize(size, [&] {
        // The first records, the last, and a pair that is probably not there.
        for (std::size_t i = 0; i < records.size() && i < 8; ++i) {
            fuzz::Check(WasRecommended(records[i].OwnBugId, records[i].RecommendedBugId),
                        "the pair check finds a record the full read yields");
        }
        if (!records.empty()) {
            fuzz::Check(WasRecommended(records.back().OwnBugId, records.back().RecommendedBugId),
                        "the pair check finds the last record");
        }
        WasRecommended(-2147483647 - 1, 2147483647);
    });
    return 0;
}
