#include "platform/ExclusiveFile.h"
#include "storage/RecommendationLog.h"
#include "ui/RecommendationListModel.h"
#include "unit/TempFolder.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The rows as texts of their first, second and fourth columns.
std::vector<std::string> Rows(const RecommendationListModel& model)
{
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.push_back(model.index(row, 0).data().toString().toStdString() + ">" +
                       model.index(row, 1).data().toString().toStdString() + " " +
                       model.index(row, 3).data().toString().toStdString());
    }
    return rows;
}

std::vector<std::string> LogRows()
{
    std::vector<std::string> rows;
    for (const RecommendationRecord& record : ReadRecommendations()) {
        rows.push_back(std::to_string(record.OwnBugId) + ">" +
                       std::to_string(record.RecommendedBugId) + " " + record.HandlerName);
    }
    return rows.empty() ? std::vector<std::string>{"> "} : rows;
}

// What a refresh told the view.
struct Signals
{
    explicit Signals(RecommendationListModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this] { ++changed; });
    }
    int resets = 0;
    int inserted = 0;
    int changed = 0;
};

class ListModelTest : public ::testing::Test
{
protected:
    TempFolder folder{true};
    RecommendationListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    Signals seen{model};
};

TEST_F(ListModelTest, EmptyRowUntilTheFirstRecordThenOnlyNewRecordsAreRead)
{
    model.Refresh();
    EXPECT_EQ(Rows(model), std::vector<std::string>{"> "});

    AppendRecommendation(1, 2, 0.5, "ann", "ann@example.org");
    model.Refresh();
    EXPECT_EQ(Rows(model), LogRows());
    EXPECT_EQ(seen.resets, 1); // the first reading

    AppendRecommendation(3, 4, 0.75, "bob", "bob@example.org");
    AppendRecommendation(5, 6, 1.0, "cy", "cy@example.org");
    model.Refresh();
    model.Refresh(); // nothing new
    EXPECT_EQ(Rows(model), LogRows());
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(seen.inserted, 2);
}

TEST_F(ListModelTest, LogThatYieldsNothingKeepsTheRows)
{
    AppendRecommendation(1, 2, 0.5, "ann", "ann@example.org");
    model.Refresh();
    std::filesystem::remove("bugs_recomm.bug");
    model.Refresh();
    WriteBytes("bugs_recomm.bug", "");
    model.Refresh();
    EXPECT_EQ(Rows(model), std::vector<std::string>{"1>2 ann"});
}

TEST_F(ListModelTest, ReplacedOrShortenedLogIsReadAgainWhole)
{
    AppendRecommendation(1, 2, 0.5, "ann", "ann@example.org");
    AppendRecommendation(3, 4, 0.5, "bob", "bob@example.org");
    model.Refresh();
    const std::string first = ReadBytes("bugs_recomm.bug");
    AppendRecommendation(5, 6, 0.5, "cy", "cy@example.org");

    // Another log in its place, shorter than what was read.
    std::filesystem::remove("bugs_recomm.bug");
    AppendRecommendation(7, 8, 0.5, "dee", "dee@example.org");
    model.Refresh();
    EXPECT_EQ(Rows(model), LogRows());
    EXPECT_EQ(seen.resets, 2);

    // The same file cut back below what was read.
    WriteBytes("bugs_recomm.bug", first.substr(0, 30));
    model.Refresh();
    EXPECT_EQ(Rows(model), LogRows());
}

// A record cut short at the end shows as the log's readers yield it, and is
// read again once a writer has mended the tail and appended.
TEST_F(ListModelTest, RecordCutShortIsReadAgainOnceComplete)
{
    AppendRecommendation(1, 2, 0.5, "ann", "ann@example.org");
    const std::string whole = ReadBytes("bugs_recomm.bug");
    AppendRecommendation(3, 4, 0.5, "bob", "bob@example.org");
    const std::string both = ReadBytes("bugs_recomm.bug");
    WriteBytes("bugs_recomm.bug", both.substr(0, whole.size() + 22));
    model.Refresh();
    EXPECT_EQ(Rows(model), LogRows());
    ASSERT_EQ(model.rowCount(), 2);

    WriteBytes("bugs_recomm.bug", both);
    model.Refresh();
    EXPECT_EQ(Rows(model), LogRows());
    EXPECT_EQ(Rows(model), (std::vector<std::string>{"1>2 ann", "3>4 bob"}));
}

TEST_F(ListModelTest, RowsFollowTheLogThroughRandomAppendsAndRefreshes)
{
    std::mt19937 random(3);
    for (int step = 0; step < 300; ++step) {
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        if (what < 6) {
            AppendRecommendation(step, step + 1, 0.5, "h" + std::to_string(step), "e");
        } else {
            model.Refresh();
            ASSERT_EQ(Rows(model), LogRows()) << "step " << step;
        }
    }
    EXPECT_EQ(seen.resets, 1);
}

// Rows are read when shown. While another holds the log, a row not read yet
// shows empty, is not asked of the log at every cell, and is read once the
// log is free again.
TEST_F(ListModelTest, RowsOfALogHeldByAnotherAreReadOnceItIsFree)
{
    const int records = 3 * static_cast<int>(RecommendationListModel::PageRecords);
    for (int n = 0; n < records; ++n) {
        AppendRecommendation(n, n + 1, 0.5, "h" + std::to_string(n), "e");
    }
    model.Refresh();
    ASSERT_EQ(model.rowCount(), records);
    ExclusiveFile other;
    ASSERT_TRUE(other.Open("bugs_recomm.bug", ExclusiveFile::Mode::ReadOnly));
    // A row of the middle page, which nothing has shown yet.
    const int middle = static_cast<int>(RecommendationListModel::PageRecords) + 1;
    EXPECT_EQ(model.index(middle, 3).data().toString(), "");
    EXPECT_FALSE(model.Record(middle).has_value());
    // The newest rows were read by the refresh.
    EXPECT_EQ(model.index(records - 1, 3).data().toString().toStdString(),
              "h" + std::to_string(records - 1));
    other.Close();

    const int changedBefore = seen.changed;
    QElapsedTimer waited;
    waited.start();
    while (seen.changed == changedBefore && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_GT(seen.changed, changedBefore);
    EXPECT_EQ(Rows(model), LogRows());
}

} // namespace
