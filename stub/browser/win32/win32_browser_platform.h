#pragma once
// The browser mode on Windows: the Winsock loopback server, the redirect
// page in a folder only the reader can open, the reader's browser started
// by the shell, the registry store, message boxes for the disclaimer and
// the early errors, and the ends of the session that end the run as a
// signal does on Linux.

// First: <windows.h>'s DeleteFile macro must not rename IDesktopServices'.
#include "common/win32/windows_api.h"

#include "stub/browser/browser_shell.h"
#include "stub/desktop/win32/session_end.h"
#include "stub/desktop/win32/shell_browser_opener.h"
#include "stub/browser/win32/winsock_listener.h"

#include "common/win32/win32_messenger.h"

#include <memory>
#include <optional>
#include <string>

namespace kv {

// The desktop of a Windows reader: addresses and files go to the shell,
// which knows the reader's browser. No program is looked for by name.
class Win32DesktopServices final : public IDesktopServices {
public:
    explicit Win32DesktopServices(ShellOpenFunction open = ShellExecuteOpen) : m_open(std::move(open)) {}

    // http and https addresses only: the shell would run a program named so.
    bool OpenAddress(const std::string& address) override;
    // An absolute path only (ShellBrowserOpener).
    bool OpenFile(const std::string& path) override;
    std::optional<std::string> FindProgram(const std::string&) override { return std::nullopt; }
    bool StartProgram(const std::string&, const std::string&) override { return false; }
    // GetWindowsTempDirectory: "/" between the parts and at the end, as the
    // hand-off joins names; the calls below take either separator.
    std::optional<std::string> GetTempDirectory() override;
    // Never through a reparse point or into a file with other names (a hard
    // link); a new file gets an access list of the reader alone.
    bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes) override;
    void DeleteFile(const std::string& path) override;

private:
    ShellOpenFunction m_open;
};

class Win32BrowserPlatform final : public IBrowserPlatform {
public:
    // open and box stand in for ShellExecuteW and MessageBoxW in tests.
    explicit Win32BrowserPlatform(ShellOpenFunction open = ShellExecuteOpen, MessageBoxFunction box = &::MessageBoxW);
    // Removes the redirect page, then lets a held end of the session go:
    // destroy the platform only after the run's clean-up.
    ~Win32BrowserPlatform() override;
    Win32BrowserPlatform(const Win32BrowserPlatform&) = delete;
    Win32BrowserPlatform& operator=(const Win32BrowserPlatform&) = delete;

    // Listens at preferred, or on 127.0.0.1 when it is taken (stable_address.h).
    bool Listen(LoopbackAddress preferred = {}) { return m_listener.Listen(preferred); }
    std::uint16_t Port() const { return m_listener.Port(); }
    std::uint32_t Host() const { return m_listener.Host(); }
    // The redirect page while it exists; "" before and after.
    const std::string& RedirectPage() const { return m_strRedirectPage; }
    const SessionEndWatcher& SessionEnd() const { return m_sessionEnd; }

    // Once the session is ending nothing is opened, and Serve ends at once.
    bool OpenBrowser(const std::string& address) override;
    // The shell's is the one way: its handler knows the reader's browser.
    bool OpenBrowserAgain(const std::string&) override { return false; }
    std::optional<std::string> OpeningPage() const override;
    // None: the reader hears of it on the console it started from.
    void NotifyDesktop(const std::string&, const std::string&) override {}
    ServeEnd Serve(CourseServer& server, const std::function<bool()>& done) override;
    std::unique_ptr<IPackageFolder> OpenPackageFolder(const ExtractFolder& folder) override;
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override;
    // Null once the session is ending: nobody is there to answer.
    std::unique_ptr<IMessenger> MessageBoxes(const std::string& caption) override;
    IDesktopServices& Desktop() override { return m_desktop; }
    void PrintError(const std::string& text) override;
    bool StderrIsTerminal() override;
    std::int64_t NowMs() override { return WinsockListener::NowMs(); }

private:
    void RemoveRedirectPage();
    // An end of the session: the serving stops, and a box waiting for the
    // reader is answered No (or OK) so that start-up goes on to its clean-up.
    void SessionEnding();

    ShellOpenFunction m_open;
    MessageBoxFunction m_box;
    Win32DesktopServices m_desktop;
    ShellBrowserOpener m_opener;
    WinsockListener m_listener;
    DWORD m_mainThread;
    bool m_comStarted = false;
    std::string m_privateFolder;
    std::string m_strRedirectPage;
    // Last, so that an end is heard only while the rest exists.
    SessionEndWatcher m_sessionEnd;
};

} // namespace kv
