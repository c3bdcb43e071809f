// The list read on demand, page by page, and sorted from one column's values,
// against a plain reading of the whole log and a plain stable sort of it.
#include "platform/LocaleText.h"
#include "storage/RecommendationLog.h"
#include "ui/RecommendationListModel.h"
#include "ui/RecommendationSortModel.h"
#include "unit/TempFolder.h"

#include <QAbstractItemModelTester>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes the lowest byte first, whatever the machine's own byte order. The cast to unsigned turns
// a negative number into its two's complement bits before shifting: -3 gives FD FF FF FF, and 258
// gives 02 01 00 00.
std::string Int32Bytes(int32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
    }
    return bytes;
}

// Builds one log record by hand, so that a test can write a log in one go or cut it at any byte.
// The order is two 4-byte ids, the 8-byte similarity, then three texts, each behind its own 4-byte
// length. With three empty texts that makes 4 + 4 + 8 + 12 = 28 bytes.
std::string RecordBytes(const RecommendationRecord& r)
{
    std::string bytes = Int32Bytes(r.OwnBugId) + Int32Bytes(r.RecommendedBugId);
    // Copying the bits instead of converting the number keeps -0.0 and NaN exactly as they were.
    const auto bits = std::bit_cast<uint64_t>(r.Similarity);
    for (int shift = 0; shift < 64; shift += 8) {
        bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    // The length counts bytes, not letters, so the four bytes of "\xC3\xA5sa" are stored behind a
    // 4. As the length says where a text ends, a zero byte inside it does no harm.
    for (const std::string* text : {&r.HandlerName, &r.HandlerEmail, &r.DateText}) {
        bytes += Int32Bytes(static_cast<int32_t>(text->size())) + *text;
    }
    return bytes;
}

// Records with many equal keys, names that differ only in case or accents,
// a zero byte, text that looks like HTML, and damaged similarities.
RecommendationRecord RandomRecord(std::mt19937& random)
{
    // The explicit length 3 is needed for the text with the zero byte; built from the literal
    // alone it would end after the "a".
    static const std::vector<std::string> names = {"alice",
                                                   "Alice",
                                                   "bob",
                                                   "Bob",
                                                   "\xC3\x85sa",
                                                   "\xC3\xA5sa",
                                                   "",
                                                   "zed",
                                                   std::string("a\0b", 3),
                                                   "R&D <b>Bob</b>"};
    // 0.0 and -0.0 compare equal, so records holding them must keep their log order when sorted.
    // NaN equals nothing, not even itself, and needs the rule of its own in KeyLess.
    static const std::vector<double> similarities = {0.5,
                                                     static_cast<double>(0.3f),
                                                     0.75,
                                                     1.0,
                                                     0.0,
                                                     -0.0,
                                                     std::numeric_limits<double>::quiet_NaN()};
    // The distribution includes both ends, hence size - 1: pick(7) yields 0 to 6. The size must
    // not be zero, or the subtraction would wrap round.
    const auto pick = [&random](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    RecommendationRecord record;
    record.OwnBugId = std::uniform_int_distribution<int32_t>(-3, 6)(random);
    // About one record in four gets one of the three smallest 32-bit values, where comparing by
    // subtraction would overflow. The others fall between 0 and 400.
    record.RecommendedBugId =
        pick(4) == 0 ? std::numeric_limits<int32_t>::min() + static_cast<int32_t>(pick(3))
                     : std::uniform_int_distribution<int32_t>(0, 400)(random);
    record.Similarity = similarities[pick(similarities.size())];
    record.HandlerName = names[pick(names.size())];
    record.HandlerEmail = names[pick(names.size())] + "@example.org";
    record.DateText = pick(2) == 0 ? "14.12.26" : "12/14/2026";
    return record;
}

// The text the list model must show for a record in the given column. It is worked out from the
// record alone, so the model is never checked against itself.
QString Cell(const RecommendationRecord& record, int column)
{
    switch (column) {
    case RecommendationListModel::YourBug:
        return QString::number(record.OwnBugId);
    case RecommendationListModel::BugRecomm:
        return QString::number(record.RecommendedBugId);
    case RecommendationListModel::Percent:
        return QString::fromStdString(RoundedPercentText(record.Similarity, 0.0));
    case RecommendationListModel::Username:
        return QString::fromStdString(record.HandlerName);
    case RecommendationListModel::EMail:
        return QString::fromStdString(record.HandlerEmail);
    case RecommendationListModel::Date:
        return QString::fromStdString(record.DateText);
    default:
        return {}; // no summary read
    }
}

// The expected side of a row comparison, with its cells joined by '|'. The overload below joins a
// model's cells the same way, so one string comparison covers the whole row, and a wrong number of
// columns shows as a wrong number of separators.
std::string RowOf(const RecommendationRecord& record)
{
    QStringList cells;
    for (int column = 0; column < RecommendationListModel::ColumnCount; ++column) {
        cells << Cell(record, column);
    }
    return cells.join('|').toStdString();
}

// Takes any item model, so the list and the sorted view over it are read by the same code.
std::string RowOf(const QAbstractItemModel& model, int row)
{
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) {
        cells << model.index(row, column).data().toString();
    }
    return cells.join('|').toStdString();
}

// The plain reference: texts compared as the user expects, numbers as
// numbers, dates by their place in the log.
bool KeyLess(const RecommendationRecord& a, const RecommendationRecord& b, int column)
{
    // Case is ignored at first and decides only between texts that are otherwise equal. "alice"
    // and "Alice" therefore stand next to each other, both before "bob", and yet have a fixed
    // order between them.
    const auto texts = [](const std::string& x, const std::string& y) {
        const QString qx = QString::fromStdString(x);
        const QString qy = QString::fromStdString(y);
        int order = QString::localeAwareCompare(qx.toCaseFolded(), qy.toCaseFolded());
        if (order == 0) {
            order = QString::localeAwareCompare(qx, qy);
        }
        return order < 0;
    };
    switch (column) {
    case RecommendationListModel::YourBug:
        return a.OwnBugId < b.OwnBugId;
    case RecommendationListModel::BugRecomm:
        return a.RecommendedBugId < b.RecommendedBugId;
    case RecommendationListModel::Percent:
        // NaN sorts before every number, and two NaNs count as equal. Without the second part NaN
        // would be equal to both 0.5 and 1.0, which differ from each other, and std::stable_sort
        // would have no valid ordering to work with.
        return a.Similarity < b.Similarity ||
               (std::isnan(a.Similarity) && !std::isnan(b.Similarity));
    case RecommendationListModel::Username:
        return texts(a.HandlerName, b.HandlerName);
    case RecommendationListModel::EMail:
        return texts(a.HandlerEmail, b.HandlerEmail);
    // In the remaining columns no record is less than another, so the stable sort leaves them in
    // log order and a descending sort shows exactly the reverse.
    default:
        return false;
    }
}

// The rows as the user sees them sorted: ascending by a stable sort;
// descending is ascending turned round (equal keys newest first).
std::vector<std::string> ExpectedRows(const std::vector<RecommendationRecord>& records, int column,
                                      Qt::SortOrder order)
{
    // Sorts row numbers instead of records, so the long texts are not moved about.
    std::vector<std::size_t> rows(records.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    // A negative column means unsorted: the rows stay in log order and the sort order is ignored.
    if (column >= 0) {
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
            return KeyLess(records[a], records[b], column);
        });
        // Turning the result round is not the same as sorting with "greater". Keys 5, 5, 3 in rows
        // 0, 1, 2 sort ascending to rows 2, 0, 1, and reversed to 1, 0, 2; a stable sort by
        // "greater" would give 0, 1, 2.
        if (order == Qt::DescendingOrder) {
            std::reverse(rows.begin(), rows.end());
        }
    }
    std::vector<std::string> texts;
    for (std::size_t row : rows) {
        texts.push_back(RowOf(records[row]));
    }
    return texts;
}

// Reads every row from top to bottom, in the order the model presents them.
std::vector<std::string> ShownRows(const QAbstractItemModel& model)
{
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.push_back(RowOf(model, row));
    }
    return rows;
}

// Keeps a list model and a sorted view over the same log file. A test writes the file, calls
// model.Refresh() and then compares both models with what ReadRecommendations makes of that file.
// The expectation comes from the file and not from the test's own records, since a torn tail may
// be read as something the test never put together.
class SortedListTest : public ::testing::Test
{
protected:
    // Takes the complete contents each time. Calling it again with the same records and some more
    // behind them looks to the model like a log that has grown; the tail is for raw bytes that
    // need not form a whole record.
    void WriteLog(const std::vector<RecommendationRecord>& records, const std::string& tail = "")
    {
        std::string bytes;
        for (const RecommendationRecord& record : records) {
            bytes += RecordBytes(record);
        }
        WriteBytes("bugs_recomm.bug", bytes + tail);
    }

    // The log as its plain reader yields it.
    std::vector<RecommendationRecord> Logged() const { return ReadRecommendations(); }

    // Checks the list row by row against the log, then the sorted view as a whole. The caller must
    // have refreshed the model after its last write, and must have set any sort through SortBy,
    // because the direction is taken from order_.
    void ExpectShownAsLogged(const char* step)
    {
        const std::vector<RecommendationRecord> logged = Logged();
        // The counts must agree before any row is compared, as the rows are used as indexes into
        // both sides.
        ASSERT_EQ(model.RecordCount(), logged.size()) << step;
        // Rows asked for out of order, so pages are read and dropped again.
        std::vector<int> order(logged.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        for (int row : order) {
            const RecommendationRecord& expected = logged[static_cast<std::size_t>(row)];
            ASSERT_EQ(RowOf(model, row), RowOf(expected)) << step << " row " << row;
            const QString name = Cell(expected, RecommendationListModel::Username);
            // A tooltip may be taken for rich text, so the name has to arrive converted: "R&D
            // <b>Bob</b>" must show its tags as typed. An empty name must give no tooltip at all,
            // not an empty paragraph.
            EXPECT_EQ(model.index(row, RecommendationListModel::Username)
                          .data(Qt::ToolTipRole)
                          .toString(),
                      name.isEmpty() ? QString()
                                     : Qt::convertFromPlainText(name, Qt::WhiteSpacePre))
                << step << " row " << row;
        }
        EXPECT_EQ(ShownRows(sorted), ExpectedRows(logged, sorted.SortColumn(), order_))
            << step << " as sorted by " << sorted.SortColumn();
    }

    // Goes through all columns in both directions without a refresh in between, so each sort
    // starts from the one before. It calls sort directly and leaves order_ alone; call SortBy
    // before using ExpectShownAsLogged again.
    void ExpectEverySortAsReference(const char* step)
    {
        const std::vector<RecommendationRecord> logged = Logged();
        for (int column = 0; column < RecommendationListModel::ColumnCount; ++column) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                sorted.sort(column, order);
                ASSERT_EQ(ShownRows(sorted), ExpectedRows(logged, column, order))
                    << step << " column " << column << " order " << order;
            }
        }
    }

    // Notes the direction along with sorting, since ExpectShownAsLogged asks the sorted model only
    // for its column.
    void SortBy(int column, Qt::SortOrder order)
    {
        order_ = order;
        sorted.sort(column, order);
    }

    // The order of these members matters: they are built from the top and destroyed from the
    // bottom. The folder outlives the models, the list outlives the view made from its address,
    // and the testers go before the models they watch.
    TempFolder folder{true};
    // A fixed seed makes a failing step come back on the next run. Each test gets a new fixture
    // and so begins with the same sequence.
    std::mt19937 random{7};
    RecommendationListModel model;
    RecommendationSortModel sorted{&model};
    // In Fatal mode a breach of Qt's model rules ends the whole test program at the point where it
    // happens, not just the current test.
    QAbstractItemModelTester modelTester{&model,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester sortedTester{&sorted,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal};
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

// Random logs changed in every way the list must follow, each refresh read
// while sorted by a random column (or none), new records put in place.
TEST_F(SortedListTest, RowsAndSortsFollowTheLogAsAPlainReadingShowsIt)
{
    enum Change
    {
        Append,  // whole records at the end
        Replace, // another log in its place
        CutBack, // the same file, shorter than what was read
        Tear,    // a record cut short at the end
        Mend,    // the cut-short record completed, more behind it
        ChangeCount
    };
    std::vector<RecommendationRecord> records;
    for (int step = 0; step < 40; ++step) {
        // The first step has to append, as there is no log yet to replace or cut.
        const auto change = step == 0 ? Append
                                      : static_cast<Change>(std::uniform_int_distribution<int>(
                                            0, ChangeCount - 1)(random));
        // Yields at least one record and at most the given number, so a change never comes out
        // empty.
        const auto some = [&](int most) {
            std::vector<RecommendationRecord> more;
            const int count = std::uniform_int_distribution<int>(1, most)(random);
            for (int n = 0; n < count; ++n) {
                more.push_back(RandomRecord(random));
            }
            return more;
        };
        // Starts empty at every step, and a torn record is never added to records. The next write
        // therefore drops the torn bytes, and any new records begin where they lay.
        std::string tail;
        switch (change) {
        case Append: {
            // Mostly one to three records, but up to 150 when the step is a multiple of seven, so
            // that both small and large additions are put in place.
            const auto more = some(step % 7 == 0 ? 150 : 3);
            records.insert(records.end(), more.begin(), more.end());
            break;
        }
        case Replace:
            records = some(200);
            // Without the removal, WriteLog would write into the existing file instead of creating
            // another one.
            std::filesystem::remove("bugs_recomm.bug");
            break;
        case CutBack:
            // 200 records become 101. The added one keeps the log from ever becoming empty.
            records.resize(records.size() / 2 + 1);
            break;
        case Tear: {
            const std::string whole = RecordBytes(RandomRecord(random));
            // The cut leaves at least one byte and always lacks at least one, so the tail is
            // neither empty nor a whole record.
            tail = whole.substr(
                0, std::uniform_int_distribution<std::size_t>(1, whole.size() - 1)(random));
            break;
        }
        case Mend: {
            const auto more = some(70);
            records.insert(records.end(), more.begin(), more.end());
            break;
        }
        default:
            break;
        }
        WriteLog(records, tail);
        // -1 stands for no sorting; ExpectedRows reads it the same way.
        const int column = std::uniform_int_distribution<int>(-1, 5)(random);
        // The sort is set after the file has changed but before the model is refreshed, so the
        // refresh has to fit the change into an order that is already in use.
        SortBy(column, std::uniform_int_distribution<int>(0, 1)(random) == 0 ? Qt::AscendingOrder
                                                                             : Qt::DescendingOrder);
        model.Refresh();
        const std::string name =
            "step " + std::to_string(step) + " change " + std::to_string(change);
        ExpectShownAsLogged(name.c_str());
        if (step % 5 == 0) {
            ExpectEverySortAsReference(name.c_str());
        }
        // A failed ASSERT inside a helper returns from that helper only. This check stops the test
        // at the first bad step, before later ones bury its message.
        if (HasFatalFailure()) {
            return;
        }
    }
}

// More pages than the cache keeps, read in any order, and sorted.
TEST_F(SortedListTest, ALogOfManyPagesReadsAsAPlainReading)
{
    std::vector<RecommendationRecord> records;
    // Three full pages more than are kept, and five records on top, so that pages have to be
    // dropped and the last one is only partly filled.
    const std::size_t count =
        RecommendationListModel::PageRecords * (RecommendationListModel::KeptPages + 3) + 5;
    for (std::size_t n = 0; n < count; ++n) {
        records.push_back(RandomRecord(random));
    }
    WriteLog(records);
    model.Refresh();
    ExpectShownAsLogged("first reading");
    // The generator has moved on, so this pass asks for the rows in another order than the first
    // and starts with whatever pages that one left behind.
    ExpectShownAsLogged("again, with other pages kept");
    ExpectEverySortAsReference("many pages");
}

// Sorted by a column, the newest record appended lands where the sort puts
// it; several appended at once too.
TEST_F(SortedListTest, AppendedRecordsLandWhereTheySort)
{
    std::vector<RecommendationRecord> records;
    for (int n = 0; n < 100; ++n) {
        records.push_back(RandomRecord(random));
    }
    WriteLog(records);
    model.Refresh();
    // The log is never reset between the rounds: each pairing of column and direction adds 1 + 2 +
    // 40 = 43 records to those already there.
    for (int column = 0; column < RecommendationListModel::ColumnCount; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SortBy(column, order);
            for (int more : {1, 2, 40}) {
                for (int n = 0; n < more; ++n) {
                    records.push_back(RandomRecord(random));
                }
                WriteLog(records);
                model.Refresh();
                ExpectShownAsLogged(("column " + std::to_string(column)).c_str());
            }
        }
    }
}

// A log of long texts, some longer than a reading takes in at once: a sort
// reads texts that lie across two readings and steps over ones beyond it.
TEST_F(SortedListTest, LongTextsAcrossReadingsSortAsAPlainReading)
{
    std::vector<RecommendationRecord> records;
    for (int n = 0; n < 60; ++n) {
        RecommendationRecord record = RandomRecord(random);
        // Puts a run of one letter in front of the text. Records 3, 23 and 43 get 300000 letters,
        // the others up to 30000. Texts that start with the same letter differ only where the
        // shorter run ends, so a comparison has to read far into both.
        const auto longer = [&](std::string& text) {
            const std::size_t length =
                n % 20 == 3 ? 300000 : std::uniform_int_distribution<std::size_t>(0, 30000)(random);
            text = std::string(length, static_cast<char>('a' + n % 3)) + text;
        };
        // Even records get the long name and odd ones the long email, so the three longest runs
        // fall in the email and date columns.
        longer(n % 2 == 0 ? record.HandlerName : record.HandlerEmail);
        longer(record.DateText);
        records.push_back(record);
    }
    const std::string torn = RecordBytes(records.back()).substr(0, 20000);
    // The expected rows come from ReadRecommendations, so whatever it makes of this tail must
    // appear in every sorted order too.
    WriteLog(records, torn);
    model.Refresh();
    ExpectEverySortAsReference("long texts");
}

} // namespace

// Rows left out (the filter's, done ones, twins), few or many, in log order
// or sorted, then more left out and more appended: always the reference's
// rows without them, in its order; the model's signals checked by the tester.
TEST_F(SortedListTest, LeftOutRowsAreMissingFromEveryOrderAsFromAPlainReading)
{
    for (const int every : {40, 3}) { // few left out (kept as a list), or many
        SCOPED_TRACE(every);
        std::vector<RecommendationRecord> records;
        for (int i = 0; i < 300; ++i) {
            records.push_back(RandomRecord(random));
        }
        WriteLog(records);
        model.Refresh();
        // One flag for each row of the log, numbered as in the log and not as shown, so the flags
        // stay valid however the view is sorted.
        std::vector<bool> hidden(records.size(), false);
        for (std::size_t row = 0; row < hidden.size(); ++row) {
            // With 300 records this leaves out about 7 rows when every is 40, and about 100 when
            // it is 3.
            hidden[row] = random() % static_cast<unsigned>(every) == 0;
        }
        // Sorts all rows first and drops the hidden ones afterwards, so hiding can't influence the
        // order of the rest. It reads hidden and the log anew at each call and so follows later
        // changes to both; a row without a flag counts as shown.
        const auto expected = [&](int column, Qt::SortOrder order) {
            std::vector<std::string> shownOnly;
            const std::vector<RecommendationRecord> logged = Logged();
            std::vector<std::size_t> order_(logged.size());
            std::iota(order_.begin(), order_.end(), std::size_t{0});
            if (column >= 0) {
                std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
                    return KeyLess(logged[a], logged[b], column);
                });
                if (order == Qt::DescendingOrder) {
                    std::reverse(order_.begin(), order_.end());
                }
            }
            for (const std::size_t row : order_) {
                if (row >= hidden.size() || !hidden[row]) {
                    shownOnly.push_back(RowOf(logged[row]));
                }
            }
            return shownOnly;
        };
        sorted.Unsort();
        // Answers for a row by its place in the log, from the same flags that the expectation
        // uses.
        sorted.hidesNew = [&](int row) {
            return static_cast<std::size_t>(row) < hidden.size() && hidden[row];
        };
        sorted.SetHidden(hidden);
        ASSERT_EQ(ShownRows(sorted), expected(-1, Qt::AscendingOrder));
        for (const int column : {-1, 0, 2, 3}) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                sorted.sort(column, order);
                ASSERT_EQ(ShownRows(sorted), expected(column, order)) << column << " " << order;
                // Some more left out at once, then records appended, some
                // of them left out as they come.
                std::vector<int32_t> more;
                for (int k = 0; k < 5; ++k) {
                    // The picks may repeat or hit rows that are hidden already, and HideRows has
                    // to cope with both. They come from the first 300 rows only, as records does
                    // not grow with the log here.
                    const auto row = static_cast<int32_t>(random() % records.size());
                    more.push_back(row);
                    hidden[static_cast<std::size_t>(row)] = true;
                }
                sorted.HideRows(more);
                ASSERT_EQ(ShownRows(sorted), expected(column, order)) << column << " hid more";
                std::string bytes;
                for (int k = 0; k < 3; ++k) {
                    bytes += RecordBytes(RandomRecord(random));
                    // The flags must be in place before the refresh, when hidesNew is needed for
                    // the new rows. In the first round the log grows from 300 to 303 rows: 300 and
                    // 302 are shown, 301 is left out.
                    hidden.push_back(k == 1);
                }
                // Adds to the file's present contents, because records lacks what earlier rounds
                // appended.
                WriteBytes("bugs_recomm.bug", ReadBytes("bugs_recomm.bug") + bytes);
                model.Refresh();
                ASSERT_EQ(ShownRows(sorted), expected(column, order)) << column << " appended";
            }
        }
        // Takes back the flags, the sort and the file, so that the second pass begins with another
        // log in log order.
        sorted.SetHidden({});
        sorted.Unsort();
        std::filesystem::remove("bugs_recomm.bug");
    }
}
