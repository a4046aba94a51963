#include "stub/viewer/navigation_rule.h"

#include <gtest/gtest.h>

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
    // The optionals are compared whole, so an empty string in place of nullopt would fail. The
    // address is added to the failure text.
    EXPECT_EQ(GetExternalLinkTarget(c.address), c.target) << c.address;
}

// Names the tests by row, so one address can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Addresses, NavigationRuleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NavigationCase>& info) { return info.param.name; });

} // namespace

} // namespace kv
