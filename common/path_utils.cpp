/*
 * Cuts paths and addresses by searching from the end and returns each part as a new string. The
 * folder and file name functions share one separator search, so they split a path at the same
 * place; the extension and query functions ignore separators.
 */
#include "path_utils.h"

#include "text_ops.h"

namespace kv {

namespace {

// Windows takes "\\" as well as "/" (its own paths, from the system, use
// "\\"); elsewhere "\\" is an ordinary character of a name.
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::size_t LastSeparator(std::string_view path)
{
    return path.find_last_of(kSeparators);
}

} // namespace

std::string GetFolderOfPath(std::string_view path)
{
    const auto slash = LastSeparator(path);
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string GetFolderOfPathNoSlash(std::string_view path)
{
    const auto slash = LastSeparator(path);
    // For "/a" the result is empty too, just as for a path with no separator.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string GetFileNameOfPath(std::string_view path)
{
    const auto slash = LastSeparator(path);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetBaseNameOfPath(std::string_view path)
{
    std::string name = GetFileNameOfPath(path);
    const auto dot = name.rfind('.');
    // ".profile" gives an empty name, since its only dot comes first.
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string GetExtensionOfPath(std::string_view path)
{
    const auto dot = path.rfind('.');
    // A dot in a folder counts: "v1.2/Readme" gives ".2/readme".
    return ToLowerAscii(dot == std::string_view::npos ? path : path.substr(dot));
}

std::string GetAddressWithoutQuery(std::string_view address)
{
    const auto question = address.rfind('?');
    return std::string(question == std::string_view::npos ? address : address.substr(0, question));
}

} // namespace kv
