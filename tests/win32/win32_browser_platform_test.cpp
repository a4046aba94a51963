// The browser mode's Windows platform against the real system: the
// registry under a title of the test's own, real console events and the
// real session window, the temporary folder pointed into the test's own.
// The shell and, where no box is to appear, the message box are stand-ins
// that record what they were given.
#include "loopback_client.h"

#include "stub/browser/win32/win32_browser_platform.h"

#include "stub/desktop/redirect_page.h"

#include "common/win32/wide_path.h"
#include "common/win32/windows_api.h"

#include "fake_folder.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <accctrl.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Points TMP and TEMP (which GetTempPathW reads) into a folder of the test.
class TemporaryFolderOfOurOwn {
public:
    explicit TemporaryFolderOfOurOwn(const fs::path& folder) : m_folder(folder)
    {
        fs::create_directories(folder);
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[MAX_PATH + 1] = {};
            const DWORD n = ::GetEnvironmentVariableW(name, old, MAX_PATH + 1);
            m_old.push_back(n > 0 && n <= MAX_PATH ? std::optional<std::wstring>(old) : std::nullopt);
            ::SetEnvironmentVariableW(name, folder.wstring().c_str());
        }
    }
    ~TemporaryFolderOfOurOwn()
    {
        const wchar_t* names[] = {L"TMP", L"TEMP"};
        for (std::size_t i = 0; i < m_old.size(); ++i)
            ::SetEnvironmentVariableW(names[i], m_old[i] ? m_old[i]->c_str() : nullptr);
    }

private:
    fs::path m_folder;
    std::vector<std::optional<std::wstring>> m_old;
};

struct ShellCalls {
    std::vector<std::wstring> files;
    std::vector<std::string> contents; // of each file when it was opened
    bool accept = true;
};

ShellOpenFunction RecordingShell(ShellCalls& calls)
{
    return [&calls](const std::wstring& file) {
        calls.files.push_back(file);
        calls.contents.push_back(ReadFileBytes(fs::path(file)));
        return calls.accept;
    };
}

int WINAPI NoBoxExpected(HWND, LPCWSTR, LPCWSTR, UINT)
{
    ADD_FAILURE() << "a message box was shown";
    return 0;
}

class Win32BrowserPlatformTest : public ::testing::Test {
protected:
    Win32BrowserPlatformTest() : temp(dir.path() / "tmp") {}

    void MakePlatform(MessageBoxFunction box = &NoBoxExpected)
    {
        platform = std::make_unique<Win32BrowserPlatform>(RecordingShell(shell), box);
        ASSERT_TRUE(platform->Listen());
        server = std::make_unique<CourseServer>(kToken, platform->Port(), nullptr);
        folder.files["One.html"] = "one";
        server->ShowCourse("Course", folder, {"One.html"}, "One.html", "One.html", "");
        server->StartIdleClock(platform->NowMs());
        // An end that never comes fails the test soon.
        server->SetIdleLimit(20'000);
    }
    std::string Get(const std::string& path)
    {
        return Exchange("127.0.0.1", platform->Port(),
                        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(platform->Port()) +
                            "\r\n\r\n");
    }
    bool TempIsEmpty() const { return fs::is_empty(dir.path() / "tmp"); }

    const std::string kToken = std::string(64, 'a');
    TempDir dir;
    TemporaryFolderOfOurOwn temp;
    ShellCalls shell;
    FakeFolder folder;
    std::unique_ptr<Win32BrowserPlatform> platform;
    std::unique_ptr<CourseServer> server;
};

// How an end of the session reaches the program, and whether Windows would
// end the process once it is taken care of (so it must be held).
struct EndRow {
    const char* name;
    std::function<bool(Win32BrowserPlatform&)> deliver; // true when taken
    bool held;
};

void PrintTo(const EndRow& row, std::ostream* os)
{
    *os << row.name;
}

// Ctrl+C and Ctrl+Break go to every process of a console: one of our own,
// where the test has none it can send to.
bool SendConsoleEvent(DWORD event)
{
    if (::GenerateConsoleCtrlEvent(event, 0))
        return true;
    ::FreeConsole();
    return ::AllocConsole() && ::GenerateConsoleCtrlEvent(event, 0);
}

// What a console handler gets from Windows for the events no program can send.
bool CallConsoleHandler(DWORD event)
{
    return SessionEndWatcher::OnConsoleEvent(event) == TRUE;
}

// What Windows sends every top-level window at logoff.
bool EndTheSession(Win32BrowserPlatform& platform)
{
    const HWND window = platform.SessionEnd().Window();
    if (window == nullptr)
        return false;
    if (::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != TRUE)
        return false;
    ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    return true;
}

class SessionEndTest : public Win32BrowserPlatformTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(SessionEndTest, EndsServingAndHoldsTheProcessUntilTheCleanUp)
{
    MakePlatform();
    ASSERT_TRUE(platform->OpenBrowser(CourseAddress(platform->Port(), kToken)));
    ASSERT_EQ(shell.files.size(), 1u);

    std::atomic<bool> returned{false};
    std::atomic<bool> taken{false};
    std::thread deliverer([&] {
        // While Serve waits on its sockets.
        ::Sleep(200);
        taken = GetParam().deliver(*platform);
        returned = true;
    });
    EXPECT_EQ(platform->Serve(*server, [] { return false; }), ServeEnd::Signal);
    EXPECT_TRUE(SessionEndWatcher::Ended());
    // Nobody is there to answer a box, and no browser is started any more.
    EXPECT_EQ(platform->MessageBoxes("Course"), nullptr);
    EXPECT_TRUE(platform->OpenBrowser(CourseAddress(platform->Port(), kToken)));
    EXPECT_EQ(shell.files.size(), 1u);
    if (GetParam().held) {
        EXPECT_FALSE(returned.load()) << "the process would have ended before its clean-up";
    }

    // The run's clean-up is the platform's end.
    platform.reset();
    deliverer.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(taken.load());
    EXPECT_TRUE(TempIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Events, SessionEndTest,
    ::testing::Values(EndRow{"CtrlC", [](Win32BrowserPlatform&) { return SendConsoleEvent(CTRL_C_EVENT); }, false},
                      // Wine sends Ctrl+Break to no process group but a new one.
                      EndRow{"CtrlBreak", [](Win32BrowserPlatform&) { return CallConsoleHandler(CTRL_BREAK_EVENT); },
                             false},
                      EndRow{"ConsoleClosed", [](Win32BrowserPlatform&) { return CallConsoleHandler(CTRL_CLOSE_EVENT); },
                             true},
                      EndRow{"ConsoleLogoff",
                             [](Win32BrowserPlatform&) { return CallConsoleHandler(CTRL_LOGOFF_EVENT); }, true},
                      EndRow{"ConsoleShutdown",
                             [](Win32BrowserPlatform&) { return CallConsoleHandler(CTRL_SHUTDOWN_EVENT); }, true},
                      EndRow{"SessionWindow", EndTheSession, true}),
    [](const ::testing::TestParamInfo<EndRow>& info) { return std::string(info.param.name); });

// While a logoff may be held up, Windows's list of the programs that hold
// it says why; a logoff called off takes the reason back. Wine keeps no
// reasons (it neither takes nor tells them), so there the watcher's word is
// taken.
TEST(SessionEndReason, IsGivenWhileTheSessionMayEndAndTakenBackWhenItGoesOn)
{
    const bool underWine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    SessionEndWatcher watcher([] {});
    const HWND window = watcher.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(SessionEndWatcher::ReasonGiven());
    ASSERT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_TRUE(SessionEndWatcher::ReasonGiven());
    if (!underWine) {
        wchar_t reason[128] = {};
        DWORD length = 128;
        ASSERT_TRUE(::ShutdownBlockReasonQuery(window, reason, &length));
        EXPECT_EQ(std::wstring(reason), std::wstring(kShutdownBlockReason));
    }
    ::SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(SessionEndWatcher::ReasonGiven());
    EXPECT_FALSE(SessionEndWatcher::Ended());
}

TEST_F(Win32BrowserPlatformTest, AnEndDuringStartUpEndsTheFirstServe)
{
    MakePlatform();
    // Ctrl+C while the package is extracted, before anything is served.
    ASSERT_TRUE(CallConsoleHandler(CTRL_C_EVENT));
    EXPECT_EQ(platform->Serve(*server, [] { return true; }), ServeEnd::Signal);
}

// A box the reader has not answered yet when the session ends is answered
// No (OK for an error), so start-up goes on to its clean-up.
TEST_F(Win32BrowserPlatformTest, AnEndAnswersTheWaitingBox)
{
    MakePlatform(&::MessageBoxW);
    const DWORD thisThread = ::GetCurrentThreadId();
    std::thread ender([thisThread] {
        // Until the box is there: a dialog window of the waiting thread.
        for (int tries = 0; tries < 600; ++tries) {
            bool shown = false;
            ::EnumThreadWindows(
                thisThread,
                [](HWND window, LPARAM found) {
                    wchar_t name[16] = {};
                    ::GetClassNameW(window, name, 16);
                    if (std::wstring_view(name) == L"#32770")
                        *reinterpret_cast<bool*>(found) = true;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&shown));
            if (shown)
                break;
            ::Sleep(50);
        }
        CallConsoleHandler(CTRL_C_EVENT);
    });
    const std::unique_ptr<IMessenger> boxes = platform->MessageBoxes("Course");
    ASSERT_NE(boxes, nullptr);
    EXPECT_FALSE(boxes->AskYesNo("Do you accept?", false));
    ender.join();
}

struct PageRow {
    const char* name;
    bool browserComes;
};

void PrintTo(const PageRow& row, std::ostream* os)
{
    *os << row.name;
}

class RedirectPageTest : public Win32BrowserPlatformTest, public ::testing::WithParamInterface<PageRow> {};

// Whom the access list of path lets in, and how many it keeps out.
struct AccessList {
    std::vector<std::wstring> allowed;
    int denied = 0;
};

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return L"?";
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

AccessList AccessListOf(const std::wstring& path)
{
    AccessList list;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return list;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE)
            list.allowed.push_back(SidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
        else
            ++list.denied;
    }
    ::LocalFree(descriptor);
    return list;
}

constexpr wchar_t kLocalSystemSid[] = L"S-1-5-18";

std::wstring OwnSid()
{
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
    ::CloseHandle(token);
    return SidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

TEST_P(RedirectPageTest, ThePageIsTheReadersAloneAndGoneAtTheEnd)
{
    MakePlatform();
    const std::string address = CourseAddress(platform->Port(), kToken);
    ASSERT_TRUE(platform->OpenBrowser(address));
    ASSERT_EQ(shell.files.size(), 1u);
    const fs::path page(shell.files[0]);
    EXPECT_EQ(shell.contents[0], MakeRedirectPage(address));
    // In a folder of its own inside the temporary folder.
    EXPECT_EQ(page.parent_path().parent_path(), dir.path() / "tmp");
    EXPECT_EQ(page.parent_path().filename().wstring().substr(0, 9), L"loftmere-");
    // The reader, and Windows itself (which Wine names for every file);
    // neither everyone, nor the machine's users, nor its administrators.
    for (const fs::path& made : {page.parent_path(), page}) {
        SCOPED_TRACE(made.string());
        const AccessList list = AccessListOf(made.wstring());
        EXPECT_NE(std::find(list.allowed.begin(), list.allowed.end(), OwnSid()), list.allowed.end());
        for (const std::wstring& sid : list.allowed)
            EXPECT_TRUE(sid == OwnSid() || sid == kLocalSystemSid) << std::string(sid.begin(), sid.end());
        EXPECT_EQ(list.denied, 0);
    }

    std::atomic<bool> visited{false};
    std::thread browser([&] {
        if (GetParam().browserComes)
            Get("/" + kToken + "/One.html");
        visited = true;
    });
    EXPECT_EQ(platform->Serve(*server, [&visited] { return visited.load(); }), ServeEnd::Done);
    browser.join();
    // Once the browser came with the token the page has done its work.
    EXPECT_EQ(fs::exists(page), !GetParam().browserComes);
    platform.reset();
    EXPECT_FALSE(fs::exists(page.parent_path()));
    EXPECT_TRUE(TempIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Visits, RedirectPageTest,
                         ::testing::Values(PageRow{"GoneOnceTheBrowserCame", true},
                                           PageRow{"GoneAtTheEndWhenItNeverCame", false}),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return std::string(info.param.name); });

TEST_F(Win32BrowserPlatformTest, AShellThatRefusesIsNoBrowserAndLeavesNothing)
{
    shell.accept = false;
    MakePlatform();
    EXPECT_FALSE(platform->OpenBrowser(CourseAddress(platform->Port(), kToken)));
    platform.reset();
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(Win32BrowserPlatformTest, TheStoreIsTheRegistryUnderTheTitle)
{
    const std::string title = "kv platform test " + std::to_string(::GetCurrentProcessId());
    const std::wstring key = L"Software\\Kestravale\\" + *WideFromNarrow(title);
    MakePlatform();
    EXPECT_EQ(platform->OpenProfileStore("Elsewhere", title), nullptr);
    const std::unique_ptr<IProfileStore> store = platform->OpenProfileStore("Kestravale", title);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->WriteProfileInt("LU", "Terms17", 1797465600));
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, (key + L"\\LU").c_str(), L"Terms17", RRF_RT_REG_DWORD, nullptr,
                             &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1797465600u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Kestravale");
}

int g_boxFlags = 0;
std::wstring g_boxCaption;

int WINAPI AnswerYes(HWND, LPCWSTR, LPCWSTR caption, UINT flags)
{
    g_boxFlags = static_cast<int>(flags);
    g_boxCaption = caption;
    return IDYES;
}

TEST_F(Win32BrowserPlatformTest, QuestionsAreSystemBoxesWithNoAsTheDefault)
{
    MakePlatform(&AnswerYes);
    const std::unique_ptr<IMessenger> boxes = platform->MessageBoxes("My Course");
    ASSERT_NE(boxes, nullptr);
    EXPECT_TRUE(boxes->AskYesNo("Do you accept?", false));
    EXPECT_EQ(g_boxCaption, L"My Course");
    EXPECT_EQ(g_boxFlags & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(g_boxFlags & MB_DEFMASK, MB_DEFBUTTON2);
}

struct AddressRow {
    const char* name;
    std::string address;
    bool handedOver;
};

void PrintTo(const AddressRow& row, std::ostream* os)
{
    *os << row.name;
}

class DesktopAddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(DesktopAddressTest, OnlyWebAddressesGoToTheShell)
{
    ShellCalls calls;
    Win32DesktopServices desktop(RecordingShell(calls));
    EXPECT_EQ(desktop.OpenAddress(GetParam().address), GetParam().handedOver);
    EXPECT_EQ(calls.files.size(), GetParam().handedOver ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DesktopAddressTest,
    ::testing::Values(AddressRow{"Https", "https://example.com/a?b=c", true},
                      AddressRow{"HttpInCapitals", "HTTP://example.com/", true},
                      // The shell would run these.
                      AddressRow{"AProgram", "C:\\Windows\\System32\\calc.exe", false},
                      AddressRow{"AFileAddress", "file:///C:/Windows/System32/calc.exe", false},
                      AddressRow{"ABareName", "calc", false},
                      AddressRow{"EmbeddedNul", std::string("https://a.example/\0x", 20), false}),
    [](const ::testing::TestParamInfo<AddressRow>& info) { return std::string(info.param.name); });

TEST_F(Win32BrowserPlatformTest, TheDesktopWritesPrivateFilesInTheTemporaryFolder)
{
    Win32DesktopServices desktop(RecordingShell(shell));
    const std::optional<std::string> folder = desktop.GetTempDirectory();
    ASSERT_TRUE(folder);
    EXPECT_EQ(fs::path(*WideFromNarrow(*folder)), dir.path() / "tmp" / "");
    EXPECT_EQ(folder->back(), '/');

    RecordingMessenger messenger;
    const std::string page = *folder + "temp_webtool_help.html";
    ASSERT_TRUE(desktop.WritePrivateFile(messenger, page, "first"));
    ASSERT_TRUE(desktop.WritePrivateFile(messenger, page, "second"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "tmp" / "temp_webtool_help.html"), "second");
    EXPECT_TRUE(desktop.OpenFile(page));
    ASSERT_EQ(shell.files.size(), 1u);
    EXPECT_EQ(shell.files[0], (dir.path() / "tmp" / "temp_webtool_help.html").wstring());
    desktop.DeleteFile(page);
    EXPECT_TRUE(TempIsEmpty());

    // A folder in the file's place is refused, with the message.
    fs::create_directory(dir.path() / "tmp" / "taken.html");
    EXPECT_FALSE(desktop.WritePrivateFile(messenger, *folder + "taken.html", "x"));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + *folder + "taken.html"});
    // So is a name linked to a file elsewhere, which is left as it was.
    const std::string elsewhere = dir.Write("elsewhere.txt", "keep");
    ASSERT_TRUE(::CreateHardLinkW((dir.path() / "tmp" / "linked.html").wstring().c_str(),
                                  fs::path(elsewhere).wstring().c_str(), nullptr));
    EXPECT_FALSE(desktop.WritePrivateFile(messenger, *folder + "linked.html", "x"));
    EXPECT_EQ(ReadFileBytes(elsewhere), "keep");
    EXPECT_FALSE(desktop.FindProgram("firefox"));
}

} // namespace
} // namespace kv
