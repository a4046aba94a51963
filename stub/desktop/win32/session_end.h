#pragma once
// The ends of a run that Windows announces instead of sending a signal:
// Ctrl+C and Ctrl+Break, the console window closed, the reader logging off
// and the machine shutting down. For the last three Windows ends the
// process as soon as the handler returns, so the handler holds it there
// until the run has deleted its files (Release).
//
// Consoles tell of them through the console handler; a program without a
// console hears of logoff and shutdown only through a top-level window
// (message-only windows are not asked), so a hidden one waits on a thread
// of its own.

#include "common/win32/windows_api.h"

#include <functional>
#include <thread>

namespace kv {

// What Windows shows for the package while it holds up a logoff or shutdown.
inline constexpr wchar_t kShutdownBlockReason[] = L"Closing the course and deleting its files";

class SessionEndWatcher final {
public:
    // onEnd runs once, on the thread that heard of the first end. One
    // watcher at a time in a process.
    explicit SessionEndWatcher(std::function<void()> onEnd);
    // Releases a held handler first, then closes the window.
    ~SessionEndWatcher();
    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

    // Whether an end has arrived.
    static bool Ended();
    // Whether kShutdownBlockReason was given to Windows for the window: from
    // the question whether the session may end until it ended or went on.
    static bool ReasonGiven();
    // The run's clean-up is done: a held handler lets the process go.
    void Release();

    // The hidden window that hears of logoff and shutdown
    // (WM_QUERYENDSESSION, WM_ENDSESSION); null without a desktop.
    HWND Window() const { return m_window; }

    // The console handler; returns once the event is taken care of.
    static BOOL WINAPI OnConsoleEvent(DWORD event);

private:
    void RunWindow(HANDLE created);

    HWND m_window = nullptr;
    std::thread m_windowThread;
};

} // namespace kv
