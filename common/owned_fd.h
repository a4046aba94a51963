#pragma once
// The one owner of an open file: a descriptor on POSIX, a HANDLE on
// Windows, closed when the object goes. Whoever opens a file keeps it in
// one of these, so no path of a function leaks it.

#include <cstdint>

namespace kv {

#ifdef _WIN32
using NativeFd = void*; // a HANDLE; windows.h stays out of this header
#else
using NativeFd = int;
#endif

// What an empty owner holds: -1, or INVALID_HANDLE_VALUE.
inline NativeFd NoFd()
{
#ifdef _WIN32
    return reinterpret_cast<NativeFd>(static_cast<std::intptr_t>(-1));
#else
    return -1;
#endif
}

class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(NativeFd fd) : m_fd(fd) {}
    ~OwnedFd() { Close(); }
    OwnedFd(OwnedFd&& other) noexcept : m_fd(other.Release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    NativeFd Get() const { return m_fd; }
    bool Valid() const;
    // Hands the file over to the caller, who closes it.
    NativeFd Release()
    {
        const NativeFd fd = m_fd;
        m_fd = NoFd();
        return fd;
    }
    // Closes now and tells whether the close succeeded: a late write error
    // can surface here. Empty is success.
    bool Close();
    void Reset(NativeFd fd = NoFd())
    {
        Close();
        m_fd = fd;
    }

private:
    NativeFd m_fd = NoFd();
};

} // namespace kv
