#pragma once
// What the builder core asks of the window system beyond messages and the
// per-user store: the save-file dialog, the busy indicator and a way to end
// the dialog after a message. The dialog program implements these with Qt,
// the command-line program without a window, tests with fakes.

#include <optional>
#include <string>

namespace kv {

struct SaveFileRequest {
    std::string title;            // "Select where to save new package"
    std::string presetName;       // "ecourse"
    std::string defaultExtension; // ".exe", added when the chosen name has none
    std::string filter;           // "Executable files (*.exe)|*.exe||"
    bool askBeforeOverwrite = true;
    std::string startFolder;      // "" lets the platform choose
};

// A modal save-file dialog, read-only box hidden.
class ISaveFileDialog {
public:
    virtual ~ISaveFileDialog() = default;
    // The chosen full path ("/" separators); nullopt when the author cancels,
    // also when the author declines to overwrite an existing file.
    virtual std::optional<std::string> AskSaveFile(const SaveFileRequest& request) = 0;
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
