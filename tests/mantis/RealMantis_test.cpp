// The scenario on a real MantisBT 2.28.4, filled through its REST API by
// seed.php: the tracker read through the REST API gives the lists, and so
// the pairs, that the database path gives on the same tracker; a tag
// attached through the API is told at the next tick; a bug deleted before
// its pair is told is not told.

#include "db/UnitData.h"
#include "engine/RecommendationScan.h"
#include "engine/RestTrackerSource.h"
#include "engine/TrackerCopy.h"
#include "storage/Config.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "RealMantis_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

struct Tracker
{
    int dbPort = 0;
    int webPort = 0;
    std::string token;
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(webPort); }

    static Tracker Read()
    {
        Tracker tracker;
        std::ifstream ports(std::string(TAGWISE_MANTIS_RUN) + "/ports");
        ports >> tracker.dbPort >> tracker.webPort;
        tracker.token = ReadText(std::string(TAGWISE_MANTIS_RUN) + "/work/admin-api-token");
        return tracker;
    }

    // A change made as a user makes it, through the API.
    void Api(const char* method, const QString& path, const QByteArray& body = {}) const
    {
        QProcess curl;
        curl.start("curl", {"-s", "-f", "-X", method, "-H",
                            QString::fromStdString("Authorization: " + token), "-H",
                            "Content-Type: application/json", "--data-binary", "@-",
                            Address() + "api/rest/" + path});
        curl.write(body);
        curl.closeWriteChannel();
        ASSERT_TRUE(curl.waitForFinished(30000));
        ASSERT_EQ(curl.exitCode(), 0) << method << " " << path.toStdString() << " "
                                      << curl.readAllStandardError().toStdString();
    }
};

std::vector<std::pair<std::string, std::string>> Rows(const TaggedBugList& list)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 1; row <= list.Count(); ++row) {
        rows.emplace_back(list.Key(row), list.Value(row));
    }
    return rows;
}

class Told : public ScanListener
{
public:
    void StartAnimation() override {}
    void StopAnimation() override {}
    void ShowNotice(const std::string& name, const std::string& email, const std::string& own,
                    const std::string& other, const std::string& percent) override
    {
        pairs.push_back(own + ">" + other + " " + percent + " " + name + " <" + email + ">");
    }
    void RefreshList() override {}
    std::vector<std::string> pairs;
};

class RealMantis : public testing::Test
{
protected:
    RealMantis() { Application(); }

    void SetUp() override
    {
        ASSERT_GT(tracker.webPort, 0) << "the fixture did not start the tracker";
        Config config;
        config.SetMantisUser("administrator");
        config.SetThreshold(0.6);
        ASSERT_TRUE(config.Save("mr.cfg"));
    }

    TempFolder folder{true};
    MessageCapture capture;
    Tracker tracker = Tracker::Read();
};

TEST_F(RealMantis, TheRestApiGivesWhatTheDatabaseGivesAndTellsChangesAtTheNextTick)
{
    // The database path, on the tracker's own database.
    TDataModule1 module;
    module.ZConnection1.SetHostName("127.0.0.1");
    module.ZConnection1.SetPort(tracker.dbPort);
    module.ZConnection1.SetUser("tagwise");
    module.ZConnection1.SetPassword("Tw-real-pw");
    module.ZConnection1.SetDatabase("bugtracker");
    module.ZConnection1.Connect();
    TaggedBugList dbOwn;
    TaggedBugList dbAll;
    TrackerCopy(module.ZReadOnlyQuery1).Load(dbOwn, dbAll, "administrator");

    RestTrackerSource source;
    ASSERT_EQ(source.Connect({tracker.Address(), tracker.token, {}}), "");
    TaggedBugList own;
    TaggedBugList all;
    source.Loader()(own, all, "");
    EXPECT_EQ(Rows(own), Rows(dbOwn));
    EXPECT_EQ(Rows(all), Rows(dbAll));
    EXPECT_FALSE(Rows(own).empty());

    const auto lookup = [&source](int32_t bug, std::string& n, std::string& e, std::string& s) {
        source.LookupHandler(bug, n, e, s);
    };
    Told rest;
    ScanForRecommendations(own, all, rest, lookup);
    {
        // The database path in a folder of its own, with a log of its own.
        TempFolder other(true);
        Config config;
        config.SetMantisUser("administrator");
        config.SetThreshold(0.6);
        ASSERT_TRUE(config.Save("mr.cfg"));
        DataModule1 = &module;
        Told db;
        ScanForRecommendations(dbOwn, dbAll, db);
        DataModule1 = nullptr;
        EXPECT_EQ(rest.pairs, db.pairs);
    }
    ASSERT_FALSE(rest.pairs.empty());
    for (const std::string& pair : rest.pairs) {
        EXPECT_EQ(pair.rfind("11>", 0), std::string::npos) << "the tags come later";
    }

    // Tags attached through the API: bug 11 now matches the administrator's
    // bug 10, and bug 12 as well, but 12 is deleted before it is told.
    tracker.Api("POST", "issues/11/tags",
                R"({"tags":[{"name":"export"},{"name":"csv"},{"name":"report"}]})");
    tracker.Api("POST", "issues/12/tags",
                R"({"tags":[{"name":"export"},{"name":"csv"},{"name":"report"}]})");
    source.Loader()(own, all, "");
    EXPECT_FALSE(source.Copy()->LastWork().fullRead);
    EXPECT_LE(source.Copy()->LastWork().listRequests, 2);
    tracker.Api("DELETE", "issues/12");
    rest.pairs.clear();
    ScanForRecommendations(own, all, rest, lookup);
    ASSERT_EQ(rest.pairs.size(), 1u) << testing::PrintToString(rest.pairs);
    EXPECT_EQ(rest.pairs[0].rfind("10>11 ", 0), 0u) << rest.pairs[0];
    EXPECT_NE(rest.pairs[0].find(" ana <ana@example.com>"), std::string::npos) << rest.pairs[0];

    // A quiet tick: one list request, and nothing new to tell.
    source.Loader()(own, all, "");
    EXPECT_EQ(source.Copy()->LastWork().listRequests, 1);
    EXPECT_EQ(all.Count(), dbAll.Count() - 1) << "bug 12 left the copy when it was not found";
    rest.pairs.clear();
    ScanForRecommendations(own, all, rest, lookup);
    EXPECT_EQ(rest.pairs, std::vector<std::string>{});
}

} // namespace
