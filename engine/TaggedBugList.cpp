#include "engine/TaggedBugList.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

uint64_t NewListSource()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

namespace {

constexpr std::size_t MaxStore = std::numeric_limits<uint32_t>::max();

// The room a store of `live` bytes is given when it is made anew (trimmed or
// compacted): a little, for the edits of many ticks.
std::size_t KeptRoom(std::size_t live)
{
    return std::min(live + live / 32 + 64, MaxStore);
}

std::size_t LengthSize(std::size_t length)
{
    std::size_t size = 1;
    for (; length >= 0x80; length >>= 7) {
        ++size;
    }
    return size;
}

char* WriteLength(char* at, std::size_t length)
{
    for (; length >= 0x80; length >>= 7) {
        *at++ = static_cast<char>((length & 0x7F) | 0x80);
    }
    *at++ = static_cast<char>(length);
    return at;
}

char* Copy(char* at, std::string_view text)
{
    if (!text.empty()) {
        std::memcpy(at, text.data(), text.size());
    }
    return at + text.size();
}

} // namespace

void TaggedBugList::Edits::Set(int row, std::string_view value)
{
    ops_.push_back({row, Kind::Set, text_.size(), 0, value.size()});
    text_ += value;
}

void TaggedBugList::Edits::Remove(int row)
{
    ops_.push_back({row, Kind::Remove, text_.size(), 0, 0});
}

void TaggedBugList::Edits::Insert(int before, std::string_view key, std::string_view value)
{
    ops_.push_back({before, Kind::Insert, text_.size(), key.size(), value.size()});
    text_ += key;
    text_ += value;
}

std::size_t TaggedBugList::RecordSize(std::size_t keySize, std::size_t valueSize)
{
    return LengthSize(keySize) + keySize + LengthSize(valueSize) + valueSize;
}

std::size_t TaggedBugList::RecordSizeAt(uint32_t start) const
{
    const char* at = store_.data() + start;
    const char* const begin = at;
    at += ReadLength(at);
    at += ReadLength(at);
    return static_cast<std::size_t>(at - begin);
}

void TaggedBugList::Reserve(std::size_t rows, std::size_t textBytes)
{
    starts_.reserve(rows);
    // Each length takes a byte for texts under 128 bytes, as tag texts are.
    store_.reserve(std::min(textBytes + 2 * rows, MaxStore));
}

void TaggedBugList::Trim()
{
    // Room that the heap's recycled pages back is resident: more than a
    // little is worth a copy.
    const std::size_t size = store_.size();
    if (store_.capacity() - size > size / 16) {
        std::vector<char> store;
        store.reserve(KeptRoom(size));
        store.insert(store.end(), store_.begin(), store_.end());
        store_ = std::move(store);
    }
    if (starts_.capacity() - starts_.size() > starts_.size() / 16) {
        starts_.shrink_to_fit();
    }
}

char* TaggedBugList::Grow(std::size_t size)
{
    const std::size_t start = store_.size();
    if (size > MaxStore - start) {
        throw std::length_error("TaggedBugList: more than 4 GiB of text");
    }
    // Geometrically, where there is no room.
    store_.resize(start + size);
    return store_.data() + start;
}

uint32_t TaggedBugList::Write(std::string_view key, std::string_view value)
{
    const auto start = static_cast<uint32_t>(store_.size());
    char* at = Grow(RecordSize(key.size(), value.size()));
    at = Copy(WriteLength(at, key.size()), key);
    Copy(WriteLength(at, value.size()), value);
    return start;
}

uint32_t TaggedBugList::Rewrite(uint32_t start, std::string_view value)
{
    const char* at = store_.data() + start;
    const std::size_t keySize = ReadLength(at);
    const auto keyAt = static_cast<std::size_t>(at - store_.data());
    const auto written = static_cast<uint32_t>(store_.size());
    char* out = WriteLength(Grow(RecordSize(keySize, value.size())), keySize);
    // The key is read where it is now: growing may have moved the store.
    std::memcpy(out, store_.data() + keyAt, keySize);
    Copy(WriteLength(out + keySize, value.size()), value);
    return written;
}

void TaggedBugList::Append(std::string_view key, std::string_view value)
{
    const std::size_t size = store_.size();
    const uint32_t start = Write(key, value);
    try {
        starts_.push_back(start);
    } catch (...) {
        store_.resize(size);
        throw;
    }
    source_ = 0;
    changes_ = {};
}

void TaggedBugList::Compact()
{
    const std::size_t live = store_.size() - garbage_;
    std::vector<char> compact;
    compact.reserve(KeptRoom(live));
    for (uint32_t& start : starts_) {
        const char* const record = store_.data() + start;
        const std::size_t size = RecordSizeAt(start);
        start = static_cast<uint32_t>(compact.size());
        compact.insert(compact.end(), record, record + size);
    }
    store_ = std::move(compact);
    garbage_ = 0;
}

void TaggedBugList::Apply(const Edits& edits)
{
    source_ = 0;
    changes_ = {};
    if (edits.ops_.empty()) {
        return;
    }
    using Op = Edits::Op;
    using Kind = Edits::Kind;
    std::vector<Op> ops = edits.ops_;
    // By row; inserts before a row ahead of its own edit, in call order.
    std::stable_sort(ops.begin(), ops.end(), [](const Op& a, const Op& b) {
        if (a.row != b.row) {
            return a.row < b.row;
        }
        return a.kind == Kind::Insert && b.kind != Kind::Insert;
    });
    const std::size_t count = starts_.size();
    std::size_t appended = 0; // at most, were no set row to fit its place
    bool reshaped = false;
    const Op* last = nullptr; // the last set or removed row's edit
    for (const Op& op : ops) {
        const std::size_t end = op.kind == Kind::Insert ? count + 1 : count;
        if (op.row < 1 || static_cast<std::size_t>(op.row) > end) {
            throw std::out_of_range("TaggedBugList::Apply: no row " + std::to_string(op.row));
        }
        if (op.kind != Kind::Insert) {
            if (last != nullptr && last->row == op.row) {
                throw std::invalid_argument("TaggedBugList::Apply: row " + std::to_string(op.row) +
                                            " edited twice");
            }
            last = &op;
        }
        reshaped = reshaped || op.kind != Kind::Set;
        if (op.kind == Kind::Insert) {
            appended += RecordSize(op.keySize, op.valueSize);
        } else if (op.kind == Kind::Set) {
            // A set row keeps its key.
            const char* at = RecordAt(op.row);
            appended += RecordSize(ReadLength(at), op.valueSize);
        }
    }
    if (appended > MaxStore - store_.size()) {
        Compact();
        if (appended > MaxStore - store_.size()) {
            throw std::length_error("TaggedBugList: more than 4 GiB of text");
        }
    }
    if (appended > store_.capacity() - store_.size()) {
        // Grown by a little: edits come a few rows a tick, and room is
        // resident once the heap's pages are reused.
        store_.reserve(std::min(store_.size() + appended + store_.size() / 32, MaxStore));
    }
    std::vector<uint32_t> starts;
    if (reshaped) {
        starts.reserve(count + ops.size());
    }

    // Nothing below throws: the store has room for every record written.
    const char* const text = edits.text_.data();
    auto keyOf = [text](const Op& op) { return std::string_view(text + op.text, op.keySize); };
    auto valueOf = [text](const Op& op) {
        return std::string_view(text + op.text + op.keySize, op.valueSize);
    };
    // A set row's record stays where it is when the new one fits there.
    auto set = [&](uint32_t start, const Op& op) {
        const std::size_t old = RecordSizeAt(start);
        const char* at = store_.data() + start;
        const std::size_t keySize = ReadLength(at);
        const std::size_t size = RecordSize(keySize, op.valueSize);
        if (size > old) {
            garbage_ += old;
            return Rewrite(start, valueOf(op));
        }
        const auto valueAt = static_cast<std::size_t>(at - store_.data()) + keySize;
        Copy(WriteLength(store_.data() + valueAt, op.valueSize), valueOf(op));
        garbage_ += old - size;
        return start;
    };
    if (!reshaped) {
        for (const Op& op : ops) {
            uint32_t& start = starts_[static_cast<std::size_t>(op.row - 1)];
            start = set(start, op);
        }
    } else {
        std::size_t taken = 0; // rows of the list before the edits moved over
        for (const Op& op : ops) {
            const auto row = static_cast<std::size_t>(op.row - 1);
            starts.insert(starts.end(), starts_.begin() + static_cast<std::ptrdiff_t>(taken),
                          starts_.begin() + static_cast<std::ptrdiff_t>(row));
            taken = row;
            switch (op.kind) {
            case Kind::Insert:
                starts.push_back(Write(keyOf(op), valueOf(op)));
                break;
            case Kind::Set:
                starts.push_back(set(starts_[row], op));
                taken = row + 1;
                break;
            case Kind::Remove:
                garbage_ += RecordSizeAt(starts_[row]);
                taken = row + 1;
                break;
            }
        }
        starts.insert(starts.end(), starts_.begin() + static_cast<std::ptrdiff_t>(taken),
                      starts_.end());
        starts_ = std::move(starts);
    }
    if (garbage_ > (store_.size() - garbage_) / 8) {
        try {
            Compact();
        } catch (const std::bad_alloc&) {
            // The edits are made; the garbage waits for the next ones.
        }
    }
}
