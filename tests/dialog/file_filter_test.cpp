/*
 * Runs two conversions of a bar-separated Windows filter string against tables of cases: one to
 * the Qt filter form, the other to a list of default extensions. Each table row becomes its own
 * named test, so covering a new input takes only a new row.
 */
#include "builder/app/dialog/file_filter.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct FilterCase {
    const char* name;
    const char* filter;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would dump the struct's
// raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

const FilterCase kCases[] = {
    {"AllFiles", "All Files (*.*)|*.*||", "All Files (*)"},
    {"Images", "Image Files (*.jpg, *.gif)|*.jpg;*.gif||", "Image Files (*.jpg *.gif)"},
    {"Executables", "Executable files (*.exe)|*.exe||", "Executable files (*.exe)"},
    {"TwoPairs", "Pages (*.htm)|*.htm;*.html|All Files (*.*)|*.*||", "Pages (*.htm *.html);;All Files (*)"},
    {"NoBracketsInDescription", "Text|*.txt||", "Text (*.txt)"},
    {"NoClosingBars", "Text (*.txt)|*.txt", "Text (*.txt)"},
    {"EmptyPatterns", "Anything||", "Anything (*)"},
    {"Empty", "", "All Files (*)"},
};

class FileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterTest, ConvertsToQtForm)
{
    EXPECT_EQ(ConvertFileFilter(GetParam().filter), GetParam().expected);
}

// Names must be unique within the table and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Filters, FileFilterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The extension a save dialog adds for each filter of the list.
struct SuffixCase {
    const char* name;
    const char* filter;
    // In filter order, with an empty string holding the place of a filter that yields no
    // extension.
    std::vector<std::string> expected;
};

void PrintTo(const SuffixCase& c, std::ostream* os) { *os << c.name; }

const SuffixCase kSuffixCases[] = {
    {"BothPackageKinds", "Linux package (*.run)|*.run|Windows package (*.exe)|*.exe||", {"run", "exe"}},
    {"AllFilesHasNone", "All Files (*.*)|*.*||", {""}},
    {"SeveralPatternsHaveNone", "Image Files (*.jpg, *.gif)|*.jpg;*.gif|Text|*.txt||", {"", "txt"}},
    {"TwoDotsHaveNone", "Archives|*.tar.gz||", {""}},
    {"SpacesAroundThePattern", "Text| *.txt ||", {"txt"}},
    {"Empty", "", {}},
};

class FilterSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(FilterSuffixTest, OneExtensionPerFilter)
{
    EXPECT_EQ(FilterSuffixes(GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterSuffixTest, ::testing::ValuesIn(kSuffixCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
