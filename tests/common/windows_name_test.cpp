// The names Windows takes as one file in a folder, checked on every
// platform: a package made on Linux is opened by them on Windows.
#include "common/windows_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// The name labels the test and its failures, while the text is what gets checked; they are
// separate because the texts hold characters a test name may not contain.
struct NameCase {
    const char* name;
    std::string text;
    bool plain;
};

// GoogleTest finds this overload by argument lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PlainWindowsNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PlainWindowsNameTest, TakesOnlyNamesThatMeanOneFileInTheFolder)
{
    EXPECT_EQ(IsPlainWindowsName(GetParam().text), GetParam().plain);
}

// A device name stays reserved with an extension and in lower case ("nul.txt"), and a superscript
// digit counts as a port number too, yet "COM10" and "console" are ordinary names. Trailing dots
// and spaces are refused because Windows drops them, so "page.html." would mean "page.html".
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

} // namespace
} // namespace kv
