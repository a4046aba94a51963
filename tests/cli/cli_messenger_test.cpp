/*
 * Checks how messages meant for dialogs become single lines on a text stream. A table of texts
 * goes straight through OneLine, and a further test sends messages through StreamMessenger and
 * compares the whole captured stream, so folding, prefix and line ends are covered together.
 */
#include "builder/app/cli/cli_messenger.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace kv {
namespace {

struct OneLineCase {
    const char* name;
    std::string text;
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OneLineCase; without it a failure would print the raw bytes of the row.
void PrintTo(const OneLineCase& c, std::ostream* os) { *os << c.name; }

class OneLineCases : public testing::TestWithParam<OneLineCase> {};

TEST_P(OneLineCases, FoldsTheMessageKeepingEveryWord)
{
    EXPECT_EQ(OneLine(GetParam().text), GetParam().line);
}

// A run of line ends holding at least one blank line becomes " - ", however long it is:
// "a\n\n\n\nb" gives "a - b". A lone line end becomes one space, and "\r\n" counts as one line
// end. Blanks inside a line stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, OneLineCases,
    testing::Values(
        OneLineCase{"one_line_unchanged", "Package created successfully", "Package created successfully"},
        OneLineCase{"paragraphs_joined_with_a_dash", "Please save it somewhere else\n\nThe folder holds the course",
                    "Please save it somewhere else - The folder holds the course"},
        OneLineCase{"blank_before_the_break_dropped", "Unable to scan folder \n\n/home/a/course/",
                    "Unable to scan folder - /home/a/course/"},
        OneLineCase{"single_line_end_is_a_space", "first line\nsecond line", "first line second line"},
        OneLineCase{"windows_line_ends", "first\r\n\r\nsecond\r\nthird", "first - second third"},
        OneLineCase{"line_ends_at_the_edges_dropped", "\n\nmiddle\n\n", "middle"},
        OneLineCase{"many_paragraphs", "a\n\n\n\nb\n\nc", "a - b - c"},
        OneLineCase{"inner_blanks_kept", "two  spaces\tand a tab", "two  spaces\tand a tab"},
        OneLineCase{"empty", "", ""}),
    [](const testing::TestParamInfo<OneLineCase>& info) { return std::string(info.param.name); });

TEST(StreamMessenger, EveryMessageIsOneLineAndErrorsCarryTheProgramName)
{
    std::ostringstream out;
    StreamMessenger messenger(out);
    messenger.ShowError("The folder should only contain text files\n\nFile \"a.pdf\" is not supported");
    messenger.ShowInformation("Package created\nsuccessfully");
    // The question can't be answered on a stream, so the call returns false even though true is
    // passed, and the line records the answer given.
    EXPECT_FALSE(messenger.AskYesNo("Load the settings?\n\nThey were saved before", true));
    // The whole stream is compared, which also proves that only the error carries the program
    // name.
    EXPECT_EQ(out.str(), "coursewright-cli: The folder should only contain text files - File \"a.pdf\" is not "
                         "supported\n"
                         "Package created successfully\n"
                         "Load the settings? - They were saved before (answered No)\n");
}

} // namespace
} // namespace kv
