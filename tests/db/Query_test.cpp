/*
 * Runs the read-only query against the fixture server to pin down how parameters, rows and errors
 * behave. Each test adds SQL text piece by piece, fills the parameters found in it by zero-based
 * index, opens the query and reads fields of the current row by name. Closing keeps the text and
 * its parameters for another run, while clearing drops both. The connection is only configured
 * beforehand, so the first Open is also what connects.
 */
#include "db/TrackerServer.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override { TrackerServer::Read().Configure(connection); }

    TZConnection connection;
    // Holds a pointer to the connection, so it is declared after it: members are destroyed in
    // reverse order and the query goes first.
    TZReadOnlyQuery query{&connection};
};

TEST_F(QueryTest, TextParameterReachesTheServerAsData)
{
    const std::vector<std::string> texts = {
        "alice",
        "",
        "o'neil",
        "back\\slash",
        "trailing\\",
        "\\'",
        "x' OR '1'='1",
        "'; DROP TABLE mantis_tag_table; -- ",
        "\"double\" and `back`",
        ":username",
        std::string("nul\0byte", 8),
        "line\nbreak\r\x1a",
    };
    // Both markers share one name and so one parameter, and setting index 0 fills both. The byte
    // count backs up the echo: the text with the embedded nul must arrive as 3 + 1 + 4 = 8 bytes,
    // not stop at 3.
    query.AddSQL("SELECT :value AS echo, LENGTH(:value) AS bytes");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        query.SetParamAsString(0, text);
        query.Open();
        EXPECT_EQ(query.FieldAsString("echo"), text);
        EXPECT_EQ(query.FieldAsInteger("bytes"), static_cast<int32_t>(text.size()));
        query.Close();
    }
    // Nothing ran but the one SELECT: the table is still there.
    query.ClearSQL();
    query.AddSQL("SELECT COUNT(*) AS n FROM mantis_tag_table");
    query.Open();
    EXPECT_EQ(query.FieldAsInteger("n"), 15);
}

TEST_F(QueryTest, IntegerParameterReachesTheServerAsDecimal)
{
    query.AddSQL("SELECT :number AS echo, :number + 0 = :number AS is_number");
    // The ends of the range, -2147483648 and 2147483647, must survive the trip with sign and all
    // digits.
    for (int32_t number :
         {0, -1, 90, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(number);
        query.SetParamAsInteger(0, number);
        query.Open();
        EXPECT_EQ(query.FieldAsInteger("echo"), number);
        EXPECT_EQ(query.FieldAsInteger("is_number"), 1);
        query.Close();
    }
}

TEST_F(QueryTest, ParameterListIsRebuiltAfterEveryLineAndKeepsValues)
{
    query.AddSQL("SELECT :username AS who");
    ASSERT_EQ(query.ParamCount(), 1);
    query.SetParamAsString(0, "alice");

    // Three markers are now in the text but only two parameters, because :UserName matches
    // :username whatever the case. The value set before this line must outlive the rebuild, which
    // the two "alice" columns show.
    query.AddSQL(", :status AS status, :UserName AS again");
    ASSERT_EQ(query.ParamCount(), 2);
    EXPECT_EQ(query.ParamName(0), "username");
    EXPECT_EQ(query.ParamName(1), "status");
    query.SetParamAsInteger(1, 90);

    query.Open();
    EXPECT_EQ(query.FieldAsString("who"), "alice");
    EXPECT_EQ(query.FieldAsString("again"), "alice");
    EXPECT_EQ(query.FieldAsInteger("status"), 90);

    query.ClearSQL();
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.ParamCount(), 0);
    // A name that comes back after the list emptied starts unset.
    query.AddSQL("SELECT :username IS NULL AS unset");
    query.Open();
    EXPECT_EQ(query.FieldAsInteger("unset"), 1);
}

TEST_F(QueryTest, MarkerInsideALiteralIsNoParameter)
{
    // The doubled quote in 'it''s :x' does not end the literal. A scanner that thought it did
    // could take :x for a parameter and shift :real away from index 0.
    query.AddSQL("SELECT ':single' AS a, \":double\" AS b, 'it''s :x' AS c, :real AS d");
    ASSERT_EQ(query.ParamCount(), 1);
    EXPECT_EQ(query.ParamName(0), "real");
    query.SetParamAsInteger(0, 5);
    query.Open();
    EXPECT_EQ(query.FieldAsString("a"), ":single");
    EXPECT_EQ(query.FieldAsString("b"), ":double");
    EXPECT_EQ(query.FieldAsString("c"), "it's :x");
    EXPECT_EQ(query.FieldAsInteger("d"), 5);
}

TEST_F(QueryTest, IndexOutsideTheListRaises)
{
    query.AddSQL("SELECT :only AS only_one");
    // With one parameter only index 0 is valid, so 1 is already the first index past the end.
    for (int index : {-1, 1, 2}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(query.SetParamAsString(index, "x"), DatabaseError);
        EXPECT_THROW(query.SetParamAsInteger(index, 1), DatabaseError);
    }
}

TEST_F(QueryTest, NullAndUnsetReadAsZeroOrEmpty)
{
    // A parameter never set goes out as NULL, so both columns must read alike.
    query.AddSQL("SELECT NULL AS nothing, :unset AS unset");
    query.Open();
    EXPECT_EQ(query.FieldAsInteger("nothing"), 0);
    EXPECT_EQ(query.FieldAsString("nothing"), "");
    EXPECT_EQ(query.FieldAsInteger("unset"), 0);
    EXPECT_EQ(query.FieldAsString("unset"), "");
}

TEST_F(QueryTest, EmptyResultIsAtItsEndRightAfterOpening)
{
    query.AddSQL("SELECT id FROM mantis_bug_table WHERE id = -1");
    query.Open();
    EXPECT_TRUE(query.Eof());
    EXPECT_TRUE(query.IsEmpty());
    // With no current row a known field still reads as 0 instead of raising; only an unknown name
    // raises.
    EXPECT_EQ(query.FieldAsInteger("id"), 0);
}

TEST_F(QueryTest, MovingPastTheLastRowKeepsItCurrent)
{
    query.AddSQL("SELECT id, summary FROM mantis_bug_table WHERE id IN (3, 4) ORDER BY id");
    query.Open();
    EXPECT_FALSE(query.IsEmpty());
    EXPECT_EQ(query.FieldAsInteger("id"), 3);
    query.Next();
    EXPECT_FALSE(query.Eof());
    // Field names are found regardless of case: the column was selected as "id".
    EXPECT_EQ(query.FieldAsInteger("ID"), 4);
    // Eof turns true only on stepping beyond the last row, not on reaching it. Bug 4 stays
    // readable, and one more Next changes nothing.
    query.Next();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldAsInteger("id"), 4);
    query.Next();
    EXPECT_EQ(query.FieldAsString("summary"), "Date picker shows wrong first day of week");
}

TEST_F(QueryTest, UnknownFieldRaisesWithItsName)
{
    query.AddSQL("SELECT id FROM mantis_bug_table");
    query.Open();
    try {
        query.FieldAsString("handler");
        FAIL() << "no error raised";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Field 'handler' not found");
    }
}

TEST_F(QueryTest, ServerErrorRaisesAndTheConnectionGoesOn)
{
    query.AddSQL("SELECT nothing FROM no_such_table");
    EXPECT_THROW(query.Open(), DatabaseError);
    // A failed Open leaves the query closed, ready for new text over the same connection.
    EXPECT_FALSE(query.Active());

    // Writing is refused to the read-only account, and reported as a failure.
    query.ClearSQL();
    query.AddSQL("DELETE FROM mantis_tag_table");
    EXPECT_THROW(query.Open(), DatabaseError);

    query.ClearSQL();
    query.AddSQL("SELECT COUNT(*) AS n FROM mantis_tag_table");
    query.Open();
    // The full count proves both that the refused DELETE removed nothing and that the connection
    // still works after two errors.
    EXPECT_EQ(query.FieldAsInteger("n"), 15);
}

TEST_F(QueryTest, OpeningConnectsFirst)
{
    int connects = 0;
    connection.AfterConnect = [&](TZConnection*) { ++connects; };
    ASSERT_FALSE(connection.Connected());
    query.AddSQL("SELECT 1 AS one");
    query.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(query.FieldAsInteger("one"), 1);
}

} // namespace
