#include "engine/BugRetrieval.h"

#include "db/TrackerColumns.h"
#include "db/TrackerReads.h"
#include "db/UnitData.h"
#include "engine/TrackerCopy.h"
#include "storage/Config.h"

#include <string>

namespace {

using namespace TrackerColumns;

// Kept as the tracker has always been queried, runs of spaces included; it
// also reads the bug's summary, so that the notice can say what the bug is
// about without one more round trip.
const std::string HandlerStatement =
    "SELECT " + ColumnOf(BugId, "bug") + ", " + ColumnList({UserName, UserEmail}, "user") + ", " +
    ColumnOf(BugSummary, "bug") + "                  FROM   " + TrackerColumns::BugTable +
    " bug, " + UserTable + " user" + "                  WHERE  " + ColumnOf(BugHandler, "bug") +
    " = " + ColumnOf(UserId, "user") + " AND " + ColumnOf(BugId, "bug") + " = :bug_id";

} // namespace

void AppendTagRuns(TZReadOnlyQuery& query, TaggedBugList& list)
{
    while (!query.Eof()) {
        std::string text = " ";
        const int32_t groupId = query.FieldAsInteger("id");
        int32_t id = groupId;
        while (id == groupId && !query.Eof()) {
            text += query.FieldAsString("name");
            text += ' ';
            query.Next();
            // Past the last row this still reads the last row's id; Eof ends the loop.
            id = query.FieldAsInteger("id");
        }
        list.Append(std::to_string(groupId), text);
    }
}

namespace {

// The statement above with its filters; a null user name leaves the user filter off.
void LoadTaggedBugsOf(TaggedBugList& list, const std::string* userName, int32_t excludedStatus)
{
    TZReadOnlyQuery& query = DataModule1->ZReadOnlyQuery1;
    query.ClearSQL();
    for (const std::string& line : TaggedBugsStatement(userName != nullptr, excludedStatus != -1)) {
        query.AddSQL(line);
    }
    if (userName != nullptr) {
        query.SetParamAsString(0, *userName);
    }
    if (excludedStatus != -1) {
        // Without the user filter :status is the only parameter.
        query.SetParamAsInteger(userName != nullptr ? 1 : 0, excludedStatus);
    }
    // Without an order the server may return the rows grouped by tag, which
    // would cut every bug into one-tag runs and make any shared tag a 100 %
    // match; ordered by bug, each bug's tags come as one run.
    query.AddSQL(" ORDER BY " + ColumnOf(BugId, "bug"));
    list.Clear();
    query.Open();
    AppendTagRuns(query, list);
    query.Close();
    list.Trim(); // the list is kept for the tick
}

} // namespace

void LoadTaggedBugs(TaggedBugList& list, bool onlyUsersBugs, int32_t excludedStatus)
{
    if (onlyUsersBugs) {
        // Read at every call, so a user name saved meanwhile applies at once.
        Config config;
        config.Load("mr.cfg");
        LoadUsersTaggedBugs(list, config.MantisUser(), excludedStatus);
    } else if (excludedStatus == -1) {
        LoadAllTaggedBugs(list);
    } else {
        LoadTaggedBugsOf(list, nullptr, excludedStatus);
    }
}

void LoadUsersTaggedBugs(TaggedBugList& list, const std::string& userName, int32_t excludedStatus)
{
    LoadTaggedBugsOf(list, &userName, excludedStatus);
}

void LoadAllTaggedBugs(TaggedBugList& list)
{
    TaggedBugList none;
    TrackerCopy(DataModule1->ZReadOnlyQuery1).Load(none, list, std::string());
}

void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                   std::string& summary)
{
    TZReadOnlyQuery& query = DataModule1->ZReadOnlyQuery1;
    query.ClearSQL();
    query.AddSQL(HandlerStatement);
    query.SetParamAsInteger(0, bugId);
    query.Open();
    if (!query.IsEmpty()) {
        handlerName = query.FieldAsString(UserName.name);
        handlerEmail = query.FieldAsString(UserEmail.name);
        summary = query.FieldAsString(BugSummary.name);
    }
    query.Close();
}
