#include "stub/handover/posix/handover_socket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

constexpr std::size_t kMaxAttached = 2;
constexpr std::size_t kMaxReportText = 4096;
constexpr ssize_t kCutShort = -2;

struct Attached {
    int fds[kMaxAttached] = {-1, -1};
    std::size_t count = 0;
};

bool SendWithDescriptors(int socket, const void* data, std::size_t size, const int* fds, std::size_t count)
{
    iovec io{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int) * kMaxAttached)] = {};
    if (count > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * count);
        std::memcpy(CMSG_DATA(header), fds, sizeof(int) * count);
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

// One whole message; descriptors it carried come back close-on-exec.
// Returns the byte count, 0 at end of stream, -1 on an error, kCutShort for
// a message larger than buffer (its descriptors are closed then).
ssize_t ReceiveWithDescriptors(int socket, std::vector<unsigned char>& buffer, Attached& attached)
{
    iovec io{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int) * kMaxAttached)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
        return -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t n = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (attached.count < kMaxAttached)
                attached.fds[attached.count++] = fd;
            else
                ::close(fd);
        }
    }
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        for (std::size_t i = 0; i < attached.count; ++i)
            ::close(attached.fds[i]);
        attached.count = 0;
        return kCutShort;
    }
    return received;
}

} // namespace

bool SendHandover(int socket, const StubTables& tables, int packageFd, int readerStderrFd)
{
    const std::vector<unsigned char> message = EncodeHandover(tables);
    const int fds[] = {packageFd, readerStderrFd};
    return SendWithDescriptors(socket, message.data(), message.size(), fds, 2);
}

std::optional<ReceivedHandover> ReceiveHandover(int socket, int timeoutMs)
{
    pollfd watch{socket, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watch, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1 || (watch.revents & POLLIN) == 0)
        return std::nullopt;

    std::vector<unsigned char> buffer(kMaxHandoverSize);
    Attached attached;
    const ssize_t n = ReceiveWithDescriptors(socket, buffer, attached);
    OwnedFd first(attached.count > 0 ? attached.fds[0] : -1);
    OwnedFd second(attached.count > 1 ? attached.fds[1] : -1);
    if (n <= 0 || attached.count != 2)
        return std::nullopt;
    std::optional<StubTables> tables =
        DecodeHandover(std::span<const unsigned char>(buffer.data(), static_cast<std::size_t>(n)));
    if (!tables)
        return std::nullopt;
    return ReceivedHandover{std::move(*tables), std::move(first), std::move(second)};
}

bool SendReport(int socket, WindowReport kind, std::string_view text, int fd)
{
    std::string message(1, static_cast<char>(kind));
    message.append(text.substr(0, kMaxReportText));
    return SendWithDescriptors(socket, message.data(), message.size(), &fd, fd >= 0 ? 1 : 0);
}

ReportStatus ReceiveReport(int socket, ReceivedReport& report)
{
    std::vector<unsigned char> buffer(kMaxReportText + 1);
    Attached attached;
    const ssize_t n = ReceiveWithDescriptors(socket, buffer, attached);
    if (n == 0)
        return ReportStatus::Closed;
    if (n == kCutShort)
        return ReportStatus::Unreadable;
    if (n < 0)
        return errno == EAGAIN ? ReportStatus::Unreadable : ReportStatus::Closed;
    OwnedFd fd(attached.count > 0 ? attached.fds[0] : -1);
    if (attached.count > 1)
        ::close(attached.fds[1]);
    const auto kind = static_cast<WindowReport>(buffer[0]);
    const bool wantsFd = kind == WindowReport::Folder;
    if ((kind != WindowReport::Ready && kind != WindowReport::Folder && kind != WindowReport::Shown) ||
        wantsFd != fd.Valid())
        return ReportStatus::Unreadable;
    report.kind = kind;
    report.text.assign(reinterpret_cast<const char*>(buffer.data()) + 1, static_cast<std::size_t>(n) - 1);
    report.fd = std::move(fd);
    return ReportStatus::Report;
}

} // namespace kv
