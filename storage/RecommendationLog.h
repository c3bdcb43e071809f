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

void AppendRecommendation(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                          const std::string& handlerName, const std::string& handlerEmail);
bool WasRecommended(int32_t ownBugId, int32_t recommendedBugId);
std::vector<RecommendationRecord> ReadRecommendations();
