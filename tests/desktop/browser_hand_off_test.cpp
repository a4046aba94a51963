/*
 * Runs the hand-off of an address to the reader's browser against FakeDesktop and compares the log
 * of requests with the expected order. The order is the desktop's own handler, then the first
 * installed browser program, then a redirect page written to the temporary folder and opened as a
 * file, and last an error message showing the address. The table covers where that chain stops.
 * The fixture tests look at the page itself: its path, its escaping, its rewriting and what
 * happens when it cannot be written. Some checks must run while the BrowserHandOff is alive and
 * others after it is gone, because its end removes the page.
 */
#include "stub/desktop/browser_hand_off.h"

#include "fake_desktop.h"
#include "stub/desktop/redirect_page.h"
#include "tests/support/recording_messenger.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

namespace {

// Must stay above kCases: both are built at start-up in the order they stand here, and the rows
// copy this text into their logs.
const std::string kTarget = "http://example.com/page.html";

// One row: how the desktop answers, and what the reader gets.
struct HandOffCase {
    const char* name;
    bool openAddressWorks;
    const char* browserPresent; // nullptr: none of the programs is installed
    // One answer for whichever program is started; a false here sends the hand-off on to the
    // redirect page, not to the next browser.
    bool startWorks;
    bool openFileWorks;
    std::vector<std::string> expectedLog; // "@" stands for the temporary folder
    std::vector<std::string> expectedErrors;
};

// A row's log ends at the way that worked. With only sensible-browser present, the search misses
// x-www-browser, finds the second name and starts it, so firefox and chromium are never looked
// for. A browser that is found but fails to start ends the search too, and the page comes next.
const std::vector<HandOffCase> kCases = {
    {"DefaultHandlerTakesIt", true, "firefox", true, true, {"open-address " + kTarget}, {}},
    {"BrowserProgramTakesIt", false, "sensible-browser", true, true,
     {"open-address " + kTarget, "find x-www-browser", "find sensible-browser",
      "start /usr/bin/sensible-browser " + kTarget},
     {}},
    {"FirstBrowserFoundIsTheOnlyOneAsked", false, "x-www-browser", false, true,
     {"open-address " + kTarget, "find x-www-browser", "start /usr/bin/x-www-browser " + kTarget,
      "write @temp_webtool_help.html", "open-file @temp_webtool_help.html"},
     {}},
    {"NoBrowserInstalledRedirectPageOpened", false, nullptr, false, true,
     {"open-address " + kTarget, "find x-www-browser", "find sensible-browser", "find firefox", "find chromium",
      "write @temp_webtool_help.html", "open-file @temp_webtool_help.html"},
     {}},
    {"ChromiumIsTheLastTried", false, "chromium", false, true,
     {"open-address " + kTarget, "find x-www-browser", "find sensible-browser", "find firefox", "find chromium",
      "start /usr/bin/chromium " + kTarget, "write @temp_webtool_help.html",
      "open-file @temp_webtool_help.html"},
     {}},
    {"AllWaysFailMessageWithAddress", false, "firefox", false, false,
     {"open-address " + kTarget, "find x-www-browser", "find sensible-browser", "find firefox",
      "start /usr/bin/firefox " + kTarget, "write @temp_webtool_help.html",
      "open-file @temp_webtool_help.html"},
     {"Unable to activate your Internet browser\n\nPlease activate your browser and enter the address:\n\n" +
      kTarget}},
};

// Rows print as their names in test listings.
void PrintTo(const HandOffCase& c, std::ostream* os) { *os << c.name; }

class HandOffOrderTest : public testing::TestWithParam<HandOffCase> {};

TEST_P(HandOffOrderTest, TriesTheWaysInOrder)
{
    const HandOffCase& c = GetParam();
    TempDir temp;
    FakeDesktop desktop;
    desktop.openAddressWorks = c.openAddressWorks;
    desktop.startWorks = c.startWorks;
    desktop.openFileWorks = c.openFileWorks;
    // A null name leaves the map empty, so each lookup fails and all four names show up in the
    // log.
    if (c.browserPresent)
        desktop.programs[c.browserPresent] = std::string("/usr/bin/") + c.browserPresent;
    desktop.tempFolder = temp.folder();
    RecordingMessenger messenger;

    {
        // The inner block ends the hand-off's life before the last check. The log is compared
        // inside it, so the expected lines hold no "delete".
        BrowserHandOff handOff(desktop, messenger);
        handOff.OpenInUserBrowser(kTarget);
        std::vector<std::string> expected;
        for (std::string line : c.expectedLog) {
            // Only the first "@" in a line is replaced, which is enough because a line names one
            // path at most. The folder text already ends in a slash, so "@temp_webtool_help.html"
            // becomes a full path.
            if (const auto at = line.find('@'); at != std::string::npos)
                line.replace(at, 1, temp.folder());
            expected.push_back(line);
        }
        EXPECT_EQ(desktop.log, expected);
        EXPECT_EQ(messenger.Errors(), c.expectedErrors);
        // The path is empty when an earlier way worked and no page was written.
        if (!handOff.RedirectPage().empty()) {
            EXPECT_EQ(ReadFileBytes(handOff.RedirectPage()), MakeRedirectPage(kTarget));
        }
    }
    // The page went with the view that wrote it.
    EXPECT_FALSE(std::filesystem::exists(temp.file("temp_webtool_help.html")));
}

INSTANTIATE_TEST_SUITE_P(Ways, HandOffOrderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HandOffCase>& info) { return info.param.name; });

// With no programs and openAddressWorks left false, a hand-off in these tests goes on to the
// redirect page unless the test changes the answers. TempDir is declared first, so it is destroyed
// after the desktop that writes into it.
struct RedirectFixture : testing::Test {
    RedirectFixture()
    {
        desktop.tempFolder = temp.folder();
        desktop.openFileWorks = true;
    }
    TempDir temp;
    FakeDesktop desktop;
    RecordingMessenger messenger;
};

TEST_F(RedirectFixture, SecondHandOffRewritesTheSameFile)
{
    BrowserHandOff handOff(desktop, messenger);
    // The first address is the longer one on purpose: a rewrite that did not cut the old file
    // would leave its tail behind the second page.
    handOff.OpenInUserBrowser("http://first.example.com/a-long-address-that-is-longer");
    const std::string first = handOff.RedirectPage();
    handOff.OpenInUserBrowser("http://second.example.com/");
    EXPECT_EQ(handOff.RedirectPage(), first);
    EXPECT_EQ(first, temp.file("temp_webtool_help.html"));
    EXPECT_EQ(ReadFileBytes(first), MakeRedirectPage("http://second.example.com/"));
    // Counts the folder's entries; a second page or a leftover working file would make it more
    // than 1.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST_F(RedirectFixture, QuotesAndAngleBracketsArriveIntactAndAreEscapedInThePage)
{
    const std::string address = "http://example.com/a\"b<c>d&e";
    // Firefox is found but startWorks stays false, so a single hand-off shows the address in both
    // the start request and the page.
    desktop.programs["firefox"] = "/usr/bin/firefox";
    BrowserHandOff handOff(desktop, messenger);
    handOff.OpenInUserBrowser(address);

    EXPECT_EQ(desktop.log[0], "open-address " + address);
    // Index 4 follows the open-address line at 0 and the lookups of x-www-browser,
    // sensible-browser and firefox at 1 to 3. The address is passed raw here; only the page
    // escapes it.
    EXPECT_EQ(desktop.log[4], "start /usr/bin/firefox " + address);
    EXPECT_EQ(ReadFileBytes(handOff.RedirectPage()),
              "<HTML><HEAD><TITLE>Redirect</TITLE>\n"
              "<META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=http://example.com/a&quot;b&lt;c&gt;d&amp;e\">\n"
              "</HEAD><BODY><br><br><br><center>If you are not redirected automatically, please "
              "<a href=\"http://example.com/a&quot;b&lt;c&gt;d&amp;e\" style=\"color:#000000\">click here</a>"
              "</center></BODY></HTML>");
}

TEST_F(RedirectFixture, PageThatCannotBeWrittenShowsOnlyTheWriteFailure)
{
    // This folder is never created, so the real file write behind the fake fails.
    desktop.tempFolder = temp.folder() + "missing/";
    BrowserHandOff handOff(desktop, messenger);
    handOff.OpenInUserBrowser(kTarget);
    // Exactly one message: the writer has already reported the failure, and the "Unable to
    // activate" text must not follow it.
    EXPECT_EQ(messenger.Errors(),
              std::vector<std::string>{"Failed to write file " + temp.folder() + "missing/temp_webtool_help.html"});
    EXPECT_EQ(desktop.log.back(), "write " + temp.folder() + "missing/temp_webtool_help.html");
}

TEST_F(RedirectFixture, OpenViaRedirectPageKeepsQuietWithoutErrorsSwitchedOn)
{
    desktop.openFileWorks = false;
    std::string page;
    EXPECT_FALSE(OpenViaRedirectPage(desktop, messenger, kTarget, false, page));
    // The path is handed back even though opening failed, so the caller knows which file to
    // remove.
    EXPECT_EQ(page, temp.file("temp_webtool_help.html"));
    EXPECT_TRUE(messenger.shown.empty());
    // No BrowserHandOff owns the page in this test, so the test removes it itself.
    std::filesystem::remove(page);
}

TEST(RedirectPagePath, FallsBackToAFixedPathWithoutATemporaryFolder)
{
    FakeDesktop desktop;
    EXPECT_EQ(DefaultRedirectPagePath(desktop), "/tmp/temp_webtool_help.html");
    // No slash at the end here, unlike the folder from TempDir; the path must gain exactly one.
    desktop.tempFolder = "/var/tmp";
    EXPECT_EQ(DefaultRedirectPagePath(desktop), "/var/tmp/temp_webtool_help.html");
}

TEST(RedirectHandOff, NothingIsDeletedWhenNoPageWasWritten)
{
    FakeDesktop desktop;
    desktop.openAddressWorks = true;
    RecordingMessenger messenger;
    {
        BrowserHandOff handOff(desktop, messenger);
        handOff.OpenInUserBrowser(kTarget);
    }
    // Compared after the hand-off is destroyed, so a needless "delete" request would show up as a
    // second line.
    EXPECT_EQ(desktop.log, std::vector<std::string>{"open-address " + kTarget});
}

} // namespace

} // namespace kv
