/*
 * Works out where a user's settings and data belong. The home comes from $HOME or else from the
 * password file, and the XDG variables can move the two folders built on it. FindPackageStorage
 * joins these with the organisation and title into a pair of paths. Nothing is created here, and a
 * missing home yields nullopt instead of a guessed location.
 */
#include "stub/desktop/posix/user_folders.h"

#include "common/file_io.h"
#include "common/owned_fd.h"
#include "common/profile_file_name.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root folder "/" from becoming an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string XdgFolder(const char* variable, const std::string& home, std::string_view fallback)
{
    const char* value = std::getenv(variable);
    // An unset, empty or relative value falls through to the default below the home, so "/home/a/"
    // with "/.config" gives "/home/a/.config".
    if (IsAbsolute(value))
        return WithoutTrailingSlashes(value);
    return WithoutTrailingSlashes(home) + std::string(fallback);
}

} // namespace

std::optional<std::string> PasswordDatabaseHome()
{
    // Read directly rather than through getpwuid: the static launcher (and
    // browser mode in it) cannot rely on the name-service modules of
    // another C library version, and both modes must find the same home.
    const OwnedFd fd(OpenForReading("/etc/passwd"));
    const std::optional<FileBuffer> file = fd.Valid() ? ReadOpenFile(fd.Get()) : std::nullopt;
    if (!file)
        return std::nullopt;
    // A view into the file's buffer, as are the lines and fields cut from it; file must stay alive
    // while they are used.
    const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    const std::string uidText = std::to_string(::geteuid());
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        // name:password:uid:gid:gecos:home:shell
        std::string_view line = text.substr(begin, end - begin);
        std::string_view fields[7];
        std::size_t count = 0;
        // Empty fields are counted too, so a blank gecos does not shift the home from index 5. A
        // line with fewer than seven fields is passed over by the count test below.
        while (count < 7) {
            const std::size_t colon = line.find(':');
            fields[count++] = line.substr(0, colon);
            if (colon == std::string_view::npos)
                break;
            line.remove_prefix(colon + 1);
        }
        if (count == 7 && fields[2] == uidText) {
            const std::string home(fields[5]);
            // System users often name a home that is not there ("/nonexistent").
            struct stat status {};
            // The first line with the user's id decides: if its home is unusable the search ends,
            // and later lines with the same id are not tried.
            if (!IsAbsolute(home.c_str()) || ::stat(home.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                return std::nullopt;
            return home;
        }
        begin = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> ChooseUserHome(const char* homeVariable, const std::optional<std::string>& passwordHome)
{
    // An absolute $HOME is taken without checking that the folder exists, unlike the home from the
    // password file.
    if (IsAbsolute(homeVariable))
        return std::string(homeVariable);
    if (passwordHome && IsAbsolute(passwordHome->c_str()))
        return *passwordHome;
    return std::nullopt;
}

std::optional<std::string> FindUserHome()
{
    const char* home = std::getenv("HOME");
    // Tested before the call below, whose argument would otherwise read the password file even
    // when $HOME is enough.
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
    if (!home)
        return std::nullopt;
    // For home "/home/a" and organisation "org", with no XDG variables set, the paths are
    // "/home/a/.config/org/", the name and ".conf", and "/home/a/.local/share/org/" and the name.
    const std::string name = std::string(organisation) + "/" + ProfileApplicationName(title);
    return PackageStorage{UserConfigFolder(*home) + "/" + name + ".conf", UserDataFolder(*home) + "/" + name};
}

} // namespace kv
