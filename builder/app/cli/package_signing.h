#pragma once
// Signing a Windows package with Authenticode after it is written, through
// osslsigncode: with a certificate and key in a PKCS#12 file, or with a key
// on a PKCS#11 token. The signature goes at the end of the file, after the
// stored files; the package finds its tables and files as before, and does
// not check the signature itself (Windows does, before it runs it).

#include <optional>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;
struct BuildOptions;

// The password (or the token's PIN) when no --sign-password-file is given;
// never on a command line, where other users could read it.
inline constexpr std::string_view kSignPasswordVariable = "COURSEWRIGHT_SIGN_PASSWORD";

inline constexpr std::string_view kNoSigningTool =
    "Signing needs osslsigncode, which is not installed (Debian package osslsigncode)\n\nNo package was written";
inline constexpr std::string_view kSigningFailed = "osslsigncode could not sign the package: %s\n\nNo package was written";

struct SigningRequest {
    std::optional<std::string> pkcs12;       // the PKCS#12 file
    std::optional<std::string> pkcs11Module; // the token's PKCS#11 module
    std::string certificate;                 // with a token: the certificate file
    std::string key;                         // with a token: the key's PKCS#11 URI
    std::optional<std::string> passwordFile;
    std::optional<std::string> password;     // from kSignPasswordVariable
    std::optional<std::string> timestamp;    // a time-stamping server's URL
    std::string description;                 // the course name, shown by Windows' prompt
    std::string link;                        // the site link, "" for none
};

// The signing the options ask for; nullopt when they ask for none.
std::optional<SigningRequest> SigningRequestOf(const BuildOptions& options);

// The program found in PATH (or the path itself, when it holds a "/"), or
// nullopt.
std::optional<std::string> FindProgram(const std::string& name);

// Signs the package at path in place with tool (osslsigncode): it is signed
// into a new file beside it, which then takes its place with the package's
// mode. False after kSigningFailed (with what osslsigncode said); the
// package is then removed, so no unsigned file stands where a signed one was
// asked for.
bool SignPackage(const SigningRequest& request, const std::string& path, const std::string& tool,
                 IMessenger& messenger);

} // namespace kv
