#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An ordered list of (bug id as decimal text, tag text) rows, numbered from 1
// in the order of appending; keys may repeat.
//
// A list built from a kept copy of the tracker carries that copy's version
// (Source), so that a loader can tell it still holds what the copy says and
// leave it be; any other change makes it a list of unknown making (0).
//
// A list the copy brought up to date row by row also tells which version it
// was patched from and which bug ids may differ since (Changes), so that
// what was made of the earlier list can be patched too.
//
// The list is kept between ticks, at a million rows: its rows live back to
// back in one character store, each a record (key length, key, value
// length, value; lengths as LEB128), found by its offset. An edited row
// keeps its place in the store if its record still fits there, else gets a
// record at the store's end, the old one left as garbage: a patch of a few
// rows copies no text (rows that come or go take one pass over the offsets).
// The store is compacted once its garbage outgrows an eighth of what is
// live. It holds up to 4 GiB.
// A fresh Source for lists a kept copy builds: unique within the process, so
// that lists built by one copy are never taken for another's; never 0.
uint64_t NewListSource();

class TaggedBugList
{
public:
    struct Changes
    {
        uint64_t from = 0;           // the Source patched from; 0: built anew
        std::vector<int32_t> bugIds; // ascending; every other id's rows are as they were
    };

    // Changes to a list, made in one go by Apply. Rows are named by their
    // number before any of them, in any order; each row is set or removed
    // once at most. Rows inserted before the same row come in the order of
    // the calls, before it; Count() + 1 inserts at the end. The texts are
    // copied.
    class Edits
    {
    public:
        void Set(int row, std::string_view value);
        void Remove(int row);
        void Insert(int before, std::string_view key, std::string_view value);

    private:
        friend class TaggedBugList;
        enum class Kind : uint8_t
        {
            Insert,
            Set,
            Remove
        };
        struct Op
        {
            int row;
            Kind kind;
            std::size_t text; // in text_: the key (Insert), then the value
            std::size_t keySize;
            std::size_t valueSize;
        };
        std::vector<Op> ops_;
        std::string text_;
    };

    TaggedBugList() = default;
    TaggedBugList(const TaggedBugList&) = default;
    TaggedBugList& operator=(const TaggedBugList&) = default;
    // A list moved from is empty, and so of unknown making.
    TaggedBugList(TaggedBugList&& other) noexcept
        : store_(std::move(other.store_)), starts_(std::move(other.starts_)),
          garbage_(std::exchange(other.garbage_, 0)), source_(std::exchange(other.source_, 0)),
          changes_(std::exchange(other.changes_, {}))
    {
        other.store_.clear();
        other.starts_.clear();
    }
    TaggedBugList& operator=(TaggedBugList&& other) noexcept
    {
        if (this != &other) {
            store_ = std::move(other.store_);
            starts_ = std::move(other.starts_);
            other.store_.clear();
            other.starts_.clear();
            garbage_ = std::exchange(other.garbage_, 0);
            source_ = std::exchange(other.source_, 0);
            changes_ = std::exchange(other.changes_, {});
        }
        return *this;
    }
    ~TaggedBugList() = default;

    // Keeps the memory, for a list built again.
    void Clear()
    {
        store_.clear();
        starts_.clear();
        garbage_ = 0;
        source_ = 0;
        changes_ = {};
    }
    void Append(std::string_view key, std::string_view value);
    // Makes the edits (every named row checked first: std::out_of_range or
    // std::invalid_argument, the list untouched); the list is then of unknown
    // making, also for no edits. Views of its texts taken before are void.
    void Apply(const Edits& edits);

    uint64_t Source() const { return source_; }
    void SetSource(uint64_t source) { source_ = source; }
    const Changes& ChangesSince() const { return changes_; }
    void SetChanges(Changes changes) { changes_ = std::move(changes); }
    int Count() const { return static_cast<int>(starts_.size()); }
    std::string Key(int row) const { return std::string(KeyAt(row)); }
    std::string Value(int row) const { return std::string(ValueAt(row)); }
    // The same without a copy, for readers that walk every row; valid until
    // the list next changes.
    std::string_view KeyAt(int row) const
    {
        const char* at = RecordAt(row);
        const std::size_t size = ReadLength(at);
        return {at, size};
    }
    std::string_view ValueAt(int row) const
    {
        const char* at = RecordAt(row);
        at += ReadLength(at);
        const std::size_t size = ReadLength(at);
        return {at, size};
    }
    // Room for `rows` rows of `textBytes` bytes of keys and values in all.
    void Reserve(std::size_t rows, std::size_t textBytes = 0);
    // Gives back the room a build left beyond the rows (unless it is
    // little), for a list kept a while.
    void Trim();

    // The bytes the store and offsets hold (garbage included), and the
    // memory they keep; for tests and benchmarks.
    std::size_t StoreBytes() const { return store_.size() + starts_.size() * sizeof(uint32_t); }
    std::size_t HeldBytes() const
    {
        return store_.capacity() + starts_.capacity() * sizeof(uint32_t);
    }

private:
    const char* RecordAt(int row) const
    {
        return store_.data() + starts_.at(static_cast<std::size_t>(row - 1));
    }
    // Reads a length and steps past it.
    static std::size_t ReadLength(const char*& at)
    {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*at++);
            length |= std::size_t{byte & 0x7Fu} << shift;
            if (byte < 0x80) {
                return length;
            }
        }
    }
    static std::size_t RecordSize(std::size_t keySize, std::size_t valueSize);
    std::size_t RecordSizeAt(uint32_t start) const;
    // Makes `size` more bytes at the store's end; where they begin.
    char* Grow(std::size_t size);
    // Writes a record at the store's end; its offset.
    uint32_t Write(std::string_view key, std::string_view value);
    // The same with the key of the record at `start`.
    uint32_t Rewrite(uint32_t start, std::string_view value);
    // Rewrites the store with the live records alone, in row order.
    void Compact();

    // Not a string: a string moved from one in its small buffer copies into
    // the one assigned to, which keeps its memory.
    std::vector<char> store_;
    std::vector<uint32_t> starts_; // each row's record in store_
    std::size_t garbage_ = 0;      // bytes of store_ no row uses
    uint64_t source_ = 0;
    Changes changes_;
};
