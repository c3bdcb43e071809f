#include "storage/RecommendationLog.h"

#include "platform/ExclusiveFile.h"
#include "platform/FileSystem.h"
#include "platform/LocaleText.h"
#include "storage/LogReader.h"
#include "storage/LogRecords.h"
#include "storage/LogTail.h"
#include "storage/RecommendedPairs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

void PutInt32(std::string& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void PutDouble(std::string& out, double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void PutCountedText(std::string& out, const std::string& text)
{
    PutInt32(out, static_cast<int32_t>(text.size()));
    out += text;
}

} // namespace

namespace {

// The record's bytes; empty when a text is too long for a 32-bit count.
std::string RecordBytes(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                        const std::string& handlerName, const std::string& handlerEmail)
{
    const std::string date = ShortDateText();
    constexpr auto MaxText = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    if (handlerName.size() > MaxText || handlerEmail.size() > MaxText || date.size() > MaxText) {
        return {};
    }
    std::string record;
    record.reserve(28 + handlerName.size() + handlerEmail.size() + date.size());
    PutInt32(record, ownBugId);
    PutInt32(record, recommendedBugId);
    PutDouble(record, similarity);
    PutCountedText(record, handlerName);
    PutCountedText(record, handlerEmail);
    PutCountedText(record, date);
    return record;
}

// Where the next record of the open, locked log belongs; -1 when the log
// cannot be read or its tail kept. A torn tail (a writer killed inside its
// write) is cut, so that the record does not land behind it and throw every
// later one out of step; its bytes are kept beside the log first, and whole
// records found behind a damaged length are written back.
int64_t RepairEnd(ExclusiveFile& file)
{
    const int64_t end = FindAppendOffset(file);
    if (end >= 0 && file.Size() > end) {
        return CutTail(file, end, LogFileName);
    }
    return end;
}

// Writes `record` at `end` of the open, locked log, as RepairEnd found it.
AppendResult WriteRecord(ExclusiveFile& file, int64_t end, const std::string& record, bool created,
                         int* writeError)
{
    if (end < 0 || file.Seek(end, SEEK_SET) != end) {
        return AppendResult::Unavailable;
    }
    // One write of the whole record; should it fail part-way (a full disk),
    // cut the file back so that no half record throws later ones out of step.
    if (!file.Write(record.data(), record.size())) {
        const int error = errno;
        file.Truncate(end);
        ForgetAppend(file);
        if (writeError != nullptr) {
            *writeError = error;
        }
        return AppendResult::WriteFailed;
    }
    // On the disk before the user is told of the pair.
    file.Sync();
    if (created) {
        SyncFolder("."); // and so is the new file's name
    }
    RememberAppend(file, end, end + static_cast<int64_t>(record.size()), record);
    return AppendResult::Appended;
}

} // namespace

void AppendRecommendation(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                          const std::string& handlerName, const std::string& handlerEmail)
{
    const std::string record =
        RecordBytes(ownBugId, recommendedBugId, similarity, handlerName, handlerEmail);
    if (record.empty()) {
        return; // no 32-bit length could count it
    }
    // Read and write: the end of the last whole record is found by reading.
    const bool created = !FileExists(LogFileName);
    ExclusiveFile file;
    if (!file.Open(LogFileName, ExclusiveFile::Mode::CreateReadWrite)) {
        return;
    }
    WriteRecord(file, RepairEnd(file), record, created, nullptr);
}

AppendResult AppendUnlessLogged(RecommendedPairs& logged, int32_t ownBugId,
                                int32_t recommendedBugId, double similarity,
                                const std::string& handlerName, const std::string& handlerEmail,
                                int* writeError)
{
    const std::string record =
        RecordBytes(ownBugId, recommendedBugId, similarity, handlerName, handlerEmail);
    if (record.empty()) {
        if (writeError != nullptr) {
            *writeError = EOVERFLOW;
        }
        return AppendResult::WriteFailed;
    }
    const bool created = !FileExists(LogFileName);
    ExclusiveFile file;
    if (!file.Open(LogFileName, ExclusiveFile::Mode::CreateReadWrite)) {
        return AppendResult::Unavailable;
    }
    // The repair first: a catch-up stops at a damaged length, so the records
    // that the repair finds again behind it would be missing from the check.
    const int64_t end = RepairEnd(file);
    if (end < 0 || !logged.CatchUpOpen(file)) {
        return AppendResult::Unavailable;
    }
    if (logged.Contains(ownBugId, recommendedBugId)) {
        return AppendResult::AlreadyLogged;
    }
    const AppendResult result = WriteRecord(file, end, record, created, writeError);
    if (result == AppendResult::Appended) {
        logged.Insert(ownBugId, recommendedBugId);
        // Our record, read while the lock is still ours, so the next
        // catch-up starts behind it.
        logged.CatchUpOpen(file);
    }
    return result;
}

bool WasRecommended(int32_t ownBugId, int32_t recommendedBugId)
{
    ExclusiveFile file;
    if (!OpenLogForReading(file)) {
        return false;
    }
    LogReader reader(file);
    for (;;) {
        std::size_t delivered = 0;
        const int32_t first = reader.ReadInt32(&delivered);
        if (delivered == 0) {
            return false;
        }
        const int32_t second = reader.ReadInt32();
        if (first == ownBugId && second == recommendedBugId) {
            return true;
        }
        reader.SkipRecordRest();
    }
}

std::vector<RecommendationRecord> ReadRecommendations()
{
    return ReadRecommendationsFrom(0).records;
}
