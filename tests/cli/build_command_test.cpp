/*
 * Runs the command line's build and check commands on real course folders in temporary directories
 * and examines what they leave behind. A test fills a course folder, sets BuildOptions, calls
 * RunBuild or RunCheck with a stub file and a current folder, then compares the exit code, both
 * output streams, the package as read by InspectPackage and the BrackenloomSettings.dat file in
 * the course folder. That settings file links one run to the next, so several suites build twice
 * from the same folder. Refusals are checked for their text and for leaving no package. The
 * table-driven suites share one fixture and keep their differences in small lambdas.
 */
#include "builder/app/cli/build_command.h"
#include "builder/app/core/advert_picture.h"
#include "builder/app/cli/cli_platform.h"
#include "builder/app/cli/package_inspection.h"
#include "builder/app/core/settings_file.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/page_layout.h"
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kv {

namespace fs = std::filesystem;

namespace {

// GoogleTest makes a new fixture for each test, so both temporary folders start empty. The
// parameterized suites below derive from this class to get the same folders and helpers.
class BuildCommand : public testing::Test {
protected:
    // The stub is written beside the course folders, not into one, so it is never taken for course
    // content.
    void SetUp() override { stubFile = work.Write("stub.bin", FakeStub()); }

    // Cuts an entry's bytes out of the package by the offset and size that InspectPackage reports.
    // A missing entry records a failure and yields an empty string; the test goes on, but it
    // cannot pass, even where the caller expects a text to be absent.
    std::string Stored(const std::string& package, const std::string& name)
    {
        const std::string bytes = ReadFileBytes(package);
        const auto report = InspectPackage({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        for (const auto& entry : report.entries)
            if (entry.name == name)
                return bytes.substr(entry.offset, entry.size);
        ADD_FAILURE() << "no entry " << name;
        return {};
    }

    // Keeps the order of the package, so comparing with a list also checks the order in which the
    // entries were stored.
    static std::vector<std::string> Names(const PackageReport& report)
    {
        std::vector<std::string> names;
        for (const auto& entry : report.entries)
            names.push_back(entry.name);
        return names;
    }

    // The file's bytes are gone once this returns, so the report must own whatever callers read
    // from it.
    static PackageReport Inspect(const std::string& package)
    {
        const std::string bytes = ReadFileBytes(package);
        return InspectPackage({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    }

    // Holds the course folders and serves as the current folder of most runs.
    TempDir work;
    // Receives the packages. It is separate because a package may not be saved in the course
    // folder, and because an empty folder here proves that a refused build wrote nothing.
    TempDir out;
    std::string stubFile;
};

// Follows one complete build from the example folder to the bytes in the package. The exact
// message text matters here: standard output carries just the package path, while progress and the
// parts list go to the error stream.
TEST_F(BuildCommand, BuildsTheArticleCourseIntoOnePackage)
{
    const std::string course = CopyExample(work, "article-course");
    BuildOptions options;
    options.folder = course;
    options.output = out.file("basics.exe");
    options.name = "Coursewright Basics";
    // One day between parts gives the days 0 to 5 for the six parts in the list below.
    options.days = "1";
    const BuildRun run = RunBuild(options, stubFile, work.path().string());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, out.file("basics.exe") + "\n");
    // The parts list closes every build.
    EXPECT_EQ(run.err, "Package created successfully\n"
                       "No advert link given: pages carry no advert\n"
                       "6 parts, one a day: 1 Getting Started (day 0), 2 Writing Articles (day 1), 3 Hard Wrapped "
                       "Text (day 2), 4 04 Pages And Pictures (day 3), 5 Markdown Articles (day 4), 6 Building And "
                       "Sharing (day 5)\n");
    const PackageReport report = Inspect(out.file("basics.exe"));
    EXPECT_TRUE(report.Sound());
    EXPECT_EQ(report.title, "Coursewright Basics");
    EXPECT_EQ(report.daysBetweenParts, 1u);
    // The same number is passed to RunBuild explicitly by the Windows builds further down, so the
    // id does not depend on the real time.
    EXPECT_EQ(report.packageId, 1780000000u);
    // The generated pages come first, then the parts in course order, then the pictures. The .txt
    // and .md articles become .html pages, while the ready-made .htm page keeps its name with the
    // leading number.
    EXPECT_EQ(Names(report), (std::vector<std::string>{"PackageIndex3.html", "PackageIndex2.html", "help.html",
                                                       "zvzbgimage.gif", "Getting Started.html",
                                                       "Writing Articles.html", "Hard Wrapped Text.html",
                                                       "04 Pages And Pictures.htm", "Markdown Articles.html",
                                                       "Building And Sharing.html", "course-road.gif",
                                                       "file-kinds.png"}));
    EXPECT_EQ(Stored(out.file("basics.exe"), "course-road.gif"), ReadFileBytes(course + "/course-road.gif"));
    EXPECT_EQ(Stored(out.file("basics.exe"), "file-kinds.png"), ReadFileBytes(course + "/file-kinds.png"));
    // A ready-made page is stored byte for byte, unlike the articles, which are converted.
    EXPECT_EQ(Stored(out.file("basics.exe"), "04 Pages And Pictures.htm"),
              ReadFileBytes(course + "/04 Pages And Pictures.htm"));
    // The link became a marked link; the hand-wrapped lines were joined.
    EXPECT_NE(Stored(out.file("basics.exe"), "Writing Articles.html")
                  .find("<a href=\"https://linkzxfrwpkf.example.com/\">https://example.com/</a>"),
              std::string::npos);
    // The Markdown article: its heading and the picture it shows.
    const std::string markdown = Stored(out.file("basics.exe"), "Markdown Articles.html");
    EXPECT_NE(markdown.find("<h2>What Markdown gives you</h2>"), std::string::npos);
    EXPECT_NE(markdown.find("<img src=\"file-kinds.png\""), std::string::npos);
    EXPECT_NE(Stored(out.file("basics.exe"), "Hard Wrapped Text.html")
                  .find("every line ends after about seventy characters, and an empty line"),
              std::string::npos);
    // The values used are kept in the folder, as the dialog keeps them.
    EXPECT_TRUE(fs::exists(course + "/BrackenloomSettings.dat"));
}

// One text file becomes five parts, named by number because there are no file names to take titles
// from. The author's name has to reach each part, and the placeholders and instructions of the
// example must be gone.
TEST_F(BuildCommand, SplitsTheSingleFileCourseAndFillsTheName)
{
    const std::string course = CopyExample(work, "single-file-course");
    BuildOptions options;
    options.folder = course;
    options.output = out.file("single.exe");
    options.name = "Single File Course";
    options.yourName = "Jane Author";
    const BuildRun run = RunBuild(options, stubFile, work.path().string());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const PackageReport report = Inspect(out.file("single.exe"));
    EXPECT_TRUE(report.Sound());
    EXPECT_EQ(Names(report), (std::vector<std::string>{"PackageIndex3.html", "PackageIndex2.html", "help.html",
                                                       "zvzbgimage.gif", "Part 1.html", "Part 2.html",
                                                       "Part 3.html", "Part 4.html", "Part 5.html"}));
    for (const char* part : {"Part 1.html", "Part 2.html", "Part 3.html", "Part 4.html", "Part 5.html"}) {
        const std::string page = Stored(out.file("single.exe"), part);
        // The positive check comes first: it shows that the page has content, so the checks for
        // absent text after it mean something.
        EXPECT_NE(page.find("Best wishes, Jane Author"), std::string::npos) << part;
        EXPECT_EQ(page.find("\"autoresponder code here\""), std::string::npos) << part; // the greeting
        EXPECT_EQ(page.find("\"your name here\""), std::string::npos) << part;
        EXPECT_EQ(page.find("You receive this course"), std::string::npos) << part; // the footer
        EXPECT_EQ(page.find("This was the last part"), std::string::npos) << part;
    }
    EXPECT_NE(Stored(out.file("single.exe"), "Part 3.html").find("This part was written by Jane Author"),
              std::string::npos);
}

// Three sources meet here: the name is in both file and options, the days and the author only in
// the file, and the hidden advert title has no option at all. The option wins for the name, the
// file fills in the rest, and the save afterwards must not lose what the command line cannot
// express.
TEST_F(BuildCommand, OptionsOverrideTheFolderSettingsWhichLoadWithoutAQuestion)
{
    const std::string course = CopyExample(work, "single-file-course");
    BuilderState saved;
    saved.ProductName = "Name From The File";
    saved.YourName = "File Author";
    saved.AdvertTitle = "hidden first advert";
    saved.DaysApart = "3";
    saved.AdvertLinkText2 = "Read More";
    const std::string settings = EncodeSettingsFile(saved);
    // Written into the copied folder before the build, since the build reads its settings from
    // there.
    work.Write("single-file-course/BrackenloomSettings.dat", settings);

    BuildOptions options;
    options.folder = course + "/course.txt"; // a file of the folder works like the folder
    options.output = out.file("x.exe");
    options.name = "Name From The Options";
    const BuildRun run = RunBuild(options, stubFile, work.path().string());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("previously built"), std::string::npos); // nobody was asked
    const PackageReport report = Inspect(out.file("x.exe"));
    EXPECT_EQ(report.title, "Name From The Options");
    // No days option was given, so the 3 can only have come from the file.
    EXPECT_EQ(report.daysBetweenParts, 3u);
    EXPECT_NE(Stored(out.file("x.exe"), "Part 1.html").find("File Author"), std::string::npos);

    // The file now holds what was built with, the hidden advert unchanged.
    BuilderState reread;
    // Reads the file again after the build, to see the merged values and not those stored at the
    // start.
    const std::string bytes = ReadFileBytes(course + "/BrackenloomSettings.dat");
    ASSERT_TRUE(DecodeSettingsFile({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, reread));
    EXPECT_EQ(reread.ProductName, "Name From The Options");
    EXPECT_EQ(reread.AdvertTitle, "hidden first advert");
    EXPECT_EQ(reread.AdvertLinkText2, "Read More");
}

// Without -o the package lands in the current folder, under the name ecourse.run for this
// platform. The folder option is relative as well, so both are resolved against the folder handed
// to RunBuild and not against that of the test process.
TEST_F(BuildCommand, WritesEcourseRunInTheCurrentFolderByDefault)
{
    CopyExample(work, "single-file-course");
    BuildOptions options;
    options.folder = "single-file-course"; // relative to the current folder
    options.name = "Default Output";
    const BuildRun second = RunBuild(options, stubFile, work.path().string());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, work.file("ecourse.run") + "\n");
    EXPECT_TRUE(fs::exists(work.file("ecourse.run")));
}

// Where a Windows package goes: ecourse.exe here, in a folder named by -o,
// or the file -o names.
struct WindowsOutputCase {
    const char* name;
    // No value means that -o was not given, which is different from an empty path.
    std::optional<std::string> output; // relative to the current folder
    const char* written;               // relative to the current folder
};

void PrintTo(const WindowsOutputCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WindowsBuild : public BuildCommand, public testing::WithParamInterface<WindowsOutputCase> {};

TEST_P(WindowsBuild, WritesAWindowsPackageFromTheWindowsStub)
{
    const WindowsOutputCase& c = GetParam();
    CopyExample(work, "article-course");
    // Created for all three cases. With \"packages\" it is an existing folder, so the default name
    // is added to it; with \"packages/basics.run\" it is merely the parent of the named file.
    fs::create_directory(work.file("packages"));
    const std::string windowsStubFile = work.Write("loftmere.exe", FakeWindowsStub());
    BuildOptions options;
    options.folder = "article-course";
    options.name = "For Windows";
    options.platform = "windows";
    options.output = c.output;
    // The Windows stub comes after the time in the parameter list, so the time has to be spelled
    // out here.
    const BuildRun run = RunBuild(options, stubFile, work.path().string(), 1780000000, windowsStubFile);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, work.file(c.written) + "\n");

    const std::string bytes = ReadFileBytes(work.file(c.written));
    const PackageReport report =
        InspectPackage({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    EXPECT_EQ(report.platform, PackagePlatform::Windows);
    EXPECT_TRUE(report.Sound()) << report.problems.front();
    EXPECT_EQ(report.title, "For Windows");
    ASSERT_FALSE(report.entries.empty());
    // The first entry starts exactly where the Windows stub ends, which shows that this stub and
    // not the other one opens the package.
    EXPECT_EQ(report.entries[0].offset, FakeWindowsStub().size());
}

// A name given with -o is kept as it is: basics.run does not turn into .exe, even for Windows.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsBuild,
    testing::Values(WindowsOutputCase{"default_name_here", std::nullopt, "ecourse.exe"},
                    WindowsOutputCase{"default_name_in_a_folder", "packages", "packages/ecourse.exe"},
                    WindowsOutputCase{"the_name_given", "packages/basics.run", "packages/basics.run"}),
    [](const auto& info) { return std::string(info.param.name); });

// RunBuild gets no Windows stub here. The refusal must come before anything is written, so neither
// a package nor a settings file may appear.
TEST_F(BuildCommand, ABuilderWithoutAWindowsStubRefusesWindowsInOneSentence)
{
    const std::string course = CopyExample(work, "article-course");
    BuildOptions options;
    options.folder = course;
    options.platform = "windows";
    options.output = out.file("course.exe");
    const BuildRun run = RunBuild(options, stubFile, work.path().string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "coursewright-cli: " + std::string(kNoWindowsStub) + "\n");
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_FALSE(fs::exists(course + "/BrackenloomSettings.dat"));
}

TEST_F(BuildCommand, SigningWithoutOsslsigncodeBuildsNothing)
{
    const std::string course = CopyExample(work, "article-course");
    const std::string windowsStubFile = work.Write("loftmere.exe", FakeWindowsStub());
    BuildOptions options;
    options.folder = course;
    options.platform = "windows";
    options.output = out.file("signed.exe");
    // The content is no real key file. The expected message is about the missing tool, so the tool
    // is looked for before the content could matter.
    options.signPkcs12 = work.Write("author.p12", "not read");
    std::ostringstream stdOut;
    std::ostringstream stdErr;
    StreamMessenger messenger(stdErr);
    FixedClock clock;
    // The null pointer stands where the quiet tests pass a stream for progress, so stdErr receives
    // nothing but messages.
    BuildEnvironment environment{messenger, clock, stdOut, nullptr, work.path().string()};
    // Points at a file that does not exist, so the result is the same on a machine that has
    // osslsigncode installed.
    environment.signTool = work.file("no-such-osslsigncode");
    // The callback gives the core its stubs. Both are plain files here, so each table says merged,
    // offset 0 and the length of the whole file. The second stub is taken only if the first was
    // accepted.
    const int exitCode = RunBuildCommand(options, environment, [&](CBuilderCore& core) {
        return core.TakeStubImage(CompilerTable{true, 0, static_cast<std::uint32_t>(fs::file_size(stubFile))},
                                  stubFile) &&
               core.TakeWindowsStubImage(
                   CompilerTable{true, 0, static_cast<std::uint32_t>(fs::file_size(windowsStubFile))},
                   windowsStubFile);
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(stdErr.str(), "coursewright-cli: Signing needs osslsigncode, which is not installed (Debian package "
                            "osslsigncode) - No package was written\n");
    EXPECT_EQ(stdOut.str(), "");
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_FALSE(fs::exists(course + "/BrackenloomSettings.dat"));
}

// Decodes the settings of a course folder. SourcePath is set before decoding, because a picture
// path stored relative to the folder is turned into a full path with its help; one test below
// decodes without it and gets the bare name.
BuilderState ReadSettings(const std::string& course)
{
    BuilderState reread;
    reread.SourcePath = course + "/a.txt";
    const std::string bytes = ReadFileBytes(course + "/BrackenloomSettings.dat");
    EXPECT_TRUE(DecodeSettingsFile({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, reread));
    return reread;
}

// Settings that stay true: what one run accepts and saves, the next run
// (with no options, perhaps from a moved folder) takes as it was typed.
struct StayTrueCase {
    const char* name;
    // Runs after the article and the default options are in place, so a case can add files or
    // override an option.
    std::function<void(const TempDir& work, BuildOptions& first)> setUp; // the folder is work/course
    // Runs before the folder may be renamed, so paths below work/course are still valid in it.
    std::function<void(const TempDir& work, const BuildRun& run, const BuilderState& saved)> check;
    // The default lets a case leave the field out.
    bool moveFolder = false; // the second run builds from work/moved
};

void PrintTo(const StayTrueCase& c, std::ostream* os) { *os << c.name; }

class SettingsThatStayTrue : public BuildCommand, public testing::WithParamInterface<StayTrueCase> {};

// Builds twice from one folder. The first run saves its values; the second gets only a folder and
// an output file, so even the course name must come from the settings. A value that was accepted
// once but stored in a form the next run refuses fails here.
TEST_P(SettingsThatStayTrue, TheNextRunTakesWhatThisOneSaved)
{
    const StayTrueCase& c = GetParam();
    work.Write("course/a.txt", "An article.");
    BuildOptions first;
    first.folder = work.file("course");
    first.output = out.file("first.run");
    first.name = "Stay True";
    c.setUp(work, first);
    const BuildRun run = RunBuild(first, stubFile, work.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Inspect(out.file("first.run")).Sound());
    // Must stay ahead of the rename below, because the checks look into work/course.
    c.check(work, run, ReadSettings(work.file("course")));

    std::string folder = work.file("course");
    // After the move a full path stored in the settings would point at a folder that is gone, so
    // the second build succeeds only if the picture was stored relative to the course.
    if (c.moveFolder) {
        fs::rename(folder, work.file("moved"));
        folder = work.file("moved");
    }
    BuildOptions second;
    second.folder = folder;
    second.output = out.file("second.run");
    const BuildRun again = RunBuild(second, stubFile, work.path().string());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // Refusals carry this prefix, so its absence shows that no stored value was complained about,
    // even when the build went through.
    EXPECT_EQ(again.err.find("coursewright-cli:"), std::string::npos) << again.err;
    // A failed second run has left no package to inspect; the failure is already recorded above.
    if (again.exitCode == 0) {
        EXPECT_TRUE(Inspect(out.file("second.run")).Sound());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsThatStayTrue,
    testing::Values(
        StayTrueCase{"PictureOutsideTheFolderIsCopiedIn",
                     [](const TempDir& w, BuildOptions& o) {
                         w.Write("ad.gif", "GIF89a pretend");
                         o.adImage = "ad.gif"; // relative to where the run started
                     },
                     [](const TempDir& w, const BuildRun& run, const BuilderState& saved) {
                         // Only the first 18 characters of the message are compared, so the test
                         // does not depend on how the paths are worded.
                         EXPECT_NE(run.err.find(PictureCopiedMessage(w.file("ad.gif"), "ad.gif").substr(0, 18)),
                                   std::string::npos)
                             << run.err;
                         EXPECT_EQ(ReadFileBytes(w.file("course/ad.gif")), "GIF89a pretend");
                         // ReadSettings completes the path with the course folder, so a full path
                         // is expected although the file holds a relative one.
                         EXPECT_EQ(saved.AdvertImagePath2, w.file("course/ad.gif"));
                     },
                     true},
        StayTrueCase{"PictureOfAnotherNameGetsANumberedCopy",
                     [](const TempDir& w, BuildOptions& o) {
                         w.Write("ad.gif", "GIF89a outside");
                         // The name is taken by a picture with other content, so it can be neither
                         // overwritten nor reused. The copy becomes ad-2.gif, and that is the name
                         // the settings must hold.
                         w.Write("course/ad.gif", "GIF89a inside, another picture");
                         o.adImage = w.file("ad.gif");
                     },
                     [](const TempDir& w, const BuildRun&, const BuilderState& saved) {
                         EXPECT_EQ(ReadFileBytes(w.file("course/ad.gif")), "GIF89a inside, another picture");
                         EXPECT_EQ(ReadFileBytes(w.file("course/ad-2.gif")), "GIF89a outside");
                         EXPECT_EQ(saved.AdvertImagePath2, w.file("course/ad-2.gif"));
                     }},
        StayTrueCase{"PictureInsideTheFolderIsStoredRelativeToIt",
                     [](const TempDir& w, BuildOptions& o) {
                         // The hex escape ends before the P, which is not a hex digit, so the
                         // string starts with the byte 0x89 and then PNG.
                         w.Write("course/ad.png", "\x89PNG pretend");
                         o.adImage = w.file("course/ad.png");
                     },
                     [](const TempDir& w, const BuildRun& run, const BuilderState&) {
                         // The picture already lies in the course folder, so no copy may be made
                         // or announced.
                         EXPECT_EQ(run.err.find("copied"), std::string::npos) << run.err;
                         const std::string bytes = ReadFileBytes(w.file("course/BrackenloomSettings.dat"));
                         // Searches the raw file for the temporary folder's path, which would show
                         // up whichever field had stored it.
                         EXPECT_EQ(bytes.find(w.path().string()), std::string::npos) << "an absolute path is stored";
                         BuilderState bare; // no course folder: the path as stored
                         ASSERT_TRUE(DecodeSettingsFile(
                             {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, bare));
                         EXPECT_EQ(bare.AdvertImagePath2, "ad.png");
                     },
                     true},
        StayTrueCase{"AdvertTextIsSavedAsTyped",
                     [](const TempDir&, BuildOptions& o) { o.adText = "Line one\r\nLine two"; },
                     [](const TempDir&, const BuildRun&, const BuilderState& saved) {
                         // The CR LF pair must survive saving and loading, without being reduced
                         // to LF or turned into markup.
                         EXPECT_EQ(saved.AdvertText2, "Line one\r\nLine two");
                     }},
        StayTrueCase{"DaysZeroIsNotSaved",
                     [](const TempDir& w, BuildOptions& o) {
                         BuilderState stored;
                         // Loading from an empty profile fills in the defaults. The temporary
                         // store lives until the end of this statement, which is as long as the
                         // call needs it.
                         LoadSettingsFromProfile(stored, *std::make_unique<NullProfileStore>());
                         stored.DaysApart = "3";
                         w.Write("course/BrackenloomSettings.dat", EncodeSettingsFile(stored));
                         // Zero is accepted for this build, but the 3 from the earlier settings
                         // must still be in the file afterwards.
                         o.days = "0";
                     },
                     [](const TempDir&, const BuildRun&, const BuilderState& saved) {
                         EXPECT_EQ(saved.DaysApart, "3");
                     }},
        StayTrueCase{"DaysZeroOnAFreshFolderKeepsTheDefault",
                     [](const TempDir&, BuildOptions& o) { o.days = "000"; },
                     [](const TempDir&, const BuildRun&, const BuilderState& saved) {
                         // \"000\" counts as zero too. With no earlier settings there is nothing
                         // to keep, so the default 1 is saved.
                         EXPECT_EQ(saved.DaysApart, "1");
                     }},
        StayTrueCase{"OtherDaysAreSaved", [](const TempDir&, BuildOptions& o) { o.days = "07"; },
                     [](const TempDir&, const BuildRun&, const BuilderState& saved) {
                         // Saved as typed: \"07\" is not shortened to \"7\".
                         EXPECT_EQ(saved.DaysApart, "07");
                     }}),
    [](const testing::TestParamInfo<StayTrueCase>& info) { return std::string(info.param.name); });

// Author text that would make a package its own viewer refuses: refused by
// name before anything is written; what is let through builds a package
// that inspect calls sound.
struct ViewerLimitCase {
    const char* name;
    std::function<void(const TempDir& work, BuildOptions& options)> setUp;
    // Compared as part of the error output, so it need not hold the whole message.
    std::string refusal; // "" when the package is to be built
};

void PrintTo(const ViewerLimitCase& c, std::ostream* os) { *os << c.name; }

class AuthorTextTheViewerTakes : public BuildCommand, public testing::WithParamInterface<ViewerLimitCase> {};

// Puts a space after each copy, including the last: \"ab\" twice gives \"ab ab \". The space keeps
// the copies apart as separate words.
std::string Times(std::string_view word, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::string(word) + " ";
    return text;
}

// Checks both sides of the limits: a refused text must leave no package at all, and an accepted
// one must give a package that the inspection finds sound. A limit set too loosely therefore fails
// as well as one set too tightly.
TEST_P(AuthorTextTheViewerTakes, IsRefusedByNameOrBuildsASoundPackage)
{
    const ViewerLimitCase& c = GetParam();
    work.Write("course/a.txt", "An article.");
    BuildOptions options;
    options.folder = work.file("course");
    options.output = out.file("limit.run");
    options.name = "Limits";
    // With a link, so that the advert's text reaches the pages.
    options.adLink = "shop.example";
    c.setUp(work, options);
    const BuildRun run = RunBuild(options, stubFile, work.path().string());
    if (c.refusal.empty()) {
        // Stops here if the build failed, because there would be no package for the inspection
        // below.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const PackageReport report = Inspect(out.file("limit.run"));
        EXPECT_TRUE(report.Sound()) << (report.problems.empty() ? "" : report.problems.front());
        return;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Package created"), std::string::npos);
    // The refusal has to come before the output file is created, not after a package has been
    // started.
    EXPECT_TRUE(fs::is_empty(out.path())) << "a package was written";
}

// 15 tags in the advert text still build and 16 are refused. The limit covers title and text
// together: 9 in the title and 8 in the text are each below it, but their sum of 17 is not, and
// the message then names the title with its own count of 9.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthorTextTheViewerTakes,
    testing::Values(
        ViewerLimitCase{"FifteenTagsInTheAdvertText",
                        [](const TempDir&, BuildOptions& o) { o.adText = Times("REPLACEPRODUCTS", 15); }, ""},
        ViewerLimitCase{"SixteenTagsInTheAdvertText",
                        [](const TempDir&, BuildOptions& o) { o.adText = Times("REPLACEPRODUCTS", 16); },
                        "The Ad text holds the word REPLACEPRODUCTS 16 times"},
        ViewerLimitCase{"TagsSpreadOverTheTitleAndText",
                        [](const TempDir&, BuildOptions& o) {
                            o.adTitle = Times("REPLACEPRODUCTS", 9);
                            o.adText = Times("REPLACEPRODUCTS", 8);
                        },
                        "The Ad title holds the word REPLACEPRODUCTS 9 times"},
        ViewerLimitCase{"ZeroByteInAStoredSiteName",
                        [](const TempDir& w, BuildOptions&) {
                            BuilderState stored;
                            LoadSettingsFromProfile(stored, *std::make_unique<NullProfileStore>());
                            // The length is given because the literal holds a zero byte: 4 + 1 + 4
                            // = 9 characters. Without it the string would end after \"Site\".
                            stored.WebName = std::string("Site\0name", 9);
                            stored.WebLink = "example.org";
                            w.Write("course/BrackenloomSettings.dat", EncodeSettingsFile(stored));
                        },
                        "The Site name holds a zero byte"}),
    [](const testing::TestParamInfo<ViewerLimitCase>& info) { return std::string(info.param.name); });

// The advert block needs a link to lead somewhere: without one (nothing, or
// the bare "http://") no page carries it and the build says so once.
struct AdvertLinkCase {
    const char* name;
    std::string layout;
    std::string link;
    // Whether the pages are expected to show the advert; the note about a missing link is expected
    // exactly when this is false.
    bool advert;
};

class AdvertLinkBuild : public BuildCommand, public testing::WithParamInterface<AdvertLinkCase> {};

// The advert's text and link text are filled in for all cases, so the link alone decides whether
// the block appears. Both a text and a Markdown article are built, because the advert has to reach
// pages made from either.
TEST_P(AdvertLinkBuild, PagesCarryTheAdvertOnlyWithALink)
{
    const AdvertLinkCase& c = GetParam();
    work.Write("course/a.txt", "An article.");
    work.Write("course/b.md", "# B\n\nMarkdown.");
    BuildOptions options;
    options.folder = work.file("course");
    options.output = out.file("advert.exe");
    options.name = "Advert";
    options.adText = "Fresh honey";
    options.adLinkText = "Show Me The Details";
    options.adLink = c.link;
    options.layout = c.layout;
    const BuildRun run = RunBuild(options, stubFile, work.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Read back from the package, which shows that the layout option was really used and the case
    // did not fall back to the other layout.
    EXPECT_EQ(LayoutName(Inspect(out.file("advert.exe")).layout.value()), c.layout);
    const std::string note = "No advert link given: pages carry no advert\n";
    // Then the list of parts.
    const std::string made = "Package created successfully\n" + (c.advert ? std::string() : note);
    // The beginning and the rest are compared separately, which together fixes the whole output:
    // the note stands once, between the success line and the parts list, or not at all.
    EXPECT_EQ(run.err.substr(0, made.size()), made);
    EXPECT_EQ(run.err.substr(made.size()), "2 parts, one a day: 1 A (day 0), 2 B (day 1)\n");
    for (const char* page : {"A.html", "B.html", "PackageIndex2.html"}) {
        const std::string bytes = Stored(out.file("advert.exe"), page);
        // Comparing the search result with the flag covers both directions: the text must be there
        // with a link and must be missing without one.
        EXPECT_EQ(bytes.find("Fresh honey") != std::string::npos, c.advert) << page;
        EXPECT_EQ(bytes.find("Show Me The Details") != std::string::npos, c.advert) << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AdvertLinkBuild,
                         testing::Values(AdvertLinkCase{"NoLink", "classic", "", false},
                                         AdvertLinkCase{"BareScheme", "classic", "http://", false},
                                         AdvertLinkCase{"Link", "classic", "shop.example", true},
                                         AdvertLinkCase{"ModernNoLink", "modern", "", false},
                                         AdvertLinkCase{"ModernBareScheme", "modern", "http://", false},
                                         AdvertLinkCase{"ModernLink", "modern", "shop.example", true}),
                         [](const testing::TestParamInfo<AdvertLinkCase>& info) { return std::string(info.param.name); });

// The sheet is recognised by being in the course folder; no option mentions it. Pages made by the
// build link to it, while a page the author wrote stays as it is, even though it has a head that
// could take the link.
TEST_F(BuildCommand, ACourseStyleSheetIsLinkedFromEveryGeneratedPage)
{
    work.Write("course/a.txt", "An article.");
    work.Write("course/b.md", "Markdown.");
    work.Write("course/course.css", "body { color: green }");
    work.Write("course/own.html", "<html><head></head><body>Mine</body></html>");
    // Both builds use the same folder, so the second finds the settings saved by the first; its
    // own layout option has to win over them.
    for (const char* layout : {"classic", "modern"}) {
        BuildOptions options;
        options.folder = work.file("course");
        options.output = out.file(std::string(layout) + ".exe");
        options.name = "Styled";
        options.layout = layout;
        const BuildRun run = RunBuild(options, stubFile, work.path().string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* page : {"A.html", "B.html", "PackageIndex2.html", "help.html"})
            EXPECT_NE(Stored(options.output.value(), page).find("href=\"course.css\">"), std::string::npos)
                << layout << " " << page;
        EXPECT_EQ(Stored(options.output.value(), "own.html"), "<html><head></head><body>Mine</body></html>");
        EXPECT_EQ(Stored(options.output.value(), "course.css"), "body { color: green }");
    }
}

// Folders the build must refuse: the message on the error stream, exit code
// 1, and no package.
struct RefusalCase {
    const char* name;
    // The folder is passed by reference, so a case can point the build at a different one, for
    // instance one that does not exist.
    std::function<void(const TempDir& work, std::string& folder, BuildOptions& options)> setUp;
    std::string message; // the whole message, or its start
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class BuildRefusals : public BuildCommand, public testing::WithParamInterface<RefusalCase> {};

// One character over the 90 of the case below. The limit for .txt is 89, since the page made from
// it ends in .html and is one character longer.
const std::string kLongName = std::string(87, 'n') + ".txt"; // 91 characters

TEST_P(BuildRefusals, ShowsTheMessageAndWritesNoPackage)
{
    const RefusalCase& c = GetParam();
    std::string folder = work.file("course");
    fs::create_directory(folder);
    BuildOptions options;
    options.name = "Refused";
    options.output = out.file("refused.exe");
    // Runs before the folder is copied into the options, because the case may have replaced it.
    c.setUp(work, folder, options);
    options.folder = folder;

    const BuildRun run = RunBuild(options, stubFile, work.path().string());

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // Only the start is compared: the message for a missing folder goes on with text the case does
    // not spell out.
    EXPECT_TRUE(run.err.starts_with("coursewright-cli: " + c.message)) << run.err;
    // One newline means one line, so a refusal is neither repeated nor followed by a parts list.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "not one line: " << run.err;
    EXPECT_EQ(run.err.find("Package created"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(out.path())) << "a package was written";
    // Only a written package is followed by the settings file.
    EXPECT_FALSE(fs::exists(folder + "/BrackenloomSettings.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildRefusals,
    testing::Values(
        RefusalCase{"folder_without_a_file",
                    [](const TempDir& w, std::string&, BuildOptions&) { fs::create_directory(w.file("course/sub")); },
                    "Please select the files to be included in the package"},
        RefusalCase{"markdown_over_the_size_limit",
                    [](const TempDir& w, std::string&, BuildOptions&) {
                        // 3 MiB of plain letters, clearly above the limit of 2 MB. There is
                        // nothing else wrong with the article, so its size alone must cause the
                        // refusal.
                        w.Write("course/huge.md", std::string(3 * 1024 * 1024, 'a'));
                    },
                    "Markdown article \"huge.md\" is larger than 2 MB - Please split it into smaller articles"},
        RefusalCase{"markdown_with_too_many_brackets",
                    [](const TempDir& w, std::string&, BuildOptions&) {
                        std::string text;
                        // Each copy holds two opening brackets, so this makes 200000 in one
                        // paragraph against a limit of 1000. The text is about 600 KB, under the
                        // size limit, so the bracket check has to catch it.
                        for (int i = 0; i < 100000; ++i)
                            text += "![[]()";
                        w.Write("course/hostile.md", text);
                    },
                    "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                    " - Please split the paragraph"},
        RefusalCase{"unsupported_pdf",
                    [](const TempDir& w, std::string&, BuildOptions&) {
                        // The valid article makes sure that the PDF is the reason for the refusal
                        // and not an empty course.
                        w.Write("course/a.txt", "An article.");
                        w.Write("course/notes.pdf", "%PDF");
                    },
                    "The folder should only contain text/HTML files and optionally image files - File "
                    "\"notes.pdf\" is not a supported file type"},
        RefusalCase{"name_over_90_characters",
                    [](const TempDir& w, std::string&, BuildOptions&) {
                        w.Write("course/a.txt", "An article.");
                        w.Write("course/" + kLongName, "Another.");
                    },
                    "The name of file \"" + kLongName + "\" is too long (max 89 characters for a .txt file)"},
        RefusalCase{"package_inside_the_course_folder",
                    [](const TempDir& w, std::string&, BuildOptions& o) {
                        w.Write("course/a.txt", "An article.");
                        // The detour through \"..\" names the course folder in a different
                        // spelling, so comparing the paths as plain text would not notice that the
                        // package lands inside it.
                        o.output = w.file("course/../course/inside.exe");
                    },
                    "You cannot save the package .exe file in the folder that holds the original package "
                    "files - Please save the package .exe file somewhere else"},
        RefusalCase{"missing_folder",
                    [](const TempDir& w, std::string& folder, BuildOptions&) { folder = w.file("no-such-folder"); },
                    "Unable to scan folder - "},
        RefusalCase{"no_course_name",
                    [](const TempDir& w, std::string&, BuildOptions& o) {
                        w.Write("course/a.txt", "An article.");
                        // Blanks alone count as no name.
                        o.name = "   ";
                    },
                    "Please enter a name for the package"},
        RefusalCase{"days_over_999",
                    [](const TempDir& w, std::string&, BuildOptions& o) {
                        w.Write("course/a.txt", "An article.");
                        // The smallest value above the limit.
                        o.days = "1000";
                    },
                    "Days Between Parts value cannot exceed 999"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The folder's settings file across runs: a run that fails leaves it as it
// was, the values taken from it are named, a refusal of one of them names
// the option that changes it, and --fresh leaves the file unread.
struct SettingsRunCase {
    const char* name;
    // An empty function means that the folder has no settings file before the first run.
    std::function<void(BuilderState& stored)> store; // the file before the first run; none when empty
    std::function<void(BuildOptions& first)> firstOptions;
    int firstExitCode;
    // Takes the path of the settings file, because the messages quote it and it is known only once
    // the temporary folder exists.
    std::function<std::vector<std::string>(const std::string& settingsFile)> firstErr; // the lines of stderr
    // The second run gets a folder, an output file and a name, but no option that could replace a
    // bad stored value.
    bool secondRunWithoutOptionsBuilds; // a plain run after the first one
};

void PrintTo(const SettingsRunCase& c, std::ostream* os) { *os << c.name; }

class FolderSettingsAcrossRuns : public BuildCommand, public testing::WithParamInterface<SettingsRunCase> {};

// getline drops the newline and adds no empty line for one at the end: \"a\\nb\\n\" gives two
// lines and an empty text gives none. Comparing lists makes a failure point at the line that
// differs.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs a build that may fail, then a plain one. The first must leave the settings untouched if it
// fails, and the second shows whether the folder can still be built. A value that was refused but
// saved anyway would break the second run.
TEST_P(FolderSettingsAcrossRuns, OnlyAWrittenPackageIsRemembered)
{
    const SettingsRunCase& c = GetParam();
    const std::string course = work.file("course");
    work.Write("course/a.txt", "An article.");
    const std::string settingsFile = course + "/BrackenloomSettings.dat";
    if (c.store) {
        BuilderState stored;
        // Starts from the defaults, so that a case changes one or two values and the rest stay
        // ordinary. The name set next can still be replaced by the case.
        LoadSettingsFromProfile(stored, *std::make_unique<NullProfileStore>());
        stored.ProductName = "Stored Name";
        c.store(stored);
        work.Write("course/BrackenloomSettings.dat", EncodeSettingsFile(stored));
    }
    // A word in place of the content lets the comparison after the run treat a missing file like
    // any other state, so a file newly created by a failed run is noticed too.
    const std::string before = fs::exists(settingsFile) ? ReadFileBytes(settingsFile) : "<none>";

    BuildOptions first;
    first.folder = course;
    first.output = out.file("first.exe");
    c.firstOptions(first);
    const BuildRun run = RunBuild(first, stubFile, work.path().string());
    EXPECT_EQ(run.exitCode, c.firstExitCode);
    EXPECT_EQ(Lines(run.err), c.firstErr(settingsFile));
    // The command line has no Browse button, so messages that mention one must have been reworded.
    EXPECT_EQ(run.err.find("Browse"), std::string::npos);
    if (run.exitCode != 0) {
        EXPECT_EQ(fs::exists(settingsFile) ? ReadFileBytes(settingsFile) : "<none>", before);
    }

    BuildOptions second;
    second.folder = course;
    second.output = out.file("second.exe");
    // A name is given because a folder without settings has none to offer, and the lack of a name
    // would be refused for a reason the case is not about.
    second.name = "Second Run";
    const BuildRun again = RunBuild(second, stubFile, work.path().string());
    EXPECT_EQ(again.exitCode == 0, c.secondRunWithoutOptionsBuilds) << again.err;
}

const std::string kCliPrefix = "coursewright-cli: ";

// A value is named only if it came from the file and was used: the stored name is missing from the
// list when an option replaced it. A refusal adds a second line telling which option changes the
// value, or just --fresh where no option exists, as for the hidden first advert image. After the
// --fresh run a plain run builds as well, although 1000 days had been stored, because the
// successful build replaced the file.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderSettingsAcrossRuns,
    testing::Values(
        SettingsRunCase{"DaysOver999DoNotPoisonTheFolder", {},
                        [](BuildOptions& o) {
                            o.name = "First";
                            o.days = "1000";
                        },
                        1, [](const std::string&) {
                            return std::vector<std::string>{kCliPrefix + "Days Between Parts value cannot exceed 999"};
                        },
                        true},
        SettingsRunCase{"MissingAdvertImageDoesNotPoisonTheFolder", {},
                        [](BuildOptions& o) {
                            o.name = "First";
                            // The path does not exist, so the build fails on it. It must not be
                            // saved, or the second run, which names no picture, would fail on it
                            // too.
                            o.adImage = "/missing.gif";
                        },
                        1, [](const std::string&) {
                            return std::vector<std::string>{
                                kCliPrefix + "Ad 2 image file: /missing.gif does not exist. - Use --ad-image to "
                                             "choose another image, or --ad-image \"\" for none"};
                        },
                        true},
        SettingsRunCase{"ValuesTakenFromTheFileAreNamed",
                        [](BuilderState& s) {
                            s.DaysApart = "5";
                            // Together with the days this gives two \"From\" lines, in the order
                            // in which they are expected below, which is not the order in which
                            // they are set here.
                            s.YourName = "Ann";
                        },
                        [](BuildOptions& o) { o.name = "From The Options"; }, 0,
                        [](const std::string& file) {
                            return std::vector<std::string>{"From " + file + ": YourName \"Ann\"",
                                                            "From " + file + ": DaysApart \"5\"",
                                                            "Package created successfully",
                                                            "No advert link given: pages carry no advert",
                                                            "1 part: 1 A (day 0)"};
                        },
                        true},
        SettingsRunCase{"StoredValueRefusedNamesItsOption",
                        [](BuilderState& s) { s.DaysApart = "1000"; }, [](BuildOptions&) {}, 1,
                        [](const std::string& file) {
                            return std::vector<std::string>{
                                "From " + file + ": ProductName \"Stored Name\"",
                                "From " + file + ": DaysApart \"1000\"",
                                kCliPrefix + "Days Between Parts value cannot exceed 999",
                                kCliPrefix + "DaysApart comes from " + file +
                                    "; --days changes it, --fresh ignores the file"};
                        },
                        false},
        SettingsRunCase{"StoredHiddenAdvertImageNamesFresh",
                        [](BuilderState& s) { s.AdvertImagePath = "/nowhere/old.gif"; },
                        [](BuildOptions&) {}, 1,
                        [](const std::string& file) {
                            return std::vector<std::string>{
                                "From " + file + ": ProductName \"Stored Name\"",
                                "From " + file + ": AdvertImage \"/nowhere/old.gif\"",
                                kCliPrefix + "Ad 1 image file: /nowhere/old.gif does not exist.",
                                kCliPrefix + "AdvertImage comes from " + file + "; --fresh ignores the file"};
                        },
                        false},
        SettingsRunCase{"FreshIgnoresTheFile",
                        [](BuilderState& s) { s.DaysApart = "1000"; },
                        [](BuildOptions& o) {
                            // The stored 1000 days would be refused, so the build succeeds only if
                            // the file is really left unread.
                            o.fresh = true;
                            o.name = "Fresh";
                        },
                        0,
                        [](const std::string&) {
                            return std::vector<std::string>{"Package created successfully",
                                                            "No advert link given: pages carry no advert", "1 part: 1 A (day 0)"};
                        },
                        true}),
    [](const testing::TestParamInfo<SettingsRunCase>& info) { return std::string(info.param.name); });

// --quiet drops the progress and the success message, never an error; the
// package's path is still the output.
struct QuietCase {
    const char* name;
    bool quiet;
    bool refused; // the course folder holds an unsupported file
    std::string err;
    // Expected ahead of err, because gathering the files comes before any result.
    std::string progress;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class BuildQuiet : public BuildCommand, public testing::WithParamInterface<QuietCase> {};

// Calls RunBuildCommand directly, since the test needs to hand over a progress stream of its own.
TEST_P(BuildQuiet, SilencesOnlyProgressAndSuccess)
{
    const QuietCase& c = GetParam();
    work.Write("course/a.txt", "An article.");
    if (c.refused)
        work.Write("course/notes.pdf", "%PDF");
    BuildOptions options;
    options.folder = work.file("course");
    options.output = out.file("quiet.exe");
    options.name = "Quiet";
    options.quiet = c.quiet;
    std::ostringstream stdOut, stdErr;
    StreamMessenger messenger(stdErr);
    FixedClock clock;
    // Progress and messages share one stream, so the comparison at the end also fixes their order.
    BuildEnvironment environment{messenger, clock, stdOut, &stdErr, work.path().string()};
    const auto size = static_cast<std::uint32_t>(fs::file_size(stubFile));
    const int exitCode = RunBuildCommand(options, environment, [&](CBuilderCore& core) {
        // The stub lies in a file of its own, so the table gives offset 0 and the file's full
        // size.
        return core.TakeStubImage(CompilerTable{true, 0, size}, stubFile);
    });

    EXPECT_EQ(exitCode, c.refused ? 1 : 0);
    // The path is printed with and without --quiet, so a script can rely on it; a refused build
    // prints nothing there.
    EXPECT_EQ(stdOut.str(), c.refused ? "" : out.file("quiet.exe") + "\n");
    EXPECT_EQ(stdErr.str(), c.progress + c.err);
}

// Quiet also drops the advert note and the parts list, so a successful quiet run leaves the error
// stream empty. In the refused case the single error line remains.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildQuiet,
    testing::Values(QuietCase{"talkative", false, false,
                              "Package created successfully\nNo advert link given: pages carry no advert\n1 part: 1 A (day 0)\n",
                              "Gathering 1 file...\n"},
                    QuietCase{"quiet", true, false, "", ""},
                    QuietCase{"quiet_still_shows_the_error", true, true,
                              "coursewright-cli: The folder should only contain text/HTML files and optionally "
                              "image files - File \"notes.pdf\" is not a supported file type\n",
                              ""}),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

// Left-out files are reported but do not stop the build, unlike an unsupported type such as a PDF.
// The notes come in sorted order, whatever the order in which the files were created.
TEST_F(BuildCommand, NamesTheFilesItLeavesOut)
{
    work.Write("course/a.txt", "An article.");
    for (const char* name : {"draft.bak", "a.txt~", ".DS_Store"})
        work.Write(std::string("course/") + name, "not content");
    // Lies in a sub-folder, so it is neither packed nor mentioned in the output.
    work.Write("course/.git/HEAD", "ref: refs/heads/main");
    BuildOptions options;
    options.folder = work.file("course");
    options.output = out.file("skips.exe");
    options.name = "Skips";
    const BuildRun run = RunBuild(options, stubFile, work.path().string());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "Skipped \".DS_Store\" (hidden file)\n"
                       "Skipped \"a.txt~\" (editor backup)\n"
                       "Skipped \"draft.bak\" (editor backup)\n"
                       "Package created successfully\n"
                       "No advert link given: pages carry no advert\n"
                       "1 part: 1 A (day 0)\n");
    EXPECT_EQ(Names(Inspect(out.file("skips.exe"))),
              (std::vector<std::string>{"PackageIndex3.html", "PackageIndex2.html", "help.html", "zvzbgimage.gif",
                                        "A.html"}));
}

TEST_F(BuildCommand, TheSourceFolderIsRefusedOnceNotAskedForever)
{
    work.Write("course/a.txt", "An article.");
    BuildOptions options;
    options.folder = work.file("course");
    options.name = "Refused";
    // The current folder is the course itself and no output is given, so the default place for the
    // package is one that must be refused.
    const BuildRun run = RunBuild(options, stubFile, work.file("course")); // default output lands in the folder
    EXPECT_EQ(run.exitCode, 1);
    std::size_t count = 0;
    // Counts how often the message occurs, going on one character after each hit. With nobody to
    // choose another file, asking again would only repeat the same answer, so exactly one is
    // expected.
    for (std::size_t at = run.err.find("You cannot save"); at != std::string::npos;
         at = run.err.find("You cannot save", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(fs::exists(work.file("course/ecourse.exe")));
}

// "check": each finding with its file and line, on standard error; the
// parts list on standard output; nothing left anywhere.
struct CheckCase {
    const char* name;
    // Pairs of file name and content; a name may contain a sub-folder.
    std::vector<std::pair<std::string, std::string>> files; // inside work/course
    // Empty when the course is clean, which also decides the exit code expected with --strict.
    std::vector<std::string> warnings;                       // the lines of stderr
    std::string parts;                                       // stdout
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckCommand : public BuildCommand, public testing::WithParamInterface<CheckCase> {};

// Checks the same course twice. Findings are mere warnings the first time and leave the exit code
// at 0; with --strict the same findings make it 1, while a clean course still gives 0.
TEST_P(CheckCommand, TellsEachFindingWithFileAndLine)
{
    const CheckCase& c = GetParam();
    for (const auto& [name, text] : c.files)
        work.Write("course/" + name, text);
    // The folder is listed before the check runs, so the list can be compared with the one taken
    // afterwards.
    const auto before = fs::directory_iterator(work.file("course"));
    std::vector<std::string> names;
    for (const auto& entry : before)
        names.push_back(entry.path().filename().string());
    BuildOptions options;
    options.folder = work.file("course");
    // No name and no output are set: a check needs neither.
    const BuildRun run = RunCheck(options, stubFile, work.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.err), c.warnings);
    EXPECT_EQ(run.out, c.parts + "\n");
    // Nothing written: no settings file, no package.
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(work.file("course")))
        after.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names);

    options.strict = true;
    const BuildRun strict = RunCheck(options, stubFile, work.path().string());
    EXPECT_EQ(strict.exitCode, c.warnings.empty() ? 0 : 1) << strict.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckCommand,
    testing::Values(
        CheckCase{"CleanCoursePrintsOnlyThePartsList",
                  {{"01_start.md", "# Getting Started\n\nOn to [the roots](02_roots.txt).\n"},
                   {"02_roots.txt", "Roots\r\n\r\nSee <a href=\"01_start.md#top\">the start</a>.\r\n"},
                   {"03 Page.htm", "<html><body><img src=\"jar.png\"></body></html>"},
                   {"jar.png", "\x89PNG pretend"}},
                  {},
                  "3 parts, one a day: 1 Start (day 0), 2 Roots (day 1), 3 03 Page (day 2)"},
        CheckCase{"LinkToNoFile",
                  {{"01_start.md", "# Start\n\nText.\n\nOn to [the end](09_end.md).\n"}},
                  {"warning: 01_start.md:5: the link to \"09_end.md\" leads to no file of the course"},
                  "1 part: 1 Start (day 0)"},
        CheckCase{"PictureOfNoFile",
                  {{"01_start.md", "# Start\n\n![A jar](missing.png)\n"}},
                  {"warning: 01_start.md:3: the picture \"missing.png\" is no file of the course"},
                  "1 part: 1 Start (day 0)"},
        CheckCase{"PictureOfAnotherCase",
                  {{"01_start.md", "# Start\n\n![A jar](jar.png)\n"}, {"Jar.png", "\x89PNG"}},
                  {"warning: 01_start.md:3: the picture \"jar.png\" is no file of the course (the course has "
                   "\"Jar.png\": letter case counts)"},
                  "1 part: 1 Start (day 0)"},
        CheckCase{"PictureInASubFolder",
                  {{"01_start.md", "# Start\n\n![A jar](images/jar.png)\n"}, {"images/jar.png", "\x89PNG"}},
                  {"warning: 01_start.md:3: \"images/jar.png\" lies in a sub-folder, which the build does not read: "
                   "put the file beside the articles and name it without the folder"},
                  "1 part: 1 Start (day 0)"},
        CheckCase{"LinkInAReadyMadePage",
                  {{"01 Start.htm", "<html>\n<body>\n<a href='gone.html'>x</a>\n</body></html>"}},
                  {"warning: 01 Start.htm:3: the link to \"gone.html\" leads to no file of the course"},
                  "1 part: 1 01 Start (day 0)"},
        CheckCase{"LinkInATextArticle",
                  {{"a.txt", "A\r\n\r\nLine two\r\n<A HREF=gone.txt>x</A>\r\n"}},
                  {"warning: a.txt:4: the link to \"gone.txt\" leads to no file of the course"},
                  "1 part: 1 A (day 0)"},
        CheckCase{"OtherSitesAndFragmentsAreNotFiles",
                  {{"01_start.md", "# Start\n\n[a](https://example.org/x.md) [b](#top) [c](mailto:a@b.c)\n"
                                   "`[d](code.md)`\n\n```\n[e](fenced.md)\n```\n"}},
                  {},
                  "1 part: 1 Start (day 0)"},
        CheckCase{"FootnotesTablesAndTasksAreNotFiles",
                  {{"01_start.md", "# Start\n\nPrune[^1] in [spring][^why].\n\n| Tool | Use |\n|---|:-:|\n"
                                   "| [saw](#saw) | big cuts |\n\n- [ ] sharpen\n- [x] oil\n\n"
                                   "[^1]: Or late winter, see [the roots](gone.md).\n[^why]: Sap.\n"}},
                  {"warning: 01_start.md:12: the link to \"gone.md\" leads to no file of the course"},
                  "1 part: 1 Start (day 0)"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Authors link to their source files, but the package holds pages under other names, so the build
// has to rewrite such links. The course covers Markdown, text and ready-made pages as targets,
// plus one file that does not exist.
TEST_F(BuildCommand, LinksBetweenArticlesByFileNameLeadToTheirPages)
{
    work.Write("course/01_start.md", "# Start\n\n[next](02_next.md#top) [roots](03_roots.txt) "
                                     "[page](04%20Page.htm) [gone](05_gone.md)\n");
    work.Write("course/02_next.md", "# Next\n\nText.\n");
    work.Write("course/03_roots.txt", "Roots\r\n\r\nBack to <a href=\"01_start.md\">the start</a>.\r\n");
    work.Write("course/04 Page.htm", "<html><body>A page.</body></html>");
    BuildOptions options;
    options.folder = work.file("course");
    options.output = out.file("links.run");
    options.name = "Links";
    // Two days between parts give the days 0, 2, 4 and 6 in the list below.
    options.days = "2";
    const BuildRun run = RunBuild(options, stubFile, work.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.err),
              (std::vector<std::string>{
                  "warning: 01_start.md:3: the link to \"05_gone.md\" leads to no file of the course",
                  "Package created successfully",
                  "No advert link given: pages carry no advert",
                  "4 parts, one every 2 days: 1 Start (day 0), 2 Next (day 2), 3 Roots (day 4), 4 04 Page (day 6)"}));
    const std::string start = Stored(out.file("links.run"), "Start.html");
    // 02_next.md#top turns into Next.html#top and keeps its fragment. The ready-made page keeps
    // its name, with the blank still written as %20. The link without a target is left as the
    // author wrote it.
    for (const char* link : {"href=\"Next.html#top\"", "href=\"Roots.html\"", "href=\"04%20Page.htm\"",
                             "href=\"05_gone.md\""})
        EXPECT_NE(start.find(link), std::string::npos) << link << " in " << start;
    // Rewriting works from a text article to a Markdown one as well, not just between articles of
    // one kind.
    EXPECT_NE(Stored(out.file("links.run"), "Roots.html").find("href=\"Start.html\""),
              std::string::npos);

    // Reuses the options with a different output file, so that the package from the first build
    // cannot be mistaken for one written here.
    options.strict = true;
    options.output = out.file("strict.run");
    const BuildRun strict = RunBuild(options, stubFile, work.path().string());
    EXPECT_EQ(strict.exitCode, 1);
    // The finding is the same as before, now under the program's prefix instead of \"warning: \"
    // and followed by the line that explains the stop.
    EXPECT_EQ(Lines(strict.err),
              (std::vector<std::string>{
                  "coursewright-cli: 01_start.md:3: the link to \"05_gone.md\" leads to no file of the course",
                  "coursewright-cli: The course check found the problems above, and --strict stops at them"}));
    EXPECT_FALSE(fs::exists(out.file("strict.run")));
}

// _intro.txt wins although a plain byte comparison would put Apple.txt first, since A (0x41) sorts
// before the underscore (0x5F). The folder 0-folder would lead either way but is no file, so it is
// passed over. A folder without files gives an empty string.
TEST(PickSourceFile, TakesTheFirstPlainFileInCourseOrder)
{
    TempDir dir;
    dir.Write("b.txt", "b");
    dir.Write("Apple.txt", "a");
    dir.Write("_intro.txt", "i");
    fs::create_directory(dir.file("0-folder"));
    EXPECT_EQ(PickSourceFile(dir.path().string()), dir.file("_intro.txt"));
    TempDir empty;
    EXPECT_EQ(PickSourceFile(empty.path().string()), "");
}

} // namespace

} // namespace kv
