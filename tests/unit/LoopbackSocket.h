/*
 * Gives a test a listening TCP endpoint on the loopback address, with a port the system picks, so
 * tests running side by side do not collide.
 */
#pragma once

#include <cstdint>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP socket listening on a free loopback port; raises when it cannot.
inline int ListenOnLoopback(int backlog, uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 here, which makes bind pick a free one; getsockname then writes that choice
    // back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("no listening socket");
    }
    port = ntohs(address.sin_port);
    return fd;
}
