#pragma once
// The charset a served page is sent with, so that the reader's browser
// decodes an author's page as window mode does. Window mode opens pages as
// files, and for a file its engine reads a page that declares nothing as
// UTF-8 when it is valid UTF-8; for an address of a server it never does,
// and such a page would come out garbled.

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
