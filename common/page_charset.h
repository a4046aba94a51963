#pragma once
// The charset a course page is sent with, in the window's own scheme and by
// browser mode's server alike. Course pages were always read as files, and
// for a file the engines read a page that declares nothing as UTF-8 when it
// is valid UTF-8; for a page that comes from an address they never do, and
// such a page would come out garbled.

#include <string>
#include <string_view>

namespace kv {

// The charset for the Content-Type of page: the one it declares in a meta
// element of its head (so the header agrees with it), "utf-8" for valid
// UTF-8 with bytes beyond ASCII that declares none, and empty where the
// browser's own reading is already window mode's (a byte order mark, plain
// ASCII, any other undeclared text).
std::string PageCharset(std::string_view page);

} // namespace kv
