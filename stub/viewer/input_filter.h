#pragma once

namespace kv {

// The filter ahead of the browser: it keeps the browser's context menu and
// its Ctrl shortcuts (print, new window, find, copy ...) away from the reader.

// One input event as the filter sees it.
enum class InputKind {
    RightButtonPress,
    RightButtonRelease,
    RightButtonDoubleClick,
    KeyDown,
    KeyUp,
    Other, // other mouse buttons, system keys, everything else
};

enum class InputKey {
    Control,
    Other, // the keyboard menu key included: it is not a right-button event
};

struct InputEvent {
    InputKind kind = InputKind::Other;
    InputKey key = InputKey::Other; // key events only
};

// Process-wide Ctrl state of the filter; touched on the user-interface thread only.
extern bool g_bCtrlDown;

// True when the event is dropped. ctrlDown is the filter's Ctrl state: set by
// a Ctrl key-down, cleared by a Ctrl key-up. A Ctrl key-up released while
// another window had the focus is never seen, so key-downs stay dropped until
// Ctrl is pressed and released again over the view.
bool DropInputEvent(const InputEvent& event, bool& ctrlDown);

} // namespace kv
