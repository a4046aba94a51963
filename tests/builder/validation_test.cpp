/*
 * Runs a table of edited builder states through two validation stages and checks which error, if
 * any, is shown first. Validation.ShowsTheFirstFailedCheck starts from a state that passes,
 * applies the case's edit, then calls ValidateDialogInputs and, only if that succeeds,
 * ValidateBuildInputs, which yields the number of days. Both stages get the same BuilderState and
 * the same messenger, so trimmed or completed fields can be read from the state afterwards, and
 * the messages tell how the run ended.
 */
#include "builder/app/core/input_validation.h"
#include "builder/convert/builder_state.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

namespace {

// A state that passes both stages.
BuilderState ValidState(const TempDir& dir)
{
    BuilderState s;
    // Write puts a real file in the case's temporary folder and returns its path, so the source
    // path depends on the TempDir passed in.
    s.SourcePath = dir.Write("course/intro.txt", "x");
    s.ProductName = "My Course";
    s.DaysApart = "7";
    return s;
}

struct ValidationCase {
    const char* name;
    // Runs before validation and gets the temporary folder as well, so that a case can create
    // files there or name one that does not exist.
    std::function<void(BuilderState&, const TempDir&)> edit;
    // Compared for equality with the complete message. A value such as "@missing2" is a marker
    // that the test body replaces, because the temporary path is not known when the table is
    // written.
    std::string error;                  // "" when both stages pass
    std::function<void(const BuilderState&)> check = {}; // on the state afterwards
    // An unset value skips the comparison. Zero is a real expectation: DaysEmpty and DaysLetters
    // both require a result of 0.
    std::optional<int> days = {};       // expected days when both pass
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ValidationCase. Failure output then shows the case name.
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

// The line breaks are part of the expected text, since the result is compared for equality with
// the recorded message.
std::string MissingImage(int advert, const std::string& path)
{
    return "Ad " + std::to_string(advert) + " image file:\n" + path +
           "\ndoes not exist.\n\nPlease use the Browse button to select a new image\nor to cancel the use of an image";
}

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, ShowsTheFirstFailedCheck)
{
    const auto& c = GetParam();
    TempDir dir;
    BuilderState state = ValidState(dir);
    c.edit(state, dir);
    RecordingMessenger messenger;

    // Stays empty when the first stage refuses, because the second is then not run. A refusal by
    // either stage therefore makes the combined condition below false.
    std::optional<int> days;
    const bool stageA = ValidateDialogInputs(state, messenger);
    if (stageA)
        days = ValidateBuildInputs(state, messenger);

    if (c.error.empty()) {
        EXPECT_TRUE(stageA && days.has_value());
        // Passing also means silence: a message shown by a stage that still succeeds fails the
        // case.
        EXPECT_TRUE(messenger.shown.empty());
        if (c.days) {
            EXPECT_EQ(days, c.days);
        }
    } else {
        EXPECT_FALSE(stageA && days.has_value());
        std::string expected = c.error;
        // Searching backwards from position 0 can match only at the start. The marker has eight
        // characters, so the character at index 8 is the advert number: "@missing2" gives '2' -
        // '0' = 2. This works for one digit only.
        if (expected.rfind("@missing", 0) == 0) // the path is the fixture's
            expected = MissingImage(expected[8] - '0', dir.file("gone.jpg"));
        // Comparing with a one-element vector requires exactly one error, so a stage that went on
        // after its first failed check and reported a second would fail here.
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{expected});
    }
    if (c.check)
        c.check(state);
}

// These two lengths sit on either side of the limit: 59 bytes pass and 60 are refused. At
// namespace scope the lambdas in the table can use them without a capture.
const std::string k59(59, 'n');
const std::string k60(60, 'n');

// NameTrimmedBeforeLength uses 63 bytes, which pass only because trimming to 59 comes before the
// length check. LinkInCapitals shows that the scheme test is case-sensitive: a second scheme is
// put in front. The site link loses its leading space, but the second advert link keeps it after
// the added scheme. Days text is read up to the first character that is not part of a number, so
// "12a" gives 12 and "abc" gives 0. The final lambda supplies the test names, which must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(
        ValidationCase{"NoFileSelected", [](BuilderState& s, const TempDir&) { s.SourcePath.clear(); },
                       "Please select the files to be included in the package"},
        ValidationCase{"NameOfSpacesOnly", [](BuilderState& s, const TempDir&) { s.ProductName = "   \t "; },
                       "Please enter a name for the package"},
        ValidationCase{"Name59Bytes", [](BuilderState& s, const TempDir&) { s.ProductName = k59; }, ""},
        ValidationCase{"Name60Bytes", [](BuilderState& s, const TempDir&) { s.ProductName = k60; },
                       "The name for the package is too long"},
        ValidationCase{"NameTrimmedBeforeLength",
                       [](BuilderState& s, const TempDir&) { s.ProductName = "  " + k59 + "  "; }, "",
                       [](const BuilderState& s) { EXPECT_EQ(s.ProductName, k59); }},
        ValidationCase{"LinkWithoutScheme", [](BuilderState& s, const TempDir&) { s.WebLink = "example.com"; }, "",
                       [](const BuilderState& s) { EXPECT_EQ(s.WebLink, "http://example.com"); }},
        ValidationCase{"LinkWithHttps",
                       [](BuilderState& s, const TempDir&) { s.WebLink = "https://example.com"; }, "",
                       [](const BuilderState& s) { EXPECT_EQ(s.WebLink, "https://example.com"); }},
        ValidationCase{"LinkInCapitals", [](BuilderState& s, const TempDir&) { s.WebLink = "HTTP://EXAMPLE.COM"; },
                       "", [](const BuilderState& s) { EXPECT_EQ(s.WebLink, "http://HTTP://EXAMPLE.COM"); }},
        ValidationCase{"SiteLinkLeadingSpaceTrimmed",
                       [](BuilderState& s, const TempDir&) { s.WebLink = " http://a.example"; }, "",
                       [](const BuilderState& s) { EXPECT_EQ(s.WebLink, "http://a.example"); }},
        ValidationCase{"VisibleAdvertLinkNotTrimmed",
                       [](BuilderState& s, const TempDir&) { s.AdvertLink2 = " a.example"; }, "",
                       [](const BuilderState& s) { EXPECT_EQ(s.AdvertLink2, "http:// a.example"); }},
        ValidationCase{"EmptyLinksUnchanged", [](BuilderState&, const TempDir&) {}, "",
                       [](const BuilderState& s) {
                           EXPECT_EQ(s.WebLink, "");
                           EXPECT_EQ(s.AdvertLink, "");
                           EXPECT_EQ(s.AdvertLink2, "");
                       }},
        ValidationCase{"TagInSiteLink", [](BuilderState& s, const TempDir&) { s.WebLink = "a.com/<b>"; },
                       "Your Website Link should not include HTML tags"},
        ValidationCase{"TagInFirstAdvertLink", [](BuilderState& s, const TempDir&) { s.AdvertLink = "<a"; },
                       "Your Ad 1 link should not include HTML tags"},
        ValidationCase{"TagInVisibleAdvertLink", [](BuilderState& s, const TempDir&) { s.AdvertLink2 = "x<y"; },
                       "Your Ad 2 link should not include HTML tags"},
        ValidationCase{"SiteLinkCheckedFirst",
                       [](BuilderState& s, const TempDir&) {
                           // Both links contain a tag character, yet only the site link's message
                           // is expected, which fixes the order of the two checks.
                           s.WebLink = "<";
                           s.AdvertLink2 = "<";
                       },
                       "Your Website Link should not include HTML tags"},
        ValidationCase{"Days999", [](BuilderState& s, const TempDir&) { s.DaysApart = "999"; }, "", {}, 999},
        ValidationCase{"Days1000", [](BuilderState& s, const TempDir&) { s.DaysApart = "1000"; },
                       "Days Between Parts value cannot exceed 999"},
        ValidationCase{"DaysEmpty", [](BuilderState& s, const TempDir&) { s.DaysApart = ""; }, "", {}, 0},
        ValidationCase{"DaysWithSpaces", [](BuilderState& s, const TempDir&) { s.DaysApart = " 7 "; }, "",
                       [](const BuilderState& s) { EXPECT_EQ(s.DaysApart, "7"); }, 7},
        ValidationCase{"DaysWithTrailingLetter", [](BuilderState& s, const TempDir&) { s.DaysApart = "12a"; }, "",
                       {}, 12},
        ValidationCase{"DaysLetters", [](BuilderState& s, const TempDir&) { s.DaysApart = "abc"; }, "", {}, 0},
        ValidationCase{"DaysNegative", [](BuilderState& s, const TempDir&) { s.DaysApart = "-3"; },
                       "Days Between Parts value cannot be negative"},
        ValidationCase{"FirstAdvertImageMissing",
                       [](BuilderState& s, const TempDir& d) { s.AdvertImagePath = d.file("gone.jpg"); },
                       "@missing1"},
        ValidationCase{"SecondAdvertImageMissing",
                       [](BuilderState& s, const TempDir& d) { s.AdvertImagePath2 = d.file("gone.jpg"); },
                       "@missing2"},
        ValidationCase{"AdvertImagesPresent",
                       [](BuilderState& s, const TempDir& d) {
                           // One-letter contents are enough to pass, so these stages do not
                           // require the file to be a decodable image.
                           s.AdvertImagePath = d.Write("a1.jpg", "j");
                           s.AdvertImagePath2 = d.Write("a2.gif", "g");
                       },
                       ""},
        ValidationCase{"ImageCheckedBeforeDays",
                       [](BuilderState& s, const TempDir& d) {
                           // Either value is refused on its own. Together they must give the image
                           // message alone, so the day count has to be checked after the images.
                           s.AdvertImagePath2 = d.file("gone.jpg");
                           s.DaysApart = "1000";
                       },
                       "@missing2"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
