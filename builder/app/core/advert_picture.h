#pragma once
// An advert picture the author chose outside the course folder. The folder's
// settings file may name only files inside the folder (it is outside input),
// so such a picture is copied into the folder before the settings are saved:
// what a Create accepts today, the next day's build accepts too.

#include <string>
#include <string_view>

namespace kv {

class IMessenger;
struct BuilderState;

// "The advert picture\n<path>\nlies outside the course folder, so it was
// copied into the course folder as "<name>"; the course's settings name that copy"
std::string PictureCopiedMessage(std::string_view path, std::string_view copyName);
inline constexpr std::string_view kPictureNotCopied =
    "The advert picture\n%s\nlies outside the course folder and could not be copied into it";
// The dialog's question after Browse picked such a picture.
inline constexpr std::string_view kCopyPictureQuestion =
    "This picture lies outside the course folder:\n%s\n\nCoursewright will copy it into the course folder when "
    "you press Create, so that the course's settings can name it.\n\nUse this picture?";

// True when path is set, names an existing file and lies outside the folder
// of SourcePath (which is set).
bool PictureLiesOutsideCourse(const BuilderState& state, const std::string& path);

// Copies each advert picture the author chose outside the course folder into
// it (a file of the same name and other bytes gets a numbered name) and
// points the path at the copy, telling the author once per picture. False
// after the message of a copy that failed; nothing is left behind then.
bool CopyAdvertPicturesIntoCourse(BuilderState& state, IMessenger& messenger);

} // namespace kv
