// A disk that fills up part-way through a write. The user sees the message
// of the failed write, what was there before stays as it was, and nothing
// half-written is left behind.
#include "fault_fixtures.h"

#include "builder/app/cli/package_inspection.h"
#include "builder/app/core/builder_core.h"
#include "builder/app/core/settings_file.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// Each test prepares its input while writes are still unrestricted, runs one operation inside a
// block that holds a FileSizeLimit, and checks messages and folder contents after the block has
// ended. The limit applies to each file separately, not to the total written, so small files still
// succeed and only a file growing past 64 * 1024 = 65536 bytes fails. The oversized payloads are 3
// * 65536 = 196608 bytes, well beyond that. Snapshots or exact name sets then show that earlier
// content survived and no partial file stayed.
constexpr rlim_t kDiskRoom = 64 * 1024;

// ---- The viewer extracting a package ---------------------------------------

struct ExtractionCase {
    // Becomes the end of the test's name through the generator below, so it must be unique and
    // hold only letters, digits or underscores.
    const char* name;
    std::string bigFile; // a course file larger than the room left
    std::string message; // after the extraction folder's path
    std::string prefix;  // "" when the message names no path
};

void PrintTo(const ExtractionCase& c, std::ostream* os) { *os << c.name; }

class FullDiskWhileExtracting : public testing::TestWithParam<ExtractionCase> {};

TEST_P(FullDiskWhileExtracting, ShowsTheMessageAndLeavesNothingAfterExit)
{
    TempDir dir;
    fs::create_directories(dir.path() / "tmp");
    FakeWorld world;
    BuilderState state = OneLessonCourse(dir);
    // Has to be written before the limit starts, or this write would fail instead of the viewer's.
    dir.Write("course/" + GetParam().bigFile, std::string(3 * kDiskRoom, 'b'));
    const std::string package = BuildWithBuilder(world, state, dir.file("package.exe"));
    ASSERT_FALSE(package.empty()) << testing::PrintToString(world.messenger.Texts());

    ViewerShell shell;
    TempRootedFileSystem files(dir.folder() + "tmp/");
    FixedClock clock;
    CLoftmereApp app(shell, files, clock, TablesOfPackageFile(package), PackageFile::Open(dir.file("package.exe")));
    // The fixed clock makes the folder name predictable. tmp is empty, so the first name, without
    // a suffix, is free.
    const std::string folder = dir.folder() + "tmp/Package" + std::to_string(clock.now) + "/";
    int exitCode = 0;
    {
        // The limit holds for the whole process, so the block keeps it around the run alone and
        // its destructor lifts it before the checks.
        FileSizeLimit limit(kDiskRoom);
        ASSERT_TRUE(limit.ok());
        exitCode = RunLoftmere(app);
    }
    // app is still alive here, so the empty tmp checked below is the work of RunLoftmere and not
    // of app's destructor.
    EXPECT_EQ(exitCode, 1);
    // The Page row expects "Failed to write file ", the folder and "big.htm"; the Image row has an
    // empty prefix and expects its fixed text alone.
    const std::string expected =
        GetParam().prefix.empty() ? GetParam().message : GetParam().prefix + folder + GetParam().bigFile;
    EXPECT_EQ(shell.messenger.Errors(), std::vector<std::string>{expected});
    // The half-written file went with the folder.
    EXPECT_TRUE(NamesIn(dir.path() / "tmp").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FullDiskWhileExtracting,
    testing::Values(ExtractionCase{"Page", "big.htm", "", "Failed to write file "},
                    ExtractionCase{"Image", "big.gif", "Unable to create temp files for package", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The command line extracting a package -----------------------------------

struct CliExtractionCase {
    const char* name;
    std::string target; // below the test folder; the folders it names do not exist yet
};

void PrintTo(const CliExtractionCase& c, std::ostream* os) { *os << c.name; }

class FullDiskWhileTheCommandLineExtracts : public testing::TestWithParam<CliExtractionCase> {};

TEST_P(FullDiskWhileTheCommandLineExtracts, RemovesWhatItWroteAndTheFoldersItMade)
{
    TempDir dir;
    FakeWorld world;
    BuilderState state = OneLessonCourse(dir);
    dir.Write("course/big.gif", std::string(3 * kDiskRoom, 'b'));
    const std::string package = dir.file("package.exe");
    ASSERT_FALSE(BuildWithBuilder(world, state, package).empty()) << testing::PrintToString(world.messenger.Texts());
    fs::create_directories(dir.path() / "work");
    // work must exist by now, because the directory iterator in TreeOf throws on a missing root.
    // The snapshot is empty, so for "a/b/pond" the final comparison fails if even a or a/b
    // remains.
    const auto before = TreeOf(dir.path() / "work");

    RecordingMessenger messenger;
    int exitCode = 0;
    {
        FileSizeLimit limit(kDiskRoom);
        ASSERT_TRUE(limit.ok());
        exitCode = RunExtractCommand(package, dir.file("work/" + GetParam().target), messenger);
    }
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(messenger.Errors(),
              std::vector<std::string>{"Failed to write file " + dir.file("work/" + GetParam().target) + "/big.gif"});
    EXPECT_EQ(TreeOf(dir.path() / "work"), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, FullDiskWhileTheCommandLineExtracts,
                         testing::Values(CliExtractionCase{"NewFolder", "pond"},
                                         CliExtractionCase{"NewFolderWithParents", "a/b/pond"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The builder saving settings and writing the package --------------------

BuilderState CourseState(const TempDir& dir)
{
    BuilderState state;
    // The empty store lives only until this statement ends. The course's own fields are set after
    // the load so that it cannot overwrite them.
    LoadSettingsFromProfile(state, *std::make_unique<MemoryProfileStore>());
    state.ProductName = "Pond Life";
    state.SourcePath = dir.Write("course/lesson.txt", "The first lesson.");
    return state;
}

TEST(FullDiskWhileSavingSettings, KeepsTheEarlierFileAndStillWritesTheStore)
{
    TempDir dir;
    BuilderState state = CourseState(dir);
    MemoryProfileStore profile;
    // This save runs without a limit and creates the file that the failing save must leave alone.
    SaveSettings(state, profile);
    const std::string earlier = ReadFileBytes(dir.file("course/BrackenloomSettings.dat"));
    ASSERT_FALSE(earlier.empty());

    state.ProductName = "Pond Life, second edition";
    // This one field pushes the settings file over the limit, while the changed product name shows
    // which version the store received.
    state.AdvertText2 = std::string(3 * kDiskRoom, 't');
    {
        FileSizeLimit limit(kDiskRoom);
        ASSERT_TRUE(limit.ok());
        SaveSettings(state, profile);
    }
    EXPECT_EQ(ReadFileBytes(dir.file("course/BrackenloomSettings.dat")), earlier);
    // The exact set also catches a leftover temporary file under any other name.
    EXPECT_EQ(NamesIn(dir.path() / "course"), (std::set<std::string>{"BrackenloomSettings.dat", "lesson.txt"}));
    // After the failed save the two copies differ: the file keeps the earlier settings, the store
    // has the new ones.
    EXPECT_EQ(std::get<std::string>(profile.values.at({"LU", "ProductName"})), "Pond Life, second edition");
}

TEST(FullDiskDuringCreate, OneMessageAndBothEarlierFilesUnchanged)
{
    TempDir dir;
    FakeWorld world;
    CBuilderCore core(world.Services());
    const FakeBuilderFile builder = WriteFakeBuilder(dir);
    ASSERT_TRUE(core.TakeStubImage(builder.table, builder.path));
    // Replaces the whole state, so the advert fields must be set after it.
    core.State() = CourseState(dir);
    core.State().AdvertText2 = std::string(3 * kDiskRoom, 't'); // the settings file outgrows the room too
    core.State().AdvertLink2 = "http://pond.example";          // and every page, which carries the advert
    const std::string settingsPath = dir.Write("course/BrackenloomSettings.dat", "earlier settings");
    const std::string packagePath = dir.Write("out/ecourse.exe", "earlier package");
    world.saveDialog.answers.push_back(packagePath);

    std::optional<std::string> created;
    {
        FileSizeLimit limit(kDiskRoom);
        ASSERT_TRUE(limit.ok());
        created = core.Create();
    }
    EXPECT_FALSE(created.has_value());
    // Both files are too big for the room, yet the list must hold the package's message alone.
    EXPECT_EQ(world.messenger.Texts(), std::vector<std::string>{"Failed to write file " + packagePath});
    // A failed create still asks for the close, exactly once.
    EXPECT_EQ(world.close.requests, 1);
    EXPECT_EQ(ReadFileBytes(packagePath), "earlier package");
    EXPECT_EQ(ReadFileBytes(settingsPath), "earlier settings");
    EXPECT_EQ(NamesIn(dir.path() / "out"), std::set<std::string>{"ecourse.exe"});
    EXPECT_EQ(NamesIn(dir.path() / "course"), (std::set<std::string>{"BrackenloomSettings.dat", "lesson.txt"}));
}

} // namespace

} // namespace kv
