#pragma once
// Handing an address to the reader's own browser, three ways in turn: the
// desktop's default handler, a named browser program, a redirect page in the
// temporary folder opened with the default handler.

#include "stub/runtime/stub_platform.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Where a marked link goes; the view calls it for every cancelled navigation.
class ILinkHandOff {
public:
    virtual ~ILinkHandOff() = default;
    virtual void OpenInUserBrowser(const std::string& target) = 0;
};

// Looked up in this order; the first one found on the search path is started.
inline constexpr std::array<std::string_view, 4> kBrowserPrograms = {
    "x-www-browser", "sensible-browser", "firefox", "chromium"};

inline constexpr std::string_view kUnableToActivateBrowser =
    "Unable to activate your Internet browser\n\nPlease activate your browser and enter the address:\n\n%s";

// The redirect page path when none is set yet: the temporary folder's
// "temp_webtool_help.html", or a fixed fallback.
std::string DefaultRedirectPagePath(IDesktopServices& desktop);

// Writes the redirect page for address to redirectPage (set first when empty)
// and opens it with the default handler. When the file cannot be written only
// the write failure is shown; when it cannot be opened and showErrors is set,
// "Unable to activate your Internet browser..." with the address.
bool OpenViaRedirectPage(IDesktopServices& desktop, IMessenger& messenger, const std::string& address,
                         bool showErrors, std::string& redirectPage);

// The view's hand-off. It owns the redirect page path: set on the first
// hand-off that needs it, kept, and its file deleted when this object goes.
class BrowserHandOff final : public ILinkHandOff {
public:
    BrowserHandOff(IDesktopServices& desktop, IMessenger& messenger);
    ~BrowserHandOff() override;
    BrowserHandOff(const BrowserHandOff&) = delete;
    BrowserHandOff& operator=(const BrowserHandOff&) = delete;

    void OpenInUserBrowser(const std::string& target) override;

    const std::string& RedirectPage() const { return m_strRedirectPage; }

private:
    IDesktopServices& m_desktop;
    IMessenger& m_messenger;
    std::string m_strRedirectPage;
};

} // namespace kv
