#pragma once
// The messages about a package that both programs show: the viewer before it
// extracts anything, and the builder's inspect and extract commands. One
// check (package_check.h) decides which one applies.

#include <string_view>

namespace kv {

inline constexpr std::string_view kStubNotMerged = "Stub not merged with any product files";
inline constexpr std::string_view kNoProductFiles = "There are no product files in the package";
inline constexpr std::string_view kChecksumMismatch = "Package data is corrupted - checksum mismatch";
// A package file is outside input: these refuse a damaged one too.
inline constexpr std::string_view kTooManyEntries = "Package data is corrupted - too many entries";
inline constexpr std::string_view kBadEntryName = "Package data is corrupted - invalid file name";
inline constexpr std::string_view kEntryOutsideFile = "Package data is corrupted - file data outside the package";
inline constexpr std::string_view kTooManyProductsTags =
    "Package data is corrupted - too many REPLACEPRODUCTS tags in PackageIndex2.html";
inline constexpr std::string_view kContentsPageMissing = "PackageIndex2.html is missing from package";
inline constexpr std::string_view kNoReplaceProductsTag = "Cannot find REPLACEPRODUCTS tag in PackageIndex2.html page";
// Writing a package's stored files out (the builder's extract, a package's --extract).
inline constexpr std::string_view kExtractFolderNotEmpty = "The folder %s exists and is not empty";
inline constexpr std::string_view kCannotCreateFolder = "Unable to create the folder %s";

} // namespace kv
