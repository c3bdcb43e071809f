#pragma once

#include "engine/TaggedBugList.h"
#include "platform/TZReadOnlyQuery.h"

#include <cstdint>
#include <string>

// The two reads of the tracker, both through DataModule1->ZReadOnlyQuery1.
// Database failures are raised (DatabaseError) and not caught here.

// Fills the list with one row per run of result rows with equal bug id: key the
// id, value its TagText (" " then each tag name followed by " "). With
// onlyUsersBugs only the bugs handled by the MantisUser of "mr.cfg"; an
// excludedStatus other than -1 leaves out bugs of that status. The list is
// emptied before the query runs.
void LoadTaggedBugs(TaggedBugList& list, bool onlyUsersBugs, int32_t excludedStatus);

// The user's bugs as LoadTaggedBugs selects them, for a user name the caller
// has read from "mr.cfg" (a worker thread must not meet a save of the dialog).
void LoadUsersTaggedBugs(TaggedBugList& list, const std::string& userName, int32_t excludedStatus);

// Every tagged bug with a handler, as LoadTaggedBugs(list, false, -1) lists
// them (the same bugs in the same order with the same tags, though a bug's
// tags may come in another order), read without joins on the server (each
// table's rows in key order, joined here; see TrackerCopy), whose cost does
// not hang on the optimizer's plan.
void LoadAllTaggedBugs(TaggedBugList& list);

// Overwrites name and e-mail with those of the bug's handler, and the summary
// with the bug's own, read in the same statement; leaves all three untouched
// when the bug or its handler row is not found.
void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                   std::string& summary);

// Cuts the rows of an open query (columns "id" and "name"), from the current
// row to the end, into runs of equal id and appends one list row per run.
void AppendTagRuns(TZReadOnlyQuery& query, TaggedBugList& list);
