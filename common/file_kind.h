#pragma once
// The one table of the kinds of file a package may store: what the viewer
// does with each (StoredKind) and the type it is served with. The builder's
// scan, the package loader and browser mode's server all read it here.

#include <array>
#include <cstddef>
#include <string_view>

namespace kv {

// How the viewer treats a stored file, by the extension of its name (from
// the last dot, lower-cased): pages are written as text with the tags filled
// in, pictures and the files pages use as they are; anything else stays
// inside the package. Only pages and kept files are course parts.
enum class StoredKind {
    Page,    // kPageExtensions
    Picture, // kPictureExtensions
    Asset,   // kAssetExtensions: video, sound and style sheets for pages to use
    Kept,    // not written out
};

// How a browser is to decode a file of the kind.
enum class TextDecoding {
    Binary,
    // Text whose encoding the file itself says (BOM, meta or @charset) or,
    // for a page that says none, what window mode's engine would find.
    AsWindowMode,
};

struct FileKind {
    std::string_view extension; // lower case, dot included
    StoredKind stored;
    std::string_view mimeType;
    TextDecoding decoding;
};

// The order is the order the builder's messages list the pictures in.
inline constexpr std::array<FileKind, 13> kFileKinds{{
    {".html", StoredKind::Page, "text/html", TextDecoding::AsWindowMode},
    {".htm", StoredKind::Page, "text/html", TextDecoding::AsWindowMode},
    {".jpg", StoredKind::Picture, "image/jpeg", TextDecoding::Binary},
    {".jpeg", StoredKind::Picture, "image/jpeg", TextDecoding::Binary},
    {".gif", StoredKind::Picture, "image/gif", TextDecoding::Binary},
    {".png", StoredKind::Picture, "image/png", TextDecoding::Binary},
    {".svg", StoredKind::Picture, "image/svg+xml", TextDecoding::Binary},
    {".webp", StoredKind::Picture, "image/webp", TextDecoding::Binary},
    {".mp4", StoredKind::Asset, "video/mp4", TextDecoding::Binary},
    {".webm", StoredKind::Asset, "video/webm", TextDecoding::Binary},
    {".mp3", StoredKind::Asset, "audio/mpeg", TextDecoding::Binary},
    {".ogg", StoredKind::Asset, "audio/ogg", TextDecoding::Binary},
    {".css", StoredKind::Asset, "text/css", TextDecoding::AsWindowMode},
}};

namespace file_kind_detail {

template <StoredKind K>
constexpr std::size_t CountOf()
{
    std::size_t count = 0;
    for (const FileKind& row : kFileKinds)
        count += row.stored == K ? 1 : 0;
    return count;
}

template <StoredKind K>
constexpr std::array<std::string_view, CountOf<K>()> ExtensionsOf()
{
    std::array<std::string_view, CountOf<K>()> extensions{};
    std::size_t at = 0;
    for (const FileKind& row : kFileKinds)
        if (row.stored == K)
            extensions[at++] = row.extension;
    return extensions;
}

} // namespace file_kind_detail

inline constexpr auto kPageExtensions = file_kind_detail::ExtensionsOf<StoredKind::Page>();
inline constexpr auto kPictureExtensions = file_kind_detail::ExtensionsOf<StoredKind::Picture>();
inline constexpr auto kAssetExtensions = file_kind_detail::ExtensionsOf<StoredKind::Asset>();

// The row of name's extension; null for a kept file.
const FileKind* FindFileKind(std::string_view name);
StoredKind ClassifyStoredFile(std::string_view name);

} // namespace kv
