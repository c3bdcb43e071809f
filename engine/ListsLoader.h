#pragma once

#include "engine/TaggedBugList.h"

#include <functional>
#include <string>

// What a load of the two lists learnt beside them.
struct LoadFindings
{
    // False when no tracker user has the Mantis user name, as the tracker
    // compares names: the user's list is then empty for that reason alone.
    bool userFound = true;
    // The user's name on the tracker where the way in knows it better than
    // "mr.cfg" does (the API token's user); empty: the name of "mr.cfg".
    std::string userName = {};
};

// Fills the two lists for the given Mantis user name (the user's open
// tagged bugs, every tagged bug with a handler); runs on the scan's worker.
using ListsLoader = std::function<LoadFindings(TaggedBugList& own, TaggedBugList& all,
                                               const std::string& mantisUser)>;
