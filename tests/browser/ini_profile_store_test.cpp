// The settings file as QSettings writes it: values found and set in place,
// every other line kept. (The cross-check with QSettings itself is in
// tests/viewer.)
#include "stub/browser/ini_profile_store.h"
#include "stub/desktop/posix/user_folders.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kv {
namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SetRow {
    const char* name;
    const char* before;
    const char* after;
};

// Each row sets Terms1 in group LU to 5. A line ending in a single backslash continues on the
// next, so after "A=x\" the new key needs an empty line before it, or it would be read as part of
// A's value. Two backslashes are one escaped backslash and continue nothing. In added_to_its_group
// the new line goes before the blank line that closes the group, and the Terms1 of [Other] stays
// 9.
const SetRow kSetRows[] = {
    {"empty_file", "", "[LU]\nTerms1=5\n"},
    {"replaced_in_place", "[LU]\nA=1\nTerms1=4\nB=2\n", "[LU]\nA=1\nTerms1=5\nB=2\n"},
    {"spaces_around_key", "[LU]\n Terms1 = 4\n", "[LU]\nTerms1=5\n"},
    {"added_to_its_group", "[LU]\nA=1\n\n[Other]\nTerms1=9\n", "[LU]\nA=1\nTerms1=5\n\n[Other]\nTerms1=9\n"},
    {"new_group_at_end", "[General]\nx=1\n", "[General]\nx=1\n\n[LU]\nTerms1=5\n"},
    {"no_final_line_feed", "[Other]\nx=1", "[Other]\nx=1\n\n[LU]\nTerms1=5\n"},
    {"continued_value_replaced", "[LU]\nTerms1=a\\\nb\nC=3\n", "[LU]\nTerms1=5\nC=3\n"},
    {"comment_kept", "; mine\n[LU]\n;Terms1=1\n", "; mine\n[LU]\n;Terms1=1\nTerms1=5\n"},
    {"backslash_at_end_of_file", "[LU]\nA=x\\", "[LU]\nA=x\\\n\nTerms1=5\n"},
    {"continued_last_line", "[LU]\nA=x\\\n", "[LU]\nA=x\\\n\nTerms1=5\n"},
    {"escaped_backslash_ends_its_line", "[LU]\nA=x\\\\\nTerms1=4\n", "[LU]\nA=x\\\\\nTerms1=5\n"},
};

TEST(IniTextTest, SetsOneValueAndKeepsEverythingElse)
{
    for (const SetRow& row : kSetRows) {
        SCOPED_TRACE(row.name);
        const std::string after = SetIniValue(row.before, "LU", "Terms1", "5");
        EXPECT_EQ(after, row.after);
        // Reading the value back catches a line that was written but that the parser would not see
        // as a key of this group.
        EXPECT_EQ(FindIniValue(after, "LU", "Terms1"), "5");
    }
}

TEST(IniTextTest, FindsOnlyInItsGroup)
{
    // Near misses on purpose: LU2 starts like LU, and Terms10 starts like Terms1, so matching by
    // prefix would find a wrong value. The empty group name stands for [General].
    const std::string text = "[General]\nTerms1=1\n[LU2]\nTerms1=2\n[LU]\nTerms10=3\n";
    EXPECT_EQ(FindIniValue(text, "LU", "Terms1"), std::nullopt);
    EXPECT_EQ(FindIniValue(text, "", "Terms1"), "1");
    EXPECT_EQ(FindIniValue(text, "LU", "Terms10"), "3");
}

struct StringRow {
    const char* name;
    std::string value;
    std::string written; // as QSettings writes it
};

// In control_then_digit the 2 is escaped as well, because "\x1" followed by a plain 2 would read
// back as the single escape \x12. A leading @ is doubled because a single one marks a typed value,
// as in @Variant(x).
const StringRow kStrings[] = {
    {"plain", "hello world", "hello world"},
    {"comma_quoted", "a, b", "\"a, b\""},
    {"semicolon_quoted", "a;b", "\"a;b\""},
    {"leading_space_quoted", " a", "\" a\""},
    {"quote_and_backslash", "say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
    {"line_feed", "one\ntwo", "one\\ntwo"},
    {"control_then_digit", std::string("\x01") + "2", "\\x1\\x32"},
    {"utf8_as_is", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"at_sign_doubled", "@home", "@@home"},
    {"at_sign_doubled_inside_quotes", "@a=b", "\"@@a=b\""},
    {"empty", "", ""},
};

TEST(IniTextTest, StringsAreWrittenAndReadAsQSettingsDoes)
{
    // Both directions are checked on every row, so an escape that only its own reader understands
    // still fails against the written form.
    for (const StringRow& row : kStrings) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EscapeIniString(row.value), row.written);
        EXPECT_EQ(UnescapeIniString(row.written), row.value);
    }
    EXPECT_EQ(UnescapeIniString("a, b"), std::nullopt);      // a list
    EXPECT_EQ(UnescapeIniString("@Variant(x)"), std::nullopt); // a typed value
    // Unquoted blanks at the ends are dropped on reading, which is why a value with a leading
    // space has to be written in quotes.
    EXPECT_EQ(UnescapeIniString("  padded  "), "padded");
    EXPECT_EQ(EscapeIniKey("Terms-17"), "Terms-17");
    // Key characters are escaped by code point, not by byte: C3 A9 is U+00E9 and gives %E9, while
    // E2 82 AC is U+20AC, too large for two hex digits, and gives %U20AC. The slash becomes a
    // backslash.
    EXPECT_EQ(EscapeIniKey("a b/c\xC3\xA9\xE2\x82\xAC"), "a%20b\\c%E9%U20AC");
}

TEST(IniProfileStoreTest, WritesTheUsersOwnFileAtomically)
{
    TempDir temp;
    const std::string config = temp.file("config");
    IniProfileStore store(config, "Kestravale", "My Course");
    EXPECT_EQ(store.FileName(), config + "/Kestravale/My Course.conf");
    // Nothing has been written yet, so the default comes back.
    EXPECT_EQ(store.GetProfileInt("LU", "Terms1700000000", 0), 0);
    EXPECT_TRUE(store.WriteProfileInt("LU", "Terms1700000000", 1700000123));
    EXPECT_TRUE(store.WriteProfileString("Other", "Name", "a, b"));
    EXPECT_EQ(ReadText(store.FileName()), "[LU]\nTerms1700000000=1700000123\n\n[Other]\nName=\"a, b\"\n");
    struct stat st {};
    ASSERT_EQ(::stat(store.FileName().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second store on the same path has to get its values from the disk, not from what the first
    // one holds in memory.
    IniProfileStore again(config, "Kestravale", "My Course");
    EXPECT_EQ(again.GetProfileInt("LU", "Terms1700000000", 0), 1700000123);
    EXPECT_EQ(again.GetProfileString("Other", "Name", ""), "a, b");
    // "a, b" is not a number, so the default 7 is returned.
    EXPECT_EQ(again.GetProfileInt("Other", "Name", 7), 7);
}

TEST(IniProfileStoreTest, ConfigFolderFollowsTheDesktopRules)
{
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(UserConfigFolder(*FindUserHome()), "/x/config");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/reader", 1);
    EXPECT_EQ(UserConfigFolder(*FindUserHome()), "/home/reader/.config");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // The password database's home, never "/.config".
    if (const std::optional<std::string> fromPasswd = FindUserHome()) {
        EXPECT_NE(UserConfigFolder(*fromPasswd), "/.config");
    }
    savedXdg ? ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace kv
