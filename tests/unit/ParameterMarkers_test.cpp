/*
 * Checks the scanner that finds `:name` markers in SQL text, and the two helpers fed with its
 * result. The scanner's list carries name, position and length of each marker. One helper reduces
 * it to distinct names, the other uses it to put values into the statement that was scanned.
 */
#include "platform/ParameterMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MarkerCase
{
    const char* statement;
    std::vector<std::string> markers; // names in order of appearance
};

TEST(ParameterMarkersTest, FindsMarkersOutsideLiteralsOnly)
{
    // A doubled quote or a backslash before a quote keeps a literal open, and an unclosed literal
    // runs to the end. A digit cannot start a name, so `:1` is none.
    const std::vector<MarkerCase> cases = {
        {"SELECT 1", {}},
        {"a = :username AND b != :status", {"username", "status"}},
        {":first", {"first"}},
        {"x=:_under_score9,:a1", {"_under_score9", "a1"}},
        {"':in_single' :out", {"out"}},
        {"\":in_double\" :out", {"out"}},
        {"`:in_backquotes` :out", {"out"}},
        {"'it''s :quoted' :out", {"out"}},
        {"'back\\' :quoted' :out", {"out"}},
        {"\"say \"\" :quoted\" :out", {"out"}},
        {"`a`` :quoted` :out", {"out"}},
        {"'unclosed :tail", {}},
        {"time '10:30' :t", {"t"}},
        {"a :1 b :: c : d :", {}},
        {"same :x and :X and :x", {"x", "X", "x"}},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> names;
        for (const ParameterMarker& marker : FindParameterMarkers(c.statement)) {
            names.push_back(marker.name);
            // The position is that of the colon and the length includes it: in "a = :username"
            // they are 4 and 9.
            EXPECT_EQ(std::string(c.statement).substr(marker.position, marker.length),
                      ":" + marker.name);
        }
        EXPECT_EQ(names, c.markers);
    }
}

TEST(ParameterMarkersTest, DistinctNamesIgnoreCaseAndKeepFirstOrder)
{
    const auto names =
        DistinctParameterNames(FindParameterMarkers(":Bug_Id, :status, :BUG_ID, :b, :STATUS"));
    EXPECT_EQ(names, (std::vector<std::string>{"Bug_Id", "status", "b"}));
}

TEST(ParameterMarkersTest, SubstitutesEveryMarkerAndNothingElse)
{
    // The value put in for u contains `:u` itself, so a second scan of the result would go wrong.
    const std::string statement = "SELECT ':u' AS lit, :u AS a, :U AS b, :n AS c";
    const std::string result = SubstituteParameterMarkers(
        statement, FindParameterMarkers(statement),
        [](const std::string& name) { return name == "n" ? std::string("7") : "'v:u'"; });
    EXPECT_EQ(result, "SELECT ':u' AS lit, 'v:u' AS a, 'v:u' AS b, 7 AS c");
}

} // namespace
