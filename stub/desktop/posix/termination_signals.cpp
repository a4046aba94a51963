/*
 * Turns signals into bytes on a pipe, so the real work happens in the event loop and not in a
 * handler. InstallTerminationSignals comes first and supplies the descriptor that
 * TakeTerminationRequest drains.
 */
#include "stub/desktop/posix/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace kv {

namespace {

// A signal handler can reach nothing else.
int s_writeEnd = -1;
int s_readEnd = -1;

void OnTerminationSignal(int)
{
    // write may change errno, which the interrupted code might be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(s_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

int InstallTerminationSignals()
{
    if (s_readEnd >= 0)
        return s_readEnd;
    int ends[2];
    // Non-blocking on both ends: a full pipe cannot stall the handler, and draining stops when
    // nothing is left.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    s_readEnd = ends[0];
    s_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return s_readEnd;
}

bool TakeTerminationRequest(int readEnd)
{
    bool requested = false;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        requested = requested || n > 0;
    return requested;
}

} // namespace kv
