/*
 * Checks where a package keeps its settings and data. ChooseUserHome picks the home folder from
 * the HOME value and the password entry, and FindPackageStorage builds the profile file and the
 * data folder from a home, the XDG variables, an organisation name and a title. The first takes
 * its inputs as arguments, while the second reads the process environment, so its test sets those
 * variables and clears them again.
 */
#include "stub/desktop/posix/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace kv {

namespace {

// Hostile environments: where a package's state goes when HOME is missing,
// empty or relative, or the user has no password entry.
struct HomeCase {
    const char* name;
    const char* homeVariable; // nullptr: unset
    std::optional<std::string> passwordHome;
    std::optional<std::string> expected;
};

// HOME wins when it is an absolute path. Unset, empty or relative, it gives way to the password
// entry, which must be absolute too: "reader" in both places would leave no home at all.
const HomeCase kHomeCases[] = {
    {"HomeSet", "/home/reader", std::string("/home/other"), std::string("/home/reader")},
    {"HomeUnset", nullptr, std::string("/home/reader"), std::string("/home/reader")},
    {"HomeEmpty", "", std::string("/home/reader"), std::string("/home/reader")},
    {"HomeRelative", "reader", std::string("/home/reader"), std::string("/home/reader")},
    {"NoHomeAnywhere", nullptr, std::nullopt, std::nullopt},
    {"PasswordHomeRelative", nullptr, std::string("reader"), std::nullopt},
};

void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }

class UserHome : public testing::TestWithParam<HomeCase> {};

TEST_P(UserHome, NeverFallsBackToTheRoot)
{
    const HomeCase& c = GetParam();
    EXPECT_EQ(ChooseUserHome(c.homeVariable, c.passwordHome), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, UserHome, testing::ValuesIn(kHomeCases),
                         [](const testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

TEST(UserHome, TheRealLookupGivesAnAbsoluteHome)
{
    // Reads the real entry of the user running the test, so that user needs one.
    const std::optional<std::string> home = PasswordDatabaseHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->front(), '/');
}

struct StorageCase {
    const char* name;
    const char* configHome; // nullptr: unset
    const char* dataHome;
    const char* title;
    const char* profileFile;
    const char* dataFolder;
};

// An absolute XDG folder replaces the default below the home, with or without a slash at its end;
// a relative one is ignored. The title becomes a single path component: in "../../x" each dot
// turns into %2E and each slash into %2F, so it cannot lead out of the folder.
const StorageCase kStorageCases[] = {
    {"Defaults", nullptr, nullptr, "My Course", "/h/.config/Kestravale/My Course.conf",
     "/h/.local/share/Kestravale/My Course"},
    {"XdgFolders", "/x/config/", "/x/data", "My Course", "/x/config/Kestravale/My Course.conf",
     "/x/data/Kestravale/My Course"},
    {"RelativeXdgFoldersIgnored", "config", "data", "My Course", "/h/.config/Kestravale/My Course.conf",
     "/h/.local/share/Kestravale/My Course"},
    {"TitleThatClimbs", nullptr, nullptr, "../../x", "/h/.config/Kestravale/%2E%2E%2F%2E%2E%2Fx.conf",
     "/h/.local/share/Kestravale/%2E%2E%2F%2E%2E%2Fx"},
};

void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class PackageStorageFolders : public testing::TestWithParam<StorageCase> {};

TEST_P(PackageStorageFolders, StayInTheOrganisationsFolders)
{
    const StorageCase& c = GetParam();
    // A null value must unset the variable, because setenv needs a real string and an empty value
    // is not the same as none.
    const auto set = [](const char* variable, const char* value) {
        if (value)
            ::setenv(variable, value, 1);
        else
            ::unsetenv(variable);
    };
    set("XDG_CONFIG_HOME", c.configHome);
    set("XDG_DATA_HOME", c.dataHome);
    const std::optional<PackageStorage> storage = FindPackageStorage(std::string("/h"), "Kestravale", c.title);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    // Comes after both variables are cleared, because a failed ASSERT returns at once and would
    // leave them set for later tests.
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->profileFile, c.profileFile);
    EXPECT_EQ(storage->dataFolder, c.dataFolder);
}

INSTANTIATE_TEST_SUITE_P(Titles, PackageStorageFolders, testing::ValuesIn(kStorageCases),
                         [](const testing::TestParamInfo<StorageCase>& info) { return info.param.name; });

TEST(PackageStorageFolders, NoneWithoutAHome)
{
    // Without a home there is no storage at all, rather than a path starting at the root.
    EXPECT_FALSE(FindPackageStorage(std::nullopt, "Kestravale", "My Course"));
}

} // namespace

} // namespace kv
