/*
 * Tries one way after another to bring an address to the reader and stops at the first that
 * reports success. The redirect page is the last resort, written and opened by a free function
 * that also works without the object. The object keeps the page's path, so later hand-offs rewrite
 * the same file and the destructor knows what to delete.
 */
#include "stub/desktop/browser_hand_off.h"

#include "common/file_io.h"
#include "stub/desktop/redirect_page.h"

namespace kv {

std::string DefaultRedirectPagePath(IDesktopServices& desktop)
{
    const std::optional<std::string> folder = desktop.GetTempDirectory();
    if (!folder || folder->empty())
        return std::string(kFallbackRedirectPage);
    std::string path = *folder;
    if (path.back() != '/')
        path += '/';
    path += kRedirectPageName;
    return path;
}

bool OpenViaRedirectPage(IDesktopServices& desktop, IMessenger& messenger, const std::string& address,
                         bool showErrors, std::string& redirectPage)
{
    // The path is stored in the caller's string before the write is tried, so it stays set even
    // when writing or opening fails.
    if (redirectPage.empty())
        redirectPage = DefaultRedirectPagePath(desktop);
    if (!desktop.WritePrivateFile(messenger, redirectPage, MakeRedirectPage(address)))
        return false;
    if (desktop.OpenFile(redirectPage))
        return true;
    if (showErrors)
        ShowFormattedError(messenger, kUnableToActivateBrowser, address);
    return false;
}

BrowserHandOff::BrowserHandOff(IDesktopServices& desktop, IMessenger& messenger)
    : m_desktop(desktop), m_messenger(messenger)
{
}

BrowserHandOff::~BrowserHandOff()
{
    if (!m_strRedirectPage.empty())
        m_desktop.DeleteFile(m_strRedirectPage);
}

void BrowserHandOff::OpenInUserBrowser(const std::string& target)
{
    if (m_desktop.OpenAddress(target))
        return;
    for (const std::string_view name : kBrowserPrograms) {
        if (const std::optional<std::string> program = m_desktop.FindProgram(std::string(name))) {
            // The address is the program's one argument, as it stands: no
            // shell sees it, so no character of it needs quoting.
            if (m_desktop.StartProgram(*program, target))
                return;
            // Only the first program found gets a try. If it fails to start, the names after it
            // are skipped and the redirect page takes over.
            break;
        }
    }
    if (m_strRedirectPage.empty())
        m_strRedirectPage = DefaultRedirectPagePath(m_desktop);
    OpenViaRedirectPage(m_desktop, m_messenger, target, true, m_strRedirectPage);
}

} // namespace kv
