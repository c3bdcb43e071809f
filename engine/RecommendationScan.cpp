#include "engine/RecommendationScan.h"

#include "engine/Unitsimilarity.h"
#include "platform/LocaleText.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace {

// Mantis marks a closed bug with this status.
constexpr int32_t ClosedStatus = 90;
constexpr int32_t NoStatusFilter = -1;

// The lists' keys are written by the retrieval as plain decimal text; the
// user's locale must not change how they read.
int32_t BugIdOf(const std::string& key)
{
    int32_t id = 0;
    const char* end = key.data() + key.size();
    const auto [ptr, error] = std::from_chars(key.data(), end, id);
    if (error != std::errc() || ptr != end) {
        throw std::runtime_error(std::string("Invalid bug id '") + key + "'");
    }
    return id;
}

void Recommend(int32_t ownId, int32_t otherId, double similarity, ScanListener& listener,
               const HandlerLookup& lookup)
{
    listener.StartAnimation();
    // Fresh for every pair: a handler that is not found leaves the texts
    // empty rather than naming the handler of an earlier pair.
    std::string handlerName;
    std::string handlerEmail;
    try {
        lookup(otherId, handlerName, handlerEmail);
        // Logged before the notice, which may stay open for long.
        AppendRecommendation(ownId, otherId, similarity, handlerName, handlerEmail);
        listener.ShowNotice(handlerName, handlerEmail, std::to_string(ownId),
                            std::to_string(otherId), PercentText(similarity));
    } catch (...) {
        // The failure goes on to the error display; the icon must not keep moving.
        listener.StopAnimation();
        throw;
    }
    listener.StopAnimation();
    listener.RefreshList();
}

} // namespace

void ScanForRecommendations(const TaggedBugList& own, const TaggedBugList& all,
                            ScanListener& listener, const HandlerLookup& lookup)
{
    for (int i = 1; i <= own.Count(); ++i) {
        const int32_t ownId = BugIdOf(own.Key(i));
        const std::string ownTags = own.Value(i);
        for (int j = 1; j <= all.Count(); ++j) {
            const int32_t otherId = BugIdOf(all.Key(j));
            if (ownId == otherId) {
                continue;
            }
            const double similarity = BigramSimilarity(ownTags, all.Value(j));
            // Read for every pair, so a threshold saved meanwhile applies at once.
            Config config;
            if (!config.Load("mr.cfg")) {
                // Its message has been shown. The default threshold 0 would
                // pass every pair, so nothing can be judged.
                return;
            }
            if (similarity < config.Threshold()) {
                continue;
            }
            if (WasRecommended(ownId, otherId)) {
                continue;
            }
            if (listener.Ending()) {
                return;
            }
            Recommend(ownId, otherId, similarity, listener, lookup);
        }
    }
}

void RunScanTick(TaggedBugList& lista1, TaggedBugList& lista2, ScanListener& listener)
{
    LoadTaggedBugs(lista1, true, ClosedStatus);
    LoadTaggedBugs(lista2, false, NoStatusFilter);
    ScanForRecommendations(lista1, lista2, listener);
}
