/*
 * Checks two generated pages: the contents page, filled from a template and the table of course
 * files, and the help page, taken from the course folder or built in. Parameterised suites cover
 * which files count as course parts, how the release schedule is worded and which help file wins,
 * and two tests compare whole pages with golden files. FillContentsPage refuses by returning an
 * empty string and reporting an error through the messenger, so the refusal tests look at both.
 */
#include "builder/convert/builder_state.h"
#include "builder/convert/index_pages.h"
#include "builder/convert/page_templates.h"
#include "builder/convert/source_scan.h"
#include "golden.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {

namespace {

const std::string kNoProducts = "Cannot find any products to add to package";

struct PartsCase {
    const char* name;
    std::vector<std::string> entries;
    bool hasParts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PartsCase. Without it a failure prints the raw bytes of the struct.
void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

class ContentsCount : public ::testing::TestWithParam<PartsCase> {};

TEST_P(ContentsCount, NeedsAtLeastOneCoursePart)
{
    SourceFileTable table;
    table.entries = GetParam().entries;
    BuilderState state;
    RecordingMessenger messenger;
    const std::string page = FillContentsPage(messenger, state, std::string(kContentsPageTemplate), table);
    if (GetParam().hasParts) {
        EXPECT_FALSE(page.empty());
        EXPECT_TRUE(messenger.shown.empty());
    } else {
        EXPECT_EQ(page, "");
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{kNoProducts});
    }
}

// The rule leaves out known kinds instead of listing accepted ones, so "notes.doc" counts as a
// part. The help page is matched on its whole lower-cased name: "HELP.HTML" is left out, while
// "Help.htm.html" is a part. One part among pictures is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentsCount,
    ::testing::Values(PartsCase{"ImagesAndHelpOnly", {"a.jpg", "b.gif", "help.html", "help.htm"}, false},
                      PartsCase{"NamesComparedLowerCased", {"HELP.HTML", "LOGO.GIF", "photo.JPG"}, false},
                      PartsCase{"PicturesAndFilesPagesUseOnly",
                                {"road.png", "a.jpeg", "logo.SVG", "leaf.webp", "clip.mp4", "clip.webm", "bell.mp3",
                                 "bell.ogg", "course.css"},
                                false},
                      PartsCase{"Empty", {}, false},
                      PartsCase{"OneMarkdown", {"road.png", "intro.md"}, true},
                      PartsCase{"OneText", {"logo.gif", "intro.txt"}, true},
                      PartsCase{"OnePage", {"Help.htm.html"}, true},
                      PartsCase{"OtherFileCounts", {"notes.doc"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// "intro.txt" counts as a part, so tests that use this table get past the no-products refusal and
// reach the handling of the template.
SourceFileTable OneArticle()
{
    SourceFileTable table;
    table.entries = {"intro.txt"};
    return table;
}

TEST(FillContentsPage, FillsEveryBuilderPlaceholderAndKeepsTheProductList)
{
    BuilderState state;
    state.ProductName = "Bee Keeping";
    state.WebName = "Hive Works";
    state.WebLink = "hive.example";
    state.AdvertText2 = "Line one\r\nLine two";
    state.AdvertLink2 = "http://honey.example";
    RecordingMessenger messenger;
    const std::string page = FillContentsPage(messenger, state, std::string(kContentsPageTemplate), OneArticle());
    // The call changes the caller's state: the advert text comes back with an HTML break before
    // its CR LF.
    EXPECT_EQ(state.AdvertText2, "Line one<br>\r\nLine two");
    for (const char* gone : {"%%PERIOD%%", "%%WEBLINK%%", "%%ADVERT%%", "REPLACEPACKAGENAME", "IPB_REPLACE_"})
        EXPECT_EQ(page.find(gone), std::string::npos) << gone;
    // This mark has to survive: FillContentsPage insists on it in the template but does not fill
    // it.
    EXPECT_NE(page.find("REPLACEPRODUCTS"), std::string::npos);
    // With KV_UPDATE_GOLDEN=1 this call compares nothing, so in such a run the checks above are
    // what still tests the page.
    ExpectMatchesGolden(page, "contents_page.html");
}

TEST(FillContentsPage, RefusesATemplateWithoutTheProductList)
{
    BuilderState state;
    RecordingMessenger messenger;
    EXPECT_EQ(FillContentsPage(messenger, state, "<P>REPLACEPACKAGENAME</P>", OneArticle()), "");
    EXPECT_EQ(messenger.Errors(),
              std::vector<std::string>{"Your PackageIndex2.html page does not contain the text REPLACEPRODUCTS\n\n"
                                       "This is required to indicate where the product list should be shown"});
}

struct ScheduleCase {
    const char* name;
    int days;
    std::string text;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, BuiltInHelpPageTellsTheReleaseSchedule)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::optional<std::string> page = MakeHelpPage(messenger, dir.folder(), GetParam().days);
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->find("<P><FONT size=2 face=Verdana>" + GetParam().text + "</FONT></P>\r\n"), std::string::npos);
    EXPECT_EQ(page->find("%%PERIOD%%"), std::string::npos);
}

// The wording has separate forms: 0 days leaves the paragraph empty, 1 day gives "tomorrow" and
// "the following day", and 7 days puts the number in, as "7 days later" and "after another 7
// days".
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    ::testing::Values(
        ScheduleCase{"NoDays", 0, ""},
        ScheduleCase{"OneDay", 1,
                     "When you first activate this course, you will only have access to part 1. If you activate this "
                     "course again tomorrow, you will have access to part 2. If you activate this course again the "
                     "following day, you will have access to part 3. And so on until all the parts are "
                     "available.<BR><BR>"},
        ScheduleCase{"SevenDays", 7,
                     "When you first activate this course, you will only have access to part 1. If you activate this "
                     "course again 7 days later, you will have access to part 2. If you activate this course again "
                     "after another 7 days, you will have access to part 3. And so on until all the parts are "
                     "available.<BR><BR>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MakeHelpPage, BuiltInPage)
{
    TempDir dir;
    RecordingMessenger messenger;
    // The golden file holds the wording for 7 days, so a change of this number needs the file
    // rewritten.
    const std::optional<std::string> page = MakeHelpPage(messenger, dir.folder(), 7);
    ASSERT_TRUE(page.has_value());
    ExpectMatchesGolden(*page, "help_page.html");
}

struct AuthorHelpCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string expected; // "" for the built-in page
};

void PrintTo(const AuthorHelpCase& c, std::ostream* os) { *os << c.name; }

class AuthorHelp : public ::testing::TestWithParam<AuthorHelpCase> {};

TEST_P(AuthorHelp, TheCoursesOwnHelpPageIsUsed)
{
    TempDir dir;
    for (const auto& [name, bytes] : GetParam().files)
        dir.Write(name, bytes);
    RecordingMessenger messenger;
    const std::optional<std::string> page = MakeHelpPage(messenger, dir.folder(), 2);
    ASSERT_TRUE(page.has_value());
    if (GetParam().expected.empty())
        EXPECT_NE(page->find("Ecourse Help"), std::string::npos);
    else
        EXPECT_EQ(*page, GetParam().expected);
    EXPECT_TRUE(messenger.shown.empty());
}

// When both files exist help.html wins, and an empty help.html leads to the built-in page, not on
// to help.htm. The zero-byte case passes the length 12 (4 + 1 + 7) because a string built from the
// bare literal would already stop at "kept". Unlike the contents page's check, the file name here
// is matched with its case, so "Help.html" is not used.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthorHelp,
    ::testing::Values(
        AuthorHelpCase{"HtmWithPlaceholder", {{"help.htm", "<p>%%PERIOD%%</p>"}},
                       "<p>When you first activate this course, you will only have access to part 1. If you activate "
                       "this course again 2 days later, you will have access to part 2. If you activate this course "
                       "again after another 2 days, you will have access to part 3. And so on until all the parts "
                       "are available.<BR><BR></p>"},
        AuthorHelpCase{"HtmlBeforeHtm", {{"help.html", "mine"}, {"help.htm", "other"}}, "mine"},
        AuthorHelpCase{"EmptyHtmlGivesBuiltIn", {{"help.html", ""}, {"help.htm", "other"}}, ""},
        AuthorHelpCase{"TextEndsAtZeroByte", {{"help.html", std::string("kept\0dropped", 12)}}, "kept"},
        AuthorHelpCase{"NamesAreExact", {{"Help.html", "not this"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
