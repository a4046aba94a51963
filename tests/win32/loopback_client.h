#pragma once
// A plain Winsock client for the server tests: connect, send, read to the end.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>

namespace kv {

// A client socket to address:port; INVALID_SOCKET when refused.
inline SOCKET Connect(const char* address, std::uint16_t port)
{
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::closesocket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}

// Sends request and returns all that comes back; "" when refused.
inline std::string Exchange(const char* address, std::uint16_t port, const std::string& request)
{
    const SOCKET socket = Connect(address, port);
    if (socket == INVALID_SOCKET)
        return "";
    ::send(socket, request.data(), static_cast<int>(request.size()), 0);
    std::string answer;
    char buffer[65536];
    int n;
    while ((n = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::closesocket(socket);
    return answer;
}

} // namespace kv
