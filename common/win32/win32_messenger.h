#pragma once
// Message boxes of the Windows programs, through MessageBoxW: stop icon
// and OK for errors, information icon and OK, question icon with Yes and
// No. The box function is given so tests see what would be shown.

#include "common/messenger.h"

#include "common/win32/windows_api.h"

#include <string>
#include <utility>

namespace kv {

using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags);

class Win32Messenger final : public IMessenger {
public:
    explicit Win32Messenger(std::string caption, MessageBoxFunction box = &::MessageBoxW, HWND owner = nullptr)
        : m_caption(std::move(caption)), m_box(box), m_owner(owner)
    {
    }

    void SetCaption(std::string caption) { m_caption = std::move(caption); }

    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text, bool defaultYes) override;

private:
    int Show(const std::string& text, UINT flags);

    std::string m_caption;
    MessageBoxFunction m_box;
    HWND m_owner;
};

} // namespace kv
