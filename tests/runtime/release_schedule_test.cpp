/*
 * Runs the release schedule code over tables of cases and compares the waiting days and the HTML
 * it gives with expected values. Small helpers build the expected rows, so a case names only parts
 * and waits, and one shared course of three parts serves most tests. Moments are local times, so a
 * LocalZone has to be in force both when a table is built and when its cases run. The last test
 * ties the day count, the contents row and the page of a withheld part together.
 */
#include "local_zone.h"

#include "stub/runtime/release_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {

namespace {

// Both arguments go in unescaped, so a case for a special name has to pass the link already
// percent-encoded and the title already HTML-escaped.
std::string Link(const std::string& name, const std::string& title)
{
    return "<a href='" + name + "' style='color:#0000ff'>" + title + "</a><BR><BR>";
}
std::string Tomorrow(const std::string& title)
{
    return "<font style='color:#808080'>" + title + "</font> - will be available tomorrow<BR><BR>";
}
// For waits of two days or more; a wait of one day is worded by Tomorrow.
std::string InDays(const std::string& title, int days)
{
    return "<font style='color:#808080'>" + title + "</font> - will be available in " +
           std::to_string(days) + " days time<BR><BR>";
}

// Entries differ only in name and position, so the results of these tests can rest on nothing
// else.
std::vector<PackageEntry> Entries(std::initializer_list<const char*> names)
{
    std::vector<PackageEntry> entries;
    for (const char* name : names)
        entries.push_back(PackageEntry{0, 0, name, true});
    return entries;
}

// What the builder writes: the fixed entries, then three parts.
const std::vector<PackageEntry> kCourse =
    Entries({"PackageIndex3.html", "PackageIndex2.html", "help.html", "zvzbgimage.gif", "One.html",
             "Advert.JPG", "Two.htm", "Three.html"});

struct DaysCase {
    const char* name;
    std::int64_t a;
    std::int64_t b;
    std::int64_t days;
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of a
// dump of the struct's bytes.
void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.name; }

class DaysBetweenTest : public testing::TestWithParam<DaysCase> {
protected:
    // Made anew for each case. The zone that DaysCases sets ends when that function returns, so
    // the body needs its own.
    LocalZone zone;
};

TEST_P(DaysBetweenTest, CountsCalendarDays)
{
    EXPECT_EQ(DaysBetween(GetParam().a, GetParam().b), GetParam().days);
}

// The zone must be in force before the moments are computed, so the table is
// built inside a function that sets it first.
std::vector<DaysCase> DaysCases()
{
    LocalZone zone;
    // Calendar dates are counted, not spans of 24 hours. From 25 October 00:00 to 26 October 23:30
    // is 48.5 hours with the extra hour, yet one date further. From 25 March 08:00 to 1 April
    // 07:00 is only 166 hours, which divided by 24 would give 6, but the answer is 7. A second
    // moment before the first counts as 0, not as a negative number.
    return {
        {"SameMoment", LocalTime(2026, 3, 2, 10, 0), LocalTime(2026, 3, 2, 10, 0), 0},
        {"LateEveningToEarlyMorning", LocalTime(2026, 3, 2, 23, 59), LocalTime(2026, 3, 3, 0, 1), 1},
        {"ThirtyHoursOnTheNextDate", LocalTime(2026, 3, 2, 0, 30), LocalTime(2026, 3, 3, 6, 30), 1},
        {"LocalDateNotUtcDate", LocalTime(2026, 3, 2, 0, 30), LocalTime(2026, 3, 2, 23, 0), 0},
        {"Across23HourDay", LocalTime(2026, 3, 29, 12, 0), LocalTime(2026, 3, 30, 12, 0), 1},
        {"Across25HourDay", LocalTime(2026, 10, 25, 0, 0), LocalTime(2026, 10, 26, 23, 30), 1},
        {"WeekAcrossSpringChange", LocalTime(2026, 3, 25, 8, 0), LocalTime(2026, 4, 1, 7, 0), 7},
        {"WeekAcrossAutumnChange", LocalTime(2026, 10, 21, 23, 0), LocalTime(2026, 10, 28, 0, 30), 7},
        {"ClockBeforeAcceptanceIsDayZero", LocalTime(2026, 3, 10, 9, 0), LocalTime(2026, 3, 2, 9, 0), 0},
    };
}

// The case name becomes part of the test name, so it must be unique in its table and hold only
// letters and digits or underscores.
INSTANTIATE_TEST_SUITE_P(Local, DaysBetweenTest, testing::ValuesIn(DaysCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScheduleCase {
    const char* name;
    // Days between one part and the next; 0 releases all parts at once.
    std::int32_t days;
    std::int64_t acceptance;
    std::int64_t now;
    std::string list;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class ProductListTest : public testing::TestWithParam<ScheduleCase> {
protected:
    LocalZone zone;
};

TEST_P(ProductListTest, ShowsReleasedPartsAsLinks)
{
    const auto& c = GetParam();
    // The whole string is compared, so this also checks the order of the rows and that the index
    // pages, help page and images of the course get none.
    EXPECT_EQ(BuildProductList(kCourse, c.days, c.acceptance, c.now), c.list);
}

std::vector<ScheduleCase> ScheduleCases()
{
    LocalZone zone;
    const std::int64_t accepted = LocalTime(2026, 3, 2, 10, 0);
    const std::string one = Link("One.html", "One");
    const std::string two = Link("Two.htm", "Two");
    const std::string three = Link("Three.html", "Three");
    // A part waits its place, counted from 0, times the days, less the calendar days since
    // acceptance. Six days after 2 March, Two waits 7 - 6 = 1 and is due tomorrow, and Three waits
    // 14 - 6 = 8. The first part has place 0 and is a link in every case. A clock set before
    // acceptance counts as no days passed, so the waits stay at 7 and 14.
    return {
        {"Days7FirstStart", 7, accepted, accepted + 60, one + InDays("Two", 7) + InDays("Three", 14)},
        {"Days7SixDaysLater", 7, accepted, LocalTime(2026, 3, 8, 9, 0),
         one + Tomorrow("Two") + InDays("Three", 8)},
        {"Days7SeventhDay", 7, accepted, LocalTime(2026, 3, 9, 8, 0), one + two + InDays("Three", 7)},
        {"Days1FirstStart", 1, accepted, accepted, one + Tomorrow("Two") + InDays("Three", 2)},
        {"Days0ReleasesAll", 0, LocalTime(2026, 5, 1, 9, 0), accepted, one + two + three},
        {"AcceptedAt2359StartedAt0001", 1, LocalTime(2026, 3, 2, 23, 59), LocalTime(2026, 3, 3, 0, 1),
         one + two + Tomorrow("Three")},
        {"Started30HoursLater", 1, LocalTime(2026, 3, 2, 0, 30), LocalTime(2026, 3, 3, 6, 30),
         one + two + Tomorrow("Three")},
        {"AcrossDaylightSavingChange", 7, LocalTime(2026, 3, 23, 12, 0), LocalTime(2026, 3, 30, 9, 0),
         one + two + InDays("Three", 7)},
        {"ClockSetBeforeAcceptance", 7, accepted, LocalTime(2026, 2, 20, 9, 0),
         one + InDays("Two", 7) + InDays("Three", 14)},
        {"AllDaysPassed", 7, accepted, LocalTime(2027, 1, 1, 9, 0), one + two + three},
    };
}

INSTANTIATE_TEST_SUITE_P(Schedule, ProductListTest, testing::ValuesIn(ScheduleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProductList, NoCoursePartGivesEmptyList)
{
    const auto entries = Entries({"PackageIndex3.html", "PackageIndex2.html", "PackageIndex1.html",
                                  "HELP.HTML", "zvzbgimage.gif", "photo.JPG", "road.png", "photo.jpeg",
                                  "logo.SVG", "leaf.webp", "clip.mp4", "clip.webm", "bell.mp3", "bell.ogg",
                                  "course.css"});
    // HELP.HTML and photo.JPG show that the help page and media types are left out whatever their
    // case. The index pages differ: PACKAGEINDEX2.HTML is listed as a part in the name cases
    // below.
    EXPECT_EQ(BuildProductList(entries, 7, 1000, 2000), "");
}

struct NameCase {
    const char* name;
    const char* entry;
    std::string row;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PartNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PartNameTest, LinksTheFileAndShowsTheTitleAsWritten)
{
    // A single part with 0 days between parts is released at once, so the row depends on the name
    // alone.
    EXPECT_EQ(BuildProductList(Entries({GetParam().entry}), 0, 0, 0), GetParam().row);
}

// One name is escaped in two ways: percent-encoded in the link, HTML-escaped in the title, which
// also loses the extension. The ampersand of Q&A.html thus becomes %26 in the link and an entity
// in the title. A space is encoded at the edge of the name but kept inside it, and the single byte
// E9 becomes %E9 in the link while the title keeps it raw.
INSTANTIATE_TEST_SUITE_P(
    Names, PartNameTest,
    testing::Values(
        NameCase{"Plain", "Lesson 1.html", Link("Lesson 1.html", "Lesson 1")},
        NameCase{"PlusSignsKept", "C++ in 10+ steps.html", Link("C++ in 10+ steps.html", "C++ in 10+ steps")},
        NameCase{"Apostrophe", "Tom's notes.html", Link("Tom%27s notes.html", "Tom's notes")},
        NameCase{"Ampersand", "Q&A.html", Link("Q%26A.html", "Q&amp;A")},
        NameCase{"PercentHashQuery", "100% #1?.html", Link("100%25 %231%3F.html", "100% #1?")},
        NameCase{"AngleBrackets", "<b>.html", Link("%3Cb%3E.html", "&lt;b&gt;")},
        // Before a colon the browser would read a scheme, not a file name.
        NameCase{"ColonWouldStartAScheme", "Part1:Intro.html", Link("Part1%3AIntro.html", "Part1:Intro")},
        NameCase{"EdgeSpaces", " a .html", Link("%20a .html", " a ")},
        NameCase{"NonAscii", "Caf\xe9.html", Link("Caf%E9.html", "Caf\xe9")},
        NameCase{"NoDot", "README", Link("README", "README")},
        NameCase{"OtherTypeListed", "Workbook.pdf", Link("Workbook.pdf", "Workbook")},
        NameCase{"IndexNameInOtherCaseIsAPart", "PACKAGEINDEX2.HTML", Link("PACKAGEINDEX2.HTML", "PACKAGEINDEX2")}),
    [](const auto& info) { return std::string(info.param.name); });

// A withheld part waits as its row on the contents page says, and its page
// says so in the row's words.
TEST(LockedPart, WaitsAsItsRowSaysAndItsPageUsesTheRowsWords)
{
    LocalZone zone;
    const std::int64_t accepted = LocalTime(2026, 3, 2, 10, 0);
    const std::int64_t sixDaysLater = LocalTime(2026, 3, 8, 9, 0);
    EXPECT_EQ(DaysUntilRelease(kCourse, "One.html", 7, accepted, accepted), 0);
    // Two is the second part but the seventh entry of the course; only parts count towards the
    // wait, so it is 1 x 7 days.
    EXPECT_EQ(DaysUntilRelease(kCourse, "Two.htm", 7, accepted, accepted), 7);
    EXPECT_EQ(DaysUntilRelease(kCourse, "Two.htm", 7, accepted, sixDaysLater), 1);
    // One minute past midnight is enough, although the course was accepted at 10:00: the date
    // decides, not the hour.
    EXPECT_EQ(DaysUntilRelease(kCourse, "Two.htm", 7, accepted, LocalTime(2026, 3, 9, 0, 1)), 0);
    EXPECT_EQ(DaysUntilRelease(kCourse, "Three.html", 7, accepted, sixDaysLater), 8);
    EXPECT_EQ(DaysUntilRelease(kCourse, "Three.html", 0, accepted, accepted), 0);
    // No course part, or none of this package: nothing to withhold.
    for (const char* name : {"PackageIndex2.html", "help.html", "zvzbgimage.gif", "Advert.JPG", "Four.html"})
        EXPECT_EQ(DaysUntilRelease(kCourse, name, 7, accepted, accepted), 0) << name;
    // A name given twice waits for its later place.
    EXPECT_EQ(DaysUntilRelease(Entries({"One.html", "Two.html", "One.html"}), "One.html", 7, accepted, accepted), 14);

    EXPECT_EQ(AvailabilityText(1), "will be available tomorrow");
    EXPECT_EQ(AvailabilityText(8), "will be available in 8 days time");
    // Looks for the text of AvailabilityText inside the row itself, so the row and the locked page
    // cannot come to differ in wording unnoticed.
    EXPECT_NE(BuildProductList(kCourse, 7, accepted, sixDaysLater).find("Two</font> - " + AvailabilityText(1)),
              std::string::npos);
    // The course title holds characters that HTML reserves, to show that it is escaped in the
    // page; the part is named by its file but shown without the extension.
    const std::string page = MakeLockedPartPage("Q&A <course>", "Three.html", 8);
    EXPECT_NE(page.find("Three will be available in 8 days time"), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"PackageIndex2.html\""), std::string::npos) << page;
    EXPECT_NE(page.find("<TITLE>Q&amp;A &lt;course&gt;</TITLE>"), std::string::npos) << page;
    EXPECT_NE(page.find("background=zvzbgimage.gif"), std::string::npos) << page;
    EXPECT_NE(MakeLockedPartPage("C", "<b>.html", 1).find("&lt;b&gt; will be available tomorrow"), std::string::npos);
}

} // namespace

} // namespace kv
