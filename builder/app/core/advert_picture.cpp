/*
 * Brings advert pictures chosen outside the course folder into it and points the builder's state
 * at the copies. CopyAdvertPicturesIntoCourse picks the paths to act on with
 * PictureLiesOutsideCourse, and CopyInto finds a name for each: a file already there with the same
 * bytes is reused, one with other bytes is left alone and the next number is tried. SourcePath
 * must be set in the state first, as the target folder is taken from it.
 */
#include "builder/app/core/advert_picture.h"

#include "builder/convert/builder_state.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <sys/types.h>

namespace kv {

namespace {

// The plain name counts as number 1, so the last name tried for "jar.png" is "jar-99.png"; after
// that the copy fails.
constexpr int kMaxNumberedNames = 99;
constexpr mode_t kPictureMode = 0666;
constexpr std::size_t kCompareChunk = 64 * 1024;

// Closes what OpenRegularFile opened.
struct OpenedPicture {
    std::optional<OpenedFile> file;
    explicit OpenedPicture(const std::string& path) : file(OpenRegularFile(path)) {}
    // A copied object would close the same descriptor a second time.
    OpenedPicture(const OpenedPicture&) = delete;
    OpenedPicture& operator=(const OpenedPicture&) = delete;
    ~OpenedPicture()
    {
        if (file)
            CloseDescriptor(file->fd);
    }
};

// Whether the two regular files hold the same bytes, compared a piece at a
// time so that a large picture needs no more memory than a small one.
bool SameBytes(const OpenedFile& a, const std::string& otherPath)
{
    const OpenedPicture other(otherPath);
    // With equal sizes the loop can use a.size for both files; two empty files skip it and count
    // as the same.
    if (!other.file || other.file->size != a.size)
        return false;
    std::vector<unsigned char> left(kCompareChunk);
    std::vector<unsigned char> right(kCompareChunk);
    for (std::uint64_t at = 0; at < a.size; at += kCompareChunk) {
        // The last piece is the remainder: 150000 bytes are compared as 65536, 65536 and 18928.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareChunk, a.size - at));
        // A failed read counts as a difference, so CopyInto goes on to the next number instead of
        // reusing a file it could not compare.
        if (!ReadAllBytesAt(a.fd, at, {left.data(), n}) || !ReadAllBytesAt(other.file->fd, at, {right.data(), n}) ||
            std::memcmp(left.data(), right.data(), n) != 0)
            return false;
    }
    return true;
}

// "jar.png", "jar-2.png", "jar-3.png", ...
std::string NumberedName(const std::string& name, int number)
{
    if (number == 1)
        return name;
    const std::string extension = GetExtensionOfPath(name);
    // Only the length of the extension is used; its letters come from name itself, so number 2
    // turns "jar.PNG" into "jar-2.PNG".
    const std::string stem = name.substr(0, name.size() - extension.size());
    return stem + "-" + std::to_string(number) + name.substr(stem.size());
}

// The copy's path in folder, or nullopt when none could be made.
std::optional<std::string> CopyInto(const std::string& path, const std::string& folder)
{
    const OpenedPicture source(path);
    if (!source.file)
        return std::nullopt;
    const std::string name = GetFileNameOfPath(path);
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        // The names are joined without a separator, so folder must end in one.
        const std::string target = folder + NumberedName(name, number);
        if (FileExists(target)) {
            if (SameBytes(*source.file, target))
                return target; // copied on an earlier Create
            continue;
        }
        const std::vector<FilePiece> pieces{FilePiece{{}, source.file->fd, 0, source.file->size}};
        if (!WritePiecesAtomically(target, pieces, kPictureMode))
            return std::nullopt;
        return target;
    }
    return std::nullopt;
}

} // namespace

std::string PictureCopiedMessage(std::string_view path, std::string_view copyName)
{
    return "The advert picture\n" + std::string(path) +
           "\nlies outside the course folder, so it was copied into the course folder as \"" + std::string(copyName) +
           "\"; the course's settings name that copy";
}

bool PictureLiesOutsideCourse(const BuilderState& state, const std::string& path)
{
    if (path.empty() || state.SourcePath.empty() || !FileExists(path))
        return false;
    return !LiesInsideFolder(path, GetFolderOfPath(state.SourcePath));
}

bool CopyAdvertPicturesIntoCourse(BuilderState& state, IMessenger& messenger)
{
    struct Picture {
        // References into the state, so that the assignments in the loop below change the state
        // itself.
        std::string& path;
        std::string& name;
        ValueOrigin origin;
    };
    const std::array<Picture, 2> pictures{{{state.AdvertImagePath, state.AdvertImageName, state.AdvertImageOrigin},
                                           {state.AdvertImagePath2, state.AdvertImageName2, state.AdvertImageOrigin2}}};
    const std::string folder = GetFolderOfPath(state.SourcePath);
    for (const Picture& picture : pictures) {
        // One the folder's own settings named is checked, never copied.
        if (picture.origin != ValueOrigin::Author || !PictureLiesOutsideCourse(state, picture.path))
            continue;
        // When both pictures are the same outside file, the second finds the first one's copy by
        // its bytes and takes that name too.
        const std::optional<std::string> copy = CopyInto(picture.path, folder);
        if (!copy) {
            ShowFormattedError(messenger, kPictureNotCopied, picture.path);
            return false;
        }
        // Shown before the path is replaced, since the message names the place the picture came
        // from.
        messenger.ShowInformation(PictureCopiedMessage(picture.path, GetFileNameOfPath(*copy)));
        picture.path = *copy;
        picture.name = GetFileNameOfPath(*copy);
    }
    return true;
}

} // namespace kv
