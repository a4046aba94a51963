// Which kind of package a build writes: the kinds offered in the save
// dialog, the kind the author picks, and a package written from the Windows
// stub with the same tables as one from the Linux stub.

#include "builder/app/core/builder_core.h"
#include "builder/app/core/package_builder.h"
#include "builder/app/core/package_name.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/package_check.h"
#include "common/package_table.h"
#include "fake_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kv {

namespace {

using enum PackagePlatform;

std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The index is zero-based and refers to offered, whose order is that of the dialog's filter.
struct ChoiceCase {
    const char* name;
    std::vector<PackagePlatform> offered;
    const char* path;
    std::size_t filterIndex;
    PackagePlatform expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class PlatformChoice : public ::testing::TestWithParam<ChoiceCase> {};

// An extension that belongs to an offered kind decides. Otherwise the filter index does, and an
// index outside the list falls back to the first kind offered.
TEST_P(PlatformChoice, ExtensionTypedThenFilterChosen)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(ChosenPlatform(c.offered, c.path, c.filterIndex), c.expected);
}

// With both kinds offered, course.run under index 1 is still Linux, because the typed ending wins,
// while course.bin under index 1 follows the filter to Windows. In /out.exe/course the dot belongs
// to the folder, so the name has no extension. An .exe ending means nothing when Linux alone is
// offered, and index 7 of two kinds gives the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformChoice,
    ::testing::Values(
        ChoiceCase{"ExeTypedUnderTheLinuxFilter", {Linux, Windows}, "/out/course.exe", 0, Windows},
        ChoiceCase{"RunTypedUnderTheWindowsFilter", {Linux, Windows}, "/out/course.run", 1, Linux},
        ChoiceCase{"UpperCaseExe", {Linux, Windows}, "/out/COURSE.EXE", 0, Windows},
        ChoiceCase{"OtherExtensionTakesTheFilter", {Linux, Windows}, "/out/course.bin", 1, Windows},
        ChoiceCase{"NoExtensionTakesTheFilter", {Linux, Windows}, "/out/course", 1, Windows},
        ChoiceCase{"DotInTheFolderOnly", {Linux, Windows}, "/out.exe/course", 0, Linux},
        ChoiceCase{"ExeWhenOnlyLinuxIsOffered", {Linux}, "/out/course.exe", 0, Linux},
        ChoiceCase{"RunWhenOnlyWindowsIsOffered", {Windows}, "/out/course.run", 0, Windows},
        ChoiceCase{"FilterOutOfRangeTakesTheFirst", {Linux, Windows}, "/out/course", 7, Linux}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgramCase {
    const char* name;
    std::string bytes;
    // Unset where the bytes are not a program of either kind.
    std::optional<PackagePlatform> expected;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramKind : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramKind, ByItsHeader)
{
    EXPECT_EQ(PlatformOfProgram(Bytes(GetParam().bytes)), GetParam().expected);
}

// Makes a file that begins like a Windows program and whose header offset field at 0x3C holds the
// given position. The size has to be at least 0x40 so that the four bytes of the field fit.
std::string MzPointingTo(std::uint32_t at, std::size_t size, const std::string& signature)
{
    // The filler is x rather than zero, so that bytes nobody set cannot pass for the two zeros
    // that end a PE signature.
    std::string file = "MZ" + std::string(size - 2, 'x');
    std::memcpy(file.data() + 0x3C, &at, 4); // little-endian host in the tests
    // A signature that does not fit is left out, so the field can point past the end of the file
    // without this function writing there.
    if (at + signature.size() <= file.size())
        file.replace(at, signature.size(), signature);
    return file;
}

// PE at 0xFE fills the last two bytes of a 0x100 byte file, so the two zeros of the signature
// would lie past the end. The NE string is given its length of 4 because the constructor would
// otherwise stop at the first zero. A bare MZ ends long before the offset field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramKind,
    ::testing::Values(ProgramCase{"Elf", FakeStub(), Linux}, ProgramCase{"Pe", FakeWindowsStub(), Windows},
                      ProgramCase{"MzWithoutPe", MzPointingTo(0x80, 0x100, std::string("NE\0\0", 4)), std::nullopt},
                      ProgramCase{"PeOffsetPastTheEnd", MzPointingTo(0x1000, 0x100, ""), std::nullopt},
                      ProgramCase{"PeSignatureCutOff", MzPointingTo(0xFE, 0x100, "PE"), std::nullopt},
                      ProgramCase{"MzTooShort", "MZ", std::nullopt}, ProgramCase{"Empty", "", std::nullopt},
                      ProgramCase{"Text", "#!/bin/sh\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct TitleNameCase {
    const char* name;
    std::string title;
    std::string file;
};

void PrintTo(const TitleNameCase& c, std::ostream* os) { *os << c.name; }

class PackageNameOfTitleCases : public testing::TestWithParam<TitleNameCase> {};

// Characters that some file systems refuse are replaced one for one, dots and spaces at the ends
// are trimmed, and a title with nothing left gets a fixed name.
TEST_P(PackageNameOfTitleCases, IsAFileNameEverySystemTakes)
{
    EXPECT_EQ(PackageNameOfTitle(GetParam().title), GetParam().file);
}

// In A/B: C*? the slash, the colon, the star and the question mark each become an underscore,
// while the inner space stays, which gives A_B_ C__. Dots and spaces alone trim down to nothing
// and end up as ecourse, the same as an empty title. Letters outside ASCII are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, PackageNameOfTitleCases,
    testing::Values(TitleNameCase{"PlainTitle", "Sourdough Basics", "Sourdough Basics"},
                    TitleNameCase{"SeparatorsAndWildcards", "A/B: C*?", "A_B_ C__"},
                    TitleNameCase{"QuotesAndBrackets", "\"Roots\" <1> | 2", "_Roots_ _1_ _ 2"},
                    TitleNameCase{"LeadingDotsAndTrailingSpace", "..hidden. ", "hidden"},
                    TitleNameCase{"NothingLeft", " . ", "ecourse"},
                    TitleNameCase{"Empty", "", "ecourse"},
                    TitleNameCase{"LettersBeyondAscii", "Brot für alle", "Brot für alle"}),
    [](const testing::TestParamInfo<TitleNameCase>& info) { return std::string(info.param.name); });

// The order of the list is the order in the filter, which is what lets a filter index be turned
// back into a kind.
TEST(PackageKinds, FilterOffersTheKindsInOrder)
{
    const std::vector<PackagePlatform> both{Linux, Windows};
    const std::vector<PackagePlatform> linux{Linux};
    EXPECT_EQ(PackageFilter(both), kSaveFilter);
    EXPECT_EQ(PackageFilter(linux), "Linux package (*.run)|*.run||");
    EXPECT_EQ(DefaultPackageName(Windows), "ecourse.exe");
    EXPECT_EQ(DefaultPackageName(Linux), "ecourse.run");
    EXPECT_EQ(PlatformOfName("windows"), Windows);
    // Names of kinds are matched with their case, so a capital letter makes the name unknown.
    EXPECT_EQ(PlatformOfName("Windows"), std::nullopt);
}

// What a written package says of itself, read as the viewer and inspect do.
struct PackageFile {
    std::string bytes;
    // Unset when the file is not recognised as a program for either system.
    std::optional<PackagePlatform> platform;
    std::string title;
    PackageCheck check;
};

// Finds both tables by their markers instead of by the offsets known from the stub, so one
// function reads packages of either kind. Without a brand table the title stays empty, and without
// a package table the status becomes NotMerged.
PackageFile ReadPackage(const std::string& path)
{
    PackageFile p;
    p.bytes = ReadFileBytes(path);
    const auto file = Bytes(p.bytes);
    p.platform = PlatformOfProgram(file);
    if (const auto at = FindMarkerPair(file, BrandTableMarker(), brand::kMarkerDistance))
        p.title = CheckBrandTableImage(file.subspan(*at, brand::kImageSize)).title;
    if (const auto at = FindMarkerPair(file, PackageTableMarker(), pkg::kMarkerDistance))
        p.check = CheckPackage(file.subspan(*at + pkg::kDataOffset, pkg::kDataSize), file.size(),
                               [file](std::uint64_t offset, std::span<unsigned char> out) {
                                   // Offsets passed in here count from the start of the file, not
                                   // from the table.
                                   std::memcpy(out.data(), file.data() + offset, out.size());
                                   return true;
                               });
    else
        p.check.status = PackageStatus::NotMerged;
    return p;
}

struct CreateCase {
    const char* name;
    std::optional<PackagePlatform> only; // the command line's --platform; unset: the dialog
    const char* answer;                  // under out/
    std::size_t filterIndex;
    PackagePlatform expected;
    const char* filterShown;
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class CreateWithBothStubs : public ::testing::TestWithParam<CreateCase> {};

// Builds from a builder file that carries both stubs. Whichever kind is picked, the title, the
// days value and the entries have to read back alike.
TEST_P(CreateWithBothStubs, WritesTheKindChosenWithTheSameTables)
{
    const CreateCase& c = GetParam();
    TempDir dir;
    FakeWorld world;
    CBuilderCore core(world.Services());
    // The last argument asks for a builder file that holds a Windows stub as well.
    const FakeBuilderFile builder = WriteFakeBuilder(dir, "coursewright", true);
    ASSERT_TRUE(core.TakeStubImage(builder.table, builder.path));
    ASSERT_TRUE(core.TakeWindowsStubImage(builder.windowsTable, builder.path));
    ASSERT_TRUE(core.HasWindowsStub());
    core.LoadSettingsFromProfile();
    core.State().SourcePath = dir.Write("course/lesson.txt", "Lesson text");
    core.State().ProductName = "Both Ways";
    core.State().DaysApart = "4";
    std::filesystem::create_directories(dir.path() / "out");
    const std::string target = dir.file(std::string("out/") + c.answer);
    world.saveDialog.answers.push_back(target);
    // Goes with the answer pushed above: together they stand for the path typed and the filter
    // selected in one dialog.
    world.saveDialog.filterChoices.push_back(c.filterIndex);

    // The returned path has to equal the one typed, so no extension is added to a name that has
    // none.
    ASSERT_EQ(core.Create(CBuilderCore::SettingsSave::BeforeBuild, c.only), target);
    ASSERT_EQ(world.saveDialog.requests.size(), 1u);
    EXPECT_EQ(world.saveDialog.requests[0].filter, c.filterShown);
    EXPECT_EQ(world.saveDialog.requests[0].presetName, "Both Ways");

    const PackageFile package = ReadPackage(target);
    EXPECT_EQ(package.platform, c.expected);
    const StubImage& stub = c.expected == Windows ? core.WindowsStub() : core.Stub();
    ASSERT_GE(package.bytes.size(), stub.length);
    // The stub as carried, its tables filled; the files right behind it.
    ASSERT_GE(stub.buffer.size(), 64u);
    // The stub's buffer begins at windowStart within the stub, so its first byte is found at that
    // position in the package. The size check above keeps the comparison inside the buffer.
    EXPECT_EQ(package.bytes.compare(stub.windowStart, 64, reinterpret_cast<const char*>(stub.buffer.data()), 64), 0);
    EXPECT_EQ(package.title, "Both Ways");
    EXPECT_TRUE(package.check.Sound()) << package.check.message;
    ASSERT_FALSE(package.check.entries.empty());
    // The files begin right where the stub ends, as they do in a Linux package.
    EXPECT_EQ(package.check.entries[0].offset, stub.length);
    EXPECT_EQ(package.check.days, 4);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// In the dialog cases both kinds are offered, and the typed ending outweighs the filter. Where a
// kind is given from the command line, the filter shows that kind alone and the ending no longer
// counts: course.run becomes a Windows package when Windows was asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateWithBothStubs,
    ::testing::Values(
        CreateCase{"DialogExeTyped", std::nullopt, "course.exe", 0, Windows, kSaveFilter.data()},
        CreateCase{"DialogWindowsFilter", std::nullopt, "course", 1, Windows, kSaveFilter.data()},
        CreateCase{"DialogRunTypedUnderTheWindowsFilter", std::nullopt, "course.run", 1, Linux, kSaveFilter.data()},
        CreateCase{"DialogLinuxFilter", std::nullopt, "course.run", 0, Linux, kSaveFilter.data()},
        CreateCase{"CommandLineWindowsWhateverTheName", Windows, "course.run", 0, Windows,
                   "Windows package (*.exe)|*.exe||"},
        CreateCase{"CommandLineLinuxWhateverTheName", Linux, "course.exe", 0, Linux, "Linux package (*.run)|*.run||"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateWithoutWindowsStub, RefusesWindowsAndOffersLinuxOnly)
{
    TempDir dir;
    FakeWorld world;
    CBuilderCore core(world.Services());
    const FakeBuilderFile builder = WriteFakeBuilder(dir);
    ASSERT_TRUE(core.TakeStubImage(builder.table, builder.path));
    ASSERT_TRUE(core.TakeWindowsStubImage(builder.windowsTable, builder.path)); // none carried: no failure
    EXPECT_FALSE(core.HasWindowsStub());
    EXPECT_TRUE(world.messenger.shown.empty());
    core.LoadSettingsFromProfile();
    core.State().SourcePath = dir.Write("course/lesson.txt", "Lesson text");
    core.State().ProductName = "Course";
    std::filesystem::create_directories(dir.path() / "out");
    // One answer is enough for both calls of Create below, because the first is refused before the
    // dialog opens and leaves it in the queue.
    world.saveDialog.answers.push_back(dir.file("out/course.exe"));

    EXPECT_FALSE(core.Create(CBuilderCore::SettingsSave::BeforeBuild, Windows).has_value());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{std::string(kNoWindowsStub)});
    EXPECT_TRUE(world.saveDialog.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/course.exe")));

    // The dialog's Create offers the one kind carried.
    world.messenger.shown.clear();
    ASSERT_TRUE(core.Create().has_value());
    ASSERT_EQ(world.saveDialog.requests.size(), 1u);
    EXPECT_EQ(world.saveDialog.requests[0].filter, "Linux package (*.run)|*.run||");
    // The name ends in .exe, but with Linux as the one kind offered the file holds a Linux package
    // under that name.
    EXPECT_EQ(ReadPackage(dir.file("out/course.exe")).platform, Linux);
}

TEST(CreateWithoutWindowsStub, AWindowsStubOutsideTheFileFailsTheStartUp)
{
    TempDir dir;
    FakeWorld world;
    CBuilderCore core(world.Services());
    FakeBuilderFile builder = WriteFakeBuilder(dir, "coursewright", true);
    // Changed in memory after the file was written, so the table now claims one byte more than the
    // file can supply.
    builder.windowsTable.stubLength += 1;
    // The Linux stub is still taken without trouble, which shows that the failure below comes from
    // the Windows table alone.
    ASSERT_TRUE(core.TakeStubImage(builder.table, builder.path));
    EXPECT_FALSE(core.TakeWindowsStubImage(builder.windowsTable, builder.path));
    EXPECT_FALSE(core.HasWindowsStub());
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{std::string(kStubOutsideFile)});
}

} // namespace

} // namespace kv
