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
class TaggedBugList
{
public:
    TaggedBugList() = default;
    TaggedBugList(const TaggedBugList&) = default;
    TaggedBugList& operator=(const TaggedBugList&) = default;
    // A list moved from is empty, and so of unknown making.
    TaggedBugList(TaggedBugList&& other) noexcept
        : rows_(std::move(other.rows_)), source_(std::exchange(other.source_, 0))
    {
        other.rows_.clear();
    }
    TaggedBugList& operator=(TaggedBugList&& other) noexcept
    {
        if (this != &other) {
            rows_ = std::move(other.rows_);
            other.rows_.clear();
            source_ = std::exchange(other.source_, 0);
        }
        return *this;
    }
    ~TaggedBugList() = default;

    void Clear()
    {
        rows_.clear();
        source_ = 0;
    }
    void Append(const std::string& key, const std::string& value)
    {
        rows_.emplace_back(key, value);
        source_ = 0;
    }
    uint64_t Source() const { return source_; }
    void SetSource(uint64_t source) { source_ = source; }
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
    std::vector<std::pair<std::string, std::string>> rows_;
    uint64_t source_ = 0;
};
