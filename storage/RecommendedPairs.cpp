#include "storage/RecommendedPairs.h"

#include "platform/ExclusiveFile.h"
#include "storage/LogReader.h"

RecommendedPairs RecommendedPairs::ReadLog()
{
    RecommendedPairs result;
    const char* const logFileName = "bugs_recomm.bug";
    if (!FileExists(logFileName)) {
        return result;
    }
    ExclusiveFile file;
    if (!file.Open(logFileName, ExclusiveFile::Mode::ReadOnly)) {
        return result;
    }
    if (const int64_t size = file.Size(); size > 0) {
        // Records are at least 28 bytes: no rehashing while the log is read.
        result.pairs_.reserve(static_cast<std::size_t>(size / 28) + 1);
    }
    LogReader reader(file);
    for (;;) {
        std::size_t delivered = 0;
        const int32_t own = reader.ReadInt32(&delivered);
        if (delivered == 0) {
            break;
        }
        result.Insert(own, reader.ReadInt32());
        reader.Skip(8); // the similarity
        for (int text = 0; text < 3; ++text) {
            reader.Skip(reader.ReadLength());
        }
    }
    return result;
}
