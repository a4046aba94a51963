#pragma once
// The reader's default browser on Windows: the shell opens a page file
// (the redirect page private to the user), so the address and its token
// are on no command line.

#include <functional>
#include <string>

namespace kv {

// Asks the shell to open file (UTF-16) with its default program; true when
// the shell took it. The real one is ShellExecuteW's "open".
using ShellOpenFunction = std::function<bool(const std::wstring& file)>;

bool ShellExecuteOpen(const std::wstring& file);

class ShellBrowserOpener final {
public:
    explicit ShellBrowserOpener(ShellOpenFunction open = ShellExecuteOpen) : m_open(std::move(open)) {}

    // Opens the page at path (UTF-8). Refused before the shell is asked: a
    // path that is not valid UTF-8, holds a NUL (the shell would read less) or is not absolute (the shell would search
    // for a bare name).
    bool OpenPage(const std::string& path);

private:
    ShellOpenFunction m_open;
};

} // namespace kv
