#include "stub/browser/win32/win32_browser_platform.h"

#include "stub/browser/win32/win32_package_folder.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/runtime/win32/private_security.h"
#include "stub/runtime/win32/win32_file_system.h"
#include "stub/desktop/redirect_page.h"

#include "common/file_io.h"
#include "common/win32/registry_profile_store.h"
#include "common/win32/wide_path.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <io.h>
#include <vector>

namespace kv {

namespace {

constexpr std::string_view kRedirectFileName = "course.html";

// The system calls take "\"; the hand-off joins names with "/".
std::optional<std::wstring> NativePath(const std::string& path)
{
    std::optional<std::wstring> wide = WideFromNarrow(path);
    if (!wide || wide->empty() || wide->find(L'\0') != std::wstring::npos)
        return std::nullopt;
    for (wchar_t& c : *wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

// Writes the whole of bytes to a plain file of one name; false otherwise.
bool WriteOwnFile(const std::wstring& path, std::string_view bytes)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    PrivateSecurity security;
    if (!security.ok())
        return false;
    // Opened as it is, and emptied only once it is known to be one plain
    // file: truncating first would empty a file linked in from elsewhere.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, security.Attributes(), OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information {};
    bool ok = ::GetFileInformationByHandle(file, &information) &&
              (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
              information.nNumberOfLinks == 1 && ::SetEndOfFile(file);
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ok = ::WriteFile(file, bytes.data() + done, step, &written, nullptr) && written != 0;
        done += written;
    }
    return ::CloseHandle(file) != 0 && ok;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i])
            return false;
    }
    return true;
}

// Answers a message box of ours that waits on the main thread: No where it
// has that button, else OK.
BOOL CALLBACK AnswerBox(HWND window, LPARAM)
{
    wchar_t className[16] = {};
    // "#32770" is the class of dialog boxes, which message boxes are.
    if (::GetClassNameW(window, className, 16) == 0 || std::wstring_view(className) != L"#32770")
        return TRUE;
    const HWND no = ::GetDlgItem(window, IDNO);
    const int button = no != nullptr ? IDNO : IDOK;
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(window, button)));
    return TRUE;
}

} // namespace

bool Win32DesktopServices::OpenAddress(const std::string& address)
{
    if (!StartsWith(address, "http://") && !StartsWith(address, "https://"))
        return false;
    const std::optional<std::wstring> wide = WideFromNarrow(address);
    return wide && wide->find(L'\0') == std::wstring::npos && m_open(*wide);
}

bool Win32DesktopServices::OpenFile(const std::string& path)
{
    const std::optional<std::wstring> native = NativePath(path);
    return native && ShellBrowserOpener(m_open).OpenPage(NarrowFromWide(*native));
}

std::optional<std::string> Win32DesktopServices::GetTempDirectory()
{
    return GetWindowsTempDirectory();
}

bool Win32DesktopServices::WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes)
{
    const std::optional<std::wstring> native = NativePath(path);
    if (!native || !WriteOwnFile(*native, bytes)) {
        ShowFormattedError(messenger, kFailedToWriteFile, path);
        return false;
    }
    return true;
}

void Win32DesktopServices::DeleteFile(const std::string& path)
{
    if (const std::optional<std::wstring> native = NativePath(path))
        ::DeleteFileW(native->c_str());
}

Win32BrowserPlatform::Win32BrowserPlatform(ShellOpenFunction open, MessageBoxFunction box)
    : m_open(std::move(open)),
      m_box(box),
      m_desktop(m_open),
      m_opener(m_open),
      m_mainThread(::GetCurrentThreadId()),
      m_sessionEnd([this] { SessionEnding(); })
{
    // The shell may hand the page to an extension that needs COM on the
    // calling thread; S_FALSE (already started) is paired with an end too.
    m_comStarted = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

Win32BrowserPlatform::~Win32BrowserPlatform()
{
    RemoveRedirectPage();
    if (m_comStarted)
        ::CoUninitialize();
}

void Win32BrowserPlatform::SessionEnding()
{
    m_listener.RequestEnd();
    ::EnumThreadWindows(m_mainThread, AnswerBox, 0);
}

void Win32BrowserPlatform::RemoveRedirectPage()
{
    if (!m_strRedirectPage.empty())
        if (const std::optional<std::wstring> page = NativePath(m_strRedirectPage))
            ::DeleteFileW(page->c_str());
    if (!m_privateFolder.empty())
        if (const std::optional<std::wstring> folder = NativePath(m_privateFolder))
            ::RemoveDirectoryW(folder->c_str());
    m_strRedirectPage.clear();
    m_privateFolder.clear();
}

bool Win32BrowserPlatform::OpenBrowser(const std::string& address)
{
    if (SessionEndWatcher::Ended())
        return true;
    // The page goes into a folder of its own, never the extraction folder,
    // whose clean-up removes only what the package put there.
    if (m_privateFolder.empty()) {
        const std::optional<std::string> temp = m_desktop.GetTempDirectory();
        PrivateSecurity security;
        if (!temp || !security.ok())
            return false;
        for (int attempt = 0; attempt < 16 && m_privateFolder.empty(); ++attempt) {
            // Unguessable, so nobody can make it first; an existing name is
            // never taken over.
            const std::optional<std::string> random = MakeToken();
            if (!random)
                return false;
            const std::string folder = *temp + "loftmere-" + random->substr(0, 16);
            const std::optional<std::wstring> native = NativePath(folder);
            if (!native)
                return false;
            if (::CreateDirectoryW(native->c_str(), security.Attributes()))
                m_privateFolder = NarrowFromWide(*native);
            else if (::GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
        if (m_privateFolder.empty())
            return false;
        m_strRedirectPage = m_privateFolder + "\\" + std::string(kRedirectFileName);
    }
    const std::optional<std::wstring> page = NativePath(m_strRedirectPage);
    if (!page || !WriteOwnFile(*page, MakeRedirectPage(address)))
        return false;
    return m_opener.OpenPage(m_strRedirectPage);
}

std::optional<std::string> Win32BrowserPlatform::OpeningPage() const
{
    if (m_strRedirectPage.empty())
        return std::nullopt;
    return m_strRedirectPage;
}

ServeEnd Win32BrowserPlatform::Serve(CourseServer& server, const std::function<bool()>& done)
{
    return m_listener.Serve(server, [this, &server, &done] {
        // Once the browser has come with the address, the page that told it
        // has done its work: nothing with the token stays on disk.
        if (server.TokenSeen() && !m_strRedirectPage.empty())
            RemoveRedirectPage();
        return done();
    });
}

std::unique_ptr<IPackageFolder> Win32BrowserPlatform::OpenPackageFolder(const ExtractFolder& folder)
{
    return OpenWin32PackageFolder(folder.Path());
}

std::unique_ptr<IProfileStore> Win32BrowserPlatform::OpenProfileStore(const std::string& organisation,
                                                                      const std::string& application)
{
    // The registry store lives under the one organisation's key.
    if (organisation != kProfileOrganisation)
        return nullptr;
    return std::make_unique<RegistryProfileStore>(application);
}

std::unique_ptr<IMessenger> Win32BrowserPlatform::MessageBoxes(const std::string& caption)
{
    if (SessionEndWatcher::Ended())
        return nullptr;
    return std::make_unique<Win32Messenger>(caption, m_box);
}

bool Win32BrowserPlatform::StderrIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

void Win32BrowserPlatform::PrintError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace kv
