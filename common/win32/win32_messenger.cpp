#include "common/win32/win32_messenger.h"

#include "common/win32/wide_path.h"

#include <limits>

namespace kv {

namespace {

// A message must reach the user even when it carries bytes from outside
// that are not UTF-8: those become U+FFFD, and so does a NUL, which would
// cut the text short.
std::wstring ShownText(const std::string& text)
{
    std::wstring wide;
    if (auto exact = WideFromNarrow(text)) {
        wide = std::move(*exact);
    } else if (text.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        const int inLength = static_cast<int>(text.size());
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
        if (n > 0) {
            wide.assign(static_cast<std::size_t>(n), L'\0');
            if (::MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, wide.data(), n) != n)
                wide.clear();
        }
    }
    for (wchar_t& c : wide) {
        if (c == L'\0')
            c = 0xFFFD;
    }
    return wide;
}

// The launcher has no window of its own: without MB_SETFOREGROUND its
// boxes open behind the window the reader started it from.
constexpr UINT kCommonFlags = MB_SETFOREGROUND;

} // namespace

int Win32Messenger::Show(const std::string& text, UINT flags)
{
    const std::wstring wideText = ShownText(text);
    const std::wstring wideCaption = ShownText(m_caption);
    return m_box(m_owner, wideText.c_str(), wideCaption.c_str(), flags | kCommonFlags);
}

void Win32Messenger::ShowError(const std::string& text)
{
    Show(text, MB_ICONSTOP | MB_OK);
}

void Win32Messenger::ShowInformation(const std::string& text)
{
    Show(text, MB_ICONINFORMATION | MB_OK);
}

bool Win32Messenger::AskYesNo(const std::string& text, bool defaultYes)
{
    // A box that could not be shown (0) answers No.
    return Show(text, MB_ICONQUESTION | MB_YESNO | (defaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2)) == IDYES;
}

} // namespace kv
