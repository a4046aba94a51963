#pragma once
// The browser mode on Linux: a loopback socket served with poll, the token
// from getrandom, the extraction folder held open as a descriptor, and the
// desktop's ways of starting a browser.

#include "stub/browser/browser_shell.h"
#include "stub/browser/posix/redirect_folder.h"
#include "stub/browser/serve_loop.h"
#include "stub/desktop/posix/browser_commands.h"
#include "stub/desktop/posix/private_file.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kv {

// Reads from /dev/urandom's source (getrandom); nullopt when it fails.
std::optional<std::string> MakeToken();

// The desktop without a toolkit: xdg-open, programs on PATH, the
// temporary folder.
class PosixDesktopServices final : public IDesktopServices {
public:
    bool OpenAddress(const std::string& address) override;
    bool OpenFile(const std::string& path) override;
    std::optional<std::string> FindProgram(const std::string& name) override;
    bool StartProgram(const std::string& path, const std::string& argument) override;
    std::optional<std::string> GetTempDirectory() override;
    bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes) override;
    void DeleteFile(const std::string& path) override;

private:
    WrittenPrivateFiles m_files;
};

class PosixBrowserPlatform final : public IBrowserPlatform {
public:
    PosixBrowserPlatform();
    ~PosixBrowserPlatform() override;
    PosixBrowserPlatform(const PosixBrowserPlatform&) = delete;
    PosixBrowserPlatform& operator=(const PosixBrowserPlatform&) = delete;

    // Listens at preferred when it can be had, else on 127.0.0.1 at a port
    // the kernel picks (stable_address.h); false when neither can.
    bool Listen(LoopbackAddress preferred = {});
    std::uint16_t Port() const { return m_port; }
    std::uint32_t Host() const { return m_host; }

    // The page in a folder a confined browser can read (redirect_folder.h).
    bool OpenBrowser(const std::string& address) override;
    // The next way of the rule, skipping a program that already had its chance.
    bool OpenBrowserAgain(const std::string& address) override;
    std::optional<std::string> OpeningPage() const override;
    // notify-send, where there is one.
    void NotifyDesktop(const std::string& title, const std::string& text) override;
    ServeEnd Serve(CourseServer& server, const std::function<bool()>& done) override;
    std::unique_ptr<IPackageFolder> OpenPackageFolder(const ExtractFolder& folder) override;
    // The same for a folder opened by path, for tests.
    std::unique_ptr<IPackageFolder> OpenPackageFolder(const std::string& path);
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override;
    // None: questions are asked in the page.
    std::unique_ptr<IMessenger> MessageBoxes(const std::string&) override { return nullptr; }
    IDesktopServices& Desktop() override { return m_desktop; }
    void PrintError(const std::string& text) override;
    bool StderrIsTerminal() override;
    std::int64_t NowMs() override;

private:
    // poll and the socket calls under the shared loop.
    class Sockets;

    void RemoveRedirectPage();
    void StartOpener();

    // Browsers started on the page, at most: more would be tabs nobody reads.
    static constexpr std::size_t kMaxBrowsersStarted = 3;

    PosixDesktopServices m_desktop;
    int m_listenFd = -1;
    int m_signalFd = -1;
    std::uint16_t m_port = 0;
    std::uint32_t m_host = kLoopbackHost;
    bool m_terminated = false;
    ServeLoop m_loop;
    std::unique_ptr<RedirectFolder> m_redirectFolder;
    // The ways of starting a browser are tried beside the loop: each is
    // watched a moment for an early failure, and the pages must not wait.
    enum class Opening { Idle, Trying, Opened, Failed };
    std::atomic<Opening> m_opening{Opening::Idle};
    std::atomic<bool> m_anyStarted{false};
    // The ways, and the opener's place in them; its programs that started
    // (their real paths). The opener alone touches them while it runs.
    std::vector<BrowserCommand> m_ways;
    std::atomic<std::size_t> m_nextWay{0};
    std::vector<std::string> m_startedPrograms;
    std::thread m_opener;
};

} // namespace kv
