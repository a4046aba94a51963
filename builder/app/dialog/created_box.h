#pragma once
// The box after Create: what was written, with a button that opens the
// folder it lies in, in the desktop's file manager.

#include <string>

class QWidget;

namespace kv {

inline constexpr const char* kOpenFolderButton = "Open folder";

// Modal over parent; returns once the author closes it.
void ShowCreatedBox(QWidget* parent, const std::string& text, const std::string& folder);

} // namespace kv
