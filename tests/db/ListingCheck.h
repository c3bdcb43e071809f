#pragma once

#include "engine/TaggedBugList.h"
#include "platform/TZReadOnlyQuery.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A list as the tests compare it: the bug ids in list order, each with the
// multiset of its tag names (their order inside a row is free).
using Listing = std::vector<std::pair<std::string, std::multiset<std::string>>>;

// A full load by the retrieval's joined statement (with its filters, ordered
// by bug so each bug is one run), read straight from the rows, so that tag
// names holding spaces stay whole.
inline Listing JoinedLoad(TZReadOnlyQuery& query, const std::string* userName,
                          int32_t excludedStatus)
{
    query.ClearSQL();
    query.AddSQL("SELECT bug.id, tag.name"
                 "                 FROM    mantis_bug_table bug, mantis_user_table user,"
                 "                         mantis_bug_tag_table bug_tag, mantis_tag_table tag"
                 "                 WHERE   bug.handler_id = user.id AND"
                 "                         bug.id = bug_tag.bug_id AND"
                 "                         bug_tag.tag_id = tag.id");
    if (userName != nullptr) {
        query.AddSQL(" AND user.username = :username");
        query.SetParamAsString(0, *userName);
    }
    if (excludedStatus != -1) {
        query.AddSQL(" AND bug.status != :status");
        query.SetParamAsInteger(userName != nullptr ? 1 : 0, excludedStatus);
    }
    query.AddSQL(" ORDER BY bug.id");
    query.Open();
    Listing listing;
    for (; !query.Eof(); query.Next()) {
        const std::string id = query.FieldAsString("id");
        if (listing.empty() || listing.back().first != id) {
            listing.emplace_back(id, std::multiset<std::string>{});
        }
        listing.back().second.insert(query.FieldAsString("name"));
    }
    query.Close();
    return listing;
}

// Whether `value` is " n1 n2 ... " for exactly the names of `left` in some
// order; takes them from `left`.
inline bool TakeNames(std::string_view value, std::multiset<std::string>& left)
{
    if (value == " ") {
        return left.empty();
    }
    if (value.empty() || value.front() != ' ') {
        return false;
    }
    const std::set<std::string> candidates(left.begin(), left.end());
    for (const std::string& name : candidates) {
        if (value.size() > name.size() + 1 && value.substr(1, name.size()) == name &&
            value[name.size() + 1] == ' ') {
            left.erase(left.find(name));
            if (TakeNames(value.substr(name.size() + 1), left)) {
                return true;
            }
            left.insert(name);
        }
    }
    return false;
}

// Empty when the list holds what the listing says; otherwise the first difference.
inline std::string Difference(const TaggedBugList& list, const Listing& listing)
{
    if (list.Count() != static_cast<int>(listing.size())) {
        return "rows: " + std::to_string(list.Count()) + " instead of " +
               std::to_string(listing.size());
    }
    for (int row = 1; row <= list.Count(); ++row) {
        const auto& [id, names] = listing[static_cast<std::size_t>(row - 1)];
        std::multiset<std::string> left = names;
        if (list.Key(row) != id || !TakeNames(list.Value(row), left)) {
            std::string expected;
            for (const std::string& name : names) {
                expected += "[" + name + "]";
            }
            return "row " + std::to_string(row) + ": " + list.Key(row) + " '" + list.Value(row) +
                   "' instead of " + id + " " + expected;
        }
    }
    return {};
}
