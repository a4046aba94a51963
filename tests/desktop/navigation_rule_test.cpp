/*
 * Checks the rules that decide what happens to an address the view is asked to load.
 * GetExternalLinkTarget picks out marked links and gives the address to open outside,
 * GetCourseFileName turns an address into the name of a file in the course folder, and
 * GetLockedPartPage uses such a name to ask a lookup for a replacement page. In each case nullopt
 * means that the rule does not apply. The functions are called directly with plain strings, so no
 * view or desktop is needed.
 */
#include "stub/desktop/navigation_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include <ostream>

#include <optional>
#include <string>

namespace kv {

namespace {

struct NavigationCase {
    const char* name;
    const char* address;
    std::optional<std::string> target; // nullopt: loaded in the view
};

const NavigationCase kCases[] = {
    {"HttpMarker", "http://linkzxfrwpkf.example.com/page.html", "http://example.com/page.html"},
    {"HttpsMarker", "https://linkzxfrwpkf.example.com/a/b", "https://example.com/a/b"},
    {"HttpMarkerAlone", "http://linkzxfrwpkf.", "http://"},
    {"HttpsMarkerAlone", "https://linkzxfrwpkf.", "https://"},
    {"MarkerInCapitals", "http://LINKZXFRWPKF.example.com/", std::nullopt},
    {"SchemeInCapitals", "HTTP://linkzxfrwpkf.example.com/", std::nullopt},
    {"MarkerNotAtStart", "http://example.com/?go=http://linkzxfrwpkf.other.com", std::nullopt},
    {"MarkerAfterSpace", " http://linkzxfrwpkf.example.com/", std::nullopt},
    {"MarkerWithoutDot", "http://linkzxfrwpkfexample.com/", std::nullopt},
    {"QueryGoesAlong", "http://linkzxfrwpkf.example.com/find?q=1&r=2", "http://example.com/find?q=1&r=2"},
    {"TwoQueryMarks", "https://linkzxfrwpkf.example.com/a?b?c", "https://example.com/a?b?c"},
    // The marker must stand in the address without its query part.
    {"MarkerCutByQuery", "http://linkzxfrwpkf?.example.com", std::nullopt},
    {"MarkerOnlyInQuery", "http://x?http://linkzxfrwpkf.example.com", std::nullopt},
    {"PlainHttp", "http://example.com/", std::nullopt},
    {"PlainHttps", "https://example.com/", std::nullopt},
    {"ExtractedPage", "file:///tmp/Package1700000000/PackageIndex2.html", std::nullopt},
    {"ExtractedImage", "file:///tmp/Package1700000000/zvzbgimage.gif", std::nullopt},
    {"BarePath", "/tmp/Package1700000000/help.html", std::nullopt},
    {"AboutBlank", "about:blank", std::nullopt},
    {"OtherScheme", "mailto:someone@example.com", std::nullopt},
    {"Empty", "", std::nullopt},
};

// Rows print as their names in test listings.
void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

class NavigationRuleTest : public testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationRuleTest, DecidesWhereTheAddressOpens)
{
    const NavigationCase& c = GetParam();
    // The address is added to a failure's output, since the row prints only as its name.
    EXPECT_EQ(GetExternalLinkTarget(c.address), c.target) << c.address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, NavigationRuleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NavigationCase>& info) { return info.param.name; });

// Which course file an address names, for the schedule to withhold: only a
// file directly in the course folder, however its address is written.
struct CourseFileCase {
    const char* name;
    const char* address;
    std::optional<std::string> file;
};

void PrintTo(const CourseFileCase& c, std::ostream* os) { *os << c.name; }

// The closing slash matters: without it "Package1700000000x/Part.html" would also begin with the
// folder's address.
const char kFolder[] = "file:///tmp/Package1700000000/";

// The query and fragment are dropped and the rest is percent-decoded, so "Part%20Two.html?a=1#top"
// gives "Part Two.html". The check for a folder below must see the decoded name: "sub%2FPart.html"
// holds no plain slash until %2F is decoded. The folder's own address leaves an empty name, which
// counts as no file.
const CourseFileCase kCourseFiles[] = {
    {"Plain", "file:///tmp/Package1700000000/Part%20Two.html", "Part Two.html"},
    {"QueryAndFragmentLeftOut", "file:///tmp/Package1700000000/Part%20Two.html?a=1#top", "Part Two.html"},
    {"EncodedInLowerCase", "file:///tmp/Package1700000000/Part%2dTwo.html", "Part-Two.html"},
    {"FolderItself", "file:///tmp/Package1700000000/", std::nullopt},
    {"FolderBelow", "file:///tmp/Package1700000000/sub/Part.html", std::nullopt},
    {"EncodedSlashIsAFolderBelow", "file:///tmp/Package1700000000/sub%2FPart.html", std::nullopt},
    {"SiblingFolder", "file:///tmp/Package1700000000x/Part.html", std::nullopt},
    {"Elsewhere", "http://example.com/Part.html", std::nullopt},
};

class CourseFileNameTest : public testing::TestWithParam<CourseFileCase> {};

TEST_P(CourseFileNameTest, NamesOnlyFilesDirectlyInTheCourseFolder)
{
    EXPECT_EQ(GetCourseFileName(GetParam().address, kFolder), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Addresses, CourseFileNameTest, testing::ValuesIn(kCourseFiles),
                         [](const testing::TestParamInfo<CourseFileCase>& info) { return info.param.name; });

TEST(LockedPartRule, AsksTheScheduleForCourseFilesOnly)
{
    std::vector<std::string> asked;
    // Records each name it is asked for, so the test can prove which addresses reach the schedule
    // as well as what comes back.
    const LockedPartLookup lookup = [&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        return name == "Two.html" ? std::optional<std::string>("later") : std::nullopt;
    };
    // The fragment "#x" is gone before the lookup is asked, so it sees "Two.html" and the part
    // cannot be reached by adding a fragment.
    EXPECT_EQ(GetLockedPartPage("file:///tmp/Package1700000000/Two.html#x", kFolder, lookup), "later");
    EXPECT_EQ(GetLockedPartPage("file:///tmp/Package1700000000/One.html", kFolder, lookup), std::nullopt);
    EXPECT_EQ(GetLockedPartPage("http://example.com/Two.html", kFolder, lookup), std::nullopt);
    // A null lookup means there is no schedule. Calling an empty std::function would throw, so
    // this must be tested for before the call.
    EXPECT_EQ(GetLockedPartPage("file:///tmp/Package1700000000/Two.html", kFolder, nullptr), std::nullopt);
    // Four calls but two questions: the address outside the folder and the call without a lookup
    // add nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"Two.html", "One.html"}));
}

} // namespace

} // namespace kv
