#pragma once
// The command line of coursewright-cli: one subcommand and its operands.
// Parsing only; nothing here touches a file.

#include "builder/app/core/package_name.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class CliCommand {
    Help,
    Version,
    Build,
    Inspect,
    Extract,
    Preview,
    Check,
};

// The options of "build". Each set option overrides the value from the
// defaults and the folder's settings file; an unset one leaves it alone.
struct BuildOptions {
    std::string folder;                 // the course folder (or any file in it)
    std::optional<std::string> output;  // -o, --output; "ecourse.run" (or "ecourse.exe") here when unset
    std::optional<std::string> platform; // --platform: "linux" (when unset) or "windows"
    std::optional<std::string> layout;   // --layout: "classic" or "modern"; the builder's own setting when unset
    std::optional<std::string> name;          // ProductName
    std::optional<std::string> siteName;      // WebName
    std::optional<std::string> siteLink;      // WebLink
    std::optional<std::string> adTitle;       // AdvertTitle2
    std::optional<std::string> adImage;       // AdvertImagePath2
    std::optional<std::string> adText;        // AdvertText2
    std::optional<std::string> adLinkText;    // AdvertLinkText2
    std::optional<std::string> adLink;        // AdvertLink2
    std::optional<std::string> days;          // DaysApart, digits only
    std::optional<std::string> yourName;      // YourName
    // Authenticode signing of a Windows package, through osslsigncode; the
    // password comes from a file or the environment, never from here.
    std::optional<std::string> signPkcs12;       // --sign-pkcs12: certificate and key in one file
    std::optional<std::string> signPkcs11;       // --sign-pkcs11: the token's PKCS#11 module
    std::optional<std::string> signCertificate;  // --sign-cert: with a token, the certificate file
    std::optional<std::string> signKey;          // --sign-key: with a token, the key's PKCS#11 URI
    std::optional<std::string> signPasswordFile; // --sign-password-file
    std::optional<std::string> signTimestamp;    // --sign-timestamp: a time-stamping server
    std::optional<std::string> update;        // --update: the package this one is a new edition of
    bool fresh = false;                       // the folder's settings file is not read
    bool quiet = false;                       // no progress and no success message
    bool strict = false;                      // the course check's warnings stop the build
};

// The kind of package --platform asks for: Linux when unset.
PackagePlatform PlatformOf(const BuildOptions& options);

struct CommandLine {
    CliCommand command = CliCommand::Help;
    BuildOptions build;
    bool openBrowser = true; // preview: --no-browser clears it
    // check: the folder, --strict and --fresh in build
    std::string package; // inspect, extract
    std::string folder;  // extract: the target folder
};

struct ParseResult {
    std::optional<CommandLine> commandLine;
    std::string error; // why the command line was refused, when commandLine is empty
};

// args: the arguments after the program name.
ParseResult ParseCommandLine(std::span<const std::string> args);

// The option of "build" that sets the value stored under a settings key
// ("DaysApart" -> "--days"); "" for a value no option sets.
std::string_view OptionOfSettingsKey(std::string_view key);

// The settings keys whose values this command line sets.
std::vector<std::string_view> SettingsKeysSetBy(const BuildOptions& options);

// The text of --help.
std::string UsageText();

} // namespace kv
