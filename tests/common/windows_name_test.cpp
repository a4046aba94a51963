// The names Windows takes as one file in a folder, checked on every
// platform: a package made on Linux is opened by them on Windows.
#include "common/windows_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// One name and whether it is plain, that is, whether Windows takes it for one file in the folder
// it is looked up in.
struct NameCase {
    const char* name;
    std::string text;
    bool plain;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PlainWindowsNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PlainWindowsNameTest, TakesOnlyNamesThatMeanOneFileInTheFolder)
{
    EXPECT_EQ(IsPlainWindowsName(GetParam().text), GetParam().plain);
}

// Near misses stand beside the refused names: console.html only begins like a device, and COM10
// has one digit too many to be a port. A device name is refused in any case and with any
// extension, and the superscript one in the LPT row counts as a digit.
INSTANTIATE_TEST_SUITE_P(
    Names, PlainWindowsNameTest,
    testing::Values(NameCase{"Page", "Part One.html", true},
                    NameCase{"NonAscii", "\xC3\x87ours.html", true},
                    NameCase{"DeviceLookalike", "console.html", true},
                    NameCase{"ComTen", "COM10.html", true},
                    NameCase{"Empty", "", false},
                    NameCase{"Dot", ".", false},
                    NameCase{"DotDot", "..", false},
                    NameCase{"Backslash", "..\\secret.txt", false},
                    NameCase{"Slash", "sub/page.html", false},
                    NameCase{"Stream", "page.html:hidden", false},
                    NameCase{"Wildcard", "*.html", false},
                    NameCase{"ControlCharacter", "page\x01.html", false},
                    NameCase{"TrailingDot", "page.html.", false},
                    NameCase{"TrailingSpace", "page.html ", false},
                    NameCase{"Device", "CON", false},
                    NameCase{"DeviceLowerCaseWithExtension", "nul.txt", false},
                    NameCase{"SerialPort", "com1.html", false},
                    NameCase{"PrinterPortSuperscript", "LPT\xC2\xB9.txt", false},
                    NameCase{"ConsoleInput", "CONIN$", false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A name and the reason Windows cannot hold it, word for word; an empty reason means that it can.
struct WhyCase {
    const char* name;
    std::string text;
    std::string why;
};

void PrintTo(const WhyCase& c, std::ostream* os) { *os << c.name; }

class WhyNotWindowsNameTest : public testing::TestWithParam<WhyCase> {};

TEST_P(WhyNotWindowsNameTest, SaysWhatWindowsCannotHold)
{
    EXPECT_EQ(WhyNotWindowsName(GetParam().text), GetParam().why);
    // Ties the two functions together: a name is plain exactly when there is no reason against it,
    // with one exception. Bytes that are not UTF-8 get a reason but still pass as a plain name, so
    // a caller that needs UTF-8 has to ask for the reason.
    EXPECT_EQ(IsPlainWindowsName(GetParam().text), GetParam().why.empty() || GetParam().why == "it is not UTF-8 text");
}

// The device rows show that the reason quotes the name in capitals and without its extension, and
// that spaces before the dot do not hide it: "nul .txt" is still NUL. The control character's
// literal is split because the b after it would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Names, WhyNotWindowsNameTest,
    testing::Values(WhyCase{"Plain", "Why Prune.html", ""},
                    WhyCase{"Question", "Why Prune?.html", "it holds \"?\""},
                    WhyCase{"Colon", "Part 1: Intro.html", "it holds \":\""},
                    WhyCase{"Backslash", "..\\..\\escape.html", "it holds \"\\\""},
                    WhyCase{"Control", "a\x01" "b.html", "it holds a control character"},
                    WhyCase{"TrailingDot", "a.", "it ends in a dot, which Windows drops"},
                    WhyCase{"TrailingSpace", "a ", "it ends in a space, which Windows drops"},
                    WhyCase{"Device", "con.htm", "\"CON\" is the name of a device on Windows, with any extension"},
                    WhyCase{"DeviceBeforeSpaces", "nul .txt", "\"NUL\" is the name of a device on Windows, with any extension"},
                    WhyCase{"Port", "lpt9.html", "\"LPT9\" is the name of a device on Windows, with any extension"},
                    WhyCase{"NotUtf8", "caf\xE9.html", "it is not UTF-8 text"},
                    WhyCase{"DotDot", "..", "it names a folder"}),
    [](const testing::TestParamInfo<WhyCase>& info) { return std::string(info.param.name); });

// Two names and whether Windows would take them for the same file.
struct KeyCase {
    const char* name;
    std::string a;
    std::string b;
    bool same;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class WindowsNameKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(WindowsNameKeyTest, NamesWindowsTakesForOneFileShareAKey)
{
    // Only equality of the keys is checked, so the form of a key may change as long as the same
    // names keep sharing one.
    EXPECT_EQ(WindowsNameKey(GetParam().a) == WindowsNameKey(GetParam().b), GetParam().same);
}

// Case is folded beyond ASCII, in Latin, Cyrillic and Greek letters, but an accent makes another
// name. The lone bytes 0xE9 and 0xC9 would be one letter in two cases in Windows-1252; as they are
// not UTF-8, they are compared as they stand and differ. Some literals are split so that a
// following d is not read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNameKeyTest,
    testing::Values(KeyCase{"Ascii", "a.htm", "A.HTM", true},
                    KeyCase{"Different", "a.htm", "b.htm", false},
                    KeyCase{"Latin1", "\xC3\xA9t\xC3\xA9.htm", "\xC3\x89T\xC3\x89.htm", true},
                    KeyCase{"LatinExtended", "\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\x93" "D\xC5\xB9", true},
                    KeyCase{"Cyrillic", "\xD0\xB0\xD0\xB1", "\xD0\x90\xD0\x91", true},
                    KeyCase{"Greek", "\xCE\xB1", "\xCE\x91", true},
                    KeyCase{"NotUtf8KeptAsBytes", "\xE9", "\xC9", false},
                    KeyCase{"AccentIsNoCase", "e.htm", "\xC3\xA9.htm", false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
