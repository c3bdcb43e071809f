/*
 * Keeps the set of done pairs in step with an append-only file in which each record flips one
 * pair. Load and SetMarks both go through CatchUp, which applies the records after readUpTo_ to
 * marks_. Those two members must move together, because a record applied twice cancels itself.
 */
#include "storage/DoneMarks.h"

#include "platform/ExclusiveFile.h"

#include <cstdio>

namespace {

constexpr int64_t RecordSize = 8;

// The bytes are joined as unsigned values, so shifting into the top bit is well defined; FF FF FF
// FF becomes -1.
int32_t Int32At(const unsigned char* bytes)
{
    return static_cast<int32_t>(uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                                (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24));
}

void PutInt32(std::string& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

} // namespace

bool DoneMarks::Load(const std::string& fileName)
{
    // The position is reset along with the marks, so a file created later is read from its first
    // byte.
    if (!FileExists(fileName)) {
        marks_.clear();
        readUpTo_ = 0;
        return true;
    }
    ExclusiveFile file;
    return file.Open(fileName, ExclusiveFile::Mode::ReadOnly) && CatchUp(file) >= 0;
}

int64_t DoneMarks::CatchUp(ExclusiveFile& file)
{
    const int64_t size = file.Size();
    if (size < 0) {
        return -1;
    }
    if (size < readUpTo_) {
        marks_.clear(); // replaced by a shorter file: read anew
        readUpTo_ = 0;
    }
    // With 20 bytes, `whole` is 16, and the last 4 wait until their record is complete.
    const int64_t whole = size - size % RecordSize;
    // The difference cannot be negative: readUpTo_ is a multiple of 8 and, after the check above,
    // no larger than the size.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(whole - readUpTo_));
    // A short read returns before any of these records is applied, so a later call can read them
    // again.
    if (!bytes.empty() && file.ReadAt(readUpTo_, bytes.data(), bytes.size()) != bytes.size()) {
        return -1;
    }
    for (std::size_t at = 0; at + RecordSize <= bytes.size(); at += RecordSize) {
        const uint64_t key = Key(Int32At(&bytes[at]), Int32At(&bytes[at + 4]));
        if (!marks_.insert(key).second) {
            marks_.erase(key); // written again: the mark is taken back
        }
    }
    readUpTo_ = whole;
    return whole;
}

bool DoneMarks::SetMarks(const std::vector<std::pair<int32_t, int32_t>>& pairs, bool done,
                         const std::string& fileName)
{
    ExclusiveFile file;
    if (!file.Open(fileName, ExclusiveFile::Mode::CreateReadWrite)) {
        return false;
    }
    // What others flipped is known before deciding which marks change; the
    // lock keeps them from flipping more until this write is through.
    const int64_t whole = CatchUp(file);
    if (whole < 0) {
        return false;
    }
    const int64_t size = file.Size();
    std::string bytes;
    std::vector<uint64_t> changed;
    std::unordered_set<uint64_t> seen;
    for (const auto& [own, other] : pairs) {
        const uint64_t key = Key(own, other);
        // A pair already in the wanted state, or repeated in this call, must not be written, since
        // a second record would undo the first. Marking (5, 9) twice in one list writes one
        // record.
        if ((marks_.count(key) != 0) == done || !seen.insert(key).second) {
            continue;
        }
        changed.push_back(key);
        PutInt32(bytes, own);
        PutInt32(bytes, other);
    }
    if (bytes.empty()) {
        return true;
    }
    // After the last whole record: a torn one left by a failed write is covered.
    if (file.Seek(whole, SEEK_SET) != whole || !file.Write(bytes.data(), bytes.size())) {
        // Cuts off whatever part of the new records got written, so that a failed call does not
        // flip some of its pairs.
        file.Truncate(whole);
        return false;
    }
    if (whole < size) {
        file.Truncate(whole + static_cast<int64_t>(bytes.size()));
    }
    // The set changes only after the write has succeeded, so a failure leaves it matching the
    // records read so far.
    for (const uint64_t key : changed) {
        if (done) {
            marks_.insert(key);
        } else {
            marks_.erase(key);
        }
    }
    // Steps over the records just written; reading them in the next CatchUp would flip these marks
    // back.
    readUpTo_ = whole + static_cast<int64_t>(bytes.size());
    return true;
}
