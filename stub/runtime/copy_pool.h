#pragma once
// Copies the stored files of a package out of it on a few threads while
// the caller goes on writing the pages: a large course is mostly pictures,
// and one thread copies at a fraction of what the disk cache takes.
//
// The caller makes each file, hands its descriptor over with Add, and gets
// it back to close (closeFile) on its own thread, so that everything the
// extraction folder records is done by one thread, in order. No more than a
// few files are open at a time.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

class CopyPool {
public:
    // closeFile closes one file whose copy has ended; false when that fails.
    // threads: how many copy beside the caller; 0 copies on the caller's
    // thread, as does a pool whose threads cannot be had.
    CopyPool(std::function<bool(int fd)> closeFile, unsigned threads);
    // Waits for the copies and closes their files, as Finish does.
    ~CopyPool();
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Copies length bytes at offset of inFd into outFd, which the pool now
    // holds until it is closed. Waits while many copies are under way.
    // False once a copy or a close has failed.
    bool Add(int inFd, std::uint64_t offset, std::uint64_t length, int outFd);
    // Waits for the copies under way and closes their files.
    void Drain();
    // Waits for every copy, closes every file and ends the threads; true
    // when all succeeded.
    bool Finish();

    // The threads a pool of this machine uses for about this many bytes: a
    // few, one less than the processors, none on a single one or for a
    // small course, where starting them costs more than they save.
    static unsigned ThreadsFor(std::uint64_t bytes);

private:
    struct Job {
        int inFd;
        std::uint64_t offset;
        std::uint64_t length;
        int outFd;
    };
    void Work();
    // Closes the files whose copies have ended; called with the lock held.
    void CloseFinished();

    std::function<bool(int)> m_closeFile;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;
    std::vector<std::pair<int, bool>> m_finished; // descriptor, copied
    std::size_t m_underWay = 0; // queued or copying
    bool m_stop = false;
    bool m_ok = true;
    std::vector<std::thread> m_threads;
};

} // namespace kv
