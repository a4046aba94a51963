#include "stub/runtime/copy_pool.h"

#include "common/file_io.h"

#include <algorithm>
#include <system_error>

namespace kv {

namespace {

// Beyond four the copies measured no faster; memory bandwidth is shared.
constexpr unsigned kMaxThreads = 4;
// Files open at once per thread: one copying, one waiting for it.
constexpr std::size_t kQueuedPerThread = 2;
// Below this a course is copied in a few milliseconds on one thread.
constexpr std::uint64_t kThreadsFrom = 16u << 20;
// From this size a file's room is taken before it is copied; below it the
// extra call costs more than it saves.
constexpr std::uint64_t kReserveFrom = 1u << 20;

// A file copied whole into the empty file outFd.
bool CopyInto(int inFd, std::uint64_t offset, std::uint64_t length, int outFd)
{
    return (length < kReserveFrom || ReserveFileRoom(outFd, length)) && CopyFileBytes(inFd, offset, length, outFd);
}

} // namespace

unsigned CopyPool::ThreadsFor(std::uint64_t bytes)
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors <= 1 || bytes < kThreadsFrom ? 0 : std::min(kMaxThreads, processors - 1);
}

CopyPool::CopyPool(std::function<bool(int fd)> closeFile, unsigned threads) : m_closeFile(std::move(closeFile))
{
    // Never more files have ended unclosed than may be under way.
    m_finished.reserve(std::size_t{threads} * kQueuedPerThread);
    m_threads.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer threads, or none: the caller's thread copies what is left.
    }
}

CopyPool::~CopyPool()
{
    Finish();
}

void CopyPool::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        const Job job = m_waiting.front();
        m_waiting.pop_front();
        lock.unlock();
        const bool copied = CopyInto(job.inFd, job.offset, job.length, job.outFd);
        lock.lock();
        // Room for it was made at the start: this allocates nothing.
        m_finished.emplace_back(job.outFd, copied);
        --m_underWay;
        m_changed.notify_all();
    }
}

void CopyPool::CloseFinished()
{
    // Under the lock: a close is quick, and the list keeps its room.
    for (const auto& [fd, copied] : m_finished)
        m_ok = m_closeFile(fd) && copied && m_ok;
    m_finished.clear();
}

bool CopyPool::Add(int inFd, std::uint64_t offset, std::uint64_t length, int outFd)
{
    if (m_threads.empty()) {
        const bool copied = CopyInto(inFd, offset, length, outFd);
        m_ok = m_closeFile(outFd) && copied && m_ok;
        return m_ok;
    }
    const std::size_t limit = m_threads.size() * kQueuedPerThread;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_underWay < limit; });
    CloseFinished();
    m_waiting.push_back({inFd, offset, length, outFd});
    ++m_underWay;
    m_changed.notify_all();
    return m_ok;
}

void CopyPool::Drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_underWay == 0; });
    CloseFinished();
}

bool CopyPool::Finish()
{
    Drain();
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
    return m_ok;
}

} // namespace kv
