#pragma once

#include <cstdint>
#include <string>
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
class TaggedBugList
{
public:
    using Row = std::pair<std::string, std::string>;
    struct Changes
    {
        uint64_t from = 0;           // the Source patched from; 0: built anew
        std::vector<int32_t> bugIds; // ascending; every other id's rows are as they were
    };

    TaggedBugList() = default;
    TaggedBugList(const TaggedBugList&) = default;
    TaggedBugList& operator=(const TaggedBugList&) = default;
    // A list moved from is empty, and so of unknown making.
    TaggedBugList(TaggedBugList&& other) noexcept
        : rows_(std::move(other.rows_)), source_(std::exchange(other.source_, 0)),
          changes_(std::exchange(other.changes_, {}))
    {
        other.rows_.clear();
    }
    TaggedBugList& operator=(TaggedBugList&& other) noexcept
    {
        if (this != &other) {
            rows_ = std::move(other.rows_);
            other.rows_.clear();
            source_ = std::exchange(other.source_, 0);
            changes_ = std::exchange(other.changes_, {});
        }
        return *this;
    }
    ~TaggedBugList() = default;

    void Clear()
    {
        rows_.clear();
        source_ = 0;
        changes_ = {};
    }
    void Append(const std::string& key, const std::string& value)
    {
        rows_.emplace_back(key, value);
        source_ = 0;
        changes_ = {};
    }
    // The rows to change in place; the list is then of unknown making.
    std::vector<Row>& EditRows()
    {
        source_ = 0;
        changes_ = {};
        return rows_;
    }
    uint64_t Source() const { return source_; }
    void SetSource(uint64_t source) { source_ = source; }
    const Changes& ChangesSince() const { return changes_; }
    void SetChanges(Changes changes) { changes_ = std::move(changes); }
    int Count() const { return static_cast<int>(rows_.size()); }
    std::string Key(int row) const { return rows_.at(static_cast<std::size_t>(row - 1)).first; }
    std::string Value(int row) const { return rows_.at(static_cast<std::size_t>(row - 1)).second; }
    // The same without a copy, for readers that walk every row.
    const std::string& KeyAt(int row) const
    {
        return rows_.at(static_cast<std::size_t>(row - 1)).first;
    }
    const std::string& ValueAt(int row) const
    {
        return rows_.at(static_cast<std::size_t>(row - 1)).second;
    }
    void Reserve(std::size_t rows) { rows_.reserve(rows); }

private:
    std::vector<Row> rows_;
    uint64_t source_ = 0;
    Changes changes_;
};
