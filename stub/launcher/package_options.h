#pragma once
// The few options a package answers from a terminal without opening its
// course, as self-extracting programs do: what it is, what it holds,
// whether it is sound, and its stored files written out. Each prints and
// exits: no terms asked, no record written, nothing extracted but what
// --extract is asked for. Only the first argument is looked at; anything
// else starts the course as before. Shared by the Linux and the Windows
// launcher, which give it their own tables, their own file and their
// system's name.

#include "stub/runtime/loftmere_app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

enum class PackageOption { None, Help, Version, Info, List, Check, Extract };

struct OptionRequest {
    PackageOption option = PackageOption::None;
    std::string folder; // --extract's folder; "" when it was not given
};

// The request argv[1] makes (argc, argv as main has them).
OptionRequest ParsePackageOption(int argc, const char* const* argv);

// The running package as the options read it.
struct PackageSelf {
    const StubTables& tables;
    int file = -1;              // the package file, read-only; -1: it could not be opened
    std::uint64_t fileSize = 0;
    std::string programName;    // how --help names the package
    std::string_view platform;  // "Linux" or "Windows"
};

struct OptionAnswer {
    std::string out; // for stdout
    std::string err; // for stderr
    int exitCode = 0;
};

// Answers one option (not None).
OptionAnswer AnswerPackageOption(const OptionRequest& request, const PackageSelf& self);

// When argv asks an option: answers it on stdout and stderr with the
// package file at ownPath, and gives the exit code. nullopt: start as usual.
std::optional<int> AnswerCommandLineOption(int argc, const char* const* argv, const StubTables& tables,
                                           const std::string& ownPath, std::string_view platform);

} // namespace kv
