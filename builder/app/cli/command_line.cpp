/*
 * Turns an argument list into one CommandLine or a reason for refusing it, and makes the usage
 * text. ParseCommandLine settles help and version first, hands "build" to ParseBuild and reads the
 * operands of the other subcommands itself. ParseBuild finds the row of an option in
 * kBuildOptions, writes through the member pointer in that row, and checks how the options combine
 * once the whole line is read. The settings key functions and UsageText walk the same table, so
 * one new row reaches parsing, settings and help together. Nothing is kept between calls.
 */
#include "builder/app/cli/command_line.h"

#include "builder/convert/page_layout.h"

namespace kv {

namespace {

// An option of "build" takes a value (value set) or is a switch (flag set).
struct BuildOption {
    std::string_view shortName; // "-o", or "" when there is none
    std::string_view longName;
    // The member this option fills, null for a switch. ParseBuild tests flag first and then writes
    // through value without a test, so a row needs exactly one of the two pointers.
    std::optional<std::string> BuildOptions::*value;
    bool BuildOptions::*flag;
    std::string_view valueName;
    std::string_view help;
    // Left empty for options that no settings key stands for; both settings key functions skip
    // those rows.
    std::string_view settingsKey = {}; // the value it sets, as the settings file names it
};

// One row per option of "build"; the usage text is made from the same table,
// and the manual page and the bash completion follow the usage text.
const BuildOption kBuildOptions[] = {
    {"-o", "--output", &BuildOptions::output, nullptr, "FILE", "where to write the package (default: ecourse.run, or ecourse.exe, here)"},
    {"", "--platform", &BuildOptions::platform, nullptr, "PLATFORM", "linux (the default) or windows: who reads the package"},
    {"", "--layout", &BuildOptions::layout, nullptr, "LAYOUT", "classic (the default) or modern: how the pages look"},
    {"", "--name", &BuildOptions::name, nullptr, "TEXT", "course name, up to 59 bytes", "ProductName"},
    {"", "--site-name", &BuildOptions::siteName, nullptr, "TEXT", "site name shown under the course name", "WebName"},
    {"", "--site-link", &BuildOptions::siteLink, nullptr, "URL", "site link (http:// is added when missing)", "WebLink"},
    {"", "--ad-title", &BuildOptions::adTitle, nullptr, "TEXT", "advert title", "AdvertTitle2"},
    {"", "--ad-image", &BuildOptions::adImage, nullptr, "PATH", "advert picture (.jpg, .jpeg, .gif, .png, .svg, .webp); \"\" for none", "AdvertImage2"},
    {"", "--ad-text", &BuildOptions::adText, nullptr, "TEXT", "advert text, plain text or HTML", "AdvertText2"},
    {"", "--ad-link-text", &BuildOptions::adLinkText, nullptr, "TEXT", "text of the advert's link", "AdvertLinkText2"},
    {"", "--ad-link", &BuildOptions::adLink, nullptr, "URL", "target of the advert's image and link", "AdvertLink2"},
    {"", "--days", &BuildOptions::days, nullptr, "N", "days between parts, 0 to 999", "DaysApart"},
    {"", "--your-name", &BuildOptions::yourName, nullptr, "TEXT", "your name, put into a single-file course", "YourName"},
    {"", "--sign-pkcs12", &BuildOptions::signPkcs12, nullptr, "FILE", "sign a Windows package with the certificate and key in FILE (osslsigncode)"},
    {"", "--sign-pkcs11", &BuildOptions::signPkcs11, nullptr, "MODULE", "sign a Windows package with a key on a token, through its PKCS#11 MODULE"},
    {"", "--sign-cert", &BuildOptions::signCertificate, nullptr, "FILE", "with --sign-pkcs11: the certificate (PEM), with its chain"},
    {"", "--sign-key", &BuildOptions::signKey, nullptr, "URI", "with --sign-pkcs11: the key's PKCS#11 URI (pkcs11:...)"},
    {"", "--sign-password-file", &BuildOptions::signPasswordFile, nullptr, "FILE", "the key's password or PIN (else $COURSEWRIGHT_SIGN_PASSWORD)"},
    {"", "--sign-timestamp", &BuildOptions::signTimestamp, nullptr, "URL", "a time-stamping server, so the signature outlives the certificate"},
    {"", "--update", &BuildOptions::update, nullptr, "PACKAGE", "a new edition of PACKAGE, whose readers keep their place"},
    {"", "--fresh", nullptr, &BuildOptions::fresh, "", "ignore the folder's settings file"},
    {"-q", "--quiet", nullptr, &BuildOptions::quiet, "", "no progress, success message or parts list"},
    {"", "--strict", nullptr, &BuildOptions::strict, "", "the course check's warnings stop the build"},
};

// Matches the exact spelling, without abbreviations: "--out" does not find "--output". The pointer
// leads into the static table, so it stays valid after the call; null means the option is unknown.
const BuildOption* FindBuildOption(std::string_view name)
{
    // Rows without a short form hold "" there. Without the empty test, an empty name would match
    // the first such row, --platform.
    for (const auto& option : kBuildOptions)
        if (option.longName == name || (!option.shortName.empty() && option.shortName == name))
            return &option;
    return nullptr;
}

// Judges the characters, not the size of the number. A sign, a blank or an empty text fails;
// leading zeros as in "007" pass.
bool IsDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A lone "-" has one character and so counts as an operand. A longer word with a leading dash is
// an option here, even "-5".
bool LooksLikeOption(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

// A value after an option that reads as an option itself: a dash, a letter
// or a second dash, and no space ("-q", "--fresh"; not "-dash text").
bool LooksLikeOptionWord(std::string_view arg)
{
    if (arg.size() < 2 || arg[0] != '-')
        return false;
    const char second = arg[1];
    const bool letter = (second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z');
    // A digit after the dash does not make an option word, so "--days -5" gets past this test and
    // is refused by IsDigits, whose message fits better. Text with a blank in it is taken as
    // meant.
    return (letter || second == '-') && arg.find_first_of(" \t\r\n") == std::string_view::npos;
}

// The failure form of ParseResult: no command line, and the reason in error. Success is the
// reverse, so callers test commandLine and not the text.
ParseResult Refuse(std::string error)
{
    return ParseResult{std::nullopt, std::move(error)};
}

// Reads the words after "build" in one pass, then checks combinations. The folder may stand
// before, between or after the options. An option given twice keeps its last value. The first
// problem ends the parse, and the partly filled line is dropped.
ParseResult ParseBuild(std::span<const std::string> args)
{
    CommandLine line;
    line.command = CliCommand::Build;
    // Kept apart from the folder text because an empty argument is an operand too: in build "" DIR
    // the second word is refused as unexpected instead of quietly taking the place of the first.
    bool haveFolder = false;
    // Set by the first "--". From then on a leading dash has no meaning, so a folder called
    // "-course" can be given, and a second "--" is an operand itself.
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!onlyOperands && arg == "--") {
            onlyOperands = true;
            continue;
        }
        if (!onlyOperands && LooksLikeOption(arg)) {
            // "--name=TEXT" and "--name TEXT" both work; "-o" takes the next argument.
            std::string_view name = arg;
            std::optional<std::string> value;
            // The split is at the first "=", so the value may hold more of them: "--name=a=b"
            // gives the name "--name" and the value "a=b". A word with a single dash is not split:
            // "-o=x" is looked up whole and refused as unknown.
            if (const auto eq = name.find('='); eq != std::string_view::npos && name.starts_with("--")) {
                // Must be taken before name is cut. Afterwards eq + 1 would lie past the end of
                // name and substr would throw.
                value = std::string(name.substr(eq + 1));
                name = name.substr(0, eq);
            }
            const BuildOption* option = FindBuildOption(name);
            if (option == nullptr)
                return Refuse("unknown option " + std::string(name) + " for build");
            if (option->flag != nullptr) {
                // This refuses "--quiet=" as well: an empty text after the "=" is still a value
                // that was given.
                if (value)
                    return Refuse("option " + std::string(name) + " takes no value");
                line.build.*(option->flag) = true;
                continue;
            }
            // "--ad-image=" does not come in here: its value is set, though empty, so the next
            // argument is left alone. That is how a value is cleared on purpose.
            if (!value) {
                if (i + 1 >= args.size())
                    return Refuse("option " + std::string(name) + " needs a value");
                // "--name -q" is far more often a forgotten value than a
                // course called "-q"; the "=" form says it is meant.
                if (LooksLikeOptionWord(args[i + 1]))
                    return Refuse("option " + std::string(name) + " needs a value, not " + args[i + 1] +
                                  "; write " + std::string(option->longName) + "=" + args[i + 1] +
                                  " for a value that starts with -");
                // Moves i onto the value, so that the loop does not read it again as the course
                // folder.
                value = args[++i];
            }
            // Comparing the member pointer tells which option this is whatever its spelling, so
            // "-o" and "--output" meet the same check further down.
            if (option->value == &BuildOptions::days && !IsDigits(*value))
                return Refuse("--days takes a whole number of days, 0 to 999");
            if (option->value == &BuildOptions::platform && !PlatformOfName(*value))
                return Refuse("--platform takes linux or windows");
            if (option->value == &BuildOptions::layout && !ParseLayoutName(*value))
                return Refuse("--layout takes classic or modern");
            // "-o -" gets as far as this line because a lone dash is too short for
            // LooksLikeOptionWord; the user then reads why it is refused.
            if (option->value == &BuildOptions::output && *value == "-")
                return Refuse(std::string(name) + " -: a package is a file, not a stream; name a file");
            // The pointer is not null here, since switches left the loop above. Storing an empty
            // text still sets the optional, which is how "--name=" differs from no --name at all.
            line.build.*(option->value) = std::move(*value);
            continue;
        }
        if (haveFolder)
            return Refuse("build takes one course folder; unexpected " + arg);
        line.build.folder = arg;
        haveFolder = true;
    }
    // The second test catches build "", where an operand was seen but names nothing.
    if (!haveFolder || line.build.folder.empty())
        return Refuse("build needs the course folder");
    // The combinations are checked after the loop, so the order of the options does not matter:
    // --sign-key may stand before --sign-pkcs11.
    const BuildOptions& build = line.build;
    // Asks whether the options were given, not what they hold: "--sign-pkcs12=" with nothing
    // behind it also counts as signing.
    const bool signs = build.signPkcs12 || build.signPkcs11;
    if (!signs && (build.signCertificate || build.signKey || build.signPasswordFile || build.signTimestamp))
        return Refuse("--sign-cert, --sign-key, --sign-password-file and --sign-timestamp go with --sign-pkcs12 or "
                      "--sign-pkcs11");
    // Without --platform, PlatformOf answers Linux, so a signing option alone is refused; it does
    // not switch the platform by itself.
    if (signs && PlatformOf(build) != PackagePlatform::Windows)
        return Refuse("--sign-pkcs12 and --sign-pkcs11 sign Windows packages: add --platform windows");
    // Past this check at most one of the two is set, so each check below can look at its own way
    // of signing without asking about the other.
    if (build.signPkcs12 && build.signPkcs11)
        return Refuse("--sign-pkcs12 and --sign-pkcs11 are two ways to sign: give one");
    if (build.signPkcs12 && (build.signCertificate || build.signKey))
        return Refuse("--sign-cert and --sign-key go with --sign-pkcs11: a PKCS#12 file holds both");
    // The token's module holds neither of these for the command line, so both must be named. The
    // password file and the time stamp stay optional for both ways.
    if (build.signPkcs11 && (!build.signCertificate || !build.signKey))
        return Refuse("--sign-pkcs11 needs --sign-cert FILE and --sign-key URI");
    return ParseResult{std::move(line), {}};
}

} // namespace

// Goes by the first argument, matched exactly and with its letter case. Help is looked for before
// a subcommand reads its operands, so "build --bad --help" shows the help instead of complaining
// about "--bad".
ParseResult ParseCommandLine(std::span<const std::string> args)
{
    if (args.empty())
        return Refuse("no command given");
    const std::string& command = args[0];
    const auto rest = args.subspan(1);
    CommandLine line;
    // Whatever follows is not looked at, so "help build" works and shows the same text as
    // "--help".
    if (command == "--help" || command == "-h" || command == "help") {
        line.command = CliCommand::Help;
        return ParseResult{std::move(line), {}};
    }
    if (command == "--version" || command == "-V") {
        line.command = CliCommand::Version;
        return ParseResult{std::move(line), {}};
    }
    // This looks at option values too, and at words after "--": build DIR --name --help shows the
    // help. Written as "--name=--help" the word differs from "--help" and is parsed as a value. An
    // unknown command followed by -h also ends here.
    for (const auto& arg : rest)
        if (arg == "--help" || arg == "-h") {
            line.command = CliCommand::Help;
            return ParseResult{std::move(line), {}};
        }
    if (command == "build")
        return ParseBuild(rest);
    if (command == "preview") {
        line.command = CliCommand::Preview;
        for (const std::string& arg : rest) {
            if (arg == "--no-browser") {
                line.openBrowser = false;
            } else if (LooksLikeOption(arg)) {
                return Refuse("unknown option " + arg + " for preview");
            } else if (!line.folder.empty()) {
                return Refuse("preview takes one course folder; unexpected " + arg);
            } else {
                line.folder = arg;
            }
        }
        // An empty argument leaves folder empty, so it does not count as the one folder: it is
        // passed over when a real one follows and refused here when none does. The check
        // subcommand works the same way.
        if (line.folder.empty())
            return Refuse("preview needs the course folder");
        return ParseResult{std::move(line), {}};
    }
    if (command == "check") {
        // The operands go into line.build and not into line.folder, because ProgramMain hands
        // line.build to the check. The other build options stay unset.
        line.command = CliCommand::Check;
        for (const std::string& arg : rest) {
            if (arg == "--strict") {
                line.build.strict = true;
            } else if (arg == "--fresh") {
                line.build.fresh = true;
            } else if (LooksLikeOption(arg)) {
                // "--" is refused here as well, since only build knows it as the end of the
                // options. A folder whose name starts with a dash can be given to check or preview
                // as "./-course".
                return Refuse("unknown option " + arg + " for check");
            } else if (!line.build.folder.empty()) {
                return Refuse("check takes one course folder; unexpected " + arg);
            } else {
                line.build.folder = arg;
            }
        }
        if (line.build.folder.empty())
            return Refuse("check needs the course folder");
        return ParseResult{std::move(line), {}};
    }
    if (command == "inspect") {
        // There are no options to tell apart, so a leading dash is not looked at: "inspect -x"
        // takes "-x" as the file name.
        if (rest.size() != 1 || rest[0].empty())
            return Refuse("inspect takes one package file");
        line.command = CliCommand::Inspect;
        line.package = rest[0];
        return ParseResult{std::move(line), {}};
    }
    if (command == "extract") {
        // The count is tested first, so rest[0] and rest[1] exist by the time their text is looked
        // at.
        if (rest.size() != 2 || rest[0].empty() || rest[1].empty())
            return Refuse("extract takes a package file and a folder");
        line.command = CliCommand::Extract;
        line.package = rest[0];
        line.folder = rest[1];
        return ParseResult{std::move(line), {}};
    }
    return Refuse("unknown command " + command);
}

PackagePlatform PlatformOf(const BuildOptions& options)
{
    if (!options.platform)
        return PackagePlatform::Linux;
    // ParseBuild refuses names that PlatformOfName does not know, so after a parse the fallback is
    // not reached. It serves BuildOptions filled in some other way.
    return PlatformOfName(*options.platform).value_or(PackagePlatform::Linux);
}

// The view returned leads to the text of a table row, so the caller may keep it.
std::string_view OptionOfSettingsKey(std::string_view key)
{
    // The test for an empty settingsKey matters when key is "": without it, --output would be the
    // answer, as the first row that has no key.
    for (const auto& option : kBuildOptions)
        if (!option.settingsKey.empty() && option.settingsKey == key)
            return option.longName;
    return {};
}

// The keys come in table order, not in the order typed. An option set to an empty text counts as
// set: "--ad-text=" yields AdvertText2.
std::vector<std::string_view> SettingsKeysSetBy(const BuildOptions& options)
{
    std::vector<std::string_view> keys;
    // The null test has to stand before the member access, since reading through a null member
    // pointer is undefined.
    for (const auto& option : kBuildOptions)
        if (!option.settingsKey.empty() && option.value != nullptr && options.*(option.value))
            keys.push_back(option.settingsKey);
    return keys;
}

// Only the options of build come from the table. The rows for check, preview and the general
// options are written out below, so a change to those in ParseCommandLine has to be made here too.
std::string UsageText()
{
    std::string text =
        "Usage: coursewright-cli build FOLDER [options]\n"
        "       coursewright-cli preview FOLDER [options]\n"
        "       coursewright-cli check FOLDER [options]\n"
        "       coursewright-cli inspect PACKAGE\n"
        "       coursewright-cli extract PACKAGE DIR\n"
        "       coursewright-cli --help | --version\n"
        "\n"
        "build    turns the course folder into one package program, as the\n"
        "         Coursewright dialog's Create does: for Linux readers, or with\n"
        "         --platform windows for Windows readers. Values come from the\n"
        "         defaults, then the folder's BrackenloomSettings.dat (loaded\n"
        "         without asking, each value taken from it named on standard\n"
        "         error; --fresh ignores it), then the options below. Once the\n"
        "         package is written, the values used are saved into the\n"
        "         folder's settings file, as typed (--days 0, for a look at\n"
        "         every part, is not kept). The package path is printed on\n"
        "         standard output; every message goes to standard error. The\n"
        "         exit code is 0 only when the package was written. The course\n"
        "         check's warnings come first, the parts list last.\n"
        "preview  serves the course straight from the folder to your browser,\n"
        "         every part open, under a banner that says so; a saved change\n"
        "         shows at the next reload. Nothing is written into the folder\n"
        "         and its settings file is only read. The address is printed\n"
        "         on standard output. Ctrl+C ends it.\n"
        "check    builds the course as build would, writes nothing, and tells\n"
        "         what the build tells: links and pictures that lead to no file\n"
        "         of the course (file and line), sub-folders pages refer to\n"
        "         (never read), names Windows cannot store, then the parts with\n"
        "         their titles and release days. Links between articles written\n"
        "         as file names are made to lead to the parts' pages. Exit code\n"
        "         0 when the course builds (and, with --strict, warns of\n"
        "         nothing).\n"
        "inspect  shows a package's platform, title, build time, days between\n"
        "         parts, checks and stored files; exit code 0 only for a sound\n"
        "         package.\n"
        "extract  writes the files stored in a package, unchanged, into DIR\n"
        "         (created when missing; it must be empty).\n"
        "A package itself answers --help, --version, --info, --list, --check\n"
        "and --extract DIR without opening its course (see the manual page).\n"
        "\n"
        "Options of build (\"--name=TEXT\" works too):\n";
    // Fills the left column up to 24 characters so that the help texts line up. "  -o, --output
    // FILE" has 19 and gets five blanks; "  --sign-password-file FILE" has 27, so it keeps its
    // length, gets two blanks, and its help text starts further right.
    auto row = [&text](std::string left, std::string_view help) {
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "  ";
        text += left + std::string(help) + "\n";
    };
    for (const auto& option : kBuildOptions) {
        std::string left = "  ";
        if (!option.shortName.empty())
            left += std::string(option.shortName) + ", ";
        left += option.longName;
        if (!option.valueName.empty())
            left += " " + std::string(option.valueName);
        row(left, option.help);
    }
    text += "\nOptions of check:\n";
    row("  --strict", "a warning makes the exit code 1");
    row("  --fresh", "ignore the folder's settings file");
    text += "\nOptions of preview:\n";
    row("  --no-browser", "start no browser; open the printed address yourself");
    text += "\nOther options:\n";
    row("  -h, --help", "show this help and exit");
    row("  -V, --version", "show the version and exit");
    return text;
}

} // namespace kv
