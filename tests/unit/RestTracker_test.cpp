// The tracker read through its REST API, against a fake server shaped as
// MantisBT 2.28 answers: the token check, the first read and the ticks after
// it, the lookup at telling time, and a scan of what it read.

#include "engine/RecommendationScan.h"
#include "engine/RestTrackerCopy.h"
#include "engine/RestTrackerSource.h"
#include "rest/MantisRestClient.h"
#include "rest/RestChecks.h"
#include "rest/RestIssues.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/FakeMantisServer.h"
#include "unit/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The application is built on the first call and kept until the program ends. QCoreApplication
// keeps a reference to argc and uses argv for as long as it lives, so these are static too; as
// plain locals they would be gone when this function returns.
QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "RestTracker_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Copies the rows out as plain pairs, so that a whole list can be compared, order included, in one
// expectation. Rows of a TaggedBugList count from 1 to Count(), not from 0.
std::vector<std::pair<std::string, std::string>> Rows(const TaggedBugList& list)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 1; row <= list.Count(); ++row) {
        rows.emplace_back(std::string(list.Key(row)), std::string(list.Value(row)));
    }
    return rows;
}

// Gives the text of the first row whose key matches. A bug that is not listed gives "(none)",
// which differs from the texts expected here, so a missing row shows up as a failed comparison.
std::string ValueOf(const TaggedBugList& list, const std::string& key)
{
    for (int row = 1; row <= list.Count(); ++row) {
        if (list.Key(row) == key) {
            return list.Value(row);
        }
    }
    return "(none)";
}

// First, so that the application exists before the fake server's socket.
struct WithApplication
{
    WithApplication() { Application(); }
};

// The application is made by a base class because C++ constructs bases before members; a member
// would depend on being declared above the server. Each test gets a fixture of its own, so
// settings, counters and issues of the server never carry over from one test to another.
class RestTrackerTest : public testing::Test, private WithApplication
{
protected:
    RestAccess Access(const std::string& token = "good-token") const
    {
        // The third field is the CA file; left empty, the system's authorities apply, which is of
        // no matter for the plain HTTP used by this server.
        return {server.Address(), token, {}};
    }

    FakeMantisServer server;
};

// --- the answers as read ---

TEST(RestIssues, ReadsTheTrackersShapes)
{
    // Each issue leaves out something else: 8 has no handler and no tags, 9 has no update time and
    // a handler without an email. The times of 7 and 8 are one instant: 11:20:12 at +01:00 is
    // 10:20:12 at +00:00.
    const QByteArray body = R"({"issues":[
        {"id":7,"summary":"Login fails","status":{"id":50,"name":"assigned"},
         "handler":{"id":3,"name":"ana","email":"ana@example.com"},
         "updated_at":"2027-01-04T10:20:12+00:00",
         "tags":[{"id":"2","name":"ldap"},{"id":1,"name":"login"}]},
        {"id":8,"summary":"No one on it","status":{"id":10},"updated_at":"2027-01-04T11:20:12+01:00"},
        {"id":9,"summary":"Hidden mail","status":{"id":80},"handler":{"id":4,"name":"bo"},
         "tags":[]}]})";
    std::vector<RestIssue> issues;
    std::string error;
    ASSERT_TRUE(ParseIssues(body, issues, error)) << error;
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].id, 7);
    EXPECT_EQ(issues[0].status, 50);
    ASSERT_TRUE(issues[0].handler);
    EXPECT_EQ(issues[0].handler->name, "ana");
    EXPECT_EQ(issues[0].handler->email.value_or("-"), "ana@example.com");
    ASSERT_EQ(issues[0].tags.size(), 2u); // string and number ids alike
    // Tags keep the order of the answer here, 2 before 1; sorting by id shows only in the texts of
    // the lists.
    EXPECT_EQ(issues[0].tags[0].id, 2u);
    EXPECT_EQ(issues[0].tags[1].id, 1u);
    EXPECT_FALSE(issues[1].handler);
    EXPECT_EQ(issues[1].updatedAt, issues[0].updatedAt); // the same instant in another zone
    ASSERT_TRUE(issues[2].handler);
    EXPECT_FALSE(issues[2].handler->email); // not shown: not made up
}

TEST(RestIssues, RefusesWhatIsNoListOfIssues)
{
    // Four ways to fail: text that is not JSON, JSON cut off in the middle, an object without
    // "issues", and an issue without an id. The last shows that one bad issue refuses the whole
    // answer rather than being skipped.
    for (const QByteArray& body :
         {QByteArray("<b>Fatal error</b>: Allowed memory size"),
          QByteArray(R"({"issues":[{"id":1)"), QByteArray(R"({"message":"x"})"),
          QByteArray(R"({"issues":[{"summary":"no id"}]})")}) {
        std::vector<RestIssue> issues;
        std::string error;
        EXPECT_FALSE(ParseIssues(body, issues, error)) << body.constData();
        EXPECT_FALSE(error.empty());
    }
}

// --- the token ---

TEST_F(RestTrackerTest, TheTokenCheckTakesAGoodTokenAndRefusesAWrongOne)
{
    struct Case
    {
        const char* token;
        bool anonymousAccess;
        bool ok;
        // A piece of text that the problem has to contain. An empty one is found at position 0 of
        // any string, so the rows with a good token ask nothing of the text.
        const char* said;
    };
    const Case cases[] = {
        {"good-token", false, true, ""},
        {"good-token", true, true, ""},
        {"wrong", false, false, "401"},
        {"wrong", true, false, "anonymous"}, // HTTP 200, as the anonymous account
    };
    for (const Case& c : cases) {
        // Set before the client asks, since the same server serves the four cases in turn. The
        // client is new for each, so no case can profit from what an earlier one was told.
        server.anonymousAccess = c.anonymousAccess;
        MantisRestClient client(Access(c.token));
        const ApiTokenCheck check = CheckApiToken(client);
        EXPECT_EQ(check.ok, c.ok) << c.token << " " << c.anonymousAccess;
        EXPECT_NE(check.problem.find(c.said), std::string::npos) << check.problem;
        // The text searched for is the bad token itself, so a message that quoted the token it had
        // sent would fail here.
        EXPECT_EQ(check.problem.find("wrong"), std::string::npos) << "the token is never told";
        if (c.ok) {
            EXPECT_EQ(check.user.id, 1);
            EXPECT_EQ(check.user.name, "developer");
        }
    }
}

TEST_F(RestTrackerTest, AnAddressWithoutTheApiIsToldSo)
{
    MantisRestClient client({server.Address() + "nothing/", "good-token", {}});
    const ApiTokenCheck check = CheckApiToken(client);
    EXPECT_FALSE(check.ok);
    EXPECT_NE(check.problem.find("404"), std::string::npos) << check.problem;
    // Nothing normally listens on port 1 of the local machine, so the connection fails before
    // there is an HTTP status. That is why only the result is checked and no number is looked for
    // in the text.
    MantisRestClient nobody({"http://127.0.0.1:1/", "good-token", {}});
    EXPECT_FALSE(CheckApiToken(nobody).ok);
}

// HTTPS as every link of the program: the system's authorities or the CA
// file named, the server's certificate and name always checked.
TEST_F(RestTrackerTest, HttpsTrustsTheCaFileNamedAndNothingElse)
{
    TempFolder certs;
    QProcess make;
    make.start(TAGWISE_MAKE_TEST_CERTS, {QString::fromStdString(certs.Path())});
    // False when the program did not start or ran longer than 60 seconds. The exit code is looked
    // at separately, as a program that ran to its end may still have failed.
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(
        QSslCertificate::fromPath(QString::fromStdString(certs / "server-cert.pem")));
    // QSslKey reads the key from an open device, so the file has to be opened first; from a closed
    // one the key would come out null and the server could not complete a handshake.
    QFile keyFile(QString::fromStdString(certs / "server-key.pem"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    // A second server beside the fixture's, which speaks plain HTTP. It is given the address of
    // tls, so tls is declared before it and outlives it.
    FakeMantisServer secure(&tls);
    struct Case
    {
        // A string of its own, because the paths are put together at run time; a plain pointer
        // into such a temporary would dangle once the table is built.
        std::string caFile;
        bool ok;
    };
    const Case cases[] = {
        {certs / "ca.pem", true},
        {"", false},                         // the system's do not know the test authority
        {certs / "other-ca.pem", false},     // an authority that signed nothing here
        {certs / "no-such-file.pem", false}, // no authority at all: nothing is trusted
    };
    for (const Case& c : cases) {
        MantisRestClient client({secure.Address(), "good-token", c.caFile});
        const ApiTokenCheck check = CheckApiToken(client);
        EXPECT_EQ(check.ok, c.ok) << c.caFile << ": " << check.problem;
        if (!c.ok) {
            // A refused connection must also say why, although the wording, which comes from the
            // TLS library in part, is not fixed here.
            EXPECT_FALSE(check.problem.empty());
        }
    }
}

// --- reading ---

void FillTracker(FakeMantisServer& server)
{
    // (handler, status, tags)
    server.issues[1] = {"mine", 50, 1, 0, {{3, "ui"}, {1, "crash"}}};
    // The fields are summary, status, handler, update time and tags. Handler 0 stands for nobody,
    // and the update time of 0 is a placeholder that the loop below replaces.
    server.issues[2] = {"colleague's", 50, 2, 0, {{1, "crash"}, {3, "ui"}}};
    server.issues[3] = {"mine, closed", 90, 1, 0, {{1, "crash"}}};
    server.issues[4] = {"nobody's", 50, 0, 0, {{3, "ui"}}};
    server.issues[5] = {"untagged", 50, 1, 0, {}};
    server.issues[6] = {"strange=name", 50, 2, 0, {{7, "a=b"}}};
    for (auto& [id, issue] : server.issues) {
        // Each bug gets a time of its own, so a later tick that asks for changes since the newest
        // one does not get the whole tracker back.
        issue.updatedAt = ++server.clock;
    }
}

TEST_F(RestTrackerTest, TheListsAreThoseTheDatabaseGives)
{
    FillTracker(server);
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    // The user decides what goes into the own list, so he is set before the first Load.
    copy.SetUser(1);
    TaggedBugList own;
    TaggedBugList all;
    copy.Load(own, all);
    using Rows_ = std::vector<std::pair<std::string, std::string>>;
    // By bug id; each text " " and its tag names by tag id, each followed by " ".
    EXPECT_EQ(Rows(own), (Rows_{{"1", " crash ui "}}));
    // Bug 3 is closed and still listed here, though not among the user's own. Bug 4 has tags but
    // no handler, and bug 5 a handler but no tags, so neither is in any list. Bug 1 was given its
    // tags as 3, 1 and shows them as 1, 3.
    EXPECT_EQ(Rows(all),
              (Rows_{{"1", " crash ui "}, {"2", " crash ui "}, {"3", " crash "}, {"6", " a=b "}}));
    EXPECT_TRUE(copy.LastWork().fullRead);
    // Both lists carry the same nonzero mark of the read that made them; the test of the ticks
    // uses it to see whether they were built again.
    EXPECT_NE(own.Source(), 0u);
    EXPECT_EQ(own.Source(), all.Source());
}

TEST_F(RestTrackerTest, TheFirstReadPagesAndSaysHowFarItIs)
{
    for (int32_t id = 1; id <= 2500; ++id) {
        // Even ids go to user 1 and odd ones to user 2, which gives the 1250 own bugs expected
        // below.
        server.issues[id] = {"bug", 50, id % 2 + 1, ++server.clock, {{uint32_t(id % 7), "t"}}};
    }
    server.refusePagesAbove = 300; // the server's memory ends above 300 a page
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    copy.SetUser(1);
    std::vector<std::pair<std::size_t, std::size_t>> told;
    // The callback writes to told by reference, so Load may run only while told is alive.
    copy.progress = [&told](std::size_t read, std::size_t about) {
        told.emplace_back(read, about);
    };
    TaggedBugList own;
    TaggedBugList all;
    copy.Load(own, all);
    EXPECT_EQ(all.Count(), 2500);
    EXPECT_EQ(own.Count(), 1250);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().first, 2500u);
    EXPECT_EQ(told.back().second, 3000u); // about: the highest id to the nearest thousand
    // Refused at 1000 and 500, read at 250: later full reads start there.
    bool smallPages = false;
    for (const QString& path : server.paths) {
        // The "&" closes the number, so that a page size which merely begins with these digits,
        // such as 2500, does not match.
        smallPages = smallPages || path.contains("page_size=250&");
        EXPECT_FALSE(path.contains("page_size=125&"));
    }
    EXPECT_TRUE(smallPages);
}

TEST_F(RestTrackerTest, OnASlowTrackerPagesGrowAndStillReadEverything)
{
    for (int32_t id = 1; id <= 30000; ++id) {
        server.issues[id] = {"bug", 50, 2, ++server.clock, {{uint32_t(id % 5), "t"}}};
    }
    server.listDelayMs = 1100; // every list request costs the server a second
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    copy.SetUser(1);
    TaggedBugList own;
    TaggedBugList all;
    copy.Load(own, all);
    EXPECT_EQ(all.Count(), 30000);
    std::vector<QString> sizes;
    for (const QString& path : server.paths) {
        const QString size = QUrlQuery(QUrl(path)).queryItemValue("page_size");
        // Repeats of a size next to each other are taken as one, and requests without a page size
        // are passed over. A fall back to a smaller size would therefore appear as one more entry
        // and fail the comparison.
        if (!size.isEmpty() && (sizes.empty() || sizes.back() != size)) {
            sizes.push_back(size);
        }
    }
    EXPECT_EQ(sizes, (std::vector<QString>{"1000", "2000", "4000", "8000"}));
    // Four pages of 1000, four of 2000 and three of 4000 end at bugs 4000, 12000 and 24000. Each
    // of these is a multiple of the next size, so a page number in the new size can start exactly
    // there, with nothing skipped or read twice.
    EXPECT_EQ(copy.LastWork().listRequests, 15) << "4 + 4 + 3 + 4, not 30 of 1,000";
}

TEST_F(RestTrackerTest, TicksReadOnlyWhatChanged)
{
    for (int32_t id = 1; id <= 500; ++id) {
        server.issues[id] = {"bug", 50, 2, ++server.clock, {{1, "crash"}}};
    }
    // Changed before the first read, so it is simply part of the start: one own bug, which the
    // later counts include as the leading 1.
    server.issues[1].handler = 1;
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    copy.SetUser(1);
    TaggedBugList own;
    TaggedBugList all;
    copy.Load(own, all);
    // The mark of the first lists. It has to stay the same on a quiet tick and differ once the
    // lists are built anew.
    const uint64_t first = all.Source();

    // Quiet: one list request, and the lists are left as they are.
    server.listRequests = 0;
    copy.Load(own, all);
    EXPECT_EQ(server.listRequests, 1);
    EXPECT_FALSE(copy.LastWork().listsBuilt);
    EXPECT_EQ(all.Source(), first);

    // A tag attached: that tick sees it, in one request.
    server.Touch(17).tags.push_back({9, "login"});
    server.listRequests = 0;
    copy.Load(own, all);
    EXPECT_EQ(server.listRequests, 1);
    EXPECT_NE(all.Source(), first);
    EXPECT_EQ(ValueOf(all, "17"), " crash login ");

    // A change in the same second as the newest read is still read (>=).
    server.issues[17].tags.push_back({10, "zz"}); // no new time
    // The tag was added without a new update time. A tick that asked only for times later than the
    // newest one read would miss it for good.
    copy.Load(own, all);
    EXPECT_EQ(ValueOf(all, "17"), " crash login zz ");

    // More changes than a page: the pages after the first while they hold changes.
    for (int32_t id = 100; id < 100 + RestTrackerCopy::TickPageSize + 20; ++id) {
        // The ids run up to 119 + TickPageSize and must stay within the 500 bugs made above, or
        // the count of 499 at the end no longer holds. TickPageSize can thus be at most 381.
        server.Touch(id).handler = 1;
    }
    server.listRequests = 0;
    copy.Load(own, all);
    // The changes fill the first page and 20 or so run over into the second. That one also holds
    // older bugs, which ends the reading.
    EXPECT_EQ(server.listRequests, 2);
    EXPECT_EQ(own.Count(), 1 + RestTrackerCopy::TickPageSize + 20);

    // A bug that lost its tags, and one closed, leave the lists they no longer belong to.
    server.Touch(100).tags.clear();
    // Closing takes bug 101 out of the own list only, while bug 100 without tags leaves both. So
    // the tracker list goes from 500 to 499, and the own list loses two: 1 + TickPageSize + 20 -
    // 2.
    server.Touch(101).status = 90;
    copy.Load(own, all);
    EXPECT_EQ(all.Count(), 499);
    EXPECT_EQ(own.Count(), RestTrackerCopy::TickPageSize + 20 - 1);
}

TEST_F(RestTrackerTest, AFullReadComesEveryFewHoursAndForgetsWhatIsGone)
{
    FillTracker(server);
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    copy.SetUser(1);
    auto now = std::chrono::steady_clock::now();
    // The clock reads now by reference, so adding to now moves the copy's time on and hours pass
    // without waiting.
    copy.SetClock([&now] { return now; });
    TaggedBugList own;
    TaggedBugList all;
    copy.Load(own, all);
    server.issues.erase(2);                // deleted: no update time tells
    server.issues[6].tags[0].second = "c"; // a tag renamed: neither
    // The two looks lie just before 3/4 of FullReadEvery and just after 5/4 of it: 3/4 less a
    // minute, plus 1/2 and two minutes, is 5/4 and a minute. The test holds wherever between them
    // the full read falls due.
    now += RestTrackerCopy::FullReadEvery * 3 / 4 - std::chrono::minutes(1);
    copy.Load(own, all);
    EXPECT_FALSE(copy.LastWork().fullRead);
    // Deleted bug 2 is still counted with 1, 3 and 6, because a tick learns only of bugs whose
    // update time moved.
    EXPECT_EQ(all.Count(), 4);
    now += RestTrackerCopy::FullReadEvery / 2 + std::chrono::minutes(2);
    copy.Load(own, all);
    EXPECT_TRUE(copy.LastWork().fullRead);
    EXPECT_EQ(all.Count(), 3);
    EXPECT_EQ(ValueOf(all, "6"), " c ");
}

TEST_F(RestTrackerTest, AFailedTickKeepsTheCopyAndReadsOnLater)
{
    FillTracker(server);
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    copy.SetUser(1, "developer");
    TaggedBugList own;
    TaggedBugList all;
    copy.Load(own, all);
    // The server now takes another token, while the client goes on sending "good-token".
    server.token = "revoked";
    // A change made while reading fails. It must not be lost: the first tick that succeeds has to
    // bring it.
    server.Touch(4).handler = 1;
    EXPECT_THROW(copy.Load(own, all), std::runtime_error);
    EXPECT_EQ(all.Count(), 0); // as the database path leaves them
    // Revoked on a tracker with anonymous access: answered as the
    // anonymous account, which is no answer for this user.
    server.anonymousAccess = true;
    try {
        copy.Load(own, all);
        // Reached only if Load returned normally. The try block stands in for EXPECT_THROW because
        // the text of the exception is checked as well.
        ADD_FAILURE() << "an answer as another account was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("\"anonymous\""), std::string::npos)
            << error.what();
    }
    server.anonymousAccess = false;
    server.token = "good-token";
    server.listRequests = 0;
    copy.Load(own, all);
    // A single list request and no full read show that the failures neither dropped the copy nor
    // moved the point it reads on from. Bug 4 has a handler by now and joins 1, 2, 3 and 6.
    EXPECT_FALSE(copy.LastWork().fullRead);
    EXPECT_EQ(server.listRequests, 1);
    EXPECT_EQ(all.Count(), 5);
}

// --- telling ---

TEST_F(RestTrackerTest, TheLookupTellsTheHandlerAsTheTokenMaySeeHim)
{
    FillTracker(server);
    MantisRestClient client(Access());
    RestTrackerCopy copy(client);
    copy.SetUser(1);
    struct Case
    {
        int32_t bug;
        bool showEmails;
        // Tells whether the bug could be read, not whether someone handles it: bug 4 is found with
        // an empty name.
        bool found;
        const char* name;
        const char* email;
        const char* summary;
    };
    const Case cases[] = {
        {2, true, true, "colleague", "colleague@example.com", "colleague's"},
        {2, false, true, "colleague", "", "colleague's"},               // hidden: left empty
        {1, false, true, "developer", "developer@example.com", "mine"}, // one's own is shown
        {4, true, true, "", "", "nobody's"},                            // no handler
        {404, true, false, "", "", ""},
        {6, true, false, "", "", ""}, // out of sight
    };
    server.outOfSight = {6};
    for (const Case& c : cases) {
        server.showEmails = c.showEmails;
        // New strings for each case, so a name left from the case before cannot pass for an
        // answer. No Load has run on this copy, so the lookup does not depend on the lists.
        std::string name;
        std::string email;
        std::string summary;
        EXPECT_EQ(copy.Lookup(c.bug, name, email, summary), c.found) << c.bug;
        EXPECT_EQ(name, c.name) << c.bug;
        EXPECT_EQ(email, c.email) << c.bug;
        EXPECT_EQ(summary, c.summary) << c.bug;
    }
    // Bugs that are missing or out of sight are left out of the map instead of getting an empty
    // summary. The result is ordered by id, whatever the order asked in.
    const std::map<int32_t, std::string> summaries = copy.Summaries({1, 404, 6, 2});
    EXPECT_EQ(summaries, (std::map<int32_t, std::string>{{1, "mine"}, {2, "colleague's"}}));
}

TEST_F(RestTrackerTest, ADeletedBugIsNotToldAndLeavesTheLists)
{
    TempFolder folder(true);
    Config config;
    config.SetMantisUser("developer");
    config.SetThreshold(0.5);
    ASSERT_TRUE(config.Save("mr.cfg"));
    // The three bugs have the same tags, so the user's bug 1 matches 2 and 3 equally well and
    // similarity alone cannot explain why one of them is not told.
    server.issues[1] = {"mine", 50, 1, ++server.clock, {{1, "crash"}, {2, "ui"}}};
    server.issues[2] = {"gone", 50, 2, ++server.clock, {{1, "crash"}, {2, "ui"}}};
    server.issues[3] = {"there", 50, 2, ++server.clock, {{1, "crash"}, {2, "ui"}}};
    server.showEmails = false;

    RestTrackerSource source;
    ASSERT_EQ(source.Connect(Access()), "");
    TaggedBugList own;
    TaggedBugList all;
    source.Loader()(own, all, "ignored: the token names the user");
    // Deleted after the lists were made, so they still name bug 2 and the scan meets it as a
    // candidate; the lookup at telling time is what finds it gone.
    server.issues.erase(2);

    class Listener : public ScanListener
    {
    public:
        void StartAnimation() override {}
        void StopAnimation() override {}
        void ShowNotice(const std::string& name, const std::string& email, const std::string& own,
                        const std::string& other, const std::string&) override
        {
            // Puts a notice into one line, such as "1>3 colleague <>", where the empty brackets
            // show that the email was hidden.
            told.push_back(own + ">" + other + " " + name + " <" + email + ">");
        }
        void RefreshList() override {}
        std::vector<std::string> told;
    } listener;
    ScanForRecommendations(own, all, listener,
                           [&source](int32_t bug, std::string& n, std::string& e, std::string& s) {
                               source.LookupHandler(bug, n, e, s);
                           });
    EXPECT_EQ(listener.told, (std::vector<std::string>{"1>3 colleague <>"}));
    // The log has to agree with the notices: the pair with the deleted bug is not recorded either.
    const std::vector<RecommendationRecord> logged = ReadRecommendations();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].RecommendedBugId, 3);
    EXPECT_EQ(logged[0].HandlerEmail, "");
    source.Loader()(own, all, "");
    EXPECT_EQ(all.Count(), 2); // the copy let the deleted bug go
}

TEST_F(RestTrackerTest, AWorkerWaitsForItsAnswersWhileTheWindowsThreadServes)
{
    FillTracker(server);
    RestTrackerSource source;
    ASSERT_EQ(source.Connect(Access()), "");
    TaggedBugList own;
    TaggedBugList all;
    bool done = false;
    std::thread worker([&] {
        source.Loader()(own, all, "");
        done = true;
    });
    // The fake server answers on this thread, as the window's thread goes on.
    while (!done) {
        // Without this the fake server could not answer and the worker would wait in vain. Each
        // turn handles events for at most 10 ms and then looks at the flag again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Joined only after the loop. Joining earlier would block the thread that serves the answers
    // the worker is waiting for.
    worker.join();
    EXPECT_EQ(all.Count(), 4);
}

TEST_F(RestTrackerTest, SlowReadsSpaceTheTicks)
{
    FillTracker(server);
    RestTrackerSource source;
    ASSERT_EQ(source.Connect(Access()), "");
    const std::chrono::milliseconds minute(60000);
    TaggedBugList own;
    TaggedBugList all;
    server.listDelayMs = 1500; // a big tracker: each list request 1.5 s
    source.Loader()(own, all, "");
    // The first read was slowed in the same way, yet the interval stays at the minute passed in: a
    // full read is no measure of what a tick costs.
    EXPECT_EQ(source.TickInterval(minute), minute) << "a first read says nothing of ticks";
    source.Loader()(own, all, "");
    // 2 % of the time: one request of at least 1.5 s every 75 s or more.
    EXPECT_GE(source.TickInterval(minute), std::chrono::milliseconds(75000));
    // At 2 %, 1.5 s makes 75 s, and 150 s would stand for a request of 3 s. The gap leaves room
    // for a slow machine, since the time is really measured.
    EXPECT_LT(source.TickInterval(minute), std::chrono::milliseconds(150000));
    EXPECT_NE(source.State().indexOf("looks every 2 minutes"), -1) << source.State().toStdString();
    server.listDelayMs = 0;
    source.Loader()(own, all, "");
    // One quick tick is enough to return to the usual minute, and the note about the slower pace
    // goes with it.
    EXPECT_EQ(source.TickInterval(minute), minute);
    EXPECT_TRUE(source.State().isEmpty());
}

} // namespace
