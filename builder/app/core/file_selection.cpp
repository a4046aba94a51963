/*
 * Turns the answers of the file dialogs into changes of the builder state. The two source pickers
 * share one sequence: ask, leave at once on cancel, set the source path and pattern, store the
 * folder in the profile, then refresh the controls before the folder's settings are loaded. The
 * advert pickers share BrowseAdvertImage, where a cancel is itself a change, because it drops the
 * picture.
 */
#include "builder/app/core/file_selection.h"

#include "builder/app/core/advert_picture.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/path_utils.h"
#include "common/profile_store.h"

#include <filesystem>
#include <system_error>

namespace kv {

namespace {

// Calling an empty std::function throws, so a hook left unset is skipped.
void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Cancel removes the image: the path is cleared before the dialog opens.
void BrowseAdvertImage(const BuilderState& state, std::string& imagePath, std::string& imageName,
                       ValueOrigin& origin, IOpenFileDialog& dialog, const SelectionHooks& hooks)
{
    // Set before the dialog opens, so even a cancel makes the value the author's. The check in
    // input validation that keeps a picture inside the course folder applies only to
    // FolderSettings.
    origin = ValueOrigin::Author;
    OpenFileRequest request;
    request.title = imagePath.empty() ? "Select Ad Image" : "Select Ad Image (click Cancel for no image)";
    request.filter = PictureFileFilter();
    // The picture's folder, or the course's where none is chosen yet.
    request.initialFolder = GetFolderOfPathNoSlash(imagePath.empty() ? state.SourcePath : imagePath);
    request.initialFileName = imagePath.empty() ? std::string() : GetFileNameOfPath(imagePath);
    // The request above is built from the old path, so clearing has to wait until here.
    imagePath.clear();
    if (std::optional<std::string> chosen = dialog.AskOpenFile(request)) {
        const bool outside = PictureLiesOutsideCourse(state, *chosen);
        // Without a confirm hook a picture from outside is accepted; with one, a refusal leaves
        // the path empty, the same result as a cancel.
        if (!outside || !hooks.ConfirmOutsidePicture || hooks.ConfirmOutsidePicture(*chosen))
            imagePath = *chosen;
    }
    imageName = imagePath.empty() ? std::string() : GetFileNameOfPath(imagePath);
    Call(hooks.ShowState);
}

} // namespace

bool OnSelectFile(BuilderState& state, IOpenFileDialog& dialog, IProfileStore& profile,
                  const SelectionHooks& hooks)
{
    OpenFileRequest request;
    request.title = "Select any one of the package files";
    request.filter = "All Files (*.*)|*.*||";
    request.initialFolder = profile.GetProfileString("Brander", "InitDir", "");
    std::optional<std::string> chosen = dialog.AskOpenFile(request);
    if (!chosen)
        return false;
    state.SourcePath = *chosen;
    const std::string folder = GetFolderOfPathNoSlash(state.SourcePath);
    profile.WriteProfileString("Brander", "InitDir", folder);
    state.SourcePattern = folder + "/*.*";
    Call(hooks.ShowState);
    Call(hooks.LoadFolderSettings);
    return true;
}

bool OnSelectFolder(BuilderState& state, IOpenFileDialog& dialog, IProfileStore& profile,
                    const SelectionHooks& hooks)
{
    OpenFileRequest request;
    request.title = "Select the course folder";
    request.folder = true;
    request.initialFolder = profile.GetProfileString("Brander", "InitDir", "");
    std::optional<std::string> chosen = dialog.AskOpenFile(request);
    if (!chosen)
        return false;
    std::string folder = *chosen;
    // "/a/b//" becomes "/a/b", so the joins below don't double the slash; the size test keeps a
    // bare "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The folder stands for its first file, as a pick of any file does.
    const std::string first = PickSourceFile(folder);
    state.SourcePath = first.empty() ? folder + "/" : first;
    profile.WriteProfileString("Brander", "InitDir", folder);
    state.SourcePattern = folder + "/*.*";
    Call(hooks.ShowState);
    Call(hooks.LoadFolderSettings);
    return true;
}

std::string PickSourceFile(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that can't be opened gives the same "" as one without files, and OnSelectFolder
    // then falls back to the folder path.
    if (ec)
        return {};
    std::string first;
    for (const std::filesystem::directory_entry& entry : it) {
        std::error_code typeError;
        // An entry whose type can't be read counts as not regular and is passed over; a symbolic
        // link to a plain file does count.
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        // Directory order is unspecified, so the smallest name is kept in one pass instead of
        // taking the first entry met.
        if (first.empty() || SourceNameLess(name, first))
            first = name;
    }
    return first.empty() ? std::string() : folder + "/" + first;
}

void OnBrowseAdvertImage2(BuilderState& state, IOpenFileDialog& dialog, const SelectionHooks& hooks)
{
    // The path, name and origin are references into the same state that is also passed as const,
    // so the state seen by the outside-folder test already has its old picture path cleared.
    BrowseAdvertImage(state, state.AdvertImagePath2, state.AdvertImageName2, state.AdvertImageOrigin2, dialog, hooks);
}

void OnBrowseAdvertImage(BuilderState& state, IOpenFileDialog& dialog, const SelectionHooks& hooks)
{
    BrowseAdvertImage(state, state.AdvertImagePath, state.AdvertImageName, state.AdvertImageOrigin, dialog, hooks);
}

} // namespace kv
