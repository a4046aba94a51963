#include "stub/desktop/win32/session_end.h"

#include <condition_variable>
#include <mutex>

namespace kv {

namespace {

constexpr wchar_t kWindowClass[] = L"LoftmereSessionEnd";

// Shared with handler threads that Windows starts and that may outlive a
// watcher, so it is never destroyed.
struct EndState {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> onEnd;
    bool ended = false;
    bool released = false;
    // A watcher's own generation: a handler held by one is let go by its end.
    unsigned generation = 0;
    bool reasonGiven = false;
};

EndState& State()
{
    static EndState* const state = new EndState;
    return *state;
}

void Arrive()
{
    EndState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.ended)
        return;
    state.ended = true;
    if (state.onEnd)
        state.onEnd();
}

void SetReasonGiven(bool given);

void HoldUntilReleased()
{
    EndState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    const unsigned generation = state.generation;
    state.changed.wait(lock, [&state, generation] { return state.released || state.generation != generation; });
}

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        // The session may end; whether it does is told by WM_ENDSESSION.
        // Should it end, the run holds it up for a moment, and Windows's
        // list of programs that do says why.
        // Wine keeps no reasons and refuses; Windows shows it.
        ::ShutdownBlockReasonCreate(window, kShutdownBlockReason);
        SetReasonGiven(true);
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            Arrive();
            HoldUntilReleased();
        }
        ::ShutdownBlockReasonDestroy(window);
        SetReasonGiven(false);
        return 0;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void SetReasonGiven(bool given)
{
    EndState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.reasonGiven = given;
}

} // namespace

bool SessionEndWatcher::ReasonGiven()
{
    EndState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.reasonGiven;
}

SessionEndWatcher::SessionEndWatcher(std::function<void()> onEnd)
{
    {
        EndState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.onEnd = std::move(onEnd);
        state.ended = false;
        state.released = false;
        ++state.generation;
    }
    State().changed.notify_all();
    ::SetConsoleCtrlHandler(&SessionEndWatcher::OnConsoleEvent, TRUE);
    const HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (created == nullptr)
        return;
    m_windowThread = std::thread([this, created] { RunWindow(created); });
    ::WaitForSingleObject(created, INFINITE);
    ::CloseHandle(created);
}

SessionEndWatcher::~SessionEndWatcher()
{
    ::SetConsoleCtrlHandler(&SessionEndWatcher::OnConsoleEvent, FALSE);
    {
        EndState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.onEnd = nullptr;
    }
    Release();
    if (m_window != nullptr)
        ::PostMessageW(m_window, WM_CLOSE, 0, 0);
    if (m_windowThread.joinable())
        m_windowThread.join();
}

bool SessionEndWatcher::Ended()
{
    EndState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.ended;
}

void SessionEndWatcher::Release()
{
    EndState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.released = true;
    }
    state.changed.notify_all();
}

BOOL WINAPI SessionEndWatcher::OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The process lives on after these: the run ends by itself.
        Arrive();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        Arrive();
        HoldUntilReleased();
        return TRUE;
    default:
        return FALSE;
    }
}

void SessionEndWatcher::RunWindow(HANDLE created)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = SessionWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    // A second watcher finds the class registered already.
    ::RegisterClassExW(&windowClass);
    // Top-level and never shown: no parent, no WS_VISIBLE, no taskbar button.
    m_window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
    ::SetEvent(created);
    if (m_window == nullptr)
        return;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

} // namespace kv
