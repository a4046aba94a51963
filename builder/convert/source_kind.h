#pragma once
// What the build makes of each file of a course folder, decided by its name:
// the builder's one list of file kinds. Pages, pictures and the files pages
// use are the kinds the viewer writes out (ClassifyStoredFile).

#include <string>
#include <string_view>

namespace kv {

enum class SourceKind {
    TextArticle,     // ".txt": an article page, or the whole course in single-text mode
    MarkdownArticle, // ".md": an article page
    Page,            // ".htm", ".html": stored as it is
    Picture,         // stored as it is, for pages to show
    Asset,           // video, sound, style sheets: stored for pages to use
    NotContent,      // hidden files and editors' backups: skipped by the scan
    Unsupported,     // the build refuses it
};

// By the extension from the last dot, in any case. Hidden files (".DS_Store")
// and backups ("notes.txt~", "*.bak", "*.swp", "#notes.txt#") are NotContent
// whatever else their name says.
SourceKind ClassifySourceFile(std::string_view name);

// Why a NotContent file was skipped: "hidden file" or "editor backup".
std::string_view WhyNotContent(std::string_view name);

// Files of these kinds are course parts: the contents page lists them.
bool IsCoursePartKind(SourceKind kind);

// The open-file filter for pictures: "Image Files (*.jpg, *.gif, ...)|*.jpg;*.gif;...||".
std::string PictureFileFilter();

} // namespace kv
