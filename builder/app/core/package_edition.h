#pragma once
// A new edition of a package: built with the old package's PackageId, so
// the acceptance record its readers hold (named after the title and that
// id) and with it their day count go on, and with the old package's parts
// first in the directory, so parts added later come after them.

#include "common/package_table.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IMessenger;

inline constexpr std::string_view kNotAPackageToUpdate =
    "%s is not a course package\n\nOnly a package built before can have a new edition";
inline constexpr std::string_view kOtherTitleToUpdate =
    "%s is a package of another course\n\nA new edition keeps the course name of the package it replaces";
inline constexpr std::string_view kKeepsTheReaders = "Keeps the readers of %s built %s";

struct Edition {
    std::uint32_t packageId = 0;
    std::string title;                  // as its viewer shows it
    std::vector<std::string> partNames; // its course parts, in directory order
};

// What a build is asked to keep, and what it kept.
struct EditionRequest {
    const Edition* edition = nullptr; // the package named to be updated (--update)
    // The dialog: a package of the same course that the save replaces is
    // updated, so replacing the file readers have is publishing an edition.
    bool ofReplacedPackage = false;
    std::optional<Edition> kept; // set by the build that kept a package's readers
};

// The package at path, for a new edition of the course called title: it
// must be a sound package (for either system) whose title is the one a
// package called title would show. nullopt after its message.
std::optional<Edition> ReadEdition(IMessenger& messenger, const std::string& path, std::string_view title);

// "Keeps the readers of <title> built <date>", the date in local time.
std::string KeptReadersMessage(const Edition& edition);

// Puts the course parts among directory's first count entries into the old
// edition's order: the old ones first as they stood, then the new ones in
// their own order; every other entry keeps its slot, every entry its bytes.
void OrderPartsAfterEdition(std::span<unsigned char> packageData, std::size_t count, const Edition& edition);

} // namespace kv
