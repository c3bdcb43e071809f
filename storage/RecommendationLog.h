#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The append-only log "bugs_recomm.bug" in the current directory: the memory
// of every recommendation made, so that no ordered pair is told twice.
struct RecommendationRecord
{
    int32_t OwnBugId = 0;
    int32_t RecommendedBugId = 0;
    double Similarity = 0.0;
    std::string HandlerName;
    std::string HandlerEmail;
    std::string DateText;
};

class RecommendedPairs;

void AppendRecommendation(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                          const std::string& handlerName, const std::string& handlerEmail);

enum class AppendResult
{
    Appended,
    AlreadyLogged, // another program logged the pair since `logged` was read
    Unavailable,   // the log could not be opened or read, or its torn tail kept:
                   // nothing was written
    WriteFailed    // the write itself failed (a full disk); the log is as before
};

// Appends the pair unless the log holds it, deciding both in one hold of the
// log's lock, so that two programs sharing the log never both log a pair.
// `logged` catches up with the log on the way (after a torn or damaged tail
// has been repaired) and knows the pair afterwards when it is logged. The
// lock is waited for only briefly. On WriteFailed, `writeError` gets why (an
// errno value: ENOSPC for a full disk).
AppendResult AppendUnlessLogged(RecommendedPairs& logged, int32_t ownBugId,
                                int32_t recommendedBugId, double similarity,
                                const std::string& handlerName, const std::string& handlerEmail,
                                int* writeError = nullptr);
bool WasRecommended(int32_t ownBugId, int32_t recommendedBugId);
std::vector<RecommendationRecord> ReadRecommendations();
