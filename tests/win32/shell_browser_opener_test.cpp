// The browser opened through the shell, with a stand-in for ShellExecuteW
// that records the file it would have been given: no browser starts.
#include "stub/desktop/win32/shell_browser_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

struct OpenCase {
    const char* name;
    std::string path;
    bool opened;
    std::wstring given; // what the shell is asked to open, when it is
};

class ShellBrowserOpenerTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ShellBrowserOpenerTest, GivesTheShellTheWholeAbsolutePathOnly)
{
    std::vector<std::wstring> calls;
    ShellBrowserOpener opener([&calls](const std::wstring& file) {
        calls.push_back(file);
        return true;
    });
    EXPECT_EQ(opener.OpenPage(GetParam().path), GetParam().opened);
    if (GetParam().opened)
        EXPECT_EQ(calls, std::vector<std::wstring>{GetParam().given});
    else
        EXPECT_TRUE(calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ShellBrowserOpenerTest,
    ::testing::Values(
        OpenCase{"DrivePath", "C:\\Users\\Ann\\AppData\\Local\\Temp\\Package1\\temp_webtool_help.html", true,
                 L"C:\\Users\\Ann\\AppData\\Local\\Temp\\Package1\\temp_webtool_help.html"},
        // UTF-8 becomes UTF-16, a character outside the BMP as a pair.
        OpenCase{"NonAsciiName", "C:\\Temp\\\xC3\x87ours \xF0\x9F\x93\x98.html", true,
                 L"C:\\Temp\\\u00C7ours \U0001F4D8.html"},
        OpenCase{"Share", "\\\\server\\share\\page.html", true, L"\\\\server\\share\\page.html"},
        // A bare or relative name is searched for by the shell.
        OpenCase{"BareName", "temp_webtool_help.html", false, L""},
        OpenCase{"DriveRelative", "C:page.html", false, L""},
        OpenCase{"RootOfCurrentDrive", "\\Temp\\page.html", false, L""},
        OpenCase{"InvalidUtf8", "C:\\Temp\\\xC3(.html", false, L""},
        OpenCase{"EmbeddedNul", std::string("C:\\Temp\\page.html\0.exe", 22), false, L""},
        OpenCase{"Empty", "", false, L""}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(ShellBrowserOpener, TheShellsRefusalIsAFailure)
{
    ShellBrowserOpener opener([](const std::wstring&) { return false; });
    EXPECT_FALSE(opener.OpenPage("C:\\Temp\\page.html"));
}

TEST(ShellBrowserOpener, TheRealShellRefusesAFileThatIsNotThere)
{
    // The shell checks the file before it looks for a program, so nothing
    // starts here.
    EXPECT_FALSE(ShellExecuteOpen(L"C:\\kv-no-such-folder\\no-such-page.html"));
}

} // namespace
} // namespace kv
