// A free local port for a daemon a test starts: bound to port 0 on the loopback address,
// the system's choice read back, the socket closed again.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// SOCK_STREAM for a TCP daemon, SOCK_DGRAM for a UDP one; 0 when none could be had.
inline int FreeLoopbackPort(int type) {
    int fd = socket(AF_INET, type, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int found = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        found = ntohs(address.sin_port);
    close(fd);
    return found;
}
