// A whole run of a package in browser mode on Windows, as the launcher
// makes it: the real platform, registry, extraction folder and loopback
// server, with the shell's "open" handing the redirect page to a browser
// of the test's own and the message box answered by the test. The title
// is the test's own; TMP points into the test's folder.
#include "loopback_client.h"

#include "stub/browser/win32/browser_mode_win32.h"
#include "stub/desktop/win32/session_end.h"

#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "tests/support/shipped_table.h"
#include "common/win32/wide_path.h"
#include "common/win32/windows_api.h"
#include "tests/runtime/test_package.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Builds a brand table image in memory with the title filled in, so that the run finds its
// registry key and captions under this test's title. ShippedTable supplies the unfilled image.
std::vector<unsigned char> BrandTableFor(const std::string& title)
{
    auto image = ShippedTable(BrandTableMarker(), 10, std::string(PlaceholderDigits()) + '\0');
    // Both spans view the vector's own storage, so filling them changes the image that is
    // returned.
    FillBrandTable(std::span(image).subspan(brand::kDataOffset, brand::kDataSize),
                   std::span(image).subspan(brand::kFallbackOffset, brand::kFallbackSize), title);
    return image;
}

// The process id keeps two test programs running at once out of each other's registry key. kKey is
// built from kTitle and has to stay below it, because globals of one file are initialised in the
// order they are written.
const std::string kTitle = "kv browser mode test " + std::to_string(::GetCurrentProcessId());
const std::wstring kKey = L"Software\\Kestravale\\" + *WideFromNarrow(kTitle);

// Globals, because the message box is passed as a plain function pointer, which can carry no state
// of its own.
int g_answer = IDNO;
std::vector<std::wstring> g_asked;

int WINAPI Reader(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    g_asked.emplace_back(text);
    return g_answer;
}

// How the reader leaves the course once its contents page has come.
enum class Leaving { NotAtAll, ClosesTheCourse, LogsOff, ClosesTheConsole, NeverComes };

struct RunRow {
    const char* name;
    int answer;
    Leaving leaving;
    int exitCode;
    // Whether the terms value is in the registry afterwards. It goes with the answer, not the exit
    // code: a Yes is kept even when no browser comes and the run returns 1.
    bool accepted;
};

void PrintTo(const RunRow& row, std::ostream* os)
{
    *os << row.name;
}

// The address the redirect page sends the browser to.
std::string AddressIn(const std::string& page)
{
    const std::size_t at = page.find("URL=");
    if (at == std::string::npos)
        return "";
    // The length stops just before the closing quote. With "URL=" at 10 and the quote at 40 this
    // takes 26 characters from 14. Without a quote the length is huge and substr cuts it at the
    // end of the page.
    return page.substr(at + 4, page.find('"', at) - at - 4);
}

// host: the package's own loopback address (stable_address.h).
std::string Request(const std::string& host, std::uint16_t port, const std::string& method, const std::string& path)
{
    // Exchange reads until the server closes the connection, so a call blocks until the whole
    // answer is there.
    return Exchange(host.c_str(), port,
                    method + " " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                        "\r\nContent-Length: 0\r\n\r\n");
}

class BrowserModeRunTest : public ::testing::TestWithParam<RunRow> {
protected:
    BrowserModeRunTest()
    {
        fs::create_directories(temp);
        for (const wchar_t* name : {L"TMP", L"TEMP"})
            ::SetEnvironmentVariableW(name, temp.wstring().c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey.c_str());
        // The list outlives a row, and the test expects exactly one question per run.
        g_asked.clear();
    }
    ~BrowserModeRunTest() override
    {
        // A test that stops early can leave the thread running. Destroying a joinable std::thread
        // ends the program, and the thread still uses this object's members.
        if (browser.joinable())
            browser.join();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Kestravale");
        // Back to the folder of TempDir, which removes itself.
        for (const wchar_t* name : {L"TMP", L"TEMP"})
            ::SetEnvironmentVariableW(name, dir.path().parent_path().wstring().c_str());
    }

    // Reads the value straight from the registry, apart from the code under test. A missing value
    // and one that is not a DWORD both give nullopt.
    std::optional<DWORD> Accepted() const
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (::RegGetValueW(HKEY_CURRENT_USER, (kKey + L"\\LU").c_str(),
                           (L"Terms" + std::to_wstring(kTestPackageId)).c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                           &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }
    bool TempIsEmpty() const { return fs::is_empty(temp); }

    // The browser: goes to the address, reads the contents page, leaves.
    bool OpenPage(const std::wstring& file)
    {
        // Recorded before any way out, so the row in which no browser comes still counts one
        // opened page.
        opened.push_back(file);
        // The shell took the page, and no browser ever asks for the course.
        if (GetParam().leaving == Leaving::NeverComes)
            return true;
        const std::string address = AddressIn(ReadFileBytes(fs::path(file)));
        const std::string prefix = "http://127.";
        const std::size_t colon = address.find(':', prefix.size());
        if (address.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos)
            return false;
        const std::string host = address.substr(7, colon - 7);
        const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)));
        const std::string root = address.substr(address.find('/', colon));
        // The visit has a thread of its own so that OpenPage can return to the run, which is what
        // answers these requests. The strings are captured by value because they are gone once
        // OpenPage returns.
        browser = std::thread([this, host, port, root] {
            Request(host, port, "GET", root);
            contents = Request(host, port, "GET", root + "PackageIndex2.html");
            switch (GetParam().leaving) {
            case Leaving::NotAtAll:
            case Leaving::NeverComes:
                break;
            case Leaving::ClosesTheCourse:
                Request(host, port, "POST", root + "-/close");
                break;
            case Leaving::LogsOff: {
                const HWND window = ::FindWindowW(L"LoftmereSessionEnd", nullptr);
                // The same two steps as a real logoff: the end is sent only after the window has
                // agreed to it. SendMessageW returns when the window has handled the message, so
                // the folder is looked at just when Windows would be free to end the process.
                if (window != nullptr && ::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) == TRUE)
                    ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                // Windows ends the process here.
                cleanWhenLetGo = TempIsEmpty();
                break;
            }
            case Leaving::ClosesTheConsole:
                SessionEndWatcher::OnConsoleEvent(CTRL_CLOSE_EVENT);
                cleanWhenLetGo = TempIsEmpty();
                break;
            }
        });
        return true;
    }

    // dir comes before temp, which is made from its path, and is destroyed after the members below
    // it.
    TempDir dir;
    fs::path temp = dir.path() / "tmp";
    std::vector<std::wstring> opened;
    std::string contents;
    std::thread browser;
    // Set on the browser thread and read by the test. It starts false, so a row that never gets as
    // far as looking at the folder fails.
    std::atomic<bool> cleanWhenLetGo{false};
};

TEST_P(BrowserModeRunTest, RunsTheCourseAndLeavesNothingBehind)
{
    const RunRow& row = GetParam();
    g_answer = row.answer;
    const BuiltPackage built = BuildTestPackage(
        {{"PackageIndex2.html", kContentsTemplate}, {"help.html", "help"}, {"One.html", "one"}, {"Two.html", "two"}});
    // Written beside the tmp folder, not into it, so the package itself does not count when the
    // test asks whether tmp is empty.
    const std::string exe = dir.Write("course.exe", built.file);
    StubTables tables{BrandTableFor(kTitle), built.TableImage(),
                      ShippedTable(AffiliateBlockMarker(), 1, std::string(1, '\0'))};

    const int exitCode = RunWindowsBrowserMode(
        std::move(tables), PackageFile::Open(exe), [this](const std::wstring& file) { return OpenPage(file); }, &Reader);
    // contents is a plain string written by the browser thread; it may be read only after the
    // join.
    if (browser.joinable())
        browser.join();

    EXPECT_EQ(exitCode, row.exitCode);
    // Fatal, since the next line reads the first element.
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_NE(g_asked[0].find(L"The terms of using this software include your agreement"), std::wstring::npos);
    EXPECT_EQ(Accepted().has_value(), row.accepted);
    EXPECT_EQ(opened.size(), row.answer == IDYES ? 1u : 0u);
    if (row.answer == IDYES && row.leaving != Leaving::NeverComes) {
        EXPECT_NE(contents.find("<a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
                                "<font style='color:#808080'>Two</font> - will be available in 7 days time"),
                  std::string::npos)
            << contents;
    }
    if (row.leaving == Leaving::LogsOff || row.leaving == Leaving::ClosesTheConsole) {
        EXPECT_TRUE(cleanWhenLetGo.load()) << "the process could end before its files were deleted";
    }
    EXPECT_TRUE(TempIsEmpty());
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, BrowserModeRunTest,
    ::testing::Values(RunRow{"YesThenTheCourseIsClosed", IDYES, Leaving::ClosesTheCourse, 0, true},
                      RunRow{"NoEndsAtOnce", IDNO, Leaving::NotAtAll, 1, false},
                      RunRow{"LogoffWhileServed", IDYES, Leaving::LogsOff, 0, true},
                      RunRow{"ConsoleClosedWhileServed", IDYES, Leaving::ClosesTheConsole, 0, true},
                      // The address is said on the console and the run is no success.
                      RunRow{"NoBrowserEverComes", IDYES, Leaving::NeverComes, 1, true}),
    [](const ::testing::TestParamInfo<RunRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
