// A package made by the builder whose directory was then changed and
// re-signed, so the checksum matches: the viewer refuses it with its
// message, and nothing outside the extraction folder is written, changed or
// deleted, before or after the viewer's exit. The command line's inspect
// gives the same verdict with the same message.
#include "fault_fixtures.h"

#include "builder/app/cli/package_inspection.h"
#include "common/byte_order.h"
#include "common/package_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace kv {

namespace {

namespace fs = std::filesystem;

// The PackageTable's data area inside a package file, and its last slot.
struct Directory {
    // A reference, so a tamper that grows the file changes the test's own package string, which is
    // later written to disk and opened by the viewer.
    std::string& file;
    std::size_t dataAt;
    // The last used slot itself, not one past it: loops that must look at it need <=. The test
    // sets it from the header's entry count, 12 entries giving 11.
    std::size_t lastSlot;
    std::string victim; // a file outside the extraction folder

    std::span<unsigned char> data() const
    {
        // The view is made anew on every call, because Replace appends to file and may move its
        // buffer. A span kept across Replace would dangle.
        return std::span(reinterpret_cast<unsigned char*>(file.data()), file.size()).subspan(dataAt, pkg::kDataSize);
    }
    std::size_t FileSize() const { return file.size(); }
    void Set(std::size_t slot, std::uint32_t offset, std::uint32_t size, const std::string& name)
    {
        WritePackageEntry(data(), slot, offset, size, name);
    }
    PackageEntry Entry(std::size_t slot) const { return ReadPackageEntry(data(), slot); }
    // The search stops at lastSlot without comparing its name, so a name that is not stored also
    // yields lastSlot. Callers pass a name known to be in the package.
    std::size_t SlotOf(const std::string& name) const
    {
        std::size_t slot = 0;
        while (slot < lastSlot && Entry(slot).name != name)
            ++slot;
        return slot;
    }
    // The stored bytes of name become bytes, put at the end of the file.
    void Replace(const std::string& name, const std::string& bytes)
    {
        const std::size_t slot = SlotOf(name);
        // Taken before the append, so it is where the new bytes will start: 100 bytes added to a
        // 5000-byte file get offset 5000 and size 100, ending exactly at the new end. The old
        // bytes stay in the file, but this slot no longer points at them.
        const auto offset = static_cast<std::uint32_t>(file.size());
        file += bytes;
        Set(slot, offset, static_cast<std::uint32_t>(bytes.size()), name);
    }
};

// One change to a sound package, and the exact message that both the viewer and the inspect
// command must give for it.
struct TamperCase {
    const char* name;
    std::function<void(Directory&)> tamper;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the object's bytes.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

const std::string kBadName = "Package data is corrupted - invalid file name";
const std::string kOutside = "Package data is corrupted - file data outside the package";
// The two cases expecting this change only the header's count, to 208 and to the largest 32-bit
// value; the slots themselves stay as built.
const std::string kTooMany = "Package data is corrupted - too many entries";
const std::string kTooManyTags =
    "Package data is corrupted - too many REPLACEPRODUCTS tags in PackageIndex2.html";

class TamperedPackage : public testing::TestWithParam<TamperCase> {};

TEST_P(TamperedPackage, IsRefusedAndNothingOutsideTheFolderChanges)
{
    TempDir dir;
    fs::create_directories(dir.path() / "tmp");
    const std::string victim = dir.Write("victim/keep.html", "keep");
    FakeWorld world;
    BuilderState state = OneLessonCourse(dir);
    dir.Write("course/notes.htm", "<p>notes</p>");
    dir.Write("course/pond.gif", "GIF89a pond");
    std::string package = BuildWithBuilder(world, state, dir.file("built.exe"));
    ASSERT_FALSE(package.empty()) << testing::PrintToString(world.messenger.Texts());

    auto bytes = std::span(reinterpret_cast<unsigned char*>(package.data()), package.size());
    // The span over package is used only for this search, since a tamper may reallocate the
    // string.
    const auto at = FindMarkerPair(bytes, PackageTableMarker(), pkg::kMarkerDistance);
    ASSERT_TRUE(at.has_value());
    Directory directory{package, *at + pkg::kDataOffset, 0, victim};
    // Done after construction because reading the count goes through data(), which needs file and
    // dataAt but not lastSlot.
    directory.lastSlot = ReadHeaderWord(directory.data(), pkg::kEntryCountWord) - 1;
    GetParam().tamper(directory);
    // Must follow the tamper, or the stale checksum would be what gets noticed and the case's own
    // check would never be reached.
    WriteHeaderWord(directory.data(), pkg::kChecksumWord, PackageChecksum(directory.data()));
    const std::string exe = dir.Write("package.exe", package);

    // Taken after package.exe is written, so the package is part of the snapshot. It covers tmp as
    // well, so a refused package must leave no extracted files there either.
    const auto before = TreeOf(dir.path());
    ViewerShell shell;
    TempRootedFileSystem files(dir.folder() + "tmp/");
    FixedClock clock;
    CLoftmereApp app(shell, files, clock, TablesOfPackageFile(package), PackageFile::Open(exe));
    EXPECT_EQ(RunLoftmere(app), 1);
    EXPECT_EQ(shell.messenger.Errors(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(TreeOf(dir.path()), before);

    // The command line's inspect gives the viewer's verdict in its words.
    RecordingMessenger inspected;
    std::ostringstream report;
    EXPECT_EQ(RunInspectCommand(exe, report, inspected), 1);
    EXPECT_EQ(inspected.Errors(), std::vector<std::string>{GetParam().message});
    EXPECT_NE(report.str().find("NOT a sound package"), std::string::npos) << report.str();
    EXPECT_EQ(TreeOf(dir.path()), before);
}

// The slot of the entry called name.
std::size_t SlotOf(const Directory& d, std::string_view name)
{
    // Includes lastSlot, and unlike the member function reports a missing name. ADD_FAILURE does
    // not end the test, so a slot still has to be returned.
    for (std::size_t slot = 0; slot <= d.lastSlot; ++slot)
        if (d.Entry(slot).name == name)
            return slot;
    ADD_FAILURE() << name << " is not stored";
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Tampering, TamperedPackage,
    testing::Values(
        TamperCase{"NameWithASlash",
                   [](Directory& d) {
                       const auto e = d.Entry(d.lastSlot);
                       // Offset and size are kept, leaving the name as the only thing wrong with
                       // the entry.
                       d.Set(d.lastSlot, e.offset, e.size, "victim/keep.html");
                   },
                   kBadName},
        TamperCase{"NameClimbingOut",
                   [](Directory& d) {
                       const auto e = d.Entry(d.lastSlot);
                       // From a folder directly inside tmp, two steps up reach the test's
                       // directory, so this names the real victim file.
                       d.Set(d.lastSlot, e.offset, e.size, "../../victim/keep.html");
                   },
                   kBadName},
        TamperCase{"NameDotDot",
                   [](Directory& d) {
                       const auto e = d.Entry(d.lastSlot);
                       // Contains no slash, so looking for separators alone would not catch it.
                       d.Set(d.lastSlot, e.offset, e.size, "..");
                   },
                   kBadName},
        TamperCase{"AbsoluteName",
                   [](Directory& d) {
                       const auto e = d.Entry(d.lastSlot);
                       d.Set(d.lastSlot, e.offset, e.size, d.victim);
                   },
                   kBadName},
        TamperCase{"OffsetPastTheEnd",
                   [](Directory& d) {
                       const auto e = d.Entry(d.lastSlot);
                       // In a 5000-byte file the offset becomes 5001: even the start lies beyond
                       // the end.
                       d.Set(d.lastSlot, static_cast<std::uint32_t>(d.FileSize() + 1), 1, e.name);
                   },
                   kOutside},
        TamperCase{"SizePastTheEnd",
                   [](Directory& d) {
                       const auto e = d.Entry(d.lastSlot);
                       // Starts inside the file and ends one byte too far: with 5000 bytes and
                       // offset 4000 the size is 1001, ending at 5001.
                       d.Set(d.lastSlot, e.offset, static_cast<std::uint32_t>(d.FileSize() - e.offset + 1), e.name);
                   },
                   kOutside},
        TamperCase{"SizeThatWraps",
                   [](Directory& d) {
                       // offset + size overflows 32 bits and lands inside the file.
                       const auto e = d.Entry(d.lastSlot);
                       // The sum is 2^32 + 16, which 32-bit arithmetic cuts to 16. Offset 4000
                       // gives size 4294963312, so only a check that avoids the wrap sees it.
                       d.Set(d.lastSlot, e.offset, 0xFFFFFFFFu - e.offset + 17, e.name);
                   },
                   kOutside},
        TamperCase{"NoContentsPage",
                   [](Directory& d) {
                       const std::size_t slot = SlotOf(d, "PackageIndex2.html");
                       const auto e = d.Entry(slot);
                       // The new name is a plain one and the data range is untouched, so the
                       // missing contents page is the only fault.
                       d.Set(slot, e.offset, e.size, "PackageIndex4.html");
                   },
                   std::string(kContentsPageMissing)},
        TamperCase{"ContentsPageWithoutItsTag",
                   [](Directory& d) {
                       // The contents page's entry points at the placeholder's "DummyFile".
                       const auto placeholder = d.Entry(SlotOf(d, "PackageIndex3.html"));
                       // Two slots now share one valid range, so the bounds hold and only the
                       // page's text is wrong.
                       d.Set(SlotOf(d, "PackageIndex2.html"), placeholder.offset, placeholder.size,
                             "PackageIndex2.html");
                   },
                   std::string(kNoReplaceProductsTag)},
        TamperCase{"EntryCountAbove207",
                   [](Directory& d) { WriteHeaderWord(d.data(), pkg::kEntryCountWord, 208); }, kTooMany},
        TamperCase{"EntryCountAtItsLargest",
                   [](Directory& d) { WriteHeaderWord(d.data(), pkg::kEntryCountWord, 0xFFFFFFFFu); }, kTooMany},
        TamperCase{"ContentsPageWith33000Tags",
                   // Each tag would become the whole list: a page of gigabytes.
                   [](Directory& d) {
                       std::string page = "<html><body>";
                       // 33000 tags of 15 characters make about 495 KB, small to store; only the
                       // expansion would be huge.
                       for (int i = 0; i < 33000; ++i)
                           page += "REPLACEPRODUCTS";
                       d.Replace("PackageIndex2.html", page + "</body></html>");
                   },
                   kTooManyTags}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
