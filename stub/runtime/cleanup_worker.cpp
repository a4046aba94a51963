#include "stub/runtime/cleanup_worker.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace kv {

void CleanupThreadProc(void* /*parameter*/)
{
    // Holds nothing and touches nothing shared, so the process may end
    // while it sleeps.
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5000));
}

bool StartDetachedWorker(std::function<void()> body)
{
    try {
        std::thread worker(std::move(body));
        worker.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace kv
