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
};

// Fills the two lists for the given Mantis user name (the user's open
// tagged bugs, every tagged bug with a handler); runs on the scan's worker.
using ListsLoader = std::function<LoadFindings(TaggedBugList& own, TaggedBugList& all,
                                               const std::string& mantisUser)>;
