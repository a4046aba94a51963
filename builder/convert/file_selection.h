#pragma once
// The dialog's two file pickers as logic over the builder state: the window
// supplies only the open-file dialog and the hooks that refresh its controls,
// and moves its controls into the state before it calls either handler.

#include <functional>
#include <optional>
#include <string>

namespace kv {

class IProfileStore;
struct BuilderState;

struct OpenFileRequest {
    std::string title;
    std::string filter;          // "Description (*.a;*.b)|*.a;*.b||" pairs
    std::string initialFolder;   // "" lets the platform choose
    std::string initialFileName; // "" for none
};

// A modal open-file dialog for one existing file, read-only box hidden.
class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // The chosen file's full path; nullopt when the author cancels.
    virtual std::optional<std::string> AskOpenFile(const OpenFileRequest& request) = 0;
};

struct SelectionHooks {
    std::function<void()> ShowState;          // move the state into the controls
    std::function<void()> LoadFolderSettings; // offer the chosen folder's settings file
};

// "Select File": on a pick sets SourcePath, remembers the folder as
// "Brander"/"InitDir", sets SourcePattern to folder + "/*.*", shows the state,
// then loads the folder's settings. False (nothing changed) on cancel.
bool OnSelectFile(BuilderState& state, IOpenFileDialog& dialog, IProfileStore& profile,
                  const SelectionHooks& hooks = {});

// "Browse" beside "Ad image": Cancel removes the image. Then shows the state.
void OnBrowseAdvertImage2(BuilderState& state, IOpenFileDialog& dialog, const SelectionHooks& hooks = {});
// The same for the hidden first advert.
void OnBrowseAdvertImage(BuilderState& state, IOpenFileDialog& dialog, const SelectionHooks& hooks = {});

} // namespace kv
