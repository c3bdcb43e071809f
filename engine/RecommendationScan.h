#pragma once

#include "db/TrackerColumns.h"
#include "engine/BugRetrieval.h"
#include "engine/ScanListener.h"
#include "engine/ScanSession.h"
#include "engine/TaggedBugList.h"

#include <cstdint>
#include <string>

// -1 filters no status (ClosedStatus is the tracker's, beside its columns).
constexpr int32_t NoStatusFilter = -1;

// Compares every row of `own` with every row of `all` (other ids only) and
// turns each pair whose tag texts reach the threshold of "mr.cfg", and that
// the log does not know yet, into a logged and announced recommendation, in
// list order. The threshold is read before the first comparison, after every
// search and after every notice, so a saved change applies from the next
// comparison on; when "mr.cfg" cannot be read, or holds a threshold that is
// not finite, the scan ends there, as no pair can be judged. A log that exists
// but cannot be read ends it before anything is told. Failures of the lookup
// are raised after the animation has been stopped.
void ScanForRecommendations(const TaggedBugList& own, const TaggedBugList& all,
                            ScanListener& listener, const HandlerLookup& lookup = LookupHandler);

// One tick's work: the user's open tagged bugs into `lista1`, every tagged
// bug into `lista2`, then the scan of the two. Database failures are raised.
void RunScanTick(TaggedBugList& lista1, TaggedBugList& lista2, ScanListener& listener);
