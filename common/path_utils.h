#pragma once
// Path and address cutting at the last separator: "/", and on Windows
// "\\" too. Every function is a single scan from the end.

#include <string>
#include <string_view>

namespace kv {

// Up to and including the last "/"; "" when there is none.
std::string GetFolderOfPath(std::string_view path);
// Up to, not including, the last "/"; "" when there is none.
std::string GetFolderOfPathNoSlash(std::string_view path);
// What follows the last "/"; the whole path when there is none.
std::string GetFileNameOfPath(std::string_view path);
// The file name cut before its last dot; the whole name when it has no dot.
std::string GetBaseNameOfPath(std::string_view path);
// From the last dot (of the whole text, not only its file name) to the end,
// lower-cased; the whole text lower-cased when there is no dot.
std::string GetExtensionOfPath(std::string_view path);
// Up to, not including, the last "?"; the whole address when there is none.
std::string GetAddressWithoutQuery(std::string_view address);

} // namespace kv
