#pragma once
// Where the user's own files go. With HOME unset (a service, a bare `env -i`)
// the toolkit would fall back to "/", so the home comes from the password
// database instead; without any home nothing is kept at all. No Qt here: the
// launcher finds the same folders.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// $HOME when it is an absolute path, else the home folder the password
// database gives the effective user (when absolute); nullopt when neither.
std::optional<std::string> FindUserHome();

// The same rule over given values: homeVariable is $HOME (null when unset),
// passwordHome what the password database says.
std::optional<std::string> ChooseUserHome(const char* homeVariable, const std::optional<std::string>& passwordHome);

// The password database's home folder of the effective user; nullopt when
// the user has no entry or the folder it names does not exist.
std::optional<std::string> PasswordDatabaseHome();

// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
std::string UserConfigFolder(const std::string& home);
// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share.
std::string UserDataFolder(const std::string& home);

// What one package keeps for its reader, both named after the package's
// title mapped as ProfileApplicationName maps it.
struct PackageStorage {
    // The per-user store: <config>/<organisation>/<name>.conf.
    std::string profileFile;
    // The browser engine's cookies and local storage: <data>/<organisation>/<name>.
    std::string dataFolder;
};

// nullopt without a home: then the package keeps nothing between runs.
std::optional<PackageStorage> FindPackageStorage(const std::optional<std::string>& home,
                                                 std::string_view organisation, std::string_view title);

} // namespace kv
