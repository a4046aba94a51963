/*
 * Feeds sequences of input events to DropInputEvent and checks which ones are kept from the
 * browser view. The function has no memory of its own: the Ctrl state is a flag that the caller
 * owns and passes to each call, and it is updated there. A sequence therefore has to run in order
 * with one flag.
 */
#include "stub/viewer/input_filter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace kv {

namespace {

constexpr InputEvent kRightPress{InputKind::RightButtonPress};
constexpr InputEvent kRightRelease{InputKind::RightButtonRelease};
constexpr InputEvent kRightDouble{InputKind::RightButtonDoubleClick};
constexpr InputEvent kCtrlDown{InputKind::KeyDown, InputKey::Control};
constexpr InputEvent kCtrlUp{InputKind::KeyUp, InputKey::Control};
constexpr InputEvent kKeyDown{InputKind::KeyDown, InputKey::Other};
constexpr InputEvent kKeyUp{InputKind::KeyUp, InputKey::Other};
constexpr InputEvent kOther{InputKind::Other};

// One row: a sequence of events from a fresh state and, for each, whether it is dropped.
struct FilterCase {
    const char* name;
    std::vector<InputEvent> events;
    // Needs one entry for each event, since the vectors are compared with their lengths.
    std::vector<bool> dropped;
    bool ctrlDownAfter;
};

// A Ctrl press sets the flag and is dropped, and key presses are dropped while it is set. Key
// releases pass, and that of Ctrl clears the flag. In CtrlShortcutDropped this gives true, true,
// false, false. Right-button events are dropped whatever the flag says.
const FilterCase kCases[] = {
    {"RightButtonNeverReachesTheBrowser", {kRightPress, kRightRelease, kRightDouble}, {true, true, true}, false},
    {"PlainKeysPass", {kKeyDown, kKeyUp}, {false, false}, false},
    {"CtrlShortcutDropped", {kCtrlDown, kKeyDown, kKeyUp, kCtrlUp}, {true, true, false, false}, false},
    {"KeyAfterCtrlReleasedTypes", {kCtrlDown, kCtrlUp, kKeyDown}, {true, false, false}, false},
    {"CtrlAutoRepeatDropped", {kCtrlDown, kCtrlDown, kCtrlDown}, {true, true, true}, true},
    // Ctrl let go over another window: the view never saw the key-up.
    {"KeysStayDroppedUntilCtrlSeenAgain", {kCtrlDown, kKeyDown, kKeyDown, kCtrlDown, kCtrlUp, kKeyDown},
     {true, true, true, true, false, false}, false},
    {"OtherEventsPassWhileCtrlHeld", {kCtrlDown, kOther, kKeyUp}, {true, false, false}, true},
    {"RightButtonDroppedWhileCtrlHeld", {kCtrlDown, kRightPress}, {true, true}, true},
};

// Rows print as their names in test listings.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class InputFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(InputFilterTest, DropsWhatTheRuleSays)
{
    const FilterCase& c = GetParam();
    // Starts false for each row, so no row depends on another.
    bool ctrlDown = false;
    std::vector<bool> dropped;
    for (const InputEvent& event : c.events)
        dropped.push_back(DropInputEvent(event, ctrlDown));
    EXPECT_EQ(dropped, c.dropped);
    // Checks the state left behind as well, because it decides about events still to come.
    EXPECT_EQ(ctrlDown, c.ctrlDownAfter);
}

INSTANTIATE_TEST_SUITE_P(Sequences, InputFilterTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

} // namespace

} // namespace kv
