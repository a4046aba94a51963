#pragma once
// The open and save dialogs of the builder on QFileDialog, and the wait
// cursor of a build.

#include "builder/app/core/builder_platform.h"
#include "builder/app/core/file_selection.h"

class QWidget;

namespace kv {

class QtOpenFileDialog : public IOpenFileDialog {
public:
    explicit QtOpenFileDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<std::string> AskOpenFile(const OpenFileRequest& request) override;

private:
    QWidget* m_parent;
};

class QtSaveFileDialog : public ISaveFileDialog {
public:
    explicit QtSaveFileDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) override;

private:
    QWidget* m_parent;
};

// The application-wide wait cursor; nested calls pair up.
class QtBusyCursor : public IBusyIndicator {
public:
    void BeginBusy() override;
    void EndBusy() override;
};

} // namespace kv
