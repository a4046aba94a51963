// The one rule that finds the reader's browser: $BROWSER as the desktop's
// convention reads it, and the launcher's question asked the same way.
#include "stub/desktop/posix/browser_commands.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kv {
namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;

struct BrowserRow {
    const char* name;
    const char* value;
    // One inner list for each command the value yields, in order; an empty outer list means the
    // value names no usable browser.
    std::vector<Words> commands; // each filled in for the page "/p/course.html"
};

void PrintTo(const BrowserRow& row, std::ostream* os)
{
    *os << row.name;
}

class BrowserVariableTest : public ::testing::TestWithParam<BrowserRow> {};

TEST_P(BrowserVariableTest, GivesEachCommandItsWords)
{
    const BrowserRow& row = GetParam();
    std::vector<Words> got;
    // Splitting the value and filling in the address are checked together. For "links
    // %s:/opt/b/browser" the parser gives two commands, and CommandWords puts the page where %s
    // stood in the first and appends it to the second, which has no %s.
    for (const BrowserCommand& command : ParseBrowserVariable(row.value))
        got.push_back(CommandWords(command, "/p/course.html"));
    EXPECT_EQ(got, row.commands);
}

// A colon separates entries, and a bad entry drops out alone: "'firefox %s:lynx" still yields
// lynx, although the quote is never closed. A path with a slash must be absolute, so "./evil" and
// "bin/evil" go and the bare name w3m stays. "%%" becomes a single percent sign.
INSTANTIATE_TEST_SUITE_P(
    Values, BrowserVariableTest,
    ::testing::Values(
        BrowserRow{"PlainName", "firefox", {{"firefox", "/p/course.html"}}},
        BrowserRow{"AddressInPlace", "firefox %s", {{"firefox", "/p/course.html"}}},
        BrowserRow{"ArgumentsAroundIt", "chromium --new-window %s --incognito",
                   {{"chromium", "--new-window", "/p/course.html", "--incognito"}}},
        BrowserRow{"AddressInsideAWord", "mybrowser --open=%s", {{"mybrowser", "--open=/p/course.html"}}},
        BrowserRow{"PercentKept", "b --title=100%% %s", {{"b", "--title=100%", "/p/course.html"}}},
        BrowserRow{"ListInOrder", "links %s:/opt/b/browser", {{"links", "/p/course.html"},
                                                              {"/opt/b/browser", "/p/course.html"}}},
        BrowserRow{"QuotedBlank", "'/opt/my browser/run' %s", {{"/opt/my browser/run", "/p/course.html"}}},
        BrowserRow{"EmptyEntriesLeftOut", "::firefox:  :", {{"firefox", "/p/course.html"}}},
        BrowserRow{"RelativePathLeftOut", "./evil %s:bin/evil:w3m", {{"w3m", "/p/course.html"}}},
        BrowserRow{"OpenQuoteLeftOut", "'firefox %s:lynx", {{"lynx", "/p/course.html"}}},
        BrowserRow{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserCommands, DesktopOpenerThenTheReadersThenTheUsualOnes)
{
    const std::vector<BrowserCommand> commands = BrowserCommands("mybrowser %s");
    // Stops the test here if the list is too short, since the indexing below is unchecked.
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0].words, Words{"xdg-open"});
    // The placeholder is still unfilled at this stage; only CommandWords puts an address in.
    EXPECT_EQ(commands[1].words, (Words{"mybrowser", "%s"}));
    EXPECT_EQ(commands[2].words, Words{"x-www-browser"});
    // With the variable unset there is no entry for the reader, so x-www-browser moves up from
    // index 2 to index 1.
    EXPECT_EQ(BrowserCommands(nullptr)[1].words, Words{"x-www-browser"});
}

TEST(AnyBrowserFound, OnlyTheReadersBrowserIsEnough)
{
    TempDir temp;
    fs::create_directories(temp.file("bin"));
    const std::string program = temp.Write("bin/mybrowser", "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    const std::string bin = temp.file("bin");
    // The folder holds only mybrowser, so the built-in names alone find nothing there.
    EXPECT_FALSE(AnyBrowserFound(BrowserCommands(nullptr), bin.c_str()));
    EXPECT_TRUE(AnyBrowserFound(BrowserCommands("mybrowser %s"), bin.c_str()));
    // An absolute path is found without the search path. The joined string is a temporary that
    // lives until the end of this statement, so the pointer stays valid for the call.
    EXPECT_TRUE(AnyBrowserFound(BrowserCommands((program + " --new-tab %s").c_str()), "/nonexistent"));
    // A relative folder on the search path is never searched.
    EXPECT_FALSE(AnyBrowserFound(BrowserCommands("mybrowser"), "bin:."));
    // Not executable: no browser.
    fs::permissions(program, fs::perms::owner_read);
    EXPECT_FALSE(AnyBrowserFound(BrowserCommands("mybrowser %s"), bin.c_str()));
}

} // namespace
} // namespace kv
