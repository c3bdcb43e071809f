/*
 * Checks two text functions, ApplicationTitle and ErrorDisplayText, against tables of inputs and
 * exact expected strings. Both suites take the same input and expected pair as their parameter, so
 * a new case is one more row, and a failing row is listed by its input.
 */
#include "platform/ApplicationTitle.h"
#include "platform/ErrorText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TextCase
{
    const char* input;
    const char* expected;
};

// Names each case in test listings by its input.
void PrintTo(const TextCase& textCase, std::ostream* out)
{
    *out << '"' << textCase.input << '"';
}

class ApplicationTitleTest : public ::testing::TestWithParam<TextCase>
{
};

// The title is what follows the last slash, cut at its first dot, with everything after the first
// letter in lower case. "/home/dev/build.d/TagWise.bin.old" gives "TagWise.bin.old", then
// "TagWise", then "Tagwise"; the dot in the folder name does not count.
TEST_P(ApplicationTitleTest, FileNameCutAtFirstDotFirstLetterKept)
{
    EXPECT_EQ(ApplicationTitle(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitleTest,
                         ::testing::Values(TextCase{"/usr/local/bin/tagwise", "tagwise"},
                                           TextCase{"/opt/TAGWISE", "Tagwise"},
                                           TextCase{"Tagwise", "Tagwise"},
                                           TextCase{"/home/dev/build.d/TagWise.bin.old", "Tagwise"},
                                           TextCase{"/opt/my-Tool_2", "my-tool_2"},
                                           TextCase{"/opt/x/", ""}, TextCase{"/opt/.hidden", ""},
                                           TextCase{"", ""},
                                           // A non-ASCII first letter is kept byte for byte.
                                           TextCase{"/opt/\xc3\x89TIQUETTE", "\xc3\x89tiquette"}));

class ErrorDisplayTextTest : public ::testing::TestWithParam<TextCase>
{
};

// The last byte decides: a full stop is added when its value is greater than that of '.' (0x2E). A
// text ending in '.' is equal, not greater, and stays as it is. The bytes must compare as
// unsigned, or the final 0x9F would count as negative and get no stop.
TEST_P(ErrorDisplayTextTest, FullStopOnlyAfterCharactersAboveThePoint)
{
    EXPECT_EQ(ErrorDisplayText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorDisplayTextTest,
    ::testing::Values(TextCase{"", ""}, TextCase{"Access denied", "Access denied."},
                      TextCase{"Access denied.", "Access denied."},
                      TextCase{"Unknown host 'db'", "Unknown host 'db'"}, // ' is below .
                      TextCase{"Failed (1045)", "Failed (1045)"},         // ) is below .
                      TextCase{"Is it down?", "Is it down?."},            // ? is above .
                      TextCase{"Slash/", "Slash/."},                      // / is just above .
                      TextCase{"Dash-", "Dash-"},                         // - is just below .
                      TextCase{"Error 2003", "Error 2003."},
                      TextCase{"Gr\xc3\xbc\xc3\x9f", "Gr\xc3\xbc\xc3\x9f."})); // high bytes

} // namespace
