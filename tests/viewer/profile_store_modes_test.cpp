// Window mode keeps the acceptance record with QSettings, browser mode with
// its own INI store: a reader who changes modes must find the same record.
// Each writes, the other reads, both ways.
#include "common/qt/qt_profile_store.h"
#include "stub/browser/ini_profile_store.h"
#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/viewer/qt_stub_shell.h"

#include "common/profile_file_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kv {

namespace {

// isInt selects which of number and text is written and compared; the other one is ignored.
struct Value {
    const char* name;
    const char* section;
    std::string key;
    bool isInt;
    // Wider than 32 bits because 4102444800 is above 2147483647, the largest signed 32-bit value.
    std::int64_t number;
    std::string text;
};

// Many texts hold characters with a meaning in QSettings' INI format: a comma separates list
// items, a leading @ marks special values, a semicolon starts a comment, and outer spaces are lost
// without quotes. Both stores must quote and escape them in a way the other understands.
const Value kValues[] = {
    {"acceptance_record", "LU", "Terms1700000000", true, 1700000123, ""},
    {"negative_package_id", "LU", "Terms-1794967296", true, 1, ""},
    {"large_number", "LU", "Big", true, 4102444800, ""},
    {"plain_text", "Brander", "Name", false, 0, "Lucy Reader"},
    {"comma", "Brander", "List", false, 0, "one, two"},
    {"quotes_and_backslash", "Brander", "Odd", false, 0, "say \"hi\" C:\\dir"},
    {"line_feed_and_tab", "Brander", "Lines", false, 0, "a\nb\tc"},
    {"accented", "Brander", "Cafe", false, 0, "caf\xC3\xA9 \xE2\x82\xAC"},
    {"spaces_around", "Brander", "Padded", false, 0, "  padded "},
    {"at_sign", "Brander", "At", false, 0, "@home"},
    {"at_sign_quoted", "Brander", "AtQuoted", false, 0, "@a=b, c"},
    {"equals_and_semicolon", "Brander", "Eq", false, 0, "a=b;c"},
    {"empty", "Brander", "Empty", false, 0, ""},
    {"key_with_space", "My Group", "Key With Space", false, 0, "x"},
};

// QSettings reads its folder from the environment once per process, so all
// tests share one home, and each row has a title (a file) of its own.
class ProfileStoreModes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created once for the suite and before any store, since the variables below must be set
        // when QSettings first looks for its folder.
        s_home = new TempDir;
        ::setenv("HOME", s_home->path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", s_home->file("config").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        // Deleted after the last test, as the tests share the folder.
        delete s_home;
        s_home = nullptr;
    }

    // The same folder that XDG_CONFIG_HOME names; the INI store gets it as an argument.
    static std::string Config() { return s_home->file("config"); }

    static TempDir* s_home;
};

TempDir* ProfileStoreModes::s_home = nullptr;

TEST_F(ProfileStoreModes, EachReadsWhatTheOtherWrote)
{
    const std::string config = Config();
    // Counts across both directions, so the 14 values give the titles "Course 0" to "Course 27"
    // and no run sees a value that an earlier one stored.
    int row = 0;
    for (const Value& v : kValues) {
        SCOPED_TRACE(v.name);
        for (const bool qtWrites : {true, false}) {
            SCOPED_TRACE(qtWrites ? "QSettings writes" : "INI store writes");
            const std::string title = "Course " + std::to_string(row++);
            QtProfileStore qt("Kestravale", title);
            // This store takes the mapped file name, while the Qt store takes the plain title.
            IniProfileStore ini(config, "Kestravale", ProfileApplicationName(title));
            // Stops the test if the paths differ, because the stores would then not share a record
            // at all.
            ASSERT_EQ(ini.FileName(), qt.FileName());
            // The cast gives the conditional a common type; the two store classes do not convert
            // to each other.
            IProfileStore& writer = qtWrites ? static_cast<IProfileStore&>(qt) : ini;
            if (v.isInt)
                ASSERT_TRUE(writer.WriteProfileInt(v.section, v.key, v.number));
            else
                ASSERT_TRUE(writer.WriteProfileString(v.section, v.key, v.text));
            // A fresh reader, as the other mode's next start would be.
            std::unique_ptr<IProfileStore> reader;
            // The writer is still open at this point, so its value must be visible without closing
            // it first.
            if (qtWrites)
                reader = std::make_unique<IniProfileStore>(config, "Kestravale", ProfileApplicationName(title));
            else
                reader = std::make_unique<QtProfileStore>("Kestravale", title);
            // The defaults -7 and "(absent)" occur in no row, so a missing key cannot pass as a
            // stored value. This matters most for the empty text.
            if (v.isInt)
                EXPECT_EQ(reader->GetProfileInt(v.section, v.key, -7), v.number);
            else
                EXPECT_EQ(reader->GetProfileString(v.section, v.key, "(absent)"), v.text);
        }
    }
}

TEST_F(ProfileStoreModes, BrowserModeKeepsWhatWindowModeStored)
{
    const std::string title = "Mixed Course";
    {
        // The block closes the Qt store before the INI store opens the file.
        QtProfileStore qt("Kestravale", title);
        ASSERT_TRUE(qt.WriteProfileString("Brander", "YourName", "Lucy, Reader"));
        ASSERT_TRUE(qt.WriteProfileInt("LU", "Terms1", 11));
    }
    IniProfileStore ini(Config(), "Kestravale", ProfileApplicationName(title));
    ASSERT_TRUE(ini.WriteProfileInt("LU", "Terms2", 22));
    // Replaces a value that the other store wrote, while Terms2 above adds a new key to the same
    // section.
    ASSERT_TRUE(ini.WriteProfileInt("LU", "Terms1", 33));
    QtProfileStore again("Kestravale", title);
    // The untouched section must survive the rewrite, with the comma still part of one text.
    EXPECT_EQ(again.GetProfileString("Brander", "YourName", ""), "Lucy, Reader");
    EXPECT_EQ(again.GetProfileInt("LU", "Terms1", 0), 33);
    EXPECT_EQ(again.GetProfileInt("LU", "Terms2", 0), 22);
    ASSERT_TRUE(again.WriteProfileInt("LU", "Terms3", 44));
    // This store was opened before Terms3 was written, so it has to notice a later change by the
    // other store and keep its own earlier value.
    EXPECT_EQ(ini.GetProfileInt("LU", "Terms2", 0), 22);
    EXPECT_EQ(ini.GetProfileInt("LU", "Terms3", 0), 44);
}

// Each mode opens its store its own way, as start-up does: the window
// program through its shell, browser mode through its platform. A title
// that cannot be a file name as it stands must reach the same record.
TEST_F(ProfileStoreModes, EachModesOwnStoreHoldsTheSameAcceptanceForAnyTitle)
{
    for (const std::string base : {"Part 1/2", "Notes..\\draft", "Plain Title"}) {
        for (const bool windowAccepts : {true, false}) {
            // A title (a file) for each way round: QSettings keeps what it read
            // of a file, which a second program would not share.
            const std::string title = base + (windowAccepts ? "" : " again");
            SCOPED_TRACE(title);
            SCOPED_TRACE(windowAccepts ? "window mode accepts" : "browser mode accepts");
            QtStubShell window(s_home->path().string());
            PosixBrowserPlatform browser;
            std::unique_ptr<IProfileStore> accepting = windowAccepts
                                                           ? window.OpenProfileStore(kProfileOrganisation, title)
                                                           : browser.OpenProfileStore(kProfileOrganisation, title);
            ASSERT_NE(accepting, nullptr);
            const std::int64_t moment = 1700000123;
            ASSERT_TRUE(accepting->WriteProfileInt(kAcceptanceSection, "Terms1700000000", moment));
            accepting.reset();
            std::unique_ptr<IProfileStore> next = windowAccepts ? browser.OpenProfileStore(kProfileOrganisation, title)
                                                                : window.OpenProfileStore(kProfileOrganisation, title);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->GetProfileInt(kAcceptanceSection, "Terms1700000000", 0), moment);
        }
    }
}

} // namespace

} // namespace kv
