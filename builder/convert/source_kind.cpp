/*
 * Sorts file names into kinds by name alone, without opening the file. The tests run from
 * strongest to weakest: hidden and backup names first, then the article extensions, and the shared
 * stored-file rules last.
 */
#include "builder/convert/source_kind.h"

#include "common/package_contract.h"
#include "common/path_utils.h"

namespace kv {

namespace {

bool IsHidden(std::string_view name)
{
    return name.starts_with('.');
}

// Backups and autosaves that editors leave beside the file: "a.txt~",
// "a.txt.bak", "a.txt.swp", "#a.txt#".
bool IsBackup(std::string_view name)
{
    // The length test keeps a file named just "#" from matching as both the opening and the
    // closing sign.
    if (name.ends_with('~') || (name.size() > 1 && name.starts_with('#') && name.ends_with('#')))
        return true;
    const std::string extension = GetExtensionOfPath(name);
    return extension == ".bak" || extension == ".swp";
}

} // namespace

SourceKind ClassifySourceFile(std::string_view name)
{
    if (IsHidden(name) || IsBackup(name))
        return SourceKind::NotContent;
    const std::string extension = GetExtensionOfPath(name);
    if (extension == ".txt")
        return SourceKind::TextArticle;
    if (extension == ".md")
        return SourceKind::MarkdownArticle;
    switch (ClassifyStoredFile(name)) {
    case StoredKind::Page:
        return SourceKind::Page;
    case StoredKind::Picture:
        return SourceKind::Picture;
    case StoredKind::Asset:
        return SourceKind::Asset;
    // Kept has no source kind of its own, so it falls out of the switch and is refused.
    case StoredKind::Kept:
        break;
    }
    return SourceKind::Unsupported;
}

std::string_view WhyNotContent(std::string_view name)
{
    return IsHidden(name) ? "hidden file" : "editor backup";
}

bool IsCoursePartKind(SourceKind kind)
{
    // Works by exclusion, so Unsupported counts as a part, and so would a newly added kind until
    // it is named here.
    return kind != SourceKind::Picture && kind != SourceKind::Asset && kind != SourceKind::NotContent;
}

std::string PictureFileFilter()
{
    std::string shown;
    std::string patterns;
    for (std::string_view extension : kPictureExtensions) {
        if (!patterns.empty()) {
            shown += ", ";
            patterns += ';';
        }
        shown.append("*").append(extension);
        patterns.append("*").append(extension);
    }
    return "Image Files (" + shown + ")|" + patterns + "||";
}

} // namespace kv
