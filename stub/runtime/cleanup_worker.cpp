/*
 * Runs caller-supplied functions on new threads, either detached with no way to wait for them, or
 * owned by a task object that joins on Wait or destruction. A thread the system cannot create is
 * reported as false or null instead of an exception.
 */
#include "stub/runtime/cleanup_worker.h"

#include <chrono>
#include <new>
#include <system_error>
#include <thread>

namespace kv {

namespace {

class ThreadTask final : public IBackgroundTask {
public:
    explicit ThreadTask(std::function<void()> body) : m_thread(std::move(body)) {}
    ~ThreadTask() override { Wait(); }
    ThreadTask(const ThreadTask&) = delete;
    ThreadTask& operator=(const ThreadTask&) = delete;
    void Wait() override
    {
        // The check makes a second Wait harmless, such as the destructor's after an explicit call;
        // joining twice would throw.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace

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

std::unique_ptr<IBackgroundTask> StartJoinableTask(std::function<void()> body)
{
    try {
        return std::make_unique<ThreadTask>(std::move(body));
    } catch (const std::system_error&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace kv
