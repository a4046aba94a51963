/*
 * Checks how a stub is cut out of a merged builder and how its Brand and PM tables are located,
 * cleared and written out again. Most tests join a fake stub to a fake builder, describe its place
 * with a CompilerTable and call ExtractStubImage with the bytes in memory, with a file path, or
 * with both in turn. Table offsets in the resulting image count from the start of the stub, not of
 * the builder. A RecordingMessenger collects the errors, so a refusal is checked by its exact
 * text. The last tests write table data areas and read them back, which pins their byte layout.
 */
#include "common/own_executable.h"
#include "builder/app/core/stub_image.h"
#include "builder/app/core/windows_stub_table.h"
#include "fake_builder.h"
#include "common/embedded_table.h"
#include "common/brand_table.h"
#include "common/package_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kv {

namespace {

// The span borrows the string's memory, so the string must outlive it; pass a named string, not a
// temporary whose span is kept.
std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The opening marker is the first 60 bytes of the table image. The same bytes close the data area,
// so a search for this string finds the opening marker first.
const std::string kBrandMarker = BrandTableImage().substr(0, 60);
const std::string kPmMarker = PackageTableImage().substr(0, 60);

// Brand table whose closing marker is moved by shift bytes.
std::string ShiftedBrandTable(std::size_t shift)
{
    std::string t = BrandTableImage();
    // The first 1060 bytes are the opening marker (60) and the data area (1000). With a shift of 1
    // the closing marker starts at 1061 instead of 1060, so the pair no longer has the right
    // distance.
    return t.substr(0, 1060) + std::string(shift, 'z') + t.substr(1060);
}

std::string StubWith(const std::string& brand, const std::string& pm)
{
    // The brand part starts at offset 400, so a complete Brand table there has its data at 460.
    return Filler(400) + brand + Filler(300, 'A') + pm + Filler(900);
}

struct StubCase {
    const char* name;
    // A function rather than a string, so the stub is built when the test runs and the parameter
    // itself stays small.
    std::function<std::string()> stub;
    std::string error; // "" when accepted
};

// GoogleTest finds this overload through the parameter's namespace and prints the name; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const StubCase& c, std::ostream* os) { *os << c.name; }

class StubExtraction : public ::testing::TestWithParam<StubCase> {};

// Held in memory and read from the builder's file a piece at a time, the
// same stub finds the same tables or gets the same message.
TEST_P(StubExtraction, FindsBothTablesOrRefuses)
{
    const auto& c = GetParam();
    const std::string stub = c.stub();
    const std::string builder = FakeMergedBuilder(stub);
    TempDir dir;
    const std::string path = dir.Write("coursewright", builder);
    const CompilerTable table = MergedTable(builder.size(), stub.size());
    // The messenger is created inside the loop, so a message from the memory pass cannot satisfy
    // or spoil the file pass. A failed ASSERT leaves the whole test, and the file pass is then not
    // reached.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from the file" : "from memory");
        RecordingMessenger messenger;
        const auto image = fromFile ? ExtractStubImage(table, path, messenger)
                                    : ExtractStubImage(table, Bytes(builder), messenger);
        if (c.error.empty()) {
            ASSERT_TRUE(image.has_value());
            EXPECT_TRUE(messenger.shown.empty());
            // find returns the first marker, which is the one that has to open the table; adding
            // its 60 bytes gives the start of the data.
            EXPECT_EQ(image->brandData, stub.find(kBrandMarker) + 60);
            EXPECT_EQ(image->packageData, stub.find(kPmMarker) + 60);
        } else {
            EXPECT_FALSE(image.has_value());
            EXPECT_EQ(messenger.Errors(), std::vector<std::string>{c.error});
        }
    }
}

// Only the first two markers of a kind decide. With a lone Brand marker at 400 and the real table
// at 510, the first distance is 110, so the stub is refused although a later pair is 1060 apart.
// When the Brand table is wrong and the PM table right, the Brander message is the one shown. In
// the case of the read in pieces, the Brand marker starts at 262114 and ends at 262174, across the
// boundary at 262144. The last case keeps 1150 bytes of the Brand table: markers and data take
// 1120, so just 30 bytes of the fallback remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, StubExtraction,
    ::testing::Values(
        StubCase{"AsShipped", [] { return FakeStub(); }, ""},
        StubCase{"BrandMarkersNot1060Apart",
                 [] { return StubWith(ShiftedBrandTable(1), PackageTableImage()); },
                 "The stub file is corrupt (no Brander table)"},
        StubCase{"ThreeBrandMarkersFirstTwoRight",
                 [] { return StubWith(BrandTableImage() + kBrandMarker, PackageTableImage()); }, ""},
        StubCase{"ThreeBrandMarkersOnlyALaterPairRight",
                 [] { return StubWith(kBrandMarker + Filler(50) + BrandTableImage(), PackageTableImage()); },
                 "The stub file is corrupt (no Brander table)"},
        StubCase{"OneBrandMarker", [] { return StubWith(kBrandMarker, PackageTableImage()); },
                 "The stub file is corrupt (no Brander table)"},
        StubCase{"PmRightBrandWrongGivesBranderMessage",
                 [] { return StubWith(ShiftedBrandTable(5), PackageTableImage()); },
                 "The stub file is corrupt (no Brander table)"},
        StubCase{"PmMarkersNot20860Apart",
                 [] {
                     std::string pm = PackageTableImage();
                     // Dropping the byte at 20000 pulls the closing marker from 20860 to 20859,
                     // one short of the required distance.
                     return StubWith(BrandTableImage(), pm.substr(0, 20000) + pm.substr(20001));
                 },
                 "The stub file is corrupt (no PM table)"},
        StubCase{"NoPmTable", [] { return StubWith(BrandTableImage(), Filler(100)); },
                 "The stub file is corrupt (no PM table)"},
        StubCase{"PmTableBeforeTheBrandTable",
                 [] { return Filler(400) + PackageTableImage() + Filler(300, 'A') + BrandTableImage() + Filler(9); },
                 ""},
        // The file is read in pieces of 256 KiB: markers cut by a piece's end.
        StubCase{"MarkersAcrossThePiecesOfTheRead",
                 [] {
                     // The Brand opening marker crosses the first piece's end, the
                     // PM closing marker the second's.
                     return Filler((256u << 10) - 30) + BrandTableImage() + Filler((256u << 10) - 22070, 'A') +
                            PackageTableImage() + Filler(100);
                 },
                 ""},
        StubCase{"ThirdPmMarkerInALaterPiece",
                 [] {
                     // The pair is already complete at its proper distance, so a third marker 600
                     // KiB further on must not change the result.
                     return StubWith(BrandTableImage(), PackageTableImage()) + Filler(600u << 10) + kPmMarker;
                 },
                 ""},
        StubCase{"SecondPmMarkerOnlyInALaterPiece",
                 [] {
                     // Here the second marker starts 60 + 900 + 614400 = 615360 bytes after the
                     // first, so the two are found but do not form a table.
                     return StubWith(BrandTableImage(), kPmMarker) + Filler(600u << 10) + kPmMarker;
                 },
                 "The stub file is corrupt (no PM table)"},
        StubCase{"BrandFallbackCutOffByTheStubEnd",
                 [] { return Filler(100) + PackageTableImage() + BrandTableImage().substr(0, 1150); },
                 "The stub file is corrupt (no Brander table)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StubExtraction, ClearsOnlyTheTwoDataAreas)
{
    const std::string stub = FakeStub();
    const std::string builder = FakeMergedBuilder(stub);
    RecordingMessenger messenger;
    const CompilerTable table = MergedTable(builder.size(), stub.size());
    auto image = ExtractStubImage(table, Bytes(builder), messenger);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->length, stub.size());

    const std::size_t brandAt = stub.find(kBrandMarker);
    const std::size_t pmAt = stub.find(kPmMarker);
    EXPECT_EQ(image->brandData, brandAt + 60);
    EXPECT_EQ(image->packageData, pmAt + 60);

    // The expected image is the original stub with zeros between the markers: 1060 - 60 = 1000
    // bytes for Brand and 20860 - 60 = 20800 for PM. Comparing the whole stub also catches a clear
    // that runs one byte too far.
    std::string expected = stub;
    std::fill_n(expected.begin() + static_cast<long>(brandAt + 60), 1000, '\0');
    std::fill_n(expected.begin() + static_cast<long>(pmAt + 60), 20800, '\0');
    const std::string got(reinterpret_cast<const char*>(image->buffer.data()), image->length);
    EXPECT_EQ(got, expected); // markers, fallback placeholder and the rest untouched
    // This reads the byte just behind the stub, so the buffer has to be longer than length.
    EXPECT_EQ(image->buffer.data()[image->length], 0); // zero slack behind
}

struct WindowCase {
    const char* name;
    // There is no error field, because both ways of extracting must accept these stubs.
    std::function<std::string()> stub;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class StubPieces : public ::testing::TestWithParam<WindowCase> {};

// Filled tables and all: a stub read from the builder's file writes the
// bytes of the same stub held whole in memory.
TEST_P(StubPieces, WriteTheStubHeldWhole)
{
    const std::string stub = GetParam().stub();
    const std::string builder = FakeMergedBuilder(stub);
    TempDir dir;
    const std::string path = dir.Write("coursewright", builder);
    const CompilerTable table = MergedTable(builder.size(), stub.size());
    RecordingMessenger messenger;
    auto whole = ExtractStubImage(table, Bytes(builder), messenger);
    auto fromFile = ExtractStubImage(table, path, messenger);
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(fromFile.has_value());
    // Index 0 receives the stub held in memory and index 1 the one read from the file, in the
    // order of the loop below.
    std::string written[2];
    int i = 0;
    for (StubImage* image : {&*whole, &*fromFile}) {
        // A different letter for each area makes swapped or unfilled areas show up in the output.
        std::fill(image->BrandData().begin(), image->BrandData().end(), 'b');
        std::fill(image->BrandFallback().begin(), image->BrandFallback().end(), 'f');
        std::fill(image->PackageData().begin(), image->PackageData().end(), 'p');
        std::vector<FilePiece> pieces;
        // The image that came from the file holds just a window around the tables, so the builder
        // file must still be there when the pieces are written; dir keeps it until the test ends.
        image->AppendPieces(pieces);
        const std::string out = dir.file("package" + std::to_string(i));
        ASSERT_TRUE(WritePiecesAtomically(out, pieces, 0600));
        written[i++] = ReadFileBytes(out);
    }
    EXPECT_EQ(written[0].size(), stub.size());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two complete binary
    // stubs.
    EXPECT_TRUE(written[0] == written[1]);
    EXPECT_LT(fromFile->buffer.size(), 32u << 10); // only the tables' window in memory
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubPieces,
    ::testing::Values(WindowCase{"AsShipped", [] { return FakeStub(); }},
                      WindowCase{"PmTableFirst",
                                 [] { return Filler(70) + PackageTableImage() + Filler(3, 'A') + BrandTableImage(); }},
                      WindowCase{"TablesFillTheWholeStub",
                                 [] { return BrandTableImage() + PackageTableImage(); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    // The sizes are known only once the fake builder exists, so the case computes its table from
    // them at run time.
    std::function<CompilerTable(std::size_t builderSize, std::size_t stubSize)> table;
    bool emptyPath;
    std::string error;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class StubFromOwnFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(StubFromOwnFile, ChecksTheTableAgainstTheFile)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string stub = FakeStub();
    const std::string builder = FakeMergedBuilder(stub);
    const std::string path = dir.Write("coursewright", builder);
    RecordingMessenger messenger;
    const auto image =
        ExtractStubImage(c.table(builder.size(), stub.size()), c.emptyPath ? std::string() : path, messenger);
    EXPECT_FALSE(image.has_value());
    std::string expected = c.error;
    if (expected == "@read")
        expected = "Unable to read file: " + path;
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{expected});
}

CompilerTable At(std::size_t offset, std::size_t length)
{
    // Sets merged and narrows both numbers to the 32 bits the table stores.
    return {true, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

// With a builder of b bytes and a stub of s, offset b - s and length s + 1 end at b + 1, one past
// the file. An offset of b + 1 is refused even with length 0. 0xFFFFFFF0 + 0x20 would wrap to 0x10
// in 32 bits and seem to lie inside the file, so the sum must be formed in a wider type. The first
// case has a usable offset and length, which shows that the merged flag is checked too.
INSTANTIATE_TEST_SUITE_P(
    Cases, StubFromOwnFile,
    ::testing::Values(
        FileCase{"NotMergedEvenWithOffsetAndLength",
                 [](std::size_t b, std::size_t s) { return CompilerTable{false, static_cast<std::uint32_t>(b - s),
                                                                         static_cast<std::uint32_t>(s)}; },
                 false, "Loader has not been merged with stub"},
        FileCase{"OwnPathUnknown", [](std::size_t b, std::size_t s) { return At(b - s, s); }, true,
                 "Windows Error - cannot determine file path \n\nHelp path is: /proc/self/exe"},
        FileCase{"LengthRunsPastTheEnd", [](std::size_t b, std::size_t s) { return At(b - s, s + 1); }, false,
                 "The builder file is corrupt (the stub lies outside the file)"},
        FileCase{"OffsetPastTheEnd", [](std::size_t b, std::size_t) { return At(b + 1, 0); }, false,
                 "The builder file is corrupt (the stub lies outside the file)"},
        FileCase{"OffsetPlusLengthWraps", [](std::size_t, std::size_t) { return At(0xFFFFFFF0u, 0x20); }, false,
                 "The builder file is corrupt (the stub lies outside the file)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StubFromOwnFile, MissingFileIsAReadFailure)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.file("gone");
    // The table itself is plausible, so the failure to open the file must be reported, not a
    // corrupt builder.
    EXPECT_FALSE(ExtractStubImage(At(0, 10), path, messenger).has_value());
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to read file: " + path});
}

TEST(StubFromOwnFile, ReadsTheMergedFile)
{
    TempDir dir;
    const std::string stub = FakeStub();
    std::size_t tableAt = 0;
    const std::string builder = FakeMergedBuilder(stub, &tableAt);
    const std::string path = dir.Write("coursewright", builder);
    // tableAt is the position of the opening marker; the data area follows its 60 bytes and is
    // 1000 bytes long.
    const CompilerTable table = ReadCompilerTable(Bytes(builder).subspan(tableAt + 60, 1000));
    ASSERT_TRUE(table.merged);
    EXPECT_EQ(table.stubOffset, builder.size() - stub.size());
    EXPECT_EQ(table.stubLength, stub.size());
    RecordingMessenger messenger;
    EXPECT_TRUE(ExtractStubImage(table, path, messenger).has_value());
    EXPECT_TRUE(messenger.shown.empty());
}

// Places the merge tool recorded are read without a scan; places that do
// not hold (the file changed after merging) fall back to the scan.
struct PlacesCase {
    const char* name;
    // Applied to the Brand place alone; the PM place stays right, so one wrong place must be
    // enough to bring in the scan.
    std::ptrdiff_t shift; // from the true places
};

void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.name; }

class StubRecordedPlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(StubRecordedPlaces, GiveTheTablesTheScanWouldFind)
{
    TempDir dir;
    const std::string stub = FakeStub();
    std::size_t tableAt = 0;
    const std::string builder = FakeMergedBuilder(stub, &tableAt);
    CompilerTable table = ReadCompilerTable(Bytes(builder).subspan(tableAt + 60, 1000));
    // The scan supplies the reference positions. Both results are optional and are checked before
    // they are dereferenced.
    const auto brandAt = FindMarkerPair(Bytes(stub), BrandTableMarker(), brand::kMarkerDistance);
    const auto packageAt = FindMarkerPair(Bytes(stub), PackageTableMarker(), pkg::kMarkerDistance);
    ASSERT_TRUE(brandAt && packageAt);
    table.places = StubTablePlaces{static_cast<std::uint32_t>(*brandAt + GetParam().shift),
                                   static_cast<std::uint32_t>(*packageAt)};
    RecordingMessenger messenger;
    const auto image = ExtractStubImage(table, dir.Write("coursewright", builder), messenger);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(messenger.shown.empty());
    // The expectation uses the scanned position, not the shifted one: with a shift of 7, an
    // extraction that trusted the record would be 7 bytes too high.
    EXPECT_EQ(image->brandData, *brandAt + brand::kDataOffset);
    EXPECT_EQ(image->packageData, *packageAt + pkg::kDataOffset);
}

INSTANTIATE_TEST_SUITE_P(Cases, StubRecordedPlaces,
                         ::testing::Values(PlacesCase{"AsRecorded", 0}, PlacesCase{"RecordedWrongly", 7},
                                           PlacesCase{"RecordedOutsideTheStub", 1 << 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompilerTableFormat, RecordsTheStubsTablePlaces)
{
    std::string image = CompilerTableImage();
    // The span points into image, so the string must not be resized or reassigned while data is in
    // use.
    auto data = std::span(reinterpret_cast<unsigned char*>(image.data()) + compiler::kDataOffset, compiler::kDataSize);
    WriteCompilerTable(data, 4096, 1000);
    // A table that has an offset and a length but no recorded places reads back as having none,
    // not as places of zero.
    EXPECT_FALSE(ReadCompilerTable(data).places.has_value());
    // The four byte values differ, so exchanged fields or reversed bytes would be noticed.
    WriteStubTablePlaces(data, {0x0102, 0x0304});
    const CompilerTable table = ReadCompilerTable(data);
    ASSERT_TRUE(table.places.has_value());
    EXPECT_EQ(table.places->brand, 0x0102u);
    EXPECT_EQ(table.places->package, 0x0304u);
    // Recording the places must leave the offset written earlier as it was.
    EXPECT_EQ(table.stubOffset, 4096u);
}

TEST(CompilerTableFormat, UnmergedAsShipped)
{
    const std::string image = CompilerTableImage();
    const CompilerTable table = ReadCompilerTable(Bytes(image).subspan(60, 1000));
    EXPECT_FALSE(table.merged);
    EXPECT_EQ(table.stubOffset, 0u);
    EXPECT_EQ(table.stubLength, 0u);
}

TEST(WindowsStubTableFormat, UnmergedAsShippedThenRoundTrips)
{
    std::string image = WindowsStubTableImage();
    auto data = std::span(reinterpret_cast<unsigned char*>(image.data()) + winstub::kDataOffset, winstub::kDataSize);
    EXPECT_FALSE(ReadWindowsStubTable(data).merged);
    // The closing marker repeats the opening one.
    EXPECT_EQ(image.substr(winstub::kMarkerDistance, 60), image.substr(0, 60));

    WriteWindowsStubTable(data, 0x01020304, 0x0A0B0C0D);
    const CompilerTable table = ReadWindowsStubTable(data);
    EXPECT_TRUE(table.merged);
    EXPECT_EQ(table.stubOffset, 0x01020304u);
    EXPECT_EQ(table.stubLength, 0x0A0B0C0Du);
    // Four zero bytes come first, then the offset and the length with the low byte first:
    // 0x01020304 is stored as 04 03 02 01. The explicit length 12 is needed because the literal
    // begins with a zero byte and would otherwise give an empty string.
    EXPECT_EQ(image.substr(60, 12), std::string("\0\0\0\0\x04\x03\x02\x01\x0D\x0C\x0B\x0A", 12));
    // Bytes 72 to 159 stay zero, so writing the two numbers touches nothing in the 88 bytes behind
    // them.
    EXPECT_EQ(image.substr(72, 88), std::string(88, '\0'));
}

TEST(OwnExecutable, IsThisTestProgram)
{
    EXPECT_FALSE(OwnExecutablePath().empty());
    EXPECT_TRUE(FileExists(OwnExecutablePath()));
}

} // namespace

} // namespace kv
