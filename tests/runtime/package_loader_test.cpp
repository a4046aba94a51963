/*
 * Builds small packages in memory, writes each to disk, loads it and compares the pages, files and
 * messages that come out. Most tests go through the fixture's Load, which opens the written
 * package and hands its table, the open file and the settings to LoadPackageFiles; what was
 * extracted is then read back from the out folder. Parameterised fixtures derive from that one to
 * run a single check over many cases. The messenger records what would have been shown, so a test
 * can demand one exact error, or silence.
 */
#include "test_package.h"

#include "common/text_ops.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"

#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kv {

namespace {

namespace fs = std::filesystem;

const StoredFile kDummy{"PackageIndex3.html", "DummyFile"};
const StoredFile kContents{"PackageIndex2.html", kContentsTemplate};
const StoredFile kHelp{"help.html", "<p>Help AAAA</p>"};
// The length is given because the bytes hold a zero: built from the literal alone, the string
// would end after GIF89a, six bytes instead of ten.
const StoredFile kImage{"zvzbgimage.gif", std::string("GIF89a\0\x01\x02\xff", 10)};

// Members are destroyed in reverse order of declaration, so m_package and m_out go before m_dir,
// the folder that holds what they use. Keep that order when adding members. googletest makes a new
// fixture for each test, so messages and member state do not carry over from one to the next.
class PackageLoaderTest : public testing::Test {
protected:
    // Done in the constructor body, when m_dir already stands. The fixture keeps ownership of the
    // folder; the loader gets a plain pointer through the settings.
    PackageLoaderTest() { ExtractFolder::Create(m_dir.folder() + "out", m_out); }

    // The default affiliate id is the placeholder itself, so substitution leaves a page's bytes as
    // they were; tests that look for a replacement pass another id. Acceptance and now are equal,
    // which makes it day 0: the first part is out and later ones wait, unless the package was
    // built with an interval of 0. A caller that passes loaded also gets the object that makes
    // pages later.
    std::optional<PackagePages> Load(const BuiltPackage& package, const std::string& affiliate = "AAAA",
                                     std::unique_ptr<LoadedPackage>* loaded = nullptr)
    {
        const std::string exe = m_dir.Write("course.bin", package.file);
        PackageLoadSettings settings;
        settings.folder = m_out.get();
        settings.affiliateId = affiliate;
        settings.acceptance = 1000;
        settings.now = 1000;
        // Open for as long as the test: what loading hands on reads it.
        m_package = PackageFile::Open(exe);
        return LoadPackageFiles(messenger, package.table, m_package, settings, loaded);
    }

    std::string Out() const { return m_dir.folder() + "out/"; }
    std::string Extracted(const std::string& name) const { return ReadFileBytes(Out() + name); }
    // Leaves out the lock file, which stands in the folder but comes from no package. A set,
    // because directory iteration has no fixed order. A directory made by Block would be listed
    // too.
    std::set<std::string> Written() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir.path() / "out"))
            if (e.path().filename() != kFolderLockName)
                names.insert(e.path().filename().string());
        return names;
    }
    // Something else already stands at name in the folder: the file cannot
    // be created there.
    void Block(const std::string& name) const { fs::create_directory(m_dir.path() / "out" / name); }

    RecordingMessenger messenger;
    TempDir m_dir;
    std::unique_ptr<ExtractFolder> m_out;
    PackageFile m_package;
};

// Of the five files only One.html is a part and gets a link; the dummy, contents page, help page
// and picture are written without one. With no PackageIndex1.html in the package, the front page
// falls back to the contents page.
TEST_F(PackageLoaderTest, BuilderPackageOpensOnTheContentsPage)
{
    const auto pages = Load(BuildTestPackage({kDummy, kContents, kHelp, kImage, {"One.html", "one"}}));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->contentsPage, "PackageIndex2.html");
    EXPECT_EQ(pages->frontPage, pages->contentsPage);
    EXPECT_EQ(pages->helpPage, "help.html");
    EXPECT_EQ(Written(), (std::set<std::string>{"PackageIndex3.html", "PackageIndex2.html", "help.html",
                                                "zvzbgimage.gif", "One.html"}));
    EXPECT_EQ(Extracted("PackageIndex2.html"),
              "<html><body>AAAA<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR></p></body></html>");
    EXPECT_EQ(Extracted("PackageIndex3.html"), "DummyFile");
    EXPECT_EQ(Extracted("zvzbgimage.gif"), kImage.bytes);
    EXPECT_TRUE(messenger.shown.empty());
}

// The front page goes through affiliate substitution only: AAAA becomes ref7, while
// REPLACEPRODUCTS stays as plain text. It is not a part either, so the contents page links
// One.html alone.
TEST_F(PackageLoaderTest, FrontPageIsSubstitutedButGetsNoList)
{
    const auto pages = Load(BuildTestPackage({kContents, {"PackageIndex1.html", "AAAA REPLACEPRODUCTS"},
                                              {"One.html", "AAAA"}}),
                            "ref7");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->frontPage, "PackageIndex1.html");
    EXPECT_EQ(Extracted("PackageIndex1.html"), "ref7 REPLACEPRODUCTS");
    EXPECT_EQ(Extracted("One.html"), "ref7");
    EXPECT_EQ(Extracted("PackageIndex2.html"),
              "<html><body>ref7<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR></p></body></html>");
}

// With a capital H the file is no help page: helpPage stays empty, and the file is written like
// any other page that is due.
TEST_F(PackageLoaderTest, HelpPageNameIsCaseSensitive)
{
    const auto pages = Load(BuildTestPackage({kContents, {"Help.html", "help"}}));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->helpPage, "");
    EXPECT_EQ(Extracted("Help.html"), "help");
}

// Only the exact name gets the list, so this page keeps its REPLACEPRODUCTS tag. Comparing with
// the raw template works because the affiliate id here equals the placeholder.
TEST_F(PackageLoaderTest, ContentsPageInCapitalsIsAnOrdinaryPage)
{
    const auto pages = Load(BuildTestPackage({kContents, {"PACKAGEINDEX2.HTML", kContentsTemplate}}));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->contentsPage, "PackageIndex2.html");
    EXPECT_EQ(Extracted("PACKAGEINDEX2.HTML"), kContentsTemplate);
}

// The spelling in capitals does not stand in for the contents page. The search for it has to come
// before extraction, or One.html could be left behind by a load that failed.
TEST_F(PackageLoaderTest, PackageWithoutContentsPageIsRefusedBeforeAnythingIsWritten)
{
    const auto pages = Load(BuildTestPackage({{"PACKAGEINDEX2.HTML", kContentsTemplate}, {"One.html", "one"}}));
    EXPECT_FALSE(pages);
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"PackageIndex2.html is missing from package"});
    EXPECT_FALSE(std::filesystem::exists(Out() + "One.html"));
}

// Parts come in package order, here seven days apart: Workbook.pdf on day 0, tool.exe on day 7,
// Old.HTM on day 14. The picture takes no place in that count. The pdf is linked although it is
// not written, and the exe is announced but not named in heldBack. Endings are matched without
// regard to case, as .JPG and .HTM show.
TEST_F(PackageLoaderTest, FileTypesDecideWhatIsWritten)
{
    const std::string jpeg("\xff\xd8\xff\0AAAA\0", 9);
    const auto pages = Load(BuildTestPackage(
        {kContents, {"Photo.JPG", jpeg}, {"Workbook.pdf", "%PDF"}, {"tool.exe", "MZ"}, {"Old.HTM", "old"}}));
    ASSERT_TRUE(pages);
    // Old.HTM is a page, held back as a part still to come.
    EXPECT_EQ(Written(), (std::set<std::string>{"PackageIndex2.html", "Photo.JPG"}));
    EXPECT_EQ(pages->heldBack, std::set<std::string>{"Old.HTM"});
    EXPECT_EQ(Extracted("Photo.JPG"), jpeg);
    EXPECT_EQ(Extracted("PackageIndex2.html"),
              "<html><body>AAAA<p><a href='Workbook.pdf' style='color:#0000ff'>Workbook</a><BR><BR>"
              "<font style='color:#808080'>tool</font> - will be available in 7 days time<BR><BR>"
              "<font style='color:#808080'>Old</font> - will be available in 14 days time<BR><BR>"
              "</p></body></html>");
}

TEST_F(PackageLoaderTest, PicturesAndFilesPagesUseAreWrittenAsTheyAreAndAreNoParts)
{
    // Bytes that a page would have changed: the affiliate tag and a zero.
    const std::string bytes("\x89PNG\0AAAA", 9);
    const std::vector<StoredFile> kinds{{"road.png", bytes},  {"Photo.JPEG", bytes}, {"logo.svg", bytes},
                                        {"leaf.WebP", bytes}, {"clip.mp4", bytes},   {"clip.webm", bytes},
                                        {"bell.mp3", bytes},  {"bell.ogg", bytes},   {"course.css", bytes}};
    std::vector<StoredFile> files{kContents};
    files.insert(files.end(), kinds.begin(), kinds.end());
    files.push_back({"One.html", "one"});
    // The id must differ from the placeholder here: with AAAA, a substitution wrongly run over
    // these files would change nothing and go unnoticed.
    const auto pages = Load(BuildTestPackage(files), "X");
    ASSERT_TRUE(pages);
    for (const StoredFile& file : kinds)
        EXPECT_EQ(Extracted(file.name), bytes) << file.name;
    EXPECT_EQ(Extracted("PackageIndex2.html"),
              "<html><body>X<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR></p></body></html>");
}

// Pictures are copied beside the pages, several at a time; each must still
// be whole, and a name given twice must end as its last entry.
TEST_F(PackageLoaderTest, ManyPicturesAreWholeAndTheLastOfANameWins)
{
    // Each picture has its own length and letter, from 1000 bytes of 'a' up to 1161000 bytes of
    // '~', so a copy that is cut short or mixed up with another cannot compare equal.
    const auto picture = [](int i) { return std::string(1000 + i * 40000, static_cast<char>('a' + i)); };
    // The first of the twice-given name is being copied while the page
    // between them is written.
    std::vector<StoredFile> files{kContents,
                                  {"movie.mp4", std::string(24u << 20, 'm')},
                                  {"Long.html", std::string(8u << 20, 'p')},
                                  {"movie.mp4", "short"}};
    for (int i = 0; i < 30; ++i)
        files.push_back({"photo" + std::to_string(i) + ".jpg", picture(i)});
    files.push_back({"One.html", "one"});
    ASSERT_TRUE(Load(BuildTestPackage(files)));
    EXPECT_TRUE(messenger.shown.empty());
    EXPECT_EQ(Extracted("movie.mp4"), "short");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        // Compared inside EXPECT_TRUE so that a failure prints the name; EXPECT_EQ would print
        // both strings, which can be over a megabyte each.
        EXPECT_TRUE(Extracted(name) == picture(i)) << name;
    }
    // The 33 are the contents page, movie.mp4 counted once, Long.html and the 30 photos. Long.html
    // is the first part and due at once, which puts One.html second.
    EXPECT_EQ(Written().size(), 33u) << "One.html, the second part, waits for its day";
}

// Of the 12 bytes only the 6 before the zero are written. The rule is for pages; a picture keeps
// its zeros, as kImage shows above.
TEST_F(PackageLoaderTest, PageEndsAtItsFirstZeroByte)
{
    ASSERT_TRUE(Load(BuildTestPackage({kContents, {"One.html", std::string("before\0after", 12)}})));
    EXPECT_EQ(Extracted("One.html"), "before");
}

struct AffiliateCase {
    const char* name;
    std::string id;
    std::string page;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const AffiliateCase& c, std::ostream* os) { *os << c.name; }

class AffiliateSubstitutionTest : public PackageLoaderTest,
                                  public testing::WithParamInterface<AffiliateCase> {};

// Replacement runs from left to right without overlap: of AAAAA the first four letters are
// replaced and one A stays, giving p42A. The gif consists of nothing but the placeholder and must
// come out unchanged for each id.
TEST_P(AffiliateSubstitutionTest, ReplacesThePlaceholderInEveryPage)
{
    const std::string image("AAAA", 4);
    ASSERT_TRUE(Load(BuildTestPackage({kContents, {"One.html", "<a href='x?id=AAAA'>AAAAA</a>"},
                                       {"pic.gif", image}}),
                     GetParam().id));
    EXPECT_EQ(Extracted("One.html"), GetParam().page);
    EXPECT_EQ(Extracted("pic.gif"), image);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, AffiliateSubstitutionTest,
    testing::Values(AffiliateCase{"Placeholder", "AAAA", "<a href='x?id=AAAA'>AAAAA</a>"},
                    AffiliateCase{"OwnId", "p42", "<a href='x?id=p42'>p42A</a>"},
                    AffiliateCase{"EmptyRemovesIt", "", "<a href='x?id='>A</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pages are read and written a piece at a time (256 KiB); what the whole-page
// substitution gives must come out wherever a piece ends.
struct LargePageCase {
    const char* name;
    std::size_t at;    // where the tag or the zero byte begins
    std::string inset; // put there
};

void PrintTo(const LargePageCase& c, std::ostream* os) { *os << c.name; }

class LargePageTest : public PackageLoaderTest, public testing::WithParamInterface<LargePageCase> {};

TEST_P(LargePageTest, IsWrittenAsTheWholePageWouldBe)
{
    constexpr std::size_t kPiece = 256 * 1024;
    // 524388 bytes, so reading takes two full pieces and a rest of 100 bytes. The filler is a
    // small a, which cannot form a tag together with the capitals of an inset.
    std::string page(2 * kPiece + 100, 'a');
    // Overwrites as many bytes as the inset has, so the page keeps its length and the inset begins
    // exactly at the given offset.
    page.replace(GetParam().at, GetParam().inset.size(), GetParam().inset);
    // The same text begins later here, behind the template, so one case tests two different
    // positions against the piece ends.
    std::string contents = kContentsTemplate + page;
    std::unique_ptr<LoadedPackage> loaded;
    ASSERT_TRUE(Load(BuildTestPackage({{"PackageIndex2.html", contents}, {"Big.html", page}}, 0), "p42", &loaded));
    // The cut comes before the substitution, so letters behind the zero can never form a tag.
    // Without a zero, find gives npos and substr takes the whole page.
    std::string expected = page.substr(0, page.find('\0'));
    ReplaceAllInPlace(expected, "AAAA", "p42");
    EXPECT_TRUE(Extracted("Big.html") == expected) << "size " << Extracted("Big.html").size();
    std::string expectedContents = contents.substr(0, contents.find('\0'));
    ReplaceAllInPlace(expectedContents, "REPLACEPRODUCTS", "<a href='Big.html' style='color:#0000ff'>Big</a><BR><BR>");
    ReplaceAllInPlace(expectedContents, "AAAA", "p42");
    EXPECT_TRUE(Extracted("PackageIndex2.html") == expectedContents);
    // Made again in memory, by the same code: the same bytes.
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->ContentsPage(1000, 1000) == expectedContents);
    EXPECT_TRUE(loaded->PageText("Big.html") == expected);
}

// A part still to come is not written at start; the package stays open,
// so its page is written on its day, as the start would have written it
// (a name given twice as its last entry), and the contents page is made
// again for any day.
TEST_F(PackageLoaderTest, PartsStillToComeAreWrittenOnlyWhenAsked)
{
    std::unique_ptr<LoadedPackage> loaded;
    const auto pages = Load(BuildTestPackage({kContents, kHelp, {"One.html", "one AAAA"}, {"Two.html", "first two"},
                                              kImage, {"Two.html", "last two AAAA"}, {"Notes.pdf", "%PDF"}},
                                             1),
                            "aff", &loaded);
    ASSERT_TRUE(pages && loaded);
    // A set, so the name stands once although the package has two entries for it.
    EXPECT_EQ(pages->heldBack, std::set<std::string>{"Two.html"}) << "the pdf is never written";
    EXPECT_EQ(Written(), (std::set<std::string>{"PackageIndex2.html", "help.html", "One.html", "zvzbgimage.gif"}));
    EXPECT_EQ(loaded->ContentsPage(1000, 1000), Extracted("PackageIndex2.html"));
    // With an interval of one day, One.html is due on day 0, the two Two.html entries on days 1
    // and 2 and Notes.pdf on day 3, so three days of 86400 seconds turn all of them into links.
    // Both Two.html entries are listed, though they lead to one file.
    EXPECT_EQ(loaded->ContentsPage(1000, 1000 + 3 * 86400),
              "<html><body>aff<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
              "<a href='Two.html' style='color:#0000ff'>Two</a><BR><BR>"
              "<a href='Two.html' style='color:#0000ff'>Two</a><BR><BR>"
              "<a href='Notes.pdf' style='color:#0000ff'>Notes</a><BR><BR></p></body></html>");
    EXPECT_EQ(loaded->PageText("Two.html"), "last two aff");
    EXPECT_TRUE(loaded->ExtractPage("Two.html"));
    EXPECT_EQ(Extracted("Two.html"), "last two aff");
    // The folder object has to know of the late file as well; finding it on disk alone would not
    // show that.
    EXPECT_TRUE(m_out->Wrote("Two.html"));
    // Only pages of the package are written.
    for (const char* other : {"Notes.pdf", "Three.html", "zvzbgimage.gif"})
        EXPECT_FALSE(loaded->ExtractPage(other)) << other;
    EXPECT_FALSE(fs::exists(m_dir.path() / "out" / "Three.html"));
    EXPECT_TRUE(messenger.shown.empty());
}

// Offsets are for Big.html; the contents page adds the template's 52 bytes.
// AffiliateTagAcrossAPieceEnd puts two letters on each side of the end. ProductsTagAcrossAPieceEnd
// aims at the contents page: 52 - 60 starts the tag 8 bytes before the end, leaving 7 of its 15
// letters for the next piece. TagOverlappingItsOwnStart has three letters before the end and four
// after: the right result is p42AAA, while a search begun afresh at the new piece would give
// AAAp42. In ZeroByteInTheSecondPiece the two AA pairs must not join across the zero.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LargePageTest,
    testing::Values(LargePageCase{"AffiliateTagAcrossAPieceEnd", 256 * 1024 - 2, "AAAA"},
                    LargePageCase{"TagRightAfterAPieceEnd", 256 * 1024, "AAAAA"},
                    LargePageCase{"ProductsTagAcrossAPieceEnd", 256 * 1024 - 60, "REPLACEPRODUCTSAA"},
                    LargePageCase{"ZeroByteInTheSecondPiece", 256 * 1024 + 7, std::string("AA\0AA", 5)},
                    LargePageCase{"TagOverlappingItsOwnStart", 256 * 1024 - 3, "AAAAAAA"}),
    [](const auto& info) { return std::string(info.param.name); });

// The link sits in an attribute with single quotes, so an apostrophe left as it is would end it
// early. The test cuts the link out at the next quote, decodes it as a browser would and expects
// the name of the extracted file. The visible text follows other rules: there only the & is
// written as an entity.
TEST_F(PackageLoaderTest, PartNamesThatBreakAttributesStillLinkTheirFile)
{
    const std::string name = "Tom's C++ & Q+A 100%.html";
    ASSERT_TRUE(Load(BuildTestPackage({kContents, {name, "part"}}, 0)));
    const std::string page = Extracted("PackageIndex2.html");
    const auto start = page.find("href='") + 6;
    const std::string href = page.substr(start, page.find('\'', start) - start);
    std::string decoded;
    for (std::size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%') {
            // The percent sign of the name has to be encoded itself: %25 is read as hexadecimal
            // 25, which is 37, the code of '%'. The loop then skips the two digits.
            decoded += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += href[i];
        }
    }
    EXPECT_EQ(decoded, name);
    EXPECT_EQ(Extracted(decoded), "part");
    EXPECT_NE(page.find(">Tom's C++ &amp; Q+A 100%</a>"), std::string::npos) << page;
}

// On Windows the files take the folder's access list (win32/).
#ifndef _WIN32
TEST_F(PackageLoaderTest, ExtractedFilesAreTheUsersOnly)
{
    ASSERT_TRUE(Load(BuildTestPackage({kContents, kImage})));
    for (const char* name : {"PackageIndex2.html", "zvzbgimage.gif"}) {
        struct stat st {};
        ASSERT_EQ(::stat((Out() + name).c_str(), &st), 0);
        // The mask keeps the bits for group and others: mode 0600 gives 0 and passes, 0644 gives
        // 0044 and fails.
        EXPECT_EQ(st.st_mode & 0077, 0u) << name;
    }
}
#endif

#ifdef _WIN32
// Names that Windows takes for another file (or for a device) pass the
// package check, which knows no Windows rules; the folder refuses them.
TEST_F(PackageLoaderTest, NamesWindowsTakesForAnotherFileAreNotWritten)
{
    // Taken as Windows paths, the first climbs out of the folder, the second names a stream inside
    // One.html, and the third is the null device in spite of its ending.
    for (const char* name : {"..\\planted.html", "One.html:planted.html", "NUL.html"}) {
        // Each refused load adds a message, so the list is emptied to leave just the one from this
        // round.
        messenger.shown.clear();
        EXPECT_FALSE(Load(BuildTestPackage({kContents, {name, "planted"}}))) << name;
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + Out() + name}) << name;
    }
    EXPECT_FALSE(fs::exists(m_dir.path() / "planted.html"));
    // The contents page stands before the refused file in the package and is written by then; this
    // refusal comes during extraction, not before it.
    EXPECT_EQ(Written(), std::set<std::string>{"PackageIndex2.html"});
}
#endif

TEST_F(PackageLoaderTest, ContentsPageWithoutTagIsRefused)
{
    EXPECT_FALSE(Load(BuildTestPackage({{"PackageIndex2.html", "<html></html>"}})));
    EXPECT_EQ(messenger.Errors(),
              std::vector<std::string>{"Cannot find REPLACEPRODUCTS tag in PackageIndex2.html page"});
}

// Open is given no messenger, so a missing file is first reported by LoadPackageFiles, which takes
// the path for its message from the PackageFile. The braces fill the settings in the order folder,
// affiliate id, acceptance, now.
TEST_F(PackageLoaderTest, UnreadableOwnFileIsReported)
{
    const auto package = BuildTestPackage({kContents});
    const std::string missing = m_dir.file("gone.bin");
    EXPECT_FALSE(LoadPackageFiles(messenger, package.table, PackageFile::Open(missing),
                                  PackageLoadSettings{m_out.get(), "AAAA", 0, 0}));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to read file: " + missing});
}

// The package is read through the file the first program opened: renamed
// or replaced on disk since, it still reads as the package that runs.
// (Windows renames no file that is open without delete sharing.)
#ifndef _WIN32
TEST_F(PackageLoaderTest, ReadsTheOpenFileWhateverItsPathNowHolds)
{
    const auto package = BuildTestPackage({kContents, {"One.html", "one"}});
    const std::string exe = m_dir.Write("course.bin", package.file);
    PackageFile opened = PackageFile::Open(exe);
    ASSERT_TRUE(opened.Valid());
    // From here on the path and the open file differ: a loader that opened course.bin again by
    // name would read the replacement text and fail.
    fs::rename(exe, m_dir.file("moved.bin"));
    m_dir.Write("course.bin", "not a package");
    const auto pages =
        LoadPackageFiles(messenger, package.table, opened, PackageLoadSettings{m_out.get(), "AAAA", 0, 0});
    ASSERT_TRUE(pages);
    EXPECT_EQ(Extracted("One.html"), "one");
    EXPECT_TRUE(messenger.shown.empty());
}
#endif

// A page that cannot be written is reported with its full path, unlike a picture, whose message
// names no file.
TEST_F(PackageLoaderTest, UnwritablePageIsReported)
{
    const auto package = BuildTestPackage({kContents});
    const std::string exe = m_dir.Write("course.bin", package.file);
    Block("PackageIndex2.html");
    EXPECT_FALSE(LoadPackageFiles(messenger, package.table, PackageFile::Open(exe), PackageLoadSettings{m_out.get(), "AAAA", 0, 0}));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + Out() + "PackageIndex2.html"});
}

// Pictures are copied beside the pages, so a failure there has to find its way back into the
// result of the load and still give a single message.
TEST_F(PackageLoaderTest, UnwritableImageIsReported)
{
    const auto package = BuildTestPackage({kImage, kContents});
    const std::string exe = m_dir.Write("course.bin", package.file);
    Block(kImage.name);
    EXPECT_FALSE(LoadPackageFiles(messenger, package.table, PackageFile::Open(exe), PackageLoadSettings{m_out.get(), "AAAA", 0, 0}));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to create temp files for package"});
}

// The folder keeps its last slash, so a file name can be appended directly. A path without a slash
// has no folder to give: the result is empty and one error is shown.
TEST(AppFolder, IsTheExecutablesFolder)
{
    RecordingMessenger messenger;
    EXPECT_EQ(GetAppFolder(messenger, "/opt/Course Files/Pond Life"), "/opt/Course Files/");
    EXPECT_TRUE(messenger.shown.empty());
    EXPECT_EQ(GetAppFolder(messenger, "bare"), "");
    EXPECT_EQ(messenger.Errors(),
              std::vector<std::string>{"Windows Error - cannot determine Marrowind file path \n\nHelp path is: bare"});
}

// Damaged and hostile packages: each is refused with one message and
// nothing is written.
struct RefusalCase {
    const char* name;
    // Changes the finished package in place, before Load writes it to disk.
    std::function<void(BuiltPackage&)> damage;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public PackageLoaderTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesBeforeWritingAnything)
{
    // The order matters: the cases address entries by index, and index 3 is One.html, the last
    // one.
    auto package = BuildTestPackage({kDummy, kContents, kImage, {"One.html", "one"}});
    GetParam().damage(package);
    EXPECT_FALSE(Load(package));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(Written().empty());
}

void SetEntryCount(BuiltPackage& p, std::uint32_t n)
{
    WriteHeaderWord(p.table, pkg::kEntryCountWord, n);
}

// The message shows which check refused the package. UnusedSlotChanged writes a byte straight into
// the table, leaving the stored checksum behind. OffsetPastTheEnd has size 0, so an empty file
// must lie inside the package too. SizePastTheEnd asks for 4 bytes where 3 are left. In
// SizeWrapsAround, 16 + 0xFFFFFFF8 is 8 in 32 bits, which would pass a check that simply adds
// offset and size. The name cases cover empty and dot names, names with a path, and 92 characters
// without an ending zero.
INSTANTIATE_TEST_SUITE_P(
    Packages, RefusalTest,
    testing::Values(
        RefusalCase{"StubAsShipped",
                    [](BuiltPackage& p) {
                        for (std::size_t i = 0; i < pkg::kDataSize; ++i)
                            p.table[i] = i % 100 == 99 ? 0 : static_cast<unsigned char>('0' + (i % 100 + 1) % 10);
                    },
                    "Stub not merged with any product files"},
        RefusalCase{"NoEntries", [](BuiltPackage& p) { SetEntryCount(p, 0); },
                    "There are no product files in the package"},
        RefusalCase{"UnusedSlotChanged", [](BuiltPackage& p) { p.table[pkg::kDataSize - 1] = 1; },
                    "Package data is corrupted - checksum mismatch"},
        RefusalCase{"MoreEntriesThanSlots", [](BuiltPackage& p) { SetEntryCount(p, 208); },
                    "Package data is corrupted - too many entries"},
        RefusalCase{"OffsetPastTheEnd",
                    [](BuiltPackage& p) { p.SetOffsetAndSize(3, static_cast<std::uint32_t>(p.file.size() + 1), 0); },
                    "Package data is corrupted - file data outside the package"},
        RefusalCase{"SizePastTheEnd",
                    [](BuiltPackage& p) { p.SetOffsetAndSize(3, static_cast<std::uint32_t>(p.file.size() - 3), 4); },
                    "Package data is corrupted - file data outside the package"},
        RefusalCase{"SizeWrapsAround",
                    [](BuiltPackage& p) { p.SetOffsetAndSize(3, 16, 0xFFFFFFF8u); },
                    "Package data is corrupted - file data outside the package"},
        RefusalCase{"EmptyName", [](BuiltPackage& p) { p.SetRawName(3, ""); },
                    "Package data is corrupted - invalid file name"},
        RefusalCase{"Dot", [](BuiltPackage& p) { p.SetRawName(3, "."); },
                    "Package data is corrupted - invalid file name"},
        RefusalCase{"DotDot", [](BuiltPackage& p) { p.SetRawName(3, ".."); },
                    "Package data is corrupted - invalid file name"},
        RefusalCase{"ParentPath", [](BuiltPackage& p) { p.SetRawName(3, "../escape.html"); },
                    "Package data is corrupted - invalid file name"},
        RefusalCase{"AbsolutePath", [](BuiltPackage& p) { p.SetRawName(3, "/tmp/escape.gif"); },
                    "Package data is corrupted - invalid file name"},
        RefusalCase{"Unterminated", [](BuiltPackage& p) { p.SetRawName(3, std::string(92, 'a')); },
                    "Package data is corrupted - invalid file name"}),
    [](const auto& info) { return std::string(info.param.name); });

// The permitted side of the limits above: 85 letters and .html make 90 characters, which still
// fit, and a size of 0 is valid as long as the offset lies inside the package.
TEST_F(PackageLoaderTest, NinetyCharacterNameAndEmptyFileAreFine)
{
    const std::string name = std::string(85, 'n') + ".html";
    const auto pages = Load(BuildTestPackage({kContents, {"empty.gif", ""}, {name, "long"}}));
    ASSERT_TRUE(pages);
    EXPECT_EQ(Extracted(name), "long");
    EXPECT_EQ(Extracted("empty.gif"), "");
}

} // namespace

} // namespace kv
