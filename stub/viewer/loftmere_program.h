#pragma once
// The whole viewer program: Qt set-up, the termination signals, start-up,
// the event loop and the exit. main() is this with no hook.

#include <functional>

namespace kv {

class CMainFrame;

// started, when given, is called with the main window once start-up has
// succeeded, before the event loop runs (a measuring build hooks in here).
int RunLoftmereProgram(int argc, char** argv, const std::function<void(CMainFrame&)>& started = {});

} // namespace kv
