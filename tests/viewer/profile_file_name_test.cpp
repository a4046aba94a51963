/*
 * Checks how ProfileApplicationName turns a package title into a file name. Harmless titles come
 * back unchanged, while a title with a separator, a control character or two dots in a row is
 * percent-encoded.
 */
#include "common/profile_file_name.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace kv {

namespace {

struct NameCase {
    const char* name;
    std::string title;
    std::string fileName;
};

// The percent sign is encoded only when something else forces the mapping: "10% off" stays, but
// "50% / 50" becomes "50%25 %2F 50". Single dots behave alike: they stay in ".hidden. title.", yet
// in "../../.bashrc" the dot before bashrc becomes %2E too.
const NameCase kCases[] = {
    {"OrdinaryTitleAsItStands", "My Course", "My Course"},
    {"PunctuationAsItStands", "Cats & Dogs: 10% off (v1.2)!", "Cats & Dogs: 10% off (v1.2)!"},
    {"SingleDotsAsTheyStand", ".hidden. title.", ".hidden. title."},
    {"NonAsciiAsItStands", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    {"Slash", "a/b", "a%2Fb"},
    {"Backslash", "a\\b", "a%5Cb"},
    {"ParentFolder", "..", "%2E%2E"},
    {"EscapeUpwards", "../../.bashrc", "%2E%2E%2F%2E%2E%2F%2Ebashrc"},
    {"ControlCharacter", "line\nbreak", "line%0Abreak"},
    {"Delete", "a\x7F", "a%7F"},
    {"PercentEncodedWhenTheTitleIsMapped", "50% / 50", "50%25 %2F 50"},
};

// Rows print as their names in test listings.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ProfileFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ProfileFileNameTest, MapsTheTitleToOneSafeName)
{
    const NameCase& c = GetParam();
    const std::string name = ProfileApplicationName(c.title);
    EXPECT_EQ(name, c.fileName);
    // Holds for every row apart from its expected text, so a mistaken table entry cannot let a
    // path through.
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Titles, ProfileFileNameTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

} // namespace

} // namespace kv
