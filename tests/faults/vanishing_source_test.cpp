// A course file that the folder scan listed but that is gone or unreadable
// by the time the build reads it: the build stops with the read message
// before the save dialog, and an earlier package stays as it was.
#include "fault_fixtures.h"
#include "open_hook.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

struct VanishCase {
    const char* name;
    // Runs just before the build opens the first course file; victim is the
    // second one.
    std::function<void(const std::string& victim)> change;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class SourceChangesAfterTheScan : public testing::TestWithParam<VanishCase> {
protected:
    ~SourceChangesAfterTheScan() override { ClearOpenHook(); }
};

TEST_P(SourceChangesAfterTheScan, BuildStopsWithTheReadMessage)
{
    TempDir dir;
    BuilderState state;
    state.ProductName = "Pond Life";
    state.DaysApart = "1";
    const std::string first = dir.Write("course/a lesson.htm", "<p>first</p>");
    const std::string victim = dir.Write("course/b lesson.htm", "<p>second</p>");
    state.SourcePath = first;
    const std::string out = dir.Write("out/ecourse.exe", "earlier package");

    // The first course file is opened after the scan: the victim changes then.
    HookOpen(first, [&] {
        GetParam().change(victim);
        return 0;
    });
    FakeWorld world;
    EXPECT_TRUE(BuildWithBuilder(world, state, out).empty());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{"Unable to read file: " + victim});
    EXPECT_TRUE(world.saveDialog.requests.empty());
    EXPECT_EQ(ReadFileBytes(out), "earlier package");
    EXPECT_EQ(NamesIn(dir.path() / "out"), std::set<std::string>{"ecourse.exe"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangesAfterTheScan,
    testing::Values(VanishCase{"Vanishes", [](const std::string& victim) { fs::remove(victim); }},
                    VanishCase{"BecomesAFolder",
                               [](const std::string& victim) {
                                   fs::remove(victim);
                                   fs::create_directory(victim);
                               }},
                    VanishCase{"LosesItsReadPermission",
                               [](const std::string& victim) {
                                   fs::permissions(victim, fs::perms::none);
                                   // Root reads it all the same: the open is
                                   // refused as it would be for anyone else.
                                   if (::geteuid() == 0)
                                       HookOpen(victim, [] { return EACCES; });
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
