// A course folder is outside input: it may come from anyone, with a settings
// file, links and names chosen to reach the author's own files or to put
// markup into the pages. Each row lays out such a folder and presses Create
// as the dialog does (the folder's settings loaded after the pick); a refused
// build names what it refused and packages nothing.
#include "fault_fixtures.h"

#include "builder/app/core/builder_core.h"
#include "builder/app/core/settings_file.h"
#include "builder/app/core/file_selection.h"
#include "common/package_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv {

namespace {

namespace fs = std::filesystem;

const std::string kSecret = "GIF89a the author's private picture";
const std::string kShadow = "root:$6$secret:19000:0:99999:7:::";
const std::string kBrowse = "\n\nPlease use the Browse button to select a new image\nor to cancel the use of an image";

std::string OutsideTheFolder(int advert, const std::string& path)
{
    return "Ad " + std::to_string(advert) + " image file:\n" + path +
           "\ncomes from the course folder's settings file and is not a file inside the course folder." + kBrowse;
}

std::string NotAPicture(int advert, const std::string& path)
{
    return "Ad " + std::to_string(advert) + " image file:\n" + path +
           "\nis not a picture (.jpg, .jpeg, .gif, .png, .svg or .webp)." + kBrowse;
}

std::string LinkOutside(const std::string& name)
{
    return "File \"" + name +
           "\" is a link to a file outside the course folder\n\nPlease put a copy of the file itself into the folder";
}

const std::string kTwoFrontPages =
    "The package would hold two pages called \"PackageIndex1.html\"\n\nPlease rename the file that becomes this page";

// The course folder (course/) and the author's other files (outside/).
struct HostileFolder {
    const TempDir& dir;
    std::optional<BuilderState> settingsFile; // written into the course folder when set
    std::string browsedImage;                 // the author's own Browse for the visible advert, after the load

    std::string Course(const std::string& name, const std::string& bytes) const { return dir.Write("course/" + name, bytes); }
    std::string Outside(const std::string& name, const std::string& bytes) const
    {
        return dir.Write("outside/" + name, bytes);
    }
    std::string CoursePath(const std::string& name) const { return dir.file("course/" + name); }
    std::string OutsidePath(const std::string& name) const { return dir.file("outside/" + name); }
    void Link(const std::string& name, const std::string& target) const
    {
        fs::create_directories(fs::path(CoursePath(name)).parent_path());
        fs::create_symlink(target, CoursePath(name));
    }
    BuilderState& Settings()
    {
        if (!settingsFile) {
            settingsFile.emplace();
            settingsFile->ProductName = "Pond Life";
            settingsFile->DaysApart = "1";
        }
        return *settingsFile;
    }
};

using StoredFiles = std::map<std::string, std::string>;

struct HostileCase {
    const char* name;
    std::function<void(HostileFolder&)> lay;
    // The messages of a refused build; none when the package is written.
    std::function<std::vector<std::string>(const HostileFolder&)> errors;
    std::function<void(const HostileFolder&, const StoredFiles&)> check = {};
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

StoredFiles StoredFilesOf(const std::string& package)
{
    StoredFiles files;
    const auto bytes = AsBytes(package);
    const auto at = FindMarkerPair(bytes, PackageTableMarker(), pkg::kMarkerDistance);
    if (!at)
        return files;
    for (const auto& entry : ReadDirectory(bytes.subspan(*at + pkg::kDataOffset, pkg::kDataSize)))
        files[entry.name] = package.substr(entry.offset, entry.size);
    return files;
}

class HostileCourseFolder : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileCourseFolder, IsRefusedByNameOrBuiltSafely)
{
    TempDir dir;
    HostileFolder folder{dir, std::nullopt, {}};
    const std::string lesson = folder.Course("lesson.txt", "The first lesson.");
    folder.Outside("secret.gif", kSecret);
    folder.Outside("shadow", kShadow);
    GetParam().lay(folder);
    if (folder.settingsFile)
        folder.Course(std::string(kSettingsFileName), EncodeSettingsFile(*folder.settingsFile));

    // The dialog: start-up, Select File and the offered settings, Browse, Create.
    FakeWorld world;
    CBuilderCore core(world.Services());
    const FakeBuilderFile builder = WriteFakeBuilder(dir);
    ASSERT_TRUE(core.TakeStubImage(builder.table, builder.path));
    core.LoadSettingsFromProfile();
    BuilderState& state = core.State();
    state.SourcePath = lesson;
    world.messenger.answers.push_back(true);
    core.LoadFolderSettings();
    if (!folder.settingsFile)
        state.ProductName = "Pond Life";
    if (!folder.browsedImage.empty()) {
        FakeOpenDialog open;
        open.answers.push_back(folder.browsedImage);
        OnBrowseAdvertImage2(state, open);
        state.AdvertLink2 = "http://pond.example"; // an advert without a link reaches no page
    }
    const std::string out = dir.file("package.exe");
    world.saveDialog.answers.push_back(out);
    const auto created = core.Create();

    const std::vector<std::string> errors = GetParam().errors(folder);
    EXPECT_EQ(world.messenger.Errors(), errors);
    if (!errors.empty()) {
        EXPECT_FALSE(created.has_value());
        EXPECT_TRUE(world.saveDialog.requests.empty());
        EXPECT_FALSE(fs::exists(out));
        return;
    }
    ASSERT_TRUE(created.has_value());
    const StoredFiles files = StoredFilesOf(ReadFileBytes(out));
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(bytes.find(kShadow), std::string::npos) << name;
    if (GetParam().check)
        GetParam().check(folder, files);
}

std::vector<std::string> Built(const HostileFolder&) { return {}; }

INSTANTIATE_TEST_SUITE_P(
    Folders, HostileCourseFolder,
    testing::Values(
        // A settings file that names the author's own files.
        HostileCase{"SettingsFileNamesAPictureOutsideTheFolder",
                    [](HostileFolder& f) { f.Settings().AdvertImagePath2 = f.OutsidePath("secret.gif"); },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{OutsideTheFolder(2, f.OutsidePath("secret.gif"))};
                    }},
        HostileCase{"SettingsFileNamesAFileOutsideForTheHiddenAdvert",
                    [](HostileFolder& f) { f.Settings().AdvertImagePath = f.OutsidePath("shadow"); },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{OutsideTheFolder(1, f.OutsidePath("shadow"))};
                    }},
        HostileCase{"SettingsFileClimbsOutOfTheFolder",
                    [](HostileFolder& f) { f.Settings().AdvertImagePath2 = f.CoursePath("../outside/secret.gif"); },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{OutsideTheFolder(2, f.CoursePath("../outside/secret.gif"))};
                    }},
        HostileCase{"SettingsFileNamesALinkOutOfTheFolder",
                    [](HostileFolder& f) {
                        f.Link("ads/logo.gif", f.OutsidePath("secret.gif"));
                        f.Settings().AdvertImagePath2 = f.CoursePath("ads/logo.gif");
                    },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{OutsideTheFolder(2, f.CoursePath("ads/logo.gif"))};
                    }},
        HostileCase{"SettingsFileNamesAFileInsideThatIsNoPicture",
                    [](HostileFolder& f) {
                        f.Course("private/keys.pem", "-----BEGIN PRIVATE KEY-----");
                        f.Settings().AdvertImagePath = f.CoursePath("private/keys.pem");
                    },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{NotAPicture(1, f.CoursePath("private/keys.pem"))};
                    }},
        HostileCase{"SettingsFileNamesAPictureInsideTheFolder",
                    [](HostileFolder& f) {
                        f.Course("ads/logo.gif", "GIF89a logo");
                        f.Settings().AdvertImagePath2 = f.CoursePath("ads/logo.gif");
                    },
                    Built,
                    [](const HostileFolder&, const StoredFiles& files) {
                        EXPECT_EQ(files.at("logo.gif"), "GIF89a logo");
                    }},
        // The author's own choice in this run is free, but must be a picture.
        HostileCase{"AuthorBrowsesAPictureOutsideAfterTheSettingsFile",
                    [](HostileFolder& f) {
                        f.Settings().AdvertImagePath2 = f.OutsidePath("shadow");
                        f.browsedImage = f.OutsidePath("secret.gif");
                    },
                    Built,
                    [](const HostileFolder&, const StoredFiles& files) {
                        EXPECT_EQ(files.at("secret.gif"), kSecret);
                    }},
        HostileCase{"AuthorBrowsesAFileThatIsNoPicture",
                    [](HostileFolder& f) { f.browsedImage = f.OutsidePath("shadow"); },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{NotAPicture(2, f.OutsidePath("shadow"))};
                    }},
        // Links in the folder.
        HostileCase{"ArticleLinkedToAFileOutside",
                    [](HostileFolder& f) { f.Link("02_secret.txt", f.OutsidePath("shadow")); },
                    [](const HostileFolder&) { return std::vector<std::string>{LinkOutside("02_secret.txt")}; }},
        // A folder beside the course folder whose name begins with the course
        // folder's name is still outside it.
        HostileCase{"ArticleLinkedIntoASiblingFolderWhoseNameExtendsTheCourseFolders",
                    [](HostileFolder& f) {
                        f.dir.Write("course-private/secret.txt", kShadow);
                        f.Link("02_secret.txt", f.dir.file("course-private/secret.txt"));
                    },
                    [](const HostileFolder&) { return std::vector<std::string>{LinkOutside("02_secret.txt")}; }},
        HostileCase{"SettingsFileNamesAPictureInASiblingFolderWhoseNameExtendsTheCourseFolders",
                    [](HostileFolder& f) {
                        f.dir.Write("course-private/secret.gif", kSecret);
                        f.Settings().AdvertImagePath2 = f.dir.file("course-private/secret.gif");
                    },
                    [](const HostileFolder& f) {
                        return std::vector<std::string>{OutsideTheFolder(2, f.dir.file("course-private/secret.gif"))};
                    }},
        HostileCase{"HelpPageLinkedToAFileOutside",
                    [](HostileFolder& f) { f.Link("help.html", f.OutsidePath("shadow")); },
                    [](const HostileFolder&) { return std::vector<std::string>{LinkOutside("help.html")}; }},
        HostileCase{"LinkThatStaysInsideTheFolder",
                    [](HostileFolder& f) {
                        f.Course("drafts/intro.txt", "The introduction.");
                        f.Link("intro.txt", "drafts/intro.txt");
                    },
                    Built,
                    [](const HostileFolder&, const StoredFiles& files) {
                        EXPECT_NE(files.at("Intro.html").find("The introduction."), std::string::npos);
                    }},
        // Names.
        HostileCase{"ArticleThatWouldBecomeTheFrontPage",
                    [](HostileFolder& f) { f.Course("PackageIndex1.txt", "Read me first."); },
                    [](const HostileFolder&) { return std::vector<std::string>{kTwoFrontPages}; }},
        HostileCase{"FileNameWithMarkup",
                    [](HostileFolder& f) { f.Course("<img src=x onerror=alert(1)> & more.txt", "Text."); },
                    [](const HostileFolder&) {
                        return std::vector<std::string>{
                            "File \"<img src=x onerror=alert(1)> & more.txt\" becomes the page \"<img Src=x "
                            "Onerror=alert(1)> & More.html\", a name that cannot be used on Windows: it holds \"<\""
                            "\n\nPlease rename the file: the names in a package must work on Windows too"};
                    }},
        HostileCase{"FileNameWithQuoteAndAmpersand",
                    [](HostileFolder& f) { f.Course("x' onclick='alert(1) & more.txt", "Text."); },
                    Built,
                    [](const HostileFolder&, const StoredFiles& files) {
                        const std::string& page = files.at("X' Onclick='alert(1) & More.html");
                        EXPECT_NE(page.find("X' Onclick='alert(1) &amp; More"), std::string::npos);
                    }},
        HostileCase{"MarkdownFileNameWithMarkup",
                    [](HostileFolder& f) { f.Course("<img src=x onerror=alert(1)> & more.md", "Text."); },
                    [](const HostileFolder&) {
                        return std::vector<std::string>{
                            "File \"<img src=x onerror=alert(1)> & more.md\" becomes the page \"<img Src=x "
                            "Onerror=alert(1)> & More.html\", a name that cannot be used on Windows: it holds \"<\""
                            "\n\nPlease rename the file: the names in a package must work on Windows too"};
                    }},
        HostileCase{"MarkdownFileNameWithQuoteAndAmpersand",
                    [](HostileFolder& f) { f.Course("x' onclick='alert(1) & more.md", "Text."); },
                    Built,
                    [](const HostileFolder&, const StoredFiles& files) {
                        const std::string& page = files.at("X' Onclick='alert(1) & More.html");
                        EXPECT_NE(page.find("X' Onclick='alert(1) &amp; More"), std::string::npos);
                    }},
        HostileCase{"AdvertImageNameWithAQuote",
                    [](HostileFolder& f) {
                        f.browsedImage = f.Outside("x' onerror='alert(1).gif", "GIF89a");
                    },
                    Built,
                    [](const HostileFolder&, const StoredFiles& files) {
                        const std::string& page = files.at("Lesson.html");
                        EXPECT_NE(page.find("SRC='x&#39; onerror=&#39;alert(1).gif'"), std::string::npos);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
