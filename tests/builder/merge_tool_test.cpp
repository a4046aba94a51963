// kv_merge run on fake files, as the build runs it.

#include "builder/app/core/compiler_table.h"
#include "builder/app/core/stub_image.h"
#include "builder/app/core/windows_stub_table.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/package_table.h"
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

// Runs the kv_merge program through the shell on files made in a TempDir and reads its output
// back. The inputs are table images between filler of known length, so the tests work out by
// arithmetic where each table lies and each stub must start. The output is then checked from three
// sides: the tables through the builder's own readers, the untouched bytes against the input, and
// the stubs through ExtractStubImage. A refusal means a non-zero exit code and no output file. An
// empty windowsStub leaves that argument out altogether; when given, it stands before the output.
int RunMerge(const std::string& builder, const std::string& stub, const std::string& output,
             const std::string& windowsStub = "")
{
    std::string command = std::string(KV_MERGE) + " '" + builder + "' '" + stub + "' ";
    if (!windowsStub.empty())
        command += "'" + windowsStub + "' ";
    command += "'" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rounds up by integer division. Were the alignment 4096, 5000 would give 8192, while 4096 would
// stay 4096, with no empty page added.
std::size_t OnPage(std::size_t size)
{
    return (size + compiler::kStubAlignment - 1) / compiler::kStubAlignment * compiler::kStubAlignment;
}

// The places of the stub's own tables, as the builder would scan for them.
StubTablePlaces ScannedPlaces(const std::string& stub)
{
    // The spans here and in DataAt only view the string's bytes, so the string must outlive them.
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(stub.data()), stub.size());
    const auto brandAt = FindMarkerPair(bytes, BrandTableMarker(), brand::kMarkerDistance);
    const auto packageAt = FindMarkerPair(bytes, PackageTableMarker(), pkg::kMarkerDistance);
    EXPECT_TRUE(brandAt && packageAt);
    // A missing marker has already failed the test above. ASSERT cannot be used in a function that
    // returns a value, so value_or keeps the rest going without reading an empty optional.
    return {static_cast<std::uint32_t>(brandAt.value_or(0)), static_cast<std::uint32_t>(packageAt.value_or(0))};
}

// Compares the places recorded in the table with a fresh scan of the stub. They count from the
// stub's own start, not from that of the merged file. The ASSERT leaves only this helper; the
// calling test goes on.
void ExpectPlaces(const CompilerTable& table, const std::string& stub)
{
    ASSERT_TRUE(table.places.has_value());
    const StubTablePlaces scanned = ScannedPlaces(stub);
    EXPECT_EQ(table.places->brand, scanned.brand);
    EXPECT_EQ(table.places->package, scanned.package);
}

// The range is not checked: at + size must lie within file.
std::span<const unsigned char> DataAt(const std::string& file, std::size_t at, std::size_t size)
{
    return std::span(reinterpret_cast<const unsigned char*>(file.data()) + at, size);
}

TEST(MergeTool, AppendsTheStubAndFillsTheTable)
{
    TempDir dir;
    // The literal is split because E is a hex digit and would otherwise be read as part of \x7f.
    // The head is thus 4 bytes, which is the 4 in tableAt.
    const std::string unmerged = "\x7f" "ELF" + Filler(900) + CompilerTableImage() + Filler(333, 'Q');
    const std::string stub = FakeStub();
    const std::string builderPath = dir.Write("coursewright-unmerged", unmerged);
    const std::string stubPath = dir.Write("loftmere", stub);
    const std::string outPath = dir.file("coursewright");
    ASSERT_EQ(RunMerge(builderPath, stubPath, outPath), 0);

    // The stub starts on the page after the builder's end, zeros between.
    const std::string merged = ReadFileBytes(outPath);
    const std::size_t stubAt = OnPage(unmerged.size());
    ASSERT_EQ(merged.size(), stubAt + stub.size());
    EXPECT_EQ(merged.substr(unmerged.size(), stubAt - unmerged.size()), std::string(stubAt - unmerged.size(), '\0'));
    EXPECT_EQ(merged.substr(stubAt), stub);
    const std::size_t tableAt = 4 + 900;
    // The data starts 60 bytes into the table and is 1000 long. With the table at 904 it covers
    // 964 up to 1964, and the comparisons below leave out just that range.
    const auto data = std::span(reinterpret_cast<const unsigned char*>(merged.data()) + tableAt + 60, 1000);
    const CompilerTable table = ReadCompilerTable(data);
    EXPECT_TRUE(table.merged);
    EXPECT_EQ(table.stubOffset, stubAt);
    EXPECT_EQ(table.stubLength, stub.size());
    ExpectPlaces(table, stub);
    // The merge fills the first 24 bytes of the data; the other 976 must stay zero.
    EXPECT_EQ(merged.substr(tableAt + 60 + 24, 976), std::string(976, '\0'));
    // Everything else is the builder as it was.
    EXPECT_EQ(merged.substr(0, tableAt + 60), unmerged.substr(0, tableAt + 60));
    EXPECT_EQ(merged.substr(tableAt + 1060, unmerged.size() - tableAt - 1060), unmerged.substr(tableAt + 1060));

    struct stat st {};
    ASSERT_EQ(::stat(outPath.c_str(), &st), 0);
    // The owner's execute bit: the output is a program and must be able to run.
    EXPECT_NE(st.st_mode & 0100, 0u);

    // And the builder core takes that stub back out.
    RecordingMessenger messenger;
    // Works from the file on disk, so it shows that the recorded offset and length are enough to
    // find the stub again.
    EXPECT_TRUE(ExtractStubImage(table, outPath, messenger).has_value());

    // A merged builder is not merged a second time.
    EXPECT_NE(RunMerge(outPath, stubPath, dir.file("twice")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("twice")));
}

TEST(MergeTool, AppendsTheWindowsStubAfterTheStub)
{
    TempDir dir;
    const std::string unmerged =
        "\x7f" "ELF" + Filler(900) + CompilerTableImage() + Filler(200, 'Q') + WindowsStubTableImage() + Filler(50);
    const std::size_t tableAt = 4 + 900;
    // The CompilerTable's image and 200 bytes of filler lie between the two tables.
    const std::size_t windowsTableAt = tableAt + CompilerTableImage().size() + 200;
    const std::string stub = FakeStub();
    const std::string windowsStub = FakeWindowsStub();
    const std::string builderPath = dir.Write("coursewright-unmerged", unmerged);
    const std::string outPath = dir.file("coursewright");
    ASSERT_EQ(RunMerge(builderPath, dir.Write("loftmere", stub), outPath, dir.Write("loftmere.exe", windowsStub)), 0);

    // Builder, stub, Windows stub, each stub on a page of its own; the
    // CompilerTable as without a Windows stub.
    const std::string merged = ReadFileBytes(outPath);
    const std::size_t stubAt = OnPage(unmerged.size());
    // The rounding starts from the end of the first stub in the file, not from its length, as the
    // stub itself begins at stubAt.
    const std::size_t windowsAt = OnPage(stubAt + stub.size());
    ASSERT_EQ(merged.size(), windowsAt + windowsStub.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole binaries.
    EXPECT_TRUE(merged.compare(stubAt, stub.size(), stub) == 0);
    EXPECT_TRUE(merged.compare(windowsAt, windowsStub.size(), windowsStub) == 0);
    const CompilerTable table = ReadCompilerTable(DataAt(merged, tableAt + 60, 1000));
    EXPECT_TRUE(table.merged);
    EXPECT_EQ(table.stubOffset, stubAt);
    EXPECT_EQ(table.stubLength, stub.size());
    ExpectPlaces(table, stub);
    // This table's data also starts after 60 bytes but is only 100 long: 24 filled by the merge
    // and 76 left zero.
    const CompilerTable windowsTable = ReadWindowsStubTable(DataAt(merged, windowsTableAt + 60, 100));
    EXPECT_TRUE(windowsTable.merged);
    EXPECT_EQ(windowsTable.stubOffset, windowsAt);
    EXPECT_EQ(windowsTable.stubLength, windowsStub.size());
    ExpectPlaces(windowsTable, windowsStub);
    EXPECT_EQ(merged.substr(windowsTableAt + 60 + 24, 76), std::string(76, '\0'));
    // Everything else is the builder as it was.
    EXPECT_TRUE(merged.compare(0, tableAt + 60, unmerged, 0, tableAt + 60) == 0);
    // The bytes between the two data areas: the filler and the first 60 bytes of the Windows
    // table. The check after it takes the rest, from the end of that table's data to the builder's
    // end.
    EXPECT_TRUE(merged.compare(tableAt + 1060, windowsTableAt + 60 - tableAt - 1060, unmerged, tableAt + 1060,
                               windowsTableAt + 60 - tableAt - 1060) == 0);
    EXPECT_TRUE(merged.compare(windowsTableAt + 160, unmerged.size() - windowsTableAt - 160, unmerged,
                               windowsTableAt + 160) == 0);

    // Both stubs come back out, the Windows one by its own table.
    RecordingMessenger messenger;
    const auto linux = ExtractStubImage(table, outPath, messenger);
    const auto windows = ExtractStubImage(windowsTable, outPath, messenger);
    ASSERT_TRUE(linux && windows);
    EXPECT_EQ(windows->fileOffset, windowsTable.stubOffset);
    EXPECT_EQ(windows->length, windowsStub.size());
    // MZ opens every Windows executable, so the offset leads to the Windows stub and not to the
    // ELF one.
    EXPECT_EQ(merged.substr(windows->fileOffset, 2), "MZ");
    EXPECT_TRUE(messenger.shown.empty());

    // Without a Windows stub, its table stays as shipped.
    ASSERT_EQ(RunMerge(builderPath, dir.file("loftmere"), dir.file("linux-only")), 0);
    const std::string linuxOnly = ReadFileBytes(dir.file("linux-only"));
    EXPECT_FALSE(ReadWindowsStubTable(DataAt(linuxOnly, windowsTableAt + 60, 100)).merged);
    // The file ends with the stub's last byte; no padding is added for a second stub that is not
    // there.
    EXPECT_EQ(linuxOnly.size(), stubAt + stub.size());
}

TEST(MergeTool, RefusesAWindowsStubForABuilderWithoutItsTable)
{
    TempDir dir;
    // The CompilerTable is present, so the missing Windows table is the only ground for refusal.
    // Without it there would be no place to record where the Windows stub lies.
    const std::string builderPath = dir.Write("b", "\x7f" "ELF" + Filler(900) + CompilerTableImage() + Filler(50));
    const std::string stubPath = dir.Write("s", FakeStub());
    EXPECT_NE(RunMerge(builderPath, stubPath, dir.file("out"), dir.Write("w", FakeWindowsStub())), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

TEST(MergeTool, RefusesABuilderWithoutTable)
{
    TempDir dir;
    // Filler holds no marker, so the tool finds no table to fill, though the stub beside it is a
    // good one.
    const std::string builderPath = dir.Write("b", Filler(5000));
    const std::string stubPath = dir.Write("s", FakeStub());
    EXPECT_NE(RunMerge(builderPath, stubPath, dir.file("out")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

} // namespace

} // namespace kv
