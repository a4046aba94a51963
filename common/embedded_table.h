#pragma once
// Tables carried as initialised data inside a program image and found in an
// executable file by a pair of 60-character markers.
//
// A marker must occur exactly twice in the program that carries its table (the
// table's opening and closing copy), or a writer searching the file would find
// the wrong pair. So no marker is ever spelled out in code: the functions
// below assemble them at run time from two pieces that are not markers.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::size_t kMarkerLength = 60;

std::string BrandTableMarker();
std::string PackageTableMarker();
std::string AffiliateBlockMarker();
std::string CompilerTableMarker();
std::string ViewerTableMarker();
std::string WindowsStubTableMarker();
std::string BootTableMarker();

// The 99 placeholder digits that fill every field of a table as shipped.
std::string_view PlaceholderDigits();

// Finds the first two places where marker occurs in image, scanning the whole
// image. Returns the first position when both exist and the second lies
// exactly distance bytes after the first; later matches are ignored.
std::optional<std::size_t> FindMarkerPair(std::span<const unsigned char> image,
                                          std::string_view marker, std::size_t distance);

// The loader maps the file's bytes at the table's address, and the builder
// rewrites those bytes after compilation: the program must read them through
// a volatile view, never through values the compiler folded from the
// initialiser.
void CopyEmbeddedBytes(const volatile unsigned char* source, std::size_t length,
                       unsigned char* target);

} // namespace kv
