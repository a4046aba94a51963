/*
 * Checks where the Qt profile store keeps its files and what they contain. The first test writes
 * through QtProfileStore, reads the raw file and reads it again with a new store. The second goes
 * through QtStubShell, which opens a store below a given home and returns none without one.
 * Environment variables are set or cleared before a store is opened, because they decide the
 * folder.
 */
#include "common/qt/qt_profile_store.h"
#include "common/profile_store.h"
#include "stub/viewer/qt_stub_shell.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kv {

namespace {

namespace fs = std::filesystem;

struct StoreCase {
    const char* title;
    const char* fileName; // below $XDG_CONFIG_HOME/Kestravale
};

// The expected names combine the title mapping with the .conf ending. A tab is byte 9 and becomes
// %09, while the percent sign in "10% off" stays, as nothing else in that title needs mapping.
const StoreCase kCases[] = {
    {"My Course", "My Course.conf"},
    {"Cats & Dogs: 10% off!", "Cats & Dogs: 10% off!.conf"},
    {"../../escape", "%2E%2E%2F%2E%2E%2Fescape.conf"},
    {"a/b\\c", "a%2Fb%5Cc.conf"},
    {"tab\there", "tab%09here.conf"},
};

// QSettings takes its folder from the environment once per process, so one
// test holds every row.
TEST(QtProfileStore, KeepsOneFilePerTitleInsideTheOrganisationsFolder)
{
    TempDir home;
    const std::string config = home.file("config");
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    for (const StoreCase& c : kCases) {
        SCOPED_TRACE(c.title);
        {
            // The store is closed by this block before the file's bytes are read.
            QtProfileStore store("Kestravale", c.title);
            // Asked before the write to show that the file starts without the key.
            EXPECT_EQ(store.GetProfileInt("LU", "Terms1700000000", 0), 0);
            EXPECT_TRUE(store.WriteProfileInt("LU", "Terms1700000000", 1700000123));
            EXPECT_EQ(store.FileName(), config + "/Kestravale/" + c.fileName);
        }
        const fs::path file = fs::path(config) / "Kestravale" / c.fileName;
        // Fixes the exact text, so a change of section, key or number format is noticed.
        EXPECT_EQ(ReadFileBytes(file), "[LU]\nTerms1700000000=1700000123\n");
        QtProfileStore again("Kestravale", c.title);
        EXPECT_EQ(again.GetProfileInt("LU", "Terms1700000000", 0), 1700000123);
        EXPECT_EQ(again.GetProfileString("LU", "Missing", "none"), "none");
    }
    {
        // Reuses the first row's title, so this step adds no file to the count below.
        QtProfileStore store("Kestravale", "My Course");
        EXPECT_TRUE(store.WriteProfileString("LU", "Name", "caf\xC3\xA9 & more"));
        EXPECT_EQ(store.GetProfileString("LU", "Name", ""), "caf\xC3\xA9 & more");
        // The stored text is not a number, so the default is returned.
        EXPECT_EQ(store.GetProfileInt("LU", "Name", 5), 5);
    }
    // Nothing but the files, all in one folder.
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(config)) {
        ++entries;
        EXPECT_TRUE(entry.is_regular_file() || entry.path() == fs::path(config) / "Kestravale") << entry.path();
    }
    // The recursive walk also lists the Kestravale folder itself: 5 files and 1 folder make 6.
    EXPECT_EQ(entries, std::size(kCases) + 1);
}

// HOME unset: the store goes under the password database's home, never to
// "/.config"; with no home at all there is no store and no word about it.
TEST(QtStubShellStore, FollowsTheHomeAndIsAbsentWithoutOne)
{
    TempDir home;
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    {
        // The null pointer takes the place of the unset HOME, so the second argument is chosen.
        QtStubShell shell(ChooseUserHome(nullptr, home.path().string()));
        const std::unique_ptr<IProfileStore> store = shell.OpenProfileStore("Kestravale", "My Course");
        // Stops here on a null store, which the next lines dereference.
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->WriteProfileInt("LU", "Terms7", 42));
        // The cast to a reference throws if the shell returns another kind of store.
        EXPECT_EQ(dynamic_cast<QtProfileStore&>(*store).FileName(), home.file(".config/Kestravale/My Course.conf"));
    }
    EXPECT_EQ(ReadFileBytes(home.file(".config/Kestravale/My Course.conf")), "[LU]\nTerms7=42\n");
    QtStubShell homeless(std::nullopt);
    EXPECT_EQ(homeless.OpenProfileStore("Kestravale", "My Course"), nullptr);
    // An empty home joined with the usual path would end up here, at the root of the file system.
    EXPECT_FALSE(fs::exists("/.config/Kestravale/My Course.conf"));
}

} // namespace

} // namespace kv
