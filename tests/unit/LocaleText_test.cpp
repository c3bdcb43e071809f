/*
 * Checks how numbers, percentages and dates are written for the system locale, and how typed
 * numbers are read back. Expected texts are kept with a plain point and passed through Localised,
 * so one table serves every separator. Because that helper follows whatever locale is in force, a
 * separate test compares the separator with the one pinned in the environment. Most checks are
 * value-parameterised tables, and the last ones cover the point as input, the round trip and
 * today's date.
 */
#include "platform/LocaleText.h"

#include <QDate>
#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Runs once in the environment ctest gives and once more under de_DE, where
// the build sets TAGWISE_EXPECTED_SEPARATOR and TAGWISE_EXPECTED_SHORT_DATE.

namespace {

std::string Separator()
{
    return QLocale::system().decimalPoint().toStdString();
}

// `pattern` with every "." replaced by the locale's separator.
std::string Localised(const std::string& pattern)
{
    std::string text;
    for (char c : pattern) {
        // The separator is appended as a string, so it may take more than one byte. Under a comma
        // locale "12.5" becomes "12,5".
        text += c == '.' ? Separator() : std::string(1, c);
    }
    return text;
}

// Guards the other tests: if the requested locale did not take effect, they would still pass,
// because their expectations follow the separator actually in use.
TEST(LocaleText, RunsUnderTheLocaleTheBuildAskedFor)
{
    const char* expected = std::getenv("TAGWISE_EXPECTED_SEPARATOR");
    if (expected == nullptr) {
        GTEST_SKIP() << "no locale pinned for this run";
    }
    EXPECT_EQ(Separator(), expected);
}

struct FloatCase
{
    double value;
    const char* pattern; // with "." for the locale's separator
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FloatCase. Failures then show the pattern instead of raw bytes.
void PrintTo(const FloatCase& c, std::ostream* out)
{
    *out << c.pattern;
}

class GeneralFloatCases : public testing::TestWithParam<FloatCase>
{
};

TEST_P(GeneralFloatCases, WritesTheGeneralFormat)
{
    EXPECT_EQ(GeneralFloatText(GetParam().value), Localised(GetParam().pattern));
}

// The rows sit on both sides of each limit: 123456789012345 is still written out while 1e15 gets
// an exponent, and 0.000012345 stays fixed while 0.0000015 does not. 0.1 + 0.2 is
// 0.30000000000000004 as a double, which 15 places reduce to 0.3. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, GeneralFloatCases,
    testing::Values(
        FloatCase{0.0, "0"}, FloatCase{-0.0, "0"}, FloatCase{50.0, "50"}, FloatCase{100.0, "100"},
        FloatCase{12.5, "12.5"}, FloatCase{-2.5, "-2.5"},
        // Rounded to 15 places, then trailing zeros dropped.
        FloatCase{0.1 + 0.2, "0.3"}, FloatCase{70.00000000000001, "70"},
        FloatCase{99.99999999999999, "100"},
        FloatCase{static_cast<double>(static_cast<float>(4.0 / 7)) * 100, "57.1428596973419"},
        // Fixed even where Qt's 'g' would switch to an exponent.
        FloatCase{0.00001, "0.00001"}, FloatCase{0.000012345, "0.000012345"},
        FloatCase{0.0015, "0.0015"},
        // No group separators.
        FloatCase{1234567.5, "1234567.5"}, FloatCase{123456789012345.0, "123456789012345"},
        // Beyond the fixed range.
        FloatCase{1e15, "1E15"}, FloatCase{0.0000015, "1.5E-6"}, FloatCase{-2.5e20, "-2.5E20"}));

struct PercentCase
{
    double fraction;
    const char* pattern;
};

void PrintTo(const PercentCase& c, std::ostream* out)
{
    *out << c.pattern;
}

class PercentCases : public testing::TestWithParam<PercentCase>
{
};

TEST_P(PercentCases, WritesTheFractionTimesHundred)
{
    EXPECT_EQ(PercentText(GetParam().fraction), Localised(GetParam().pattern));
}

// A fraction that was once a float keeps its error here: 0.7 stored as float is about
// 0.699999988079071, hence 69.9999988079071%, while the double 0.7 gives 70%.
INSTANTIATE_TEST_SUITE_P(
    Values, PercentCases,
    testing::Values(
        PercentCase{0.5, "50%"}, PercentCase{1.0, "100%"}, PercentCase{0.0, "0%"},
        PercentCase{0.7, "70%"},
        PercentCase{static_cast<double>(static_cast<float>(4.0 / 7)), "57.1428596973419%"},
        PercentCase{static_cast<double>(static_cast<float>(0.3)), "30.0000011920929%"},
        PercentCase{static_cast<double>(static_cast<float>(0.7)), "69.9999988079071%"}));

struct RoundedCase
{
    double fraction;
    // A fraction like the one above, not a percentage; the text shown must not fall below it.
    double threshold;
    const char* pattern;
};

void PrintTo(const RoundedCase& c, std::ostream* out)
{
    *out << c.pattern;
}

class RoundedPercentCases : public testing::TestWithParam<RoundedCase>
{
};

TEST_P(RoundedPercentCases, ReadsAtAGlanceWithoutMisleading)
{
    EXPECT_EQ(RoundedPercentText(GetParam().fraction, GetParam().threshold),
              Localised(GetParam().pattern));
}

// Passes a value through float to give it single-precision error: 0.6 comes back as about
// 0.600000024, just above the double 0.6 used as its threshold.
constexpr double Single(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

// Decimals appear only when whole percents would mislead. For 0.60449 against 0.60441, both 60 and
// 60.4 lie below 60.441, so the text needs two places, 60.45. For 0.99999 one place is cut, not
// rounded, since rounding would give 100.
INSTANTIATE_TEST_SUITE_P(Values, RoundedPercentCases,
                         testing::Values(
                             // Float noise goes; whole percents are rounded to the nearest.
                             RoundedCase{Single(0.8), 0.5, "80 %"},
                             RoundedCase{Single(4.0 / 7), 0.5, "57 %"},
                             RoundedCase{0.5751, 0.5, "58 %"},
                             RoundedCase{Single(0.6), 0.6, "60 %"}, RoundedCase{1.0, 0.5, "100 %"},
                             // Only identical texts read 100 %.
                             RoundedCase{0.9999, 0.5, "99.9 %"}, RoundedCase{0.995, 0.5, "99.5 %"},
                             RoundedCase{0.99999, 0.5, "99.9 %"},
                             // Never below the threshold that the pair met.
                             RoundedCase{0.6049, 0.6045, "60.5 %"},
                             RoundedCase{0.60449, 0.60441, "60.45 %"},
                             RoundedCase{0.9996, 0.9995, "99.96 %"},
                             // A likeness never reads as none.
                             RoundedCase{0.004, 0.001, "0.4 %"}));

struct ParseCase
{
    const char* pattern; // "." stands for the locale's separator
    bool accepted;
    double value;
};

// The quotes make empty and blank inputs visible in a failure message.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '"' << c.pattern << '"';
}

class ParseCases : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseCases, ReadsCompleteNumbersOnly)
{
    const ParseCase& c = GetParam();
    // A value no row expects, so the last check shows that a rejected text leaves the caller's
    // variable untouched.
    double value = -123.0;
    EXPECT_EQ(ParseLocaleNumber(Localised(c.pattern), value), c.accepted) << Localised(c.pattern);
    EXPECT_EQ(value, c.accepted ? c.value : -123.0);
}

// Blanks are accepted around a number but not inside it. "1e999" is well formed yet too large for
// a double, so it is refused like a malformed text.
INSTANTIATE_TEST_SUITE_P(Values, ParseCases,
                         testing::Values(ParseCase{"70", true, 70.0}, ParseCase{"12.5", true, 12.5},
                                         ParseCase{"-3", true, -3.0},
                                         ParseCase{"+0.25", true, 0.25}, ParseCase{".5", true, 0.5},
                                         ParseCase{"5.", true, 5.0}, ParseCase{" 7 ", true, 7.0},
                                         ParseCase{"1e3", true, 1000.0},
                                         ParseCase{"2.5E-1", true, 0.25}, ParseCase{"", false, 0},
                                         ParseCase{"   ", false, 0}, ParseCase{"abc", false, 0},
                                         ParseCase{"12abc", false, 0}, ParseCase{"1.2.3", false, 0},
                                         ParseCase{".", false, 0}, ParseCase{"-", false, 0},
                                         ParseCase{"1e", false, 0}, ParseCase{"nan", false, 0},
                                         ParseCase{"inf", false, 0}, ParseCase{"1e999", false, 0},
                                         ParseCase{"7 0", false, 0}, ParseCase{"--1", false, 0}));

TEST(ParseLocaleNumber, AlwaysTakesAPoint)
{
    double value = 0;
    ASSERT_TRUE(ParseLocaleNumber("12.5", value));
    EXPECT_EQ(value, 12.5);
    // Mixing both signs fails too: "1.2,3" under a comma locale, "1.2.3" under a point locale.
    EXPECT_FALSE(ParseLocaleNumber("1.2" + Separator() + "3", value));
}

TEST(ParseLocaleNumber, ReadsBackWhatGeneralFloatTextWrites)
{
    // Exact equality holds only for values that 15 digits identify. 0.1 + 0.2 would not fit here,
    // as its text "0.3" reads back as a different double.
    for (double v : {0.0, 50.0, 12.5, 57.1428596973419, 0.00001, 99.5}) {
        double back = -1;
        ASSERT_TRUE(ParseLocaleNumber(GeneralFloatText(v), back)) << GeneralFloatText(v);
        EXPECT_EQ(back, v);
    }
}

TEST(ShortDateText, WritesTodayInTheLocalesShortForm)
{
    // Taken on both sides of the call so that a run across midnight passes.
    const QDate before = QDate::currentDate();
    const std::string text = ShortDateText();
    const QDate after = QDate::currentDate();
    const char* format = std::getenv("TAGWISE_EXPECTED_SHORT_DATE");
    if (format != nullptr) {
        EXPECT_TRUE(text == before.toString(format).toStdString() ||
                    text == after.toString(format).toStdString())
            << text;
        return;
    }
    // Without a pinned format only the parts are looked for. The last two digits match both a
    // short and a full year: 24 is found in "24" and in "2024". An unpadded day such as 5 is also
    // found in "05".
    const std::string year = std::to_string(after.year() % 100);
    EXPECT_NE(text.find(std::to_string(after.day())), std::string::npos) << text;
    EXPECT_NE(text.find(year), std::string::npos) << text;
}

} // namespace
