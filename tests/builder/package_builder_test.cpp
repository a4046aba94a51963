/*
 * Builds course packages from throwaway folders around a fake stub, then checks the written file,
 * the messages shown and the save dialog's requests. A fixture test fills the course folder
 * through Course, adjusts state, calls Run and reads the result back through Written, which finds
 * the entries in the package's own directory. The CreateHandler tests near the end go through
 * CBuilderCore instead, where settings are saved ahead of the build. Dialog answers wait in a
 * queue in the fake world, so a test pushes them before the build that uses them.
 */
#include "builder/app/core/builder_core.h"
#include "builder/app/core/package_builder.h"
#include "builder/app/core/stub_image.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/page_templates.h"
#include "fake_builder.h"
#include "common/brand_table.h"
#include "common/package_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

// The span borrows the string's memory, so the string has to outlive it and stay unchanged while
// the span is in use.
std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A written package, read back through the directory.
struct WrittenPackage {
    std::string bytes;
    std::size_t stubLength = 0;
    // Points into bytes above. A copied WrittenPackage would still view the string of the one it
    // was copied from.
    std::span<const unsigned char> data; // PackageTable data area

    std::vector<PackageEntry> Entries() const
    {
        std::vector<PackageEntry> entries;
        const auto count = ReadHeaderWord(data, pkg::kEntryCountWord);
        // The slot count caps the loop, so a wrong count in the header cannot send it past the
        // last slot of the table.
        for (std::size_t i = 0; i < count && i < pkg::kSlotCount; ++i)
            entries.push_back(ReadPackageEntry(data, i));
        return entries;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : Entries())
            names.push_back(e.name);
        return names;
    }
    // Offsets in the directory count from the start of the file, so the slice is taken from bytes
    // and not from data. Where a name is stored twice, the first entry wins. The text returned for
    // an unknown name keeps a missing entry apart from a stored file of zero length, whose content
    // is an empty string.
    std::string Content(const std::string& name) const
    {
        for (const auto& e : Entries())
            if (e.name == name)
                return bytes.substr(e.offset, e.size);
        return "<missing>";
    }
};

// One course folder, an output folder and a fake stub.
class Build : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so stub has to stay declared above
    // the three sizes that are read from it here.
    Build() : stub(TakeFakeStubImage().value()), stubLength(stub.length), brandData(stub.brandData), packageData(stub.packageData)
    {
        state.ProductName = "My Course";
        state.DaysApart = "3";
        state.AllowExtract = 1;
        std::filesystem::create_directories(dir.path() / "out");
    }

    std::string Course(const std::string& name, const std::string& bytes = "text")
    {
        const std::string path = dir.Write("course/" + name, bytes);
        // The first file a test writes becomes the chosen source, and later ones just join it in
        // the folder. The order of Course calls therefore matters when one of the files is meant
        // to be skipped or refused.
        if (state.SourcePath.empty())
            state.SourcePath = path;
        return path;
    }
    std::string OutPath() const { return dir.file("out/ecourse.exe"); }

    // The answer goes to the back of the queue, so a test that pushed its own answer first has
    // that one used before OutPath. With answerSave false and nothing queued, the dialog counts as
    // cancelled.
    std::optional<std::string> Run(bool answerSave = true)
    {
        if (answerSave)
            world.saveDialog.answers.push_back(OutPath());
        auto services = world.Services();
        return BuildPackage(state, stub, entryCount, services);
    }

    WrittenPackage Written()
    {
        WrittenPackage p;
        p.bytes = ReadFileBytes(OutPath());
        p.stubLength = stubLength;
        // A file too short to hold the whole table leaves data empty, because subspan past the end
        // would be undefined behaviour.
        if (p.bytes.size() >= packageData + pkg::kDataSize)
            p.data = Bytes(p.bytes).subspan(packageData, pkg::kDataSize);
        return p;
    }

    TempDir dir;
    FakeWorld world;
    BuilderState state;
    // One stub serves every Run of a test, so a second build starts from whatever the first left
    // in it.
    StubImage stub;
    std::size_t stubLength;
    std::size_t brandData;
    std::size_t packageData;
    // Passed to BuildPackage by reference; after a successful build it holds the number of entries
    // stored, the four fixed ones included.
    int entryCount = 0;
};

// The entries that open the directory of each package checked here, in stored order. Advert images
// follow them, then the files of the course folder.
const std::vector<std::string> kFixedNames{"PackageIndex3.html", "PackageIndex2.html", "help.html", "zvzbgimage.gif"};

std::vector<std::string> FixedAnd(std::vector<std::string> more)
{
    std::vector<std::string> names = kFixedNames;
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// The smallest whole build, checked down to header words, file mode and dialog request. The page
// name comes from the file name: my_first-article.txt loses its extension, both separators become
// spaces and the words get capitals, which gives My First Article.html.
TEST_F(Build, OneArticleFolder)
{
    Course("my_first-article.txt", "Hello\r\n\r\nThe first article.");
    const auto path = Run();
    ASSERT_EQ(path, OutPath());
    EXPECT_TRUE(world.messenger.shown.empty());

    const WrittenPackage p = Written();
    EXPECT_EQ(p.Names(), FixedAnd({"My First Article.html"}));
    const auto entries = p.Entries();
    EXPECT_EQ(entries[0].offset, stubLength);
    // Files lie back to back: the first starts where the stub ends, each next one starts where the
    // one before it stops, and the last ends with the file. A gap or an overlap anywhere breaks
    // one of these checks.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].offset, entries[i - 1].offset + entries[i - 1].size);
    EXPECT_EQ(p.bytes.size(), entries.back().offset + entries.back().size);
    EXPECT_EQ(p.Content("PackageIndex3.html"), "DummyFile");
    EXPECT_EQ(p.Content("zvzbgimage.gif"), std::string(kBackgroundImage.begin(), kBackgroundImage.end()));
    EXPECT_NE(p.Content("My First Article.html").find("The first article."), std::string::npos);

    // Four fixed entries and one article make five.
    EXPECT_EQ(ReadHeaderWord(p.data, pkg::kEntryCountWord), 5u);
    EXPECT_EQ(ReadHeaderWord(p.data, pkg::kAllowExtractWord), 1u);
    EXPECT_EQ(ReadHeaderWord(p.data, pkg::kConstantOneWord), 1u);
    EXPECT_EQ(ReadHeaderWord(p.data, pkg::kPackageIdWord), 1700000000u);
    EXPECT_EQ(ReadHeaderWord(p.data, pkg::kDaysBetweenPartsWord), 3u);
    // Recomputed over the table as read back, with the stored checksum already in place, and still
    // has to equal the stored word.
    EXPECT_EQ(ReadHeaderWord(p.data, pkg::kChecksumWord), PackageChecksum(p.data));
    for (std::size_t word : {1u, 5u, 8u, 24u})
        EXPECT_EQ(ReadHeaderWord(p.data, word), 0u);

    // The brand table's image starts 60 bytes ahead of brandData, and CheckBrandTableImage needs
    // the image from its start.
    const auto brand = Bytes(p.bytes).subspan(brandData - 60, brand::kImageSize);
    const BrandReading reading = CheckBrandTableImage(brand);
    EXPECT_EQ(reading.status, BrandStatus::Filled);
    EXPECT_EQ(reading.title, "My Course");

    struct stat st {};
    ASSERT_EQ(::stat(OutPath().c_str(), &st), 0);
    // The mask can be read just by setting it, so it is set to 0 and put back at once. The package
    // must honour it: a mask of 022 leaves 0755, a mask of 077 leaves 0700.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);

    // Begun once and back at depth zero means the busy state was entered a single time and left
    // again.
    EXPECT_EQ(world.busy.begun, 1);
    EXPECT_EQ(world.busy.depth, 0);
    ASSERT_EQ(world.saveDialog.requests.size(), 1u);
    const SaveFileRequest& r = world.saveDialog.requests[0];
    EXPECT_EQ(r.title, "Select where to save new package");
    // The course's title names the package; the first save opens beside
    // the course folder.
    EXPECT_EQ(r.presetName, "My Course");
    EXPECT_EQ(r.defaultExtension, ".run");
    EXPECT_EQ(r.filter, "Linux package (*.run)|*.run||");
    EXPECT_TRUE(r.askBeforeOverwrite);
    EXPECT_EQ(r.startFolder, dir.path().string());
    // The folder of the chosen path is remembered in the profile, from where a later save dialog
    // can open.
    EXPECT_EQ(std::get<std::string>(world.profile.values.at({"Brander", "SaveDir"})), dir.file("out"));
}

// By name course.txt would sort ahead of logo.jpg, yet its parts are stored behind the picture,
// and course.txt itself does not appear as an entry.
TEST_F(Build, SingleTextCoursePartsComeAfterTheFolderFiles)
{
    // This opening line stands ahead of the first separator and makes no page of its own: five
    // separators, each followed by an article, give exactly Part 1 to Part 5.
    std::string text = "Below you will find your customizable ecourse\r\n";
    for (int i = 1; i <= 5; ++i)
        text += std::string(47, '-') + "\r\nHello \"autoresponder code here\",\r\nArticle " + std::to_string(i) + "\r\n";
    Course("course.txt", text);
    Course("logo.jpg", "JPEG");
    ASSERT_TRUE(Run().has_value()) << ::testing::PrintToString(world.messenger.Texts());
    EXPECT_EQ(Written().Names(), FixedAnd({"logo.jpg", "Part 1.html", "Part 2.html", "Part 3.html", "Part 4.html",
                                           "Part 5.html"}));
    EXPECT_NE(Written().Content("Part 4.html").find("Article 4"), std::string::npos);
}

// Stands at the head of each article in the texts that are meant to hold several. The case with
// this greeting but no valid separator is refused, while a text with neither passes as one
// article.
const std::string kGreeting = "Hello \"autoresponder code here\",\r\n";

// An empty error means the build is expected to succeed, and pages is compared just then.
struct LoneTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> pages; // after the fixed entries; empty when refused
    std::string error;
};

void PrintTo(const LoneTextCase& c, std::ostream* os) { *os << c.name; }

class LoneTextFile : public Build, public ::testing::WithParamInterface<LoneTextCase> {};

// A refusal has to come before the save dialog opens, so the author is not asked for a path that
// will not be used.
TEST_P(LoneTextFile, IsSplitOrOneArticleOrRefused)
{
    const auto& c = GetParam();
    Course("course.txt", c.text);
    const auto path = Run();
    EXPECT_EQ(path.has_value(), c.error.empty());
    EXPECT_EQ(world.messenger.Errors(), c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    if (path)
        EXPECT_EQ(Written().Names(), FixedAnd(c.pages));
    else
        EXPECT_TRUE(world.saveDialog.requests.empty());
}

// Two separators between three greetings give three parts, and a line reading END inside the
// second does not stop the split. Unlike the five-part test, the first article here has no
// separator ahead of it. A separator is 47 dashes, so 46 is the nearest miss. Spaces, tabs and
// line ends alone count as blank. The plain article takes its page name from course.txt.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoneTextFile,
    ::testing::Values(
        LoneTextCase{"PartThatSaysEnd",
                     kGreeting + "One.\r\n" + std::string(47, '-') + "\r\n" + kGreeting + "END\r\n" +
                         std::string(47, '-') + "\r\n" + kGreeting + "Three.",
                     {"Part 1.html", "Part 2.html", "Part 3.html"}, ""},
        LoneTextCase{"Blank", " \r\n\t\r\n", {}, "The ecourse single text file is blank"},
        LoneTextCase{"FortySixDashSeparators",
                     kGreeting + "One.\r\n" + std::string(46, '-') + "\r\n" + kGreeting + "Two.", {},
                     "The ecourse is in a single text file, but the file does not use the required separator (a "
                     "line of dashes) between the articles\n\nPlease manually convert the single ecourse text file "
                     "into a set of individual article text files"},
        LoneTextCase{"PlainArticle", "Pruning roses\r\n\r\nCut above a bud.", {"Course.html"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    int files;
    bool adverts;
    bool fits;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class BuildLimits : public Build, public ::testing::WithParamInterface<LimitCase> {};

// What is limited is the number of entries, with the fixed four and the adverts counted in, so the
// number of folder files that fit depends on the adverts. The message names 200 in either case.
TEST_P(BuildLimits, TooManyFilesNames200)
{
    const auto& c = GetParam();
    for (int i = 0; i < c.files; ++i) {
        char name[32];
        // Padding to three digits keeps the names distinct and in number order when sorted. The
        // files are empty, since just their number matters.
        std::snprintf(name, sizeof name, "page%03d.htm", i);
        Course(name, "");
    }
    // These images lie outside the course folder, so they add two entries that the folder scan
    // would not find.
    if (c.adverts) {
        state.AdvertImagePath = dir.Write("ads/one.jpg", "1");
        state.AdvertImagePath2 = dir.Write("ads/two.gif", "2");
    }
    const auto path = Run();
    if (c.fits) {
        EXPECT_TRUE(path.has_value());
        // The count handed back and the directory in the file have to agree at the limit.
        EXPECT_EQ(entryCount, 207);
        EXPECT_EQ(Written().Entries().size(), 207u);
    } else {
        EXPECT_FALSE(path.has_value());
        EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{"There are too many files (maximum is 200)"});
        EXPECT_TRUE(world.saveDialog.requests.empty());
    }
}

// The highest total that fits is 207: 203 files and 4 fixed entries reach it, as do 201 files, 2
// adverts and 4 fixed. One file more in either pairing makes 208 and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, BuildLimits,
                         ::testing::Values(LimitCase{"Files203", 203, false, true},
                                           LimitCase{"Files204", 204, false, false},
                                           LimitCase{"Files201WithAdverts", 201, true, true},
                                           LimitCase{"Files202WithAdverts", 202, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both images are also files of the course folder. They are stored as adverts first, ahead of
// a.htm, and then the folder scan meets them again. So second.gif is in the directory twice, and a
// repeated picture is not refused the way two pages of one name are.
TEST_F(Build, AdvertImagesInTheSourceFolder)
{
    Course("a.htm", "<p>a</p>");
    state.AdvertImagePath = Course("first.jpg", "ONE");
    state.AdvertImagePath2 = Course("second.gif", "TWO");
    ASSERT_TRUE(Run().has_value());
    // The first advert's image is not stored again; the second one is.
    EXPECT_EQ(Written().Names(), FixedAnd({"first.jpg", "second.gif", "a.htm", "second.gif"}));
}

// The folder's own help.html fills the fixed help entry and is not stored a second time, while
// Help.htm is an ordinary page. The settings file and Thumbs.db are passed over without an error.
// Stored order ignores case: Help.htm follows empty.htm, although a capital H sorts ahead of small
// letters by byte value.
TEST_F(Build, SkippedAndOrdinaryNames)
{
    Course("a.htm", "<p>a</p>");
    Course("help.html", "<p>own help %%PERIOD%%</p>");
    Course("Help.htm", "capital");
    Course("BrackenloomSettings.dat", "settings");
    Course("Thumbs.db", "thumbs");
    Course("empty.htm", "");
    ASSERT_TRUE(Run().has_value()) << ::testing::PrintToString(world.messenger.Texts());
    const WrittenPackage p = Written();
    EXPECT_EQ(p.Names(), FixedAnd({"a.htm", "empty.htm", "Help.htm"}));
    EXPECT_EQ(p.Content("Help.htm"), "capital");
    EXPECT_EQ(p.Content("empty.htm"), "");
    EXPECT_NE(p.Content("help.html").find("own help"), std::string::npos);
}

// Order follows the file names, not the page names: 01 comes before 02, though Tools would sort
// ahead of Why Prune. The number prefix is dropped from the page name.
TEST_F(Build, MarkdownArticleBecomesAPageInCourseOrder)
{
    Course("01_why_prune.md", "# Why Prune\n\n- shears\n- see https://tools.example\n");
    Course("02_tools.txt", "Shears.");
    ASSERT_TRUE(Run().has_value()) << ::testing::PrintToString(world.messenger.Texts());
    const WrittenPackage p = Written();
    EXPECT_EQ(p.Names(), FixedAnd({"Why Prune.html", "Tools.html"}));
    // The Markdown source has bare line feeds and the page has CRLF. The plain address in the list
    // has become a link, with a prefix placed before its host name.
    EXPECT_NE(p.Content("Why Prune.html")
                  .find("<ul>\r\n<li>shears</li>\r\n<li>see <a href=\"https://linkzxfrwpkf.tools.example\">"),
              std::string::npos);
}

// Pictures, sound, video and style sheets go in byte for byte. An ending in capitals is accepted
// too, as logo.SVG shows, and the name keeps its case.
TEST_F(Build, PicturesAndFilesPagesUseAreStoredAsTheyAre)
{
    Course("a.htm", "<p><img src='road.png'><video src='clip.webm'></video></p>");
    // Listed in the order the scan stores them, because the list is appended to the expected names
    // as it stands. A new name has to go in at its sorted place.
    const std::vector<std::string> files{"b.jpeg",    "bell.mp3",   "bell.ogg",  "clip.mp4", "clip.webm",
                                         "course.css", "leaf.webp", "logo.SVG", "road.png"};
    for (const std::string& name : files)
        Course(name, "bytes of " + name);
    // The second advert is set while the first stays empty, and its image is still stored, ahead
    // of the folder's files.
    state.AdvertImagePath2 = dir.Write("ads/ad.webp", "advert");
    ASSERT_TRUE(Run().has_value()) << ::testing::PrintToString(world.messenger.Texts());
    std::vector<std::string> expected{"ad.webp", "a.htm"};
    expected.insert(expected.end(), files.begin(), files.end());
    const WrittenPackage p = Written();
    EXPECT_EQ(p.Names(), FixedAnd(expected));
    for (const std::string& name : files)
        EXPECT_EQ(p.Content(name), "bytes of " + name);
    EXPECT_EQ(p.Content("ad.webp"), "advert");
}

// Endings such as .bak and .swp would otherwise stop the build as unsupported types, like
// notes.doc among the refusals. Here they are passed over in silence, and so is a hidden folder
// with files in it. The page is written first so that it becomes the source path.
TEST_F(Build, HiddenFilesAndBackupsAreLeftOutNotRefused)
{
    Course("a.htm", "<p>a</p>");
    for (const char* name : {".DS_Store", ".a.htm.swp", "a.htm~", "notes.txt.bak", "#notes.txt#"})
        Course(name, "not content");
    std::filesystem::create_directories(dir.path() / "course/.git/objects");
    dir.Write("course/.git/HEAD", "ref: refs/heads/main");
    ASSERT_TRUE(Run().has_value()) << ::testing::PrintToString(world.messenger.Texts());
    EXPECT_EQ(Written().Names(), FixedAnd({"a.htm"}));
}

// Both runs fill the same stub. If the second title overwrote just its own four bytes, a leftover
// from the first would read as Democh Longer Course Name. The fields are therefore compared over
// their full width: Demo and 56 zero bytes for the title, Demo and 96 for the fallback.
TEST_F(Build, ShorterNameAfterACancelledLongerOne)
{
    Course("a.htm", "<p>a</p>");
    state.ProductName = "A Much Longer Course Name";
    EXPECT_FALSE(Run(false).has_value());
    EXPECT_TRUE(world.messenger.shown.empty()); // cancel is silent

    state.ProductName = "Demo";
    ASSERT_TRUE(Run().has_value());
    const WrittenPackage p = Written();
    EXPECT_EQ(p.bytes.substr(brandData + brand::kTitleOffset, brand::kTitleSize), "Demo" + std::string(56, '\0'));
    EXPECT_EQ(p.bytes.substr(brandData - 60 + brand::kFallbackOffset, brand::kFallbackSize),
              "Demo" + std::string(96, '\0'));
}

TEST_F(Build, SavingIntoTheSourceFolderIsRefusedAndAskedAgain)
{
    Course("a.htm", "<p>a</p>");
    // Queued ahead of the answer that Run adds, so the dialog gives the forbidden path first and
    // the good one when asked again.
    world.saveDialog.answers.push_back(dir.file("course/ecourse.exe"));
    ASSERT_EQ(Run(), OutPath());
    EXPECT_EQ(world.messenger.Errors(),
              std::vector<std::string>{"You cannot save the package .exe file in the folder that holds the original "
                                       "package files\n\nPlease save the package .exe file somewhere else"});
    ASSERT_EQ(world.saveDialog.requests.size(), 2u);
    EXPECT_EQ(world.saveDialog.requests[1].startFolder, dir.file("course")); // stored at once
    EXPECT_FALSE(std::filesystem::exists(dir.file("course/ecourse.exe")));
}

// A file size limit makes the write fail partway. The file already at the target has to survive
// with its content, and no partial file may remain beside it.
TEST_F(Build, FailedWriteKeepsTheEarlierFile)
{
    // Must be well above the 1000 byte limit set below, so that the package cannot be written
    // whole.
    Course("a.htm", std::string(20000, 'a'));
    dir.Write("out/ecourse.exe", "earlier");
    world.saveDialog.answers.push_back(OutPath());
    auto services = world.Services();

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error the build can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights. That happens straight after the build, before the checks below
    // produce output of their own.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto path = BuildPackage(state, stub, entryCount, services);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(path.has_value());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{"Failed to write file " + OutPath()});
    EXPECT_EQ(world.close.requests, 1);
    EXPECT_EQ(ReadFileBytes(OutPath()), "earlier");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() / "out"))
        ++files;
    // The one file is the earlier package; a temporary file left behind would make it two.
    EXPECT_EQ(files, 1u);
}

// The files are added to a folder that already holds a.htm, a page that is fine by itself, so the
// error can come just from them.
struct RefusalCase {
    const char* name;
    std::vector<std::string> files;
    std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class BuildRefusals : public Build, public ::testing::WithParamInterface<RefusalCase> {};

// Each case gives exactly one error, leaves the busy state closed, and writes nothing.
TEST_P(BuildRefusals, StopsBeforeTheSaveDialog)
{
    const auto& c = GetParam();
    Course("a.htm", "<p>a</p>");
    for (const auto& f : c.files)
        Course(f, "x");
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{c.error});
    EXPECT_TRUE(world.saveDialog.requests.empty());
    EXPECT_EQ(world.busy.depth, 0);
    EXPECT_FALSE(std::filesystem::exists(OutPath()));
}

// 86 letters and the four of .htm make 90, the longest name accepted; k91 has one letter more.
const std::string k90 = std::string(86, 'n') + ".htm";
const std::string k91 = std::string(87, 'n') + ".htm";

// The 90 character limit holds for the stored page, so a source name gets less room when its
// ending grows to .html: 86 letters and .md are 89 characters, but the page would have 91, hence
// the limit of 88. Page names can also collide after conversion: a_b and a-b both become A B, and
// 01_intro and 02-intro both lose their number. An article that turns into PackageIndex2.html gets
// the message about two pages, not the one about a forbidden file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildRefusals,
    ::testing::Values(
        RefusalCase{"FrontPageName", {"PackageIndex1.html"}, "Packages cannot contain a file called PackageIndex1.html"},
        RefusalCase{"PlaceholderName", {"PackageIndex3.html"},
                    "Packages cannot contain a file called PackageIndex3.html"},
        RefusalCase{"ContentsName", {"PackageIndex2.html"}, "Packages cannot contain a file called PackageIndex2.html"},
        RefusalCase{"NoExtension", {"README"}, "File \"README\" does not have a file extension"},
        RefusalCase{"Name91", {k91}, "The name of file \"" + k91 + "\" is too long (max 90 characters)"},
        // Its page would be 91 characters long; the message names the author's file.
        RefusalCase{"TextArticleName90", {std::string(86, 't') + ".txt"},
                    "The name of file \"" + std::string(86, 't') + ".txt\" is too long (max 89 characters for a "
                    ".txt file)"},
        RefusalCase{"MarkdownArticleName89", {std::string(86, 'm') + ".md"},
                    "The name of file \"" + std::string(86, 'm') + ".md\" is too long (max 88 characters for a "
                    ".md file)"},
        RefusalCase{"MarkdownAndTextArticleOneTitle", {"intro.md", "intro.txt"},
                    "The package would hold two pages called \"Intro.html\"\n\n"
                    "Please rename the file that becomes this page"},
        RefusalCase{"ArticleNamedLikeTheContentsPage", {"PackageIndex2.txt"},
                    "The package would hold two pages called \"PackageIndex2.html\"\n\n"
                    "Please rename the file that becomes this page"},
        RefusalCase{"TwoArticlesOneTitle", {"a_b.txt", "a-b.txt"},
                    "The package would hold two pages called \"A B.html\"\n\n"
                    "Please rename the file that becomes this page"},
        RefusalCase{"TwoNumberedArticlesOneTitle", {"01_intro.txt", "02-intro.txt"},
                    "The package would hold two pages called \"Intro.html\"\n\n"
                    "Please rename the file that becomes this page"},
        RefusalCase{"ArticleAndReadyMadePage", {"Intro.html", "intro.txt"},
                    "The package would hold two pages called \"Intro.html\"\n\n"
                    "Please rename the file that becomes this page"},
        RefusalCase{"Unsupported", {"notes.doc"},
                    "The folder should only contain text/HTML files and optionally image files\n\nFile \"notes.doc\" "
                    "is not a supported file type"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepting side of the limit that the Name91 case tests from above.
TEST_F(Build, NinetyCharacterNameFits)
{
    Course(k90, "<p>long</p>");
    ASSERT_TRUE(Run().has_value());
    EXPECT_EQ(Written().Names(), FixedAnd({k90}));
}

TEST_F(Build, AdvertImageWithTooLongANameIsRefused)
{
    Course("a.htm", "<p>a</p>");
    // The 91 letters are counted without the folder. The name has no extension either, but the
    // length is what gets reported.
    state.AdvertImagePath2 = dir.Write("ads/" + std::string(91, 'i'), "img");
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(world.messenger.Errors(),
              std::vector<std::string>{"The name of file \"" + std::string(91, 'i') + "\" is too long (max 90 characters)"});
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own.
#define KV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces it through __has_feature. The test for that sits in a nested block because a
// compiler without __has_feature could not parse it joined to the defined check on one line.
#define KV_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef KV_ADDRESS_SANITIZER
// The process's address space in use now, in bytes.
std::size_t AddressSpaceInUse()
{
    // The first number in statm is the total size of the process in pages. If the file cannot be
    // opened or read, the result is 0.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// Memory running out while an article is made into a page ends the build
// with its message, not the program.
TEST_F(Build, MemoryRunningOutWhileGatheringIsReported)
{
#ifdef KV_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address-space limit to test with";
#else
    // In this style the child is a fresh run of the test program that repeats the test up to
    // EXPECT_EXIT. The memory limit thus applies to the child alone, and the child makes its own
    // temporary folder and article.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 24 MiB, or 25,165,824 bytes, large enough that each further copy of the article weighs
    // heavily against the limit below.
    constexpr std::size_t kArticleBytes = 24u << 20;
    std::string article;
    article.reserve(kArticleBytes);
    while (article.size() < kArticleBytes)
        article += "A line of the article that goes on http://example.com/page and on.\r\n";
    Course("huge.txt", article);
    article = std::string();
    const auto buildWithinLimit = [&] {
        // Room to read the article, not to make several pages of its size.
        const rlim_t limit = AddressSpaceInUse() + 2 * kArticleBytes;
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
        const bool built = Run().has_value();
        const bool told = world.messenger.Errors() == std::vector<std::string>{"Insufficient memory to build package"};
        // The child's objects cannot be seen from the parent, so the checks are made here and go
        // back as the exit code.
        const bool passed = !built && told && world.busy.depth == 0;
        // _Exit runs no destructor: the child's own course folder goes here.
        std::error_code ec;
        // The overload with an error code does not throw when the removal fails, so the exit below
        // is still reached.
        std::filesystem::remove_all(dir.path(), ec);
        std::_Exit(passed ? 0 : 1);
    };
    // A crash or an uncaught exception would end the child by a signal or another code, and would
    // fail here as well.
    EXPECT_EXIT(buildWithinLimit(), ::testing::ExitedWithCode(0), "");
#endif
}

// The value is checked before the busy state begins, so begun stays at 0, unlike the refusals that
// come from the folder's content.
TEST_F(Build, StageBFailureStopsBeforeTheScan)
{
    Course("a.htm", "<p>a</p>");
    state.DaysApart = "-3";
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{"Days Between Parts value cannot be negative"});
    EXPECT_EQ(world.busy.begun, 0);
}

// The dialog's start-up step: the fake stub out of a fake builder file.
bool TakeFakeStubFromFile(CBuilderCore& core, const TempDir& dir)
{
    const FakeBuilderFile builder = WriteFakeBuilder(dir);
    return core.TakeStubImage(builder.table, builder.path);
}

// The Create button over the core object: stage A, settings, build, message.
TEST(CreateHandler, SavesSettingsThenBuildsAndReports)
{
    TempDir dir;
    FakeWorld world;
    CBuilderCore core(world.Services());
    ASSERT_TRUE(TakeFakeStubFromFile(core, dir));
    core.LoadSettingsFromProfile();
    // The test's own values go in after the profile is loaded, so the load cannot replace them.
    core.State().SourcePath = dir.Write("course/lesson.txt", "Lesson text");
    core.State().ProductName = "  Course  ";
    core.State().WebLink = "site.example";
    std::filesystem::create_directories(dir.path() / "out");
    world.saveDialog.answers.push_back(dir.file("out/ecourse.exe"));

    ASSERT_EQ(core.Create(), dir.file("out/ecourse.exe"));
    EXPECT_EQ(world.messenger.Texts(), std::vector<std::string>{"Package created successfully"});
    EXPECT_EQ(world.messenger.shown[0].kind, ShownMessage::Kind::Information);
    EXPECT_EQ(std::get<std::string>(world.profile.values.at({"LU", "WebLink"})), "http://site.example");
    EXPECT_TRUE(std::filesystem::exists(dir.file("course/BrackenloomSettings.dat")));
    // Four fixed entries and the lesson. The settings file that Create has just put into the
    // folder is not counted.
    EXPECT_EQ(core.EntryCount(), 5);
}

// Create writes the folder's settings file before the build scans the
// folder, so that file must not pass for a course part.
TEST(CreateHandler, FolderWithoutCoursePartsIsRefusedAfterTheSettingsSave)
{
    TempDir dir;
    FakeWorld world;
    CBuilderCore core(world.Services());
    ASSERT_TRUE(TakeFakeStubFromFile(core, dir));
    core.LoadSettingsFromProfile();
    // Neither a picture nor a help page counts as a course part, so this folder has files but
    // nothing to build from.
    core.State().SourcePath = dir.Write("course/logo.jpg", "JPEG");
    dir.Write("course/help.html", "<p>help</p>");
    core.State().ProductName = "Course";
    world.saveDialog.answers.push_back(dir.file("ecourse.exe"));

    EXPECT_FALSE(core.Create().has_value());
    // The settings saved ahead of the build stay in place even though the build is refused.
    EXPECT_TRUE(std::filesystem::exists(dir.file("course/BrackenloomSettings.dat")));
    EXPECT_EQ(world.messenger.Texts(), std::vector<std::string>{"Cannot find any products to add to package"});
    EXPECT_TRUE(world.saveDialog.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("ecourse.exe")));
}

// No source path is set and no stub has been taken. The missing source is reported first, and the
// profile stays untouched because this check runs ahead of the save.
TEST(CreateHandler, StageAFailureSavesNothing)
{
    FakeWorld world;
    CBuilderCore core(world.Services());
    core.State().ProductName = "Course";
    EXPECT_FALSE(core.Create().has_value());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{"Please select the files to be included in the package"});
    EXPECT_TRUE(world.profile.values.empty());
}

} // namespace

} // namespace kv
