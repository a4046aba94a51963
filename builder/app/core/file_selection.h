#pragma once
// The dialog's two file pickers as logic over the builder state: the window
// supplies only the open-file dialog and the hooks that refresh its controls,
// and moves its controls into the state before it calls either handler.

#include "builder/app/core/builder_platform.h"

#include <functional>
#include <optional>
#include <string>

namespace kv {

class IProfileStore;
struct BuilderState;

struct SelectionHooks {
    std::function<void()> ShowState;          // move the state into the controls
    std::function<void()> LoadFolderSettings; // offer the chosen folder's settings file
    // Asked about a picture chosen outside the course folder (which Create
    // copies into it); false leaves the advert without a picture.
    std::function<bool(const std::string& path)> ConfirmOutsidePicture = {};
};

// "Select File": on a pick sets SourcePath, remembers the folder as
// "Brander"/"InitDir", sets SourcePattern to folder + "/*.*", shows the state,
// then loads the folder's settings. False (nothing changed) on cancel.
bool OnSelectFile(BuilderState& state, IOpenFileDialog& dialog, IProfileStore& profile,
                  const SelectionHooks& hooks = {});

// "Select Folder": the same for a folder chosen as a folder; SourcePath
// becomes its first file in course order (the folder and "/" when it holds
// none).
bool OnSelectFolder(BuilderState& state, IOpenFileDialog& dialog, IProfileStore& profile,
                    const SelectionHooks& hooks = {});

// The file a folder's "Select File" would stand for: the folder's first plain
// file in course order, or "" when it holds none. folder ends without "/".
std::string PickSourceFile(const std::string& folder);

// "Browse" beside "Ad image": Cancel removes the image, and so does a No to
// the question about a picture outside the course folder. Then shows the state.
void OnBrowseAdvertImage2(BuilderState& state, IOpenFileDialog& dialog, const SelectionHooks& hooks = {});
// The same for the hidden first advert.
void OnBrowseAdvertImage(BuilderState& state, IOpenFileDialog& dialog, const SelectionHooks& hooks = {});

} // namespace kv
