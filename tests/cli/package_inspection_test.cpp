/*
 * Builds a package from a stub and a copy of the example course, then runs the inspect and extract
 * commands on it and on altered copies, checking exit codes, printed lines and what reaches the
 * disk. The fixture keeps the package as bytes in a string, and tests that alter it change a copy
 * through a span over its table. Such a change is followed by Reseal when the package should get
 * past the checksum. Inspect and Extract save the bytes in the temporary folder before running the
 * command, and the parameterised suites send their cases through the same helpers.
 */
#include "builder/app/cli/cli_messenger.h"
#include "builder/app/cli/package_inspection.h"
#include "cli_fixtures.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/package_table.h"
#include "common/text_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>

namespace kv {

namespace fs = std::filesystem;

namespace {

// The span views the string's own memory, so a write through it changes the file image. It must
// not be used after the string is resized or replaced.
std::span<unsigned char> Bytes(std::string& s) { return {reinterpret_cast<unsigned char*>(s.data()), s.size()}; }

// Locates the table by its two markers and returns a writable view of the data area, counted from
// the first marker. The image must hold such a pair: EXPECT records a failure but does not return,
// and the offset is used right after it.
std::span<unsigned char> TableData(std::string& file)
{
    const auto at = FindMarkerPair(Bytes(file), PackageTableMarker(), pkg::kMarkerDistance);
    EXPECT_TRUE(at);
    return Bytes(file).subspan(*at + pkg::kDataOffset, pkg::kDataSize);
}

// Stores a fresh checksum after a deliberate change, so that a later check has to reject the
// package. Call it after the last edit, since a table byte changed afterwards would no longer
// match.
void Reseal(std::string& file)
{
    auto data = TableData(file);
    WriteHeaderWord(data, pkg::kChecksumWord, PackageChecksum(data));
}

// gtest makes a new fixture object for each test, so each one builds its own package and no change
// carries over to the next.
class PackageInspection : public testing::Test {
protected:
    void SetUp() override
    {
        stubFile = work.Write("stub.bin", FakeStub());
        course = CopyExample(work, "article-course");
        BuildOptions options;
        options.folder = course;
        options.output = work.file("basics.exe");
        options.name = "Coursewright Basics";
        options.days = "1";
        const BuildRun run = RunBuild(options, stubFile, work.path().string());
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // an empty package.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        package = ReadFileBytes(work.file("basics.exe"));
    }

    // Returns the exit code, with the report in out and the messages in err. Both strings are
    // replaced on each call, so a test can pass the same pair again without clearing it.
    int Inspect(const std::string& bytes, std::string& out, std::string& err)
    {
        const std::string path = work.Write("inspected.exe", bytes);
        std::ostringstream o, e;
        StreamMessenger messenger(e);
        const int code = RunInspectCommand(path, o, messenger);
        out = o.str();
        err = e.str();
        return code;
    }

    // The package file lies in the temporary folder itself, beside the target folder, so it is not
    // among the files a test counts there. The command prints no report; what it says arrives
    // through the messenger.
    int Extract(const std::string& bytes, const std::string& folder, std::string& err)
    {
        const std::string path = work.Write("extracted.exe", bytes);
        std::ostringstream e;
        StreamMessenger messenger(e);
        const int code = RunExtractCommand(path, folder, messenger);
        err = e.str();
        return code;
    }

    TempDir work;
    std::string stubFile;
    // Path of the copied course folder. Later tests build a second package from it or compare
    // extracted files with it.
    std::string course;
    // The whole package file as bytes, not its path.
    std::string package;
};

TEST_F(PackageInspection, ShowsTitleScheduleChecksAndEntriesOfASoundPackage)
{
    std::string out, err;
    EXPECT_EQ(Inspect(package, out, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("Title:              Coursewright Basics\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Package id:         1780000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("First built:        20"), std::string::npos) << out; // a local date
    EXPECT_NE(out.find("Days between parts: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Brand check:        passed\n"), std::string::npos) << out;
    // The value after 0x follows from the package's contents, so only the start of the line is
    // matched.
    EXPECT_NE(out.find("Checksum:           passed (0x"), std::string::npos) << out;
    EXPECT_NE(out.find("Entries:            12\n"), std::string::npos) << out;
    // The offset depends on how the build lays out the file, so it is read from the package
    // instead of being written into the test.
    const PackageReport report = InspectPackage(Bytes(package));
    const auto& first = report.entries.front();
    // The size 9 is the length of "DummyFile", the content that the extract test below finds in
    // this entry.
    EXPECT_NE(out.find(std::to_string(first.offset) + "           9  PackageIndex3.html\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  course-road.gif\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Result:             sound package\n"), std::string::npos) << out;
}

// Which system the package is for, by its stub's header; a header that is
// neither is no failed check (the viewer does not look at it).
struct PlatformCase {
    const char* name;
    // Receives both built packages and returns the image to inspect, so a case can pick one or
    // make a changed copy.
    std::function<std::string(const std::string& linuxPackage, const std::string& windowsPackage)> file;
    // The text after the label, without line ends. The test puts a newline on both sides, so a
    // longer line that merely contains this text does not match.
    const char* line;
};

// gtest finds this function by argument-dependent lookup and shows the case's name; without it a
// failure would print the raw bytes of the struct.
void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

// SetUp still runs for each case, so the Linux package is ready before the test body builds the
// Windows one.
class PackagePlatforms : public PackageInspection, public testing::WithParamInterface<PlatformCase> {};

TEST_P(PackagePlatforms, AreNamedByTheStubsHeader)
{
    BuildOptions options;
    options.folder = course;
    options.output = work.file("basics-windows.exe");
    options.name = "Coursewright Basics";
    options.platform = "windows";
    const BuildRun run =
        RunBuild(options, stubFile, work.path().string(), 1780000000, work.Write("loftmere.exe", FakeWindowsStub()));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::string out, err;
    // The exit code is not compared here; the "sound package" line below shows the outcome, for
    // the unknown header too.
    Inspect(GetParam().file(package, ReadFileBytes(work.file("basics-windows.exe"))), out, err);
    EXPECT_NE(out.find(std::string("\nPlatform:           ") + GetParam().line + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Title:              Coursewright Basics\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Result:             sound package\n"), std::string::npos) << out;
}

// The "neither" case puts four other bytes in place of the first four. The length stays the same,
// so every stored offset still points at its data and only the platform line differs.
INSTANTIATE_TEST_SUITE_P(
    Table, PackagePlatforms,
    testing::Values(
        PlatformCase{"linux", [](const std::string& l, const std::string&) { return l; }, "Linux (an ELF program)"},
        PlatformCase{"windows", [](const std::string&, const std::string& w) { return w; },
                     "Windows (a PE program, opened with a double-click)"},
        PlatformCase{"neither",
                     [](const std::string& l, const std::string&) { return "JUNK" + l.substr(4); },
                     "unknown (neither a Linux nor a Windows program)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    // Changes the image in place, or replaces it altogether as the first three cases do.
    std::function<void(std::string& file)> damage;
    // The message without the program's prefix. Inspect must print it with the prefix and a line
    // end; for extract it is enough that the text occurs.
    std::string message;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedPackages : public PackageInspection, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPackages, AreReportedAndNeverExtracted)
{
    const DamageCase& c = GetParam();
    std::string file = package;
    c.damage(file);

    std::string out, err;
    EXPECT_EQ(Inspect(file, out, err), 1);
    EXPECT_NE(err.find("coursewright-cli: " + c.message + "\n"), std::string::npos) << err;
    EXPECT_NE(out.find("NOT a sound package"), std::string::npos) << out;

    // Two folder levels that do not exist yet, so a command that made the parent folder before
    // checking the package would leave "out" behind.
    const std::string target = work.file("out/deeper");
    EXPECT_EQ(Extract(file, target, err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // From out/deeper the stored name ../escape.html would land in "out", so this line also covers
    // the case with that name.
    EXPECT_FALSE(fs::exists(work.file("out")));
    EXPECT_FALSE(fs::exists(work.file("escape.html")));
}

// Cases that edit the package table and expect something other than a checksum mismatch call
// Reseal last. The unused directory byte is left unsealed on purpose: slot 150 lies far beyond the
// 12 entries in use, and one flipped bit there must still be noticed, so the checksum has to cover
// empty slots as well.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedPackages,
    testing::Values(
        DamageCase{"bare_viewer", [](std::string& f) { f = FakeStub(); }, "Stub not merged with any product files"},
        DamageCase{"no_tables", [](std::string& f) { f = Filler(30000, 'b'); },
                   "This file is not a course package (no brand table found)"},
        DamageCase{"no_package_table",
                   [](std::string& f) {
                       // Cuts out the brand table, starting at its first marker, and puts 3000
                       // bytes of filler on each side. The search for the brand table then
                       // succeeds and the one for the package table fails.
                       const auto at = FindMarkerPair(Bytes(f), BrandTableMarker(), brand::kMarkerDistance);
                       f = Filler(3000, 'b') + f.substr(*at, brand::kImageSize) + Filler(3000, 'c');
                   },
                   "This file is not a course package (no package table found)"},
        DamageCase{"no_entries",
                   [](std::string& f) {
                       // With the checksum made right again, the count of zero is the only thing
                       // left to refuse.
                       WriteHeaderWord(TableData(f), pkg::kEntryCountWord, 0);
                       Reseal(f);
                   },
                   "There are no product files in the package"},
        DamageCase{"unused_directory_byte_changed",
                   [](std::string& f) { TableData(f)[pkg::kDirectoryOffset + 150 * pkg::kSlotSize + 20] ^= 1; },
                   "Package data is corrupted - checksum mismatch"},
        DamageCase{"title_changed",
                   [](std::string& f) {
                       const auto at = FindMarkerPair(Bytes(f), BrandTableMarker(), brand::kMarkerDistance);
                       // Flips one bit in the first title byte. The package checksum is computed
                       // over the package table's data alone and still holds, so the brand check
                       // has to find this.
                       Bytes(f)[*at + brand::kDataOffset + brand::kTitleOffset] ^= 0x20;
                   },
                   "Branding check failure (software corrupted)"},
        DamageCase{"too_many_entries",
                   [](std::string& f) {
                       WriteHeaderWord(TableData(f), pkg::kEntryCountWord, 300);
                       Reseal(f);
                   },
                   "Package data is corrupted - too many entries"},
        DamageCase{"name_leaving_the_folder",
                   [](std::string& f) {
                       const auto data = TableData(f);
                       // Slots count from 0 while messages count from 1, so slot 4 is reported as
                       // entry 5. Its offset and size are written back unchanged, which leaves the
                       // name as the only fault.
                       const PackageEntry e = ReadPackageEntry(data, 4);
                       WritePackageEntry(data, 4, e.offset, e.size, "../escape.html");
                       Reseal(f);
                   },
                   "Package data is corrupted - invalid file name"},
        DamageCase{"data_past_the_end",
                   [](std::string& f) {
                       const auto data = TableData(f);
                       const PackageEntry e = ReadPackageEntry(data, 2);
                       // The data starts 4 bytes before the end of the file and claims 100 bytes,
                       // so 96 of them would lie outside. The start alone is within range, so a
                       // check of the offset without the size would miss this.
                       WritePackageEntry(data, 2, static_cast<std::uint32_t>(f.size() - 4), 100, e.name);
                       Reseal(f);
                   },
                   "Package data is corrupted - file data outside the package"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Names a Windows package's viewer cannot write: inspect checks them as the
// viewer of the package's own system does, says why, and prints no raw
// control byte. A Linux package with the same names is sound, with a note.
struct WindowsNameCase {
    const char* name;
    std::string entry4;      // the name given to entry 5 (the first course page)
    std::string entry5 = {}; // and to entry 6, when given
    // The full message after the program's prefix. The same words must appear in the messages and,
    // indented, in the report.
    std::string problem;
};

void PrintTo(const WindowsNameCase& c, std::ostream* os) { *os << c.name; }

class WindowsNames : public PackageInspection, public testing::WithParamInterface<WindowsNameCase> {
protected:
    // Takes the file by value, so the caller's package keeps its names. Only names change, and the
    // checksum is renewed, which leaves inspect nothing but the names to object to.
    std::string Renamed(std::string file)
    {
        const auto data = TableData(file);
        const PackageEntry e4 = ReadPackageEntry(data, 4);
        WritePackageEntry(data, 4, e4.offset, e4.size, GetParam().entry4);
        if (!GetParam().entry5.empty()) {
            const PackageEntry e5 = ReadPackageEntry(data, 5);
            WritePackageEntry(data, 5, e5.offset, e5.size, GetParam().entry5);
        }
        Reseal(file);
        return file;
    }
};

TEST_P(WindowsNames, MakeAWindowsPackageUnsoundAndALinuxOneNoted)
{
    BuildOptions options;
    options.folder = course;
    options.output = work.file("basics-windows.exe");
    options.name = "Coursewright Basics";
    options.platform = "windows";
    const BuildRun run =
        RunBuild(options, stubFile, work.path().string(), 1780000000, work.Write("loftmere.exe", FakeWindowsStub()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string windows = Renamed(ReadFileBytes(work.file("basics-windows.exe")));

    std::string out, err;
    EXPECT_EQ(Inspect(windows, out, err), 1);
    // Compared as a whole, so a second message for the same package would fail the test.
    EXPECT_EQ(err, "coursewright-cli: " + GetParam().problem + "\n");
    // The count is 1 in the letter-case case too, although two entries take part in that clash.
    EXPECT_NE(out.find("Names on Windows:   1 cannot be written, so the package cannot open there:\n  " +
                       GetParam().problem + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Result:             NOT a sound package\n"), std::string::npos) << out;
    // The cast matters where char is signed: byte 0xE9 of the not_utf8 case would be -23 there and
    // be taken for a control byte.
    for (const std::string* text : {&out, &err})
        for (const char c : *text)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << "a raw control byte in: " << *text;
    EXPECT_EQ(Extract(windows, work.file("out"), err), 1);
    EXPECT_FALSE(fs::exists(work.file("out")));

    // The same names in the Linux package give exit code 0, and the problem appears in the report
    // as a note only.
    EXPECT_EQ(Inspect(Renamed(package), out, err), 0);
    EXPECT_NE(out.find("Names on Windows:   1 cannot be written (pages copied to a Windows disk lose them):\n  " +
                       GetParam().problem + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Result:             sound package\n"), std::string::npos) << out;
}

// The expected texts show the escaping: a backslash is printed as \x5C and byte 0x01 as \x01,
// while 0xE9 passes through unchanged. The literal in control_byte is split because a hex escape
// takes in every hex digit that follows; unsplit, \x01 and the b would become the single byte
// 0x1B.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsNames,
    testing::Values(
        WindowsNameCase{"backslashes_leave_the_folder", "..\\..\\escape.html", {},
                        "Entry 5 (..\\x5C..\\x5Cescape.html) cannot be written on Windows: it holds \"\\\""},
        WindowsNameCase{"control_byte", "a\x01" "b.html", {},
                        "Entry 5 (a\\x01b.html) cannot be written on Windows: it holds a control character"},
        WindowsNameCase{"device", "aux.html", {},
                        "Entry 5 (aux.html) cannot be written on Windows: \"AUX\" is the name of a device on "
                        "Windows, with any extension"},
        WindowsNameCase{"stream", "page.html:secret", {},
                        "Entry 5 (page.html:secret) cannot be written on Windows: it holds \":\""},
        WindowsNameCase{"not_utf8", "caf\xE9.html", {},
                        "Entry 5 (caf\xE9.html) cannot be written on Windows: it is not UTF-8 text"},
        WindowsNameCase{"letter_case_only", "Intro.html", "INTRO.html",
                        "Entry 5 (Intro.html) and Entry 6 (INTRO.html) are one file on Windows: their names differ "
                        "only in letter case"}),
    [](const testing::TestParamInfo<WindowsNameCase>& info) { return std::string(info.param.name); });

// Unlike the names in the table above, this one makes a Linux package unsound, with exit code 1
// and a message that does not mention Windows.
TEST_F(PackageInspection, ALinuxPackageThatNamesTheViewersLockFileIsNotSound)
{
    std::string file = package;
    const auto data = TableData(file);
    const PackageEntry e = ReadPackageEntry(data, 4);
    WritePackageEntry(data, 4, e.offset, e.size, ".loftmere-lock-new");
    Reseal(file);
    std::string out, err;
    EXPECT_EQ(Inspect(file, out, err), 1);
    EXPECT_EQ(err, "coursewright-cli: Entry 5 (.loftmere-lock-new) cannot be written: the viewer keeps that name for "
                   "its lock file\n");
    EXPECT_NE(out.find("Result:             NOT a sound package\n"), std::string::npos) << out;
}

// The line about Windows names is printed even when there is nothing to object to, and for a Linux
// package as well.
TEST_F(PackageInspection, ASoundPackageSaysEveryNameCanBeWrittenOnWindows)
{
    std::string out, err;
    EXPECT_EQ(Inspect(package, out, err), 0);
    EXPECT_NE(out.find("Names on Windows:   every name can be written\n"), std::string::npos) << out;
}

TEST_F(PackageInspection, ExtractWritesEveryStoredFileUnchanged)
{
    std::string err;
    // Neither "made" nor "here" exists yet, so extract has to create both levels.
    const std::string target = work.file("made/here");
    ASSERT_EQ(Extract(package, target, err), 0) << err;
    const PackageReport report = InspectPackage(Bytes(package));
    std::size_t files = 0;
    for (const auto& entry : report.entries) {
        // Entries are stored as plain bytes, so the range given by offset and size is exactly what
        // the extracted file must hold.
        EXPECT_EQ(ReadFileBytes(target + "/" + entry.name), package.substr(entry.offset, entry.size)) << entry.name;
        ++files;
    }
    // The loop above cannot see a file that should not be there; comparing the counts does. This
    // relies on the stored names being distinct and without subfolders.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(target), fs::directory_iterator())), files);
    // Compares with the course folder instead of the package, so bytes changed while building
    // would show up too.
    EXPECT_EQ(ReadFileBytes(target + "/course-road.gif"), ReadFileBytes(course + "/course-road.gif"));
    EXPECT_EQ(ReadFileBytes(target + "/PackageIndex3.html"), "DummyFile");
    // The contents page is stored with its placeholder: the viewer fills it.
    EXPECT_NE(ReadFileBytes(target + "/PackageIndex2.html").find("REPLACEPRODUCTS"), std::string::npos);
}

struct RepeatCase {
    const char* name;
    bool sameBytes; // the repeat holds the bytes of the entry it repeats
    // Leaving out an identical copy loses nothing and gives 0; leaving out different bytes gives
    // 1.
    int exitCode;
    // LAST is a placeholder that the test replaces with the number of the package's last entry.
    std::string line; // what extract says about it
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatedNames : public PackageInspection, public testing::WithParamInterface<RepeatCase> {};

// The viewer writes entries in order, so the reader sees the last of a
// name; extract writes that one and says what became of the others.
TEST_P(RepeatedNames, ExtractWritesTheLastAndReportsTheEarlier)
{
    std::string file = package;
    const auto data = TableData(file);
    // Read from the table so that the test does not depend on the size of the example course. With
    // 12 entries the last slot is 11, and messages call it entry 12.
    const std::size_t count = ReadHeaderWord(data, pkg::kEntryCountWord);
    const PackageEntry help = ReadPackageEntry(data, 2);
    const PackageEntry last = ReadPackageEntry(data, count - 1);
    // Both operands are lvalues of the same type, so this is a reference to one of them and not a
    // copy.
    const PackageEntry& bytesFrom = GetParam().sameBytes ? help : last;
    // The last slot takes the name of entry 3. It either points at the data of entry 3 or keeps
    // its own, which is the difference between the two cases.
    WritePackageEntry(data, count - 1, bytesFrom.offset, bytesFrom.size, help.name);
    Reseal(file);

    std::string report;
    std::string err;
    EXPECT_EQ(Inspect(file, report, err), 0) << err; // the viewer takes it too
    EXPECT_NE(report.find("  help.html (stored again as entry " + std::to_string(count) + ")\n"), std::string::npos)
        << report;

    const std::string target = work.file("out");
    EXPECT_EQ(Extract(file, target, err), GetParam().exitCode);
    // The last entry, whatever the example course holds, is the repeat.
    EXPECT_EQ(err, ReplaceAll(GetParam().line, "LAST", std::to_string(count)) + "\n");
    EXPECT_EQ(ReadFileBytes(target + "/help.html"), file.substr(bytesFrom.offset, bytesFrom.size));
    // The last entry's former name is no longer in the table, so no file may carry it.
    EXPECT_FALSE(fs::exists(target + "/" + last.name));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RepeatedNames,
    testing::Values(RepeatCase{"SameBytes", true, 0,
                               "Entry 3 (help.html) is stored again as entry LAST; only entry LAST is written, as "
                               "the viewer shows it (both hold the same bytes)"},
                    RepeatCase{"OtherBytes", false, 1,
                               "coursewright-cli: Entry 3 (help.html) is stored again as entry LAST; only entry "
                               "LAST is written, as the viewer shows it"}),
    [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// An existing folder is accepted only when empty. The refusal must leave the file already there
// untouched and add none of the package's own.
TEST_F(PackageInspection, ExtractUsesAnEmptyFolderButRefusesAFullOne)
{
    std::string err;
    fs::create_directory(work.file("empty"));
    EXPECT_EQ(Extract(package, work.file("empty"), err), 0) << err;

    work.Write("full/keep.txt", "mine");
    EXPECT_EQ(Extract(package, work.file("full"), err), 1);
    EXPECT_EQ(err, "coursewright-cli: The folder " + work.file("full") + " exists and is not empty\n");
    EXPECT_EQ(ReadFileBytes(work.file("full/keep.txt")), "mine");
    EXPECT_FALSE(fs::exists(work.file("full/help.html")));
}

TEST(PrintableName, EscapesBytesATerminalWouldObey)
{
    EXPECT_EQ(PrintableName("Part 1.html"), "Part 1.html");
    // The length 9 counts a, 0x1B, [, 2, J, b, the backslash, c and 0x7F. The backslash is escaped
    // as well, so a name that spells out \x1B in plain characters cannot be mistaken for one
    // holding that byte. 0x7F needs its own care because it lies above the range below 0x20.
    EXPECT_EQ(PrintableName(std::string("a\x1b[2Jb\\c\x7f", 9)), "a\\x1B[2Jb\\x5Cc\\x7F");
}

} // namespace

} // namespace kv
