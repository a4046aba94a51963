// kv_merge run on fake files, as the build runs it.

#include "builder/app/core/compiler_table.h"
#include "builder/app/core/stub_image.h"
#include "fake_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kv {

namespace {

int RunMerge(const std::string& builder, const std::string& stub, const std::string& output)
{
    const std::string command = std::string(KV_MERGE) + " '" + builder + "' '" + stub + "' '" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MergeTool, AppendsTheStubAndFillsTheTable)
{
    TempDir dir;
    const std::string unmerged = "\x7f" "ELF" + Filler(900) + CompilerTableImage() + Filler(333, 'Q');
    const std::string stub = FakeStub();
    const std::string builderPath = dir.Write("coursewright-unmerged", unmerged);
    const std::string stubPath = dir.Write("loftmere", stub);
    const std::string outPath = dir.file("coursewright");
    ASSERT_EQ(RunMerge(builderPath, stubPath, outPath), 0);

    const std::string merged = ReadFileBytes(outPath);
    ASSERT_EQ(merged.size(), unmerged.size() + stub.size());
    EXPECT_EQ(merged.substr(unmerged.size()), stub);
    const std::size_t tableAt = 4 + 900;
    const auto data = std::span(reinterpret_cast<const unsigned char*>(merged.data()) + tableAt + 60, 1000);
    const CompilerTable table = ReadCompilerTable(data);
    EXPECT_TRUE(table.merged);
    EXPECT_EQ(table.stubOffset, unmerged.size());
    EXPECT_EQ(table.stubLength, stub.size());
    EXPECT_EQ(merged.substr(tableAt + 60 + 12, 988), std::string(988, '\0'));
    // Everything else is the builder as it was.
    EXPECT_EQ(merged.substr(0, tableAt + 60), unmerged.substr(0, tableAt + 60));
    EXPECT_EQ(merged.substr(tableAt + 1060, unmerged.size() - tableAt - 1060), unmerged.substr(tableAt + 1060));

    struct stat st {};
    ASSERT_EQ(::stat(outPath.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);

    // And the builder core takes that stub back out.
    RecordingMessenger messenger;
    EXPECT_TRUE(ExtractStubImage(table, outPath, messenger).has_value());

    // A merged builder is not merged a second time.
    EXPECT_NE(RunMerge(outPath, stubPath, dir.file("twice")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("twice")));
}

TEST(MergeTool, RefusesABuilderWithoutTable)
{
    TempDir dir;
    const std::string builderPath = dir.Write("b", Filler(5000));
    const std::string stubPath = dir.Write("s", FakeStub());
    EXPECT_NE(RunMerge(builderPath, stubPath, dir.file("out")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

} // namespace

} // namespace kv
