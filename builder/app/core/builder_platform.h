#pragma once
// Everything the builder core asks of the platform, in one place: the
// messages (IMessenger, common/messenger.h), the per-user store
// (IProfileStore, common/profile_store.h), the clock (IClock,
// common/clock.h), and below the open and save file dialogs, the busy
// indicator and a way to end the dialog after a message. The dialog program
// implements these with Qt, the command-line program without a window,
// tests with fakes.

#include "common/clock.h"
#include "common/messenger.h"
#include "common/profile_store.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kv {

struct OpenFileRequest {
    std::string title;
    std::string filter;          // "Description (*.a;*.b)|*.a;*.b||" pairs
    std::string initialFolder;   // "" lets the platform choose
    std::string initialFileName; // "" for none
    bool folder = false;         // an existing folder is chosen instead of a file
};

// A modal open-file dialog for one existing file, read-only box hidden.
class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // The chosen file's full path; nullopt when the author cancels.
    virtual std::optional<std::string> AskOpenFile(const OpenFileRequest& request) = 0;
};

struct SaveFileRequest {
    std::string title;            // "Select where to save new package"
    std::string presetName;       // "ecourse"
    // Added when the chosen name has none: that of the filter chosen when
    // its pattern is one "*.ext", else this one (".run").
    std::string defaultExtension;
    std::string filter;           // "Linux package (*.run)|*.run|Windows package (*.exe)|*.exe||"
    bool askBeforeOverwrite = true;
    std::string startFolder;      // "" lets the platform choose
};

struct SaveFileAnswer {
    std::string path;            // full path, "/" separators
    std::size_t filterIndex = 0; // the filter chosen, counted from 0
};

// A modal save-file dialog, read-only box hidden.
class ISaveFileDialog {
public:
    virtual ~ISaveFileDialog() = default;
    // The chosen file and filter; nullopt when the author cancels, also when
    // the author declines to overwrite an existing file.
    virtual std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) = 0;
};

// The wait cursor shown while a build runs. Calls nest: Begin and End pair up.
class IBusyIndicator {
public:
    virtual ~IBusyIndicator() = default;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
};

// Shows the busy indicator for the life of the scope, on every return path.
class BusyScope {
public:
    explicit BusyScope(IBusyIndicator& busy) : m_busy(busy) { m_busy.BeginBusy(); }
    ~BusyScope() { m_busy.EndBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    IBusyIndicator& m_busy;
};

// Asks the dialog to close once the message now shown has been dismissed;
// the build calls it after a failed package write, which has used up the stub.
class ICloseRequest {
public:
    virtual ~ICloseRequest() = default;
    virtual void RequestClose() = 0;
};

} // namespace kv
