/*
 * Hands argument lists straight to ParseCommandLine and checks the result: either a filled
 * commandLine or an error text. The first tests look at the values that land in BuildOptions,
 * including what PlatformOf makes of them. The CommandCase table then covers the other commands
 * and the refusals, looking at the chosen command or at a part of the error. The last test
 * searches the help text. No test creates a file or folder, so names such as course and p.exe are
 * only text here.
 */
#include "builder/app/cli/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kv {

namespace {

// Takes the vector by value so that a test can write a braced list in the call. The list starts
// with the command itself; there is no program name in front, and an empty list stands for a call
// without arguments.
ParseResult Parse(std::vector<std::string> args)
{
    return ParseCommandLine(args);
}

TEST(CommandLine, BuildTakesEveryOptionInEitherSpelling)
{
    // The folder stands between options on purpose: "My Course" must go to --name and the next
    // word, "course", must be left over as the folder. Values come both as a separate word and
    // after an equals sign.
    const auto parsed = Parse({"build", "--name", "My Course", "course", "-o", "out.exe", "--site-name=Site",
                               "--site-link", "example.com", "--ad-title", "T", "--ad-image", "ad.gif",
                               "--ad-text", "-dash text", "--ad-link-text=Go", "--ad-link", "x.com", "--days",
                               "7", "--your-name", ""});
    // ASSERT rather than EXPECT, because the next line dereferences the result; on a refusal the
    // test ends here and prints the parser's reason.
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    const BuildOptions& b = parsed.commandLine->build;
    EXPECT_EQ(parsed.commandLine->command, CliCommand::Build);
    EXPECT_EQ(b.folder, "course");
    EXPECT_EQ(b.output, "out.exe");
    EXPECT_EQ(b.name, "My Course");
    EXPECT_EQ(b.siteName, "Site");
    EXPECT_EQ(b.siteLink, "example.com");
    EXPECT_EQ(b.adTitle, "T");
    EXPECT_EQ(b.adImage, "ad.gif");
    EXPECT_EQ(b.adText, "-dash text"); // a value with a space may start with a dash
    EXPECT_EQ(b.adLinkText, "Go");
    EXPECT_EQ(b.adLink, "x.com");
    // The number stays text in BuildOptions. That it must be a whole number is still checked while
    // parsing, as the days_not_digits and days_negative rows show.
    EXPECT_EQ(b.days, "7");
    EXPECT_EQ(b.yourName, ""); // set, to nothing
}

// Three command lines that must mean the same. The second puts -q right before the folder: a
// switch that takes no value must not swallow "course".
TEST(CommandLine, OutputAndQuietInEitherSpelling)
{
    for (const auto& args : {std::vector<std::string>{"build", "course", "--output", "out.exe", "--quiet"},
                             std::vector<std::string>{"build", "-q", "course", "--output=out.exe"},
                             std::vector<std::string>{"build", "course", "-q", "-o", "out.exe"}}) {
        const auto parsed = Parse(args);
        ASSERT_TRUE(parsed.commandLine) << parsed.error;
        EXPECT_EQ(parsed.commandLine->build.folder, "course");
        EXPECT_EQ(parsed.commandLine->build.output, "out.exe");
        EXPECT_TRUE(parsed.commandLine->build.quiet);
    }
    EXPECT_FALSE(Parse({"build", "course"}).commandLine->build.quiet);
}

// An option that was not given must be distinguishable from one given as empty text, as
// --your-name is in the first test. Giving these fields default texts would lose that difference.
TEST(CommandLine, UnsetBuildOptionsStayUnset)
{
    const auto parsed = Parse({"build", "course"});
    ASSERT_TRUE(parsed.commandLine);
    EXPECT_FALSE(parsed.commandLine->build.output);
    EXPECT_FALSE(parsed.commandLine->build.name);
    EXPECT_FALSE(parsed.commandLine->build.days);
    // The default platform comes from PlatformOf, so callers should ask it instead of reading the
    // platform option themselves.
    EXPECT_EQ(PlatformOf(parsed.commandLine->build), PackagePlatform::Linux);
}

TEST(CommandLine, PlatformInEitherSpelling)
{
    for (const auto& args : {std::vector<std::string>{"build", "course", "--platform", "windows"},
                             std::vector<std::string>{"build", "--platform=windows", "course"}}) {
        const auto parsed = Parse(args);
        ASSERT_TRUE(parsed.commandLine) << parsed.error;
        EXPECT_EQ(PlatformOf(parsed.commandLine->build), PackagePlatform::Windows);
    }
    // Naming the default explicitly must give the same answer as leaving it out.
    EXPECT_EQ(PlatformOf(Parse({"build", "course", "--platform", "linux"}).commandLine->build), PackagePlatform::Linux);
}

// One row of the table below, filled by position, so the order of the fields matters. The accepted
// flag decides which of the last two is checked: command for accepted lines, errorPart for refused
// ones. Refused rows still carry CliCommand::Help, but only to fill the place.
struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    bool accepted;
    CliCommand command;
    const char* errorPart; // refused lines only
};

// GoogleTest finds this through the argument's namespace and prints the row's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the base class; it ties the row type to the suite name that TEST_P and the
// instantiation share.
class CommandLineCases : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineCases, AcceptsOrRefusesWithReason)
{
    const CommandCase& c = GetParam();
    const auto parsed = Parse(c.args);
    // Stops on a mismatch, so the dereference below is reached only when there is a command line
    // to look at.
    ASSERT_EQ(parsed.commandLine.has_value(), c.accepted) << parsed.error;
    // The error is searched for a part, not compared whole, so the words around that part may
    // change without touching the table.
    if (c.accepted)
        EXPECT_EQ(parsed.commandLine->command, c.command);
    else
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
}

// Some rows work as pairs. "--name -q" is refused because the value looks like an option, while
// "--name=-q" passes, and so does "-1 for all", which starts with a dash but holds spaces. For "-o
// -q" the hint has to use the long spelling, --output=-q. Output "-" is refused, yet a file of
// that name can be given as "./-". Platform and layout values are matched in small letters only.
// The signing rows check options against each other: a key file needs --platform windows, and the
// two signing ways exclude one another.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    testing::Values(
        CommandCase{"help", {"--help"}, true, CliCommand::Help, ""},
        CommandCase{"help_after_command", {"build", "x", "--help"}, true, CliCommand::Help, ""},
        CommandCase{"version", {"--version"}, true, CliCommand::Version, ""},
        CommandCase{"inspect", {"inspect", "p.exe"}, true, CliCommand::Inspect, ""},
        CommandCase{"extract", {"extract", "p.exe", "dir"}, true, CliCommand::Extract, ""},
        CommandCase{"folder_after_double_dash", {"build", "--", "-odd-name"}, true, CliCommand::Build, ""},
        CommandCase{"output_long", {"build", "a", "--output", "p.exe"}, true, CliCommand::Build, ""},
        CommandCase{"output_file_named_dash", {"build", "a", "-o", "./-"}, true, CliCommand::Build, ""},
        CommandCase{"quiet", {"build", "a", "--quiet"}, true, CliCommand::Build, ""},
        CommandCase{"nothing", {}, false, CliCommand::Help, "no command"},
        CommandCase{"unknown_command", {"make"}, false, CliCommand::Help, "unknown command make"},
        CommandCase{"build_without_folder", {"build", "--name", "x"}, false, CliCommand::Help, "needs the course folder"},
        CommandCase{"two_folders", {"build", "a", "b"}, false, CliCommand::Help, "unexpected b"},
        CommandCase{"unknown_option", {"build", "a", "--colour", "red"}, false, CliCommand::Help, "unknown option --colour"},
        CommandCase{"option_without_value", {"build", "a", "-o"}, false, CliCommand::Help, "-o needs a value"},
        CommandCase{"long_option_without_value", {"build", "a", "--output"}, false, CliCommand::Help,
                    "--output needs a value"},
        CommandCase{"output_to_standard_output", {"build", "a", "-o", "-"}, false, CliCommand::Help,
                    "-o -: a package is a file, not a stream"},
        CommandCase{"long_output_to_standard_output", {"build", "a", "--output=-"}, false, CliCommand::Help,
                    "--output -: a package is a file, not a stream"},
        CommandCase{"quiet_with_value", {"build", "a", "--quiet=yes"}, false, CliCommand::Help,
                    "--quiet takes no value"},
        CommandCase{"platform_unknown", {"build", "a", "--platform", "macos"}, false, CliCommand::Help,
                    "--platform takes linux or windows"},
        CommandCase{"layout_unknown", {"build", "a", "--layout", "fancy"}, false, CliCommand::Help,
                    "--layout takes classic or modern"},
        CommandCase{"layout_in_capitals", {"build", "a", "--layout=Modern"}, false, CliCommand::Help,
                    "--layout takes classic or modern"},
        CommandCase{"platform_in_capitals", {"build", "a", "--platform=Windows"}, false, CliCommand::Help,
                    "--platform takes linux or windows"},
        CommandCase{"platform_without_value", {"build", "a", "--platform"}, false, CliCommand::Help,
                    "--platform needs a value"},
        CommandCase{"days_not_digits", {"build", "a", "--days", "7x"}, false, CliCommand::Help, "whole number"},
        CommandCase{"days_negative", {"build", "a", "--days=-1"}, false, CliCommand::Help, "whole number"},
        CommandCase{"sign_pkcs12", {"build", "a", "--platform", "windows", "--sign-pkcs12", "k.p12",
                                    "--sign-password-file", "k.pass", "--sign-timestamp", "http://ts"},
                    true, CliCommand::Build, ""},
        CommandCase{"sign_pkcs11", {"build", "a", "--platform=windows", "--sign-pkcs11", "m.so", "--sign-cert",
                                    "c.pem", "--sign-key", "pkcs11:object=k"},
                    true, CliCommand::Build, ""},
        CommandCase{"sign_a_linux_package", {"build", "a", "--sign-pkcs12", "k.p12"}, false, CliCommand::Help,
                    "sign Windows packages: add --platform windows"},
        CommandCase{"sign_both_ways", {"build", "a", "--platform", "windows", "--sign-pkcs12", "k.p12", "--sign-pkcs11",
                                       "m.so"},
                    false, CliCommand::Help, "two ways to sign: give one"},
        CommandCase{"sign_pkcs11_without_key", {"build", "a", "--platform", "windows", "--sign-pkcs11", "m.so",
                                                "--sign-cert", "c.pem"},
                    false, CliCommand::Help, "needs --sign-cert FILE and --sign-key URI"},
        CommandCase{"sign_pkcs12_with_a_key", {"build", "a", "--platform", "windows", "--sign-pkcs12", "k.p12",
                                               "--sign-key", "pkcs11:object=k"},
                    false, CliCommand::Help, "a PKCS#12 file holds both"},
        CommandCase{"sign_password_without_signing", {"build", "a", "--sign-password-file", "k.pass"}, false,
                    CliCommand::Help, "go with --sign-pkcs12 or --sign-pkcs11"},
        CommandCase{"no_password_on_the_command_line", {"build", "a", "--sign-password", "secret"}, false,
                    CliCommand::Help, "unknown option --sign-password"},
        CommandCase{"value_that_is_a_short_option", {"build", "a", "--name", "-q"}, false, CliCommand::Help,
                    "--name needs a value, not -q; write --name=-q"},
        CommandCase{"value_that_is_a_long_option", {"build", "a", "--site-name", "--fresh"}, false,
                    CliCommand::Help, "--site-name needs a value, not --fresh; write --site-name=--fresh"},
        CommandCase{"short_option_value_that_is_an_option", {"build", "a", "-o", "-q"}, false, CliCommand::Help,
                    "-o needs a value, not -q; write --output=-q"},
        CommandCase{"dash_value_written_with_equals", {"build", "a", "--name=-q"}, true, CliCommand::Build, ""},
        CommandCase{"dash_value_with_a_space", {"build", "a", "--ad-text", "-1 for all"}, true, CliCommand::Build,
                    ""},
        CommandCase{"inspect_without_file", {"inspect"}, false, CliCommand::Help, "one package file"},
        CommandCase{"extract_without_folder", {"extract", "p.exe"}, false, CliCommand::Help, "a package file and a folder"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The list is kept by hand, so an option added to the parser is checked here only once its usage
// spelling is added too.
TEST(CommandLine, UsageNamesEveryBuildOption)
{
    const std::string usage = UsageText();
    // Each entry includes the placeholder for its value, so a changed placeholder fails as well.
    // The leading dashes keep "--name TEXT" from being satisfied by "--site-name TEXT".
    for (const char* option : {"-o, --output FILE", "-q, --quiet", "-h, --help", "-V, --version", "--name TEXT",
                               "--site-name TEXT", "--site-link URL", "--ad-title TEXT", "--ad-image PATH",
                               "--ad-text TEXT", "--ad-link-text TEXT", "--ad-link URL", "--days N", "--your-name TEXT",
                               "inspect PACKAGE", "extract PACKAGE DIR"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace

} // namespace kv
