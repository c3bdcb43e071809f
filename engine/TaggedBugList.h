#pragma once

#include <string>
#include <utility>
#include <vector>

// An ordered list of (bug id as decimal text, tag text) rows, numbered from 1
// in the order of appending; keys may repeat.
class TaggedBugList
{
public:
    void Clear() { rows_.clear(); }
    void Append(const std::string& key, const std::string& value)
    {
        rows_.emplace_back(key, value);
    }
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
};
