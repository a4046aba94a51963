// The names a course folder gives its package: every stored name must be one
// Windows can hold, for both kinds of package, and anything in the folder
// that is not a file is refused by name. Names that are already safe are
// stored as they are.
#include "builder/app/cli/build_command.h"
#include "builder/app/cli/package_inspection.h"
#include "cli_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace fs = std::filesystem;

namespace {

// Shared end of the refusals for bad names. The test compares the whole error output, so the final
// newline counts.
constexpr std::string_view kRename = " - Please rename the file: the names in a package must work on Windows too\n";
constexpr std::string_view kNotPlainTail =
    ", not a file the package can hold - Please remove it from the course folder, or put the file itself in its "
    "place\n";

// The test decides by stored, not by error: an empty stored means the build must fail with error
// as its only message. When stored is filled, error is the text expected before the success
// message, as in HiddenPipeIsLeftOutLikeHiddenFiles.
struct NameCase {
    const char* name;
    // Fills a course folder that already exists and is empty.
    std::function<void(const fs::path& course)> make;
    // The error line, without "coursewright-cli: "; empty: the build succeeds.
    std::string error;
    // The course's own names in the package, when it is built.
    std::vector<std::string> stored = {};
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// The name goes to the file system as raw bytes, which lets the rows create names with tabs or
// invalid UTF-8.
void Write(const fs::path& course, const std::string& name, const std::string& text = "Some text.")
{
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // build reads it.
    std::ofstream(course / name, std::ios::binary) << text;
}

// The returned function keeps its own copy of the names, since it runs long after this call has
// ended. Rows such as a.htm beside A.htm need a temporary folder whose file system tells letter
// case apart; otherwise both writes would hit one file.
std::function<void(const fs::path&)> Files(std::vector<std::string> names)
{
    return [names](const fs::path& course) {
        for (const std::string& name : names)
            Write(course, name, "<p>" + name + "</p>");
    };
}

// For articles, which are stored as a page under a derived name, so the message has to give both.
// For example 01_a"b.txt loses its number and gets a capital: the page is A"b.html.
std::string PageRefused(const std::string& file, const std::string& page, const std::string& why)
{
    return "File \"" + file + "\" becomes the page \"" + page + "\", a name that cannot be used on Windows: " + why +
           std::string(kRename);
}

// For pages and pictures, which keep their own name in the package, so one name is enough.
std::string NameRefused(const std::string& file, const std::string& why)
{
    return "The name of file \"" + file + "\" cannot be used on Windows: " + why + std::string(kRename);
}

std::string NotPlain(const std::string& file, const std::string& what)
{
    return "File \"" + file + "\" is " + what + std::string(kNotPlainTail);
}

const std::vector<NameCase>& Cases()
{
    // Built on the first call and then shared. In the first row com10.htm and CON-tents.htm pass
    // because only a whole device name before the extension is refused, and stored is listed in an
    // order that ignores letter case. The clash rows compare names as stored: intro.txt becomes
    // Intro.html and so collides with intro.html.
    static const std::vector<NameCase> cases = {
        // Names every system takes are stored byte for byte.
        {"SafeNamesAreStoredAsTheyAre",
         Files({"01_caf\xC3\xA9 & cr\xC3\xA8me.txt", "Pruning (Roses) 100%.htm", "it's #1; +more.html", "CON-tents.htm",
                "com10.htm"}),
         "",
         {"Caf\xC3\xA9 & Cr\xC3\xA8me.html", "com10.htm", "CON-tents.htm", "it's #1; +more.html",
          "Pruning (Roses) 100%.htm"}},
        {"Colon", Files({"Part 1: Intro.txt"}), PageRefused("Part 1: Intro.txt", "Part 1: Intro.html", "it holds \":\"")},
        {"QuestionMark", Files({"Why prune?.txt"}), PageRefused("Why prune?.txt", "Why Prune?.html", "it holds \"?\"")},
        {"Star", Files({"A*b.txt"}), PageRefused("A*b.txt", "A*b.html", "it holds \"*\"")},
        {"DoubleQuote", Files({"01_a\"b.txt"}), PageRefused("01_a\"b.txt", "A\"b.html", "it holds \"\"\"")},
        {"LessThan", Files({"a<b.htm"}), NameRefused("a<b.htm", "it holds \"<\"")},
        {"GreaterThan", Files({"a>b.md"}), PageRefused("a>b.md", "A>b.html", "it holds \">\"")},
        {"Bar", Files({"a|b.htm"}), NameRefused("a|b.htm", "it holds \"|\"")},
        {"Backslash", Files({"a\\b.htm"}), NameRefused("a\\b.htm", "it holds \"\\\"")},
        {"ControlCharacter", Files({"a\tb.htm"}), NameRefused("a\tb.htm", "it holds a control character")},
        {"TrailingDot", Files({"page.htm."}), "The folder should only contain text/HTML files and optionally image files - "
                                              "File \"page.htm.\" is not a supported file type\n"},
        {"TrailingSpace", Files({"logo.gif "}), "The folder should only contain text/HTML files and optionally image "
                                                "files - File \"logo.gif \" is not a supported file type\n"},
        {"DeviceName", Files({"con.htm"}),
         NameRefused("con.htm", "\"CON\" is the name of a device on Windows, with any extension")},
        {"DeviceNameOfAnArticle", Files({"nul.txt"}),
         PageRefused("nul.txt", "Nul.html", "\"NUL\" is the name of a device on Windows, with any extension")},
        {"SerialPort", Files({"COM1.jpg", "a.htm"}),
         NameRefused("COM1.jpg", "\"COM1\" is the name of a device on Windows, with any extension")},
        {"PrinterPort", Files({"lpt9.md"}),
         PageRefused("lpt9.md", "Lpt9.html", "\"LPT9\" is the name of a device on Windows, with any extension")},
        {"NotUtf8", Files({"caf\xE9.htm"}), NameRefused("caf\xE9.htm", "it is not UTF-8 text")},
        {"CaseOnlyDuplicates", Files({"a.htm", "A.htm"}),
         "Windows takes file \"a.htm\" and file \"A.htm\" for one file: their names differ only in letter case - "
         "Please rename one of the files\n"},
        {"CaseOnlyDuplicatePictures", Files({"Logo.GIF", "logo.gif", "a.htm"}),
         "Windows takes file \"logo.gif\" and file \"Logo.GIF\" for one file: their names differ only in letter "
         "case - Please rename one of the files\n"},
        {"CaseOnlyDuplicateOfLetters", Files({"\xC3\x89t\xC3\xA9.htm", "\xC3\xA9t\xC3\xA9.htm"}),
         "Windows takes file \"\xC3\xA9t\xC3\xA9.htm\" and file \"\xC3\x89t\xC3\xA9.htm\" for one file: their names "
         "differ only in letter case - Please rename one of the files\n"},
        {"PageOfAnArticleBesideAPage", Files({"intro.html", "intro.txt"}),
         "Windows takes \"Intro.html\" (the page of file \"intro.txt\") and file \"intro.html\" for one file: their "
         "names differ only in letter case - Please rename one of the files\n"},
        {"HelpPageInCapitals", Files({"Help.html", "a.htm"}),
         "Windows takes file \"Help.html\" and the package's own \"help.html\" for one file: their names differ only "
         "in letter case - Please rename one of the files\n"},
        {"ContentsPageInSmallLetters", Files({"packageindex2.html"}),
         "Windows takes file \"packageindex2.html\" and the package's own \"PackageIndex2.html\" for one file: their "
         "names differ only in letter case - Please rename one of the files\n"},
        // Anything that is not a file is refused by name.
        {"NamedPipe",
         [](const fs::path& course) {
             // A good page in the folder leaves the pipe as the only reason to refuse the course.
             Write(course, "a.htm");
             // Nothing ever writes to this pipe, so a plain open for reading would hang the test;
             // the builder has to look at the file's type first. ASSERT leaves only this lambda,
             // not the test that called it.
             ASSERT_EQ(::mkfifo((course / "b.txt").c_str(), 0600), 0);
         },
         NotPlain("b.txt", "a named pipe")},
        {"LinkThatLeadsNowhere",
         [](const fs::path& course) {
             Write(course, "a.htm");
             // The target is never created: the link itself is listed in the folder, but following
             // it finds nothing.
             fs::create_symlink(course / "gone.txt", course / "b.txt");
         },
         NotPlain("b.txt", "a link that leads nowhere")},
        {"LinkToADevice",
         [](const fs::path& course) {
             Write(course, "a.htm");
             // Reading through this link would succeed and give an empty page, so only the type of
             // the target shows that it is no file.
             fs::create_symlink("/dev/null", course / "b.htm");
         },
         NotPlain("b.htm", "a device")},
        {"LinkToAFolderNamedLikeAnArticle",
         [](const fs::path& course) {
             Write(course, "a.htm");
             fs::create_directory(course / "drafts");
             // The link's name ends like an article, so it is refused; links whose names fit no
             // course file are skipped, as a later row shows.
             fs::create_directory_symlink(course / "drafts", course / "b.txt");
         },
         NotPlain("b.txt", "a link to a folder")},
        {"Socket",
         [](const fs::path& course) {
             Write(course, "a.htm");
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (course / "b.htm").string();
             // Strictly less, to leave room for the closing zero: copy() writes none, and the
             // zeroed address supplies it. A very long temporary path would stop the row here.
             ASSERT_LT(path.size(), sizeof address.sun_path);
             path.copy(address.sun_path, path.size());
             // Binding is what creates the socket's entry in the folder, and the entry stays after
             // the descriptor is closed.
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         NotPlain("b.htm", "a socket")},
        // Folders, and links to folders that are no course file, are never read.
        {"SubFoldersAndLinksToThemAreLeftOut",
         [](const fs::path& course) {
             Write(course, "a.htm");
             // A real folder is left out even when its name ends like a picture's, and without any
             // message.
             fs::create_directory(course / "pictures.gif");
             fs::create_directory(course / "drafts");
             fs::create_directory_symlink(course / "drafts", course / "old drafts");
             fs::create_directory_symlink(course / "drafts", course / "notes.doc");
         },
         "",
         {"a.htm"}},
        {"HiddenPipeIsLeftOutLikeHiddenFiles",
         [](const fs::path& course) {
             Write(course, "a.htm");
             // The leading dot is what counts: the pipe is skipped with a notice, where b.txt in
             // the NamedPipe row stops the build.
             ASSERT_EQ(::mkfifo((course / ".pipe").c_str(), 0600), 0);
         },
         "Skipped \".pipe\" (hidden file)\n",
         {"a.htm"}},
    };
    return cases;
}

class CourseNames : public testing::TestWithParam<std::tuple<NameCase, const char*>> {};

TEST_P(CourseNames, AreStoredAsTheyAreOrRefusedByNameForBothKindsOfPackage)
{
    const NameCase& c = std::get<0>(GetParam());
    const std::string platform = std::get<1>(GetParam());
    TempDir work;
    // A folder of its own for the package, so that finding it empty proves a refused build left
    // nothing behind, not even a partial file.
    TempDir out;
    const fs::path course = work.path() / "course";
    fs::create_directory(course);
    c.make(course);
    // Both stubs lie beside the course folder, not in it, where they would count as course files.
    const std::string stubFile = work.Write("stub.bin", FakeStub());
    const std::string windowsStubFile = work.Write("loftmere.exe", FakeWindowsStub());
    BuildOptions options;
    options.folder = course.string();
    options.output = out.file("names.pkg");
    options.name = "Names";
    options.platform = platform;
    options.fresh = true;
    // The time equals the default and is written out only to reach the last parameter. The Windows
    // stub is passed for both platforms; RunBuild uses it only for Windows.
    const BuildRun run = RunBuild(options, stubFile, work.path().string(), 1780000000, windowsStubFile);

    if (c.stored.empty()) {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "coursewright-cli: " + c.error);
        EXPECT_TRUE(fs::is_empty(out.path()));
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Then the list of parts, on one line.
    const std::string made = c.error + "Package created successfully\nNo advert link given: pages carry no advert\n";
    // Only the start is compared, as the list of parts follows. This check does not end the test,
    // so the count below limits its starting point to the length of the output.
    EXPECT_EQ(run.err.substr(0, made.size()), made);
    EXPECT_EQ(std::count(run.err.begin() + static_cast<std::ptrdiff_t>(std::min(made.size(), run.err.size())),
                         run.err.end(), '\n'),
              1)
        << run.err;
    const std::string bytes = ReadFileBytes(out.file("names.pkg"));
    const PackageReport report = InspectPackage({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    // The streamed text is evaluated only on failure, so front() is not called on the problem list
    // of a sound package.
    EXPECT_TRUE(report.Sound()) << report.problems.front();
    std::vector<std::string> names;
    // The first four entries are passed over; what follows must match stored in number and order.
    // A course with just a.htm therefore needs exactly five entries.
    for (std::size_t i = 4; i < report.entries.size(); ++i)
        names.push_back(report.entries[i].name);
    EXPECT_EQ(names, c.stored);
}

// Every case runs once per platform with the same expected text, giving names such as Colon_linux
// and Colon_windows.
INSTANTIATE_TEST_SUITE_P(Table, CourseNames, testing::Combine(testing::ValuesIn(Cases()), testing::Values("linux", "windows")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

} // namespace

} // namespace kv
