// A course file, or the course folder itself, swapped for a link after the
// folder scan: a link out of the folder is refused by name, and a folder
// moved away is still the one read, never the folder a link now names.
#include "fault_fixtures.h"
#include "open_hook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kv {

namespace {

namespace fs = std::filesystem;

const std::string kSecret = "root:$6$secret:19000:0:99999:7:::";

std::string LinkOutside(const std::string& name)
{
    return "File \"" + name +
           "\" is a link to a file outside the course folder\n\nPlease put a copy of the file itself into the folder";
}

struct SwapCase {
    const char* name;
    // Runs just before the build opens the first course file.
    std::function<void(const TempDir& dir)> swap;
    // The message of a refused build; "" when the package is written.
    std::string error;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SourceSwappedAfterTheScan : public testing::TestWithParam<SwapCase> {
protected:
    ~SourceSwappedAfterTheScan() override { ClearOpenHook(); }
};

void SwapForLink(const TempDir& dir, const std::string& name)
{
    const std::string victim = dir.file("course/" + name);
    fs::remove(victim);
    fs::create_symlink(dir.file("outside/" + name), victim);
}

TEST_P(SourceSwappedAfterTheScan, IsRefusedOrReadFromTheScannedFolder)
{
    TempDir dir;
    BuilderState state;
    state.ProductName = "Pond Life";
    state.DaysApart = "1";
    const std::string first = dir.Write("course/a lesson.htm", "<p>first</p>");
    dir.Write("course/b lesson.htm", "<p>second</p>");
    dir.Write("course/c lesson.txt", "The third lesson.");
    for (const char* name : {"a lesson.htm", "b lesson.htm", "c lesson.txt"})
        dir.Write(std::string("outside/") + name, kSecret);
    state.SourcePath = first;
    const std::string out = dir.Write("out/ecourse.exe", "earlier package");

    HookOpen(first, [&] {
        GetParam().swap(dir);
        return 0;
    });
    FakeWorld world;
    const std::string package = BuildWithBuilder(world, state, out);
    if (!GetParam().error.empty()) {
        EXPECT_TRUE(package.empty());
        EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{GetParam().error});
        EXPECT_EQ(ReadFileBytes(out), "earlier package");
        EXPECT_EQ(NamesIn(dir.path() / "out"), std::set<std::string>{"ecourse.exe"});
        return;
    }
    EXPECT_TRUE(world.messenger.Errors().empty());
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(package.find(kSecret), std::string::npos);
    EXPECT_NE(package.find("<p>second</p>"), std::string::npos);
    EXPECT_NE(package.find("The third lesson."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SourceSwappedAfterTheScan,
    testing::Values(
        SwapCase{"StoredPageBecomesALinkOutside", [](const TempDir& d) { SwapForLink(d, "b lesson.htm"); },
                 LinkOutside("b lesson.htm")},
        SwapCase{"ArticleBecomesALinkOutside", [](const TempDir& d) { SwapForLink(d, "c lesson.txt"); },
                 LinkOutside("c lesson.txt")},
        SwapCase{"FolderMovedAndALinkPutInItsPlace",
                 [](const TempDir& d) {
                     fs::rename(d.file("course"), d.file("course moved"));
                     fs::create_symlink(d.file("outside"), d.file("course"));
                 },
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
