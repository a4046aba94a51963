/*
 * Works out the user's home and, from it, the paths for a package's settings and data; it creates
 * none of them. FindPackageStorage takes the home as an argument, so a caller looks it up first
 * and passes the result on, even when there is none. The environment is read again on each call.
 */
#include "stub/runtime/posix/user_folders.h"

#include "common/profile_file_name.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string WithoutTrailingSlashes(std::string path)
{
    // Stops at one character, so "/srv//" becomes "/srv" but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string XdgFolder(const char* variable, const std::string& home, std::string_view fallback)
{
    const char* value = std::getenv(variable);
    if (IsAbsolute(value))
        return WithoutTrailingSlashes(value);
    return WithoutTrailingSlashes(home) + std::string(fallback);
}

} // namespace

std::optional<std::string> PasswordDatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. The buffer doubles, 4096 to 8192 and so on, until it
        // holds 1 MiB or more; a further ERANGE then ends in nullopt below.
        if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return std::nullopt;
        // System users often name a home that is not there ("/nonexistent").
        struct stat status {};
        if (::stat(found->pw_dir, &status) != 0 || !S_ISDIR(status.st_mode))
            return std::nullopt;
        return std::string(found->pw_dir);
    }
}

std::optional<std::string> ChooseUserHome(const char* homeVariable, const std::optional<std::string>& passwordHome)
{
    if (IsAbsolute(homeVariable))
        return std::string(homeVariable);
    if (passwordHome && IsAbsolute(passwordHome->c_str()))
        return *passwordHome;
    return std::nullopt;
}

std::optional<std::string> FindUserHome()
{
    const char* home = std::getenv("HOME");
    // Tested here as well as in ChooseUserHome because arguments are evaluated before the call:
    // without this, the password database would be searched even when HOME is usable.
    if (IsAbsolute(home))
        return std::string(home);
    return ChooseUserHome(home, PasswordDatabaseHome());
}

std::string UserConfigFolder(const std::string& home)
{
    return XdgFolder("XDG_CONFIG_HOME", home, "/.config");
}

std::string UserDataFolder(const std::string& home)
{
    return XdgFolder("XDG_DATA_HOME", home, "/.local/share");
}

std::optional<PackageStorage> FindPackageStorage(const std::optional<std::string>& home,
                                                 std::string_view organisation, std::string_view title)
{
    // Absolute XDG folders do not make up for a missing home: nothing is stored even when both are
    // set.
    if (!home)
        return std::nullopt;
    const std::string name = std::string(organisation) + "/" + ProfileApplicationName(title);
    return PackageStorage{UserConfigFolder(*home) + "/" + name + ".conf", UserDataFolder(*home) + "/" + name};
}

} // namespace kv
