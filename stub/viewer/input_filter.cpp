/*
 * Decides whether an event is kept from the browser, using the event and a Ctrl flag that the
 * caller keeps between calls.
 */
#include "stub/viewer/input_filter.h"

namespace kv {

bool g_bCtrlDown = false;

bool DropInputEvent(const InputEvent& event, bool& ctrlDown)
{
    switch (event.kind) {
    case InputKind::RightButtonPress:
    case InputKind::RightButtonRelease:
    case InputKind::RightButtonDoubleClick:
        return true;
    case InputKind::KeyDown:
        if (event.key == InputKey::Control)
            ctrlDown = true;
        // Ctrl followed by P drops both key-downs; P alone passes.
        return ctrlDown;
    case InputKind::KeyUp:
        if (event.key == InputKey::Control)
            ctrlDown = false;
        return false;
    case InputKind::Other:
        return false;
    }
    return false;
}

} // namespace kv
