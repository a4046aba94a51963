// The real coursewright-cli checks its own BrandTable before it builds: a
// copy whose filled table was altered by one title byte refuses to build.
#include "cli_fixtures.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kv {

namespace fs = std::filesystem;

namespace {

#ifdef KV_COURSEWRIGHT_CLI

struct ProgramRun {
    int exitCode = -1;
    std::string err;
};

// Runs program with a HOME of the test's own; stderr captured.
ProgramRun RunProgram(const TempDir& dir, const std::string& program, const std::string& arguments)
{
    const std::string err = dir.file("stderr.txt");
    const std::string command = "HOME='" + dir.file("home") + "' XDG_CONFIG_HOME='" + dir.file("home/config") +
                                "' '" + program + "' " + arguments + " > /dev/null 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFileBytes(err);
    return run;
}

std::string WriteProgram(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.Write(name, bytes);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(OwnBrandTable, AlteredTitleStopsTheBuildWithExitCodeOne)
{
    TempDir dir;
    std::string program = ReadFileBytes(KV_COURSEWRIGHT_CLI);
    // The builder's own table comes first; the viewer stub's follows it.
    auto bytes = std::span(reinterpret_cast<unsigned char*>(program.data()), program.size());
    const auto at = FindMarkerPair(bytes, BrandTableMarker(), brand::kMarkerDistance);
    ASSERT_TRUE(at.has_value());
    auto image = bytes.subspan(*at, brand::kImageSize);
    FillBrandTable(image.subspan(brand::kDataOffset, brand::kDataSize),
                   image.subspan(brand::kFallbackOffset, brand::kFallbackSize), "Coursewright");
    const std::string course = CopyExample(dir, "article-course");
    const auto build = [&](const std::string& cli, const std::string& package) {
        return RunProgram(dir, cli, "build '" + course + "' -o '" + package + "' --name 'Brand Check'");
    };

    // Filled and intact, the table passes.
    const ProgramRun intact = build(WriteProgram(dir, "intact-cli", program), dir.file("intact.exe"));
    ASSERT_EQ(intact.exitCode, 0) << intact.err;
    ASSERT_TRUE(fs::exists(dir.file("intact.exe")));

    image[brand::kDataOffset + brand::kTitleOffset] ^= 0x20;
    const ProgramRun altered = build(WriteProgram(dir, "altered-cli", program), dir.file("altered.exe"));
    EXPECT_EQ(altered.exitCode, 1);
    EXPECT_EQ(altered.err, "coursewright-cli: Branding check failure (software corrupted)\n");
    EXPECT_FALSE(fs::exists(dir.file("altered.exe")));
}

#else

TEST(OwnBrandTable, AlteredTitleStopsTheBuildWithExitCodeOne)
{
    GTEST_SKIP() << "no merged coursewright-cli in this build";
}

#endif

} // namespace

} // namespace kv
