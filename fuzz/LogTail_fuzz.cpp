// An append to a damaged or cut log: the walk to the end of the last whole
// record stays inside the file, the append cuts the log back to it after
// keeping the cut bytes beside it, and the new record then reads back whole,
// last, through the readers.
#include "FuzzSupport.h"
#include "platform/ExclusiveFile.h"
#include "platform/LocaleText.h"
#include "storage/LogTail.h"
#include "storage/RecommendationLog.h"

#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const char* const name = "bugs_recomm.bug";
    fuzz::WriteInput(name, data, size);
    int64_t end = -1;
    fuzz::WithinFileSize(size, [&] {
        ExclusiveFile file;
        fuzz::Check(file.Open(name, ExclusiveFile::Mode::ReadOnly), "the log opens");
        end = EndOfWholeRecords(file, 0, static_cast<int64_t>(size));
    });
    fuzz::Check(end >= 0 && end <= static_cast<int64_t>(size), "the walk ends inside the file");

    fuzz::WithinFileSize(size, [] { AppendRecommendation(7, -8, 0.5, "ann", "a@b"); });
    std::ifstream in(name, std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string kept(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end));
    fuzz::Check(after.compare(0, kept.size(), kept) == 0, "the whole records stay as they were");
    const std::string cut = fuzz::TakeCutFiles(name);
    fuzz::Check(cut == std::string(reinterpret_cast<const char*>(data) + end,
                                   size - static_cast<std::size_t>(end)),
                "every byte cut is kept beside the log");
    // What follows the whole records: records found again in the cut bytes,
    // then the new one.
    const std::size_t found = FindRecordsAfterDamage(cut);
    const std::string back = found == std::string::npos ? std::string() : cut.substr(found);
    fuzz::Check(after.compare(kept.size(), back.size(), back) == 0,
                "only whole records found behind the damage come back");

    const auto records = ReadRecommendations();
    fuzz::Check(!records.empty(), "the appended record is read");
    const auto& last = records.back();
    fuzz::Check(last.OwnBugId == 7 && last.RecommendedBugId == -8 && last.Similarity == 0.5 &&
                    last.HandlerName == "ann" && last.HandlerEmail == "a@b" &&
                    last.DateText == ShortDateText(),
                "the appended record reads back whole, in step");
    fuzz::Check(WasRecommended(7, -8), "the pair check finds the appended record");
    return 0;
}
