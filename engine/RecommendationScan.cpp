#include "engine/RecommendationScan.h"

void ScanForRecommendations(const TaggedBugList& own, const TaggedBugList& all,
                            ScanListener& listener, const HandlerLookup& lookup)
{
    ScanSession session(own, all);
    // A log that cannot be read is no empty log: its pairs would be told again.
    if (!session.HasComparablePair() || !session.LogRead().Ok() || !session.ReadThreshold()) {
        return;
    }
    do {
        session.Search();
    } while (session.Tell(listener, lookup) == ScanSession::Step::Search);
}

void RunScanTick(TaggedBugList& lista1, TaggedBugList& lista2, ScanListener& listener)
{
    LoadTaggedBugs(lista1, true, ClosedStatus);
    LoadTaggedBugs(lista2, false, NoStatusFilter);
    ScanForRecommendations(lista1, lista2, listener);
}
