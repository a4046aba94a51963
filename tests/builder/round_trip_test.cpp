// A package written by the builder's code is read back by the viewer's.

#include "builder/app/core/package_builder.h"
#include "builder/app/core/stub_image.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/page_layout.h"
#include "common/text_ops.h"
#include "fake_builder.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <span>

namespace kv {

namespace {

TEST(RoundTrip, TheViewerLoadsTheWrittenPackage)
{
    TempDir dir;
    auto stub = TakeFakeStubImage();
    ASSERT_TRUE(stub.has_value());
    const std::size_t packageData = stub->packageData;

    BuilderState state;
    state.ProductName = "Round Trip";
    state.DaysApart = "0";
    state.SourcePath = dir.Write("course/my_first-article.txt", "The first article.");
    dir.Write("course/second.htm", "<p>second page AAAA</p>");
    dir.Write("course/picture.jpg", std::string("\xFF\xD8\xFF\x00jpeg", 8));
    std::filesystem::create_directories(dir.path() / "out");

    FakeWorld world;
    world.saveDialog.answers.push_back(dir.file("out/ecourse.exe"));
    auto services = world.Services();
    int entryCount = 0;
    const auto path = BuildPackage(state, *stub, entryCount, services);
    ASSERT_TRUE(path.has_value()) << ::testing::PrintToString(world.messenger.Texts());

    // The viewer reads its tables from its loaded image: the same bytes.
    const std::string package = ReadFileBytes(*path);
    const auto tableData =
        std::span(reinterpret_cast<const unsigned char*>(package.data()) + packageData, pkg::kDataSize);
    std::unique_ptr<ExtractFolder> extract;
    ASSERT_EQ(ExtractFolder::Create(dir.folder() + "extract", extract), ExtractFolder::Made::Created);
    PackageLoadSettings settings;
    settings.folder = extract.get();
    settings.affiliateId = "aff";
    settings.acceptance = world.clock.now;
    settings.now = world.clock.now;
    RecordingMessenger viewer;
    const auto pages = LoadPackageFiles(viewer, tableData, PackageFile::Open(*path), settings);
    ASSERT_TRUE(pages.has_value()) << ::testing::PrintToString(viewer.Texts());
    EXPECT_TRUE(viewer.shown.empty());

    EXPECT_EQ(pages->contentsPage, "PackageIndex2.html");
    EXPECT_EQ(pages->helpPage, "help.html");
    EXPECT_EQ(ReadFileBytes(extract->Path() + "picture.jpg"), std::string("\xFF\xD8\xFF\x00jpeg", 8));
    EXPECT_EQ(ReadFileBytes(extract->Path() + "second.htm"), "<p>second page aff</p>");
    EXPECT_NE(ReadFileBytes(extract->Path() + "My First Article.html").find("The first article."),
              std::string::npos);
    const std::string contents = ReadFileBytes(extract->Path() + pages->contentsPage);
    EXPECT_NE(contents.find("My First Article.html"), std::string::npos);
    EXPECT_NE(contents.find("second.htm"), std::string::npos);
}

// The contents page the viewer makes again when it is asked for is, in
// either layout, the page it wrote at start on that day, and on the next
// day lists the part released overnight as a link, which the modern page's
// script turns into its list item; the part itself is written only then.
struct LayoutCase {
    const char* name;
    PageLayout layout;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutRoundTrip : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutRoundTrip, ContentsPageMadeAgainFollowsTheDay)
{
    TempDir dir;
    auto stub = TakeFakeStubImage();
    ASSERT_TRUE(stub.has_value());
    BuilderState state;
    state.ProductName = "Two Days";
    state.DaysApart = "1";
    state.Layout = GetParam().layout;
    state.SourcePath = dir.Write("course/a_first.txt", "The first article.");
    dir.Write("course/b_second.txt", "The second article.");
    std::filesystem::create_directories(dir.path() / "out");
    FakeWorld world;
    world.saveDialog.answers.push_back(dir.file("out/two.exe"));
    auto services = world.Services();
    int entryCount = 0;
    const auto path = BuildPackage(state, *stub, entryCount, services);
    ASSERT_TRUE(path.has_value()) << ::testing::PrintToString(world.messenger.Texts());

    const std::string package = ReadFileBytes(*path);
    const auto tableData =
        std::span(reinterpret_cast<const unsigned char*>(package.data()) + stub->packageData, pkg::kDataSize);
    std::unique_ptr<ExtractFolder> extract;
    ASSERT_EQ(ExtractFolder::Create(dir.folder() + "extract", extract), ExtractFolder::Made::Created);
    PackageLoadSettings settings;
    settings.folder = extract.get();
    settings.affiliateId = "AAAA";
    settings.acceptance = world.clock.now;
    settings.now = world.clock.now;
    RecordingMessenger viewer;
    const PackageFile packageFile = PackageFile::Open(*path); // outlives what loading hands on
    std::unique_ptr<LoadedPackage> loaded;
    const auto pages = LoadPackageFiles(viewer, tableData, packageFile, settings, &loaded);
    ASSERT_TRUE(pages && loaded) << ::testing::PrintToString(viewer.Texts());
    EXPECT_EQ(pages->heldBack, std::set<std::string>{"B Second.html"});
    EXPECT_FALSE(std::filesystem::exists(extract->Path() + "B Second.html"));

    const std::string written = ReadFileBytes(extract->Path() + pages->contentsPage);
    EXPECT_EQ(LayoutOfContentsPage(written), GetParam().layout);
    EXPECT_NE(written.find("<font style='color:#808080'>B Second</font> - will be available tomorrow<BR><BR>"),
              std::string::npos);
    EXPECT_EQ(loaded->ContentsPage(settings.acceptance, settings.now), written);
    const std::optional<std::string> nextDay = loaded->ContentsPage(settings.acceptance, settings.now + 86400);
    ASSERT_TRUE(nextDay.has_value());
    std::string expected = written;
    ReplaceAllInPlace(expected, "<font style='color:#808080'>B Second</font> - will be available tomorrow<BR><BR>",
                      "<a href='B Second.html' style='color:#0000ff'>B Second</a><BR><BR>");
    EXPECT_EQ(*nextDay, expected);
    EXPECT_TRUE(loaded->ExtractPage("B Second.html"));
    EXPECT_NE(ReadFileBytes(extract->Path() + "B Second.html").find("The second article."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutRoundTrip,
                         testing::Values(LayoutCase{"Classic", PageLayout::Classic},
                                         LayoutCase{"Modern", PageLayout::Modern}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
