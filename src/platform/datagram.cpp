// UDP destinations and the non-blocking broadcast socket.
#include "platform/datagram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

// Turns a text such as "host:port" into an IPv4 address and sends datagrams to it. The text is
// first split into host and port, then resolved to a sockaddr_in, and an open sender passes bytes
// to that address. Parsing, opening and resolving give false with an error text, while sending
// gives an errno value. A sender has no destructor, so whoever opens one must close it.
bool ParseDatagramTarget(std::string_view value, int defaultPort, DatagramTarget& target, std::string& error) {
    std::string_view host = value;
    int port = defaultPort;
    size_t colon = value.rfind(':');
    if (colon != std::string_view::npos) {
        host = value.substr(0, colon);
        std::string_view digits = value.substr(colon + 1);
        // The conversion stops at the first character that is no digit, so end must reach the end
        // of the text: "80x" stops at the x and is refused.
        auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (digits.empty() || failed != std::errc{} || end != digits.data() + digits.size() || port < 1 ||
            port > 65535) {
            error = "'" + std::string(value) + "': the port must be a number from 1 to 65535";
            return false;
        }
    }
    if (host.empty()) {
        error = "'" + std::string(value) + "': a host or an address is needed before the port";
        return false;
    }
    target.host = std::string(host);
    target.port = port;
    return true;
}

std::string DatagramTargetText(const DatagramTarget& target) {
    return target.host + ":" + std::to_string(target.port);
}

bool OpenDatagramSender(DatagramSender& sender, std::string& error) {
    sender.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sender.fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Without SO_BROADCAST the kernel refuses a subnet's .255 address (EACCES).
    int on = 1;
    if (setsockopt(sender.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = std::strerror(errno);
        CloseDatagramSender(sender);
        return false;
    }
    return true;
}

void CloseDatagramSender(DatagramSender& sender) {
    if (sender.fd >= 0) close(sender.fd);
    // The reset makes a second close harmless: the kernel may have given the old number to another
    // file by then.
    sender.fd = -1;
}

bool ResolveDatagramTarget(const DatagramTarget& target, sockaddr_in& address, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(target.port);
    int failed = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
    if (failed != 0 || !found) {
        error = std::string(failed == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(failed));
        return false;
    }
    // Takes the first address found. The hints ask for AF_INET alone, so ai_addr holds a
    // sockaddr_in and the size fits.
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    return true;
}

int SendDatagram(const DatagramSender& sender, const sockaddr_in& address, std::string_view bytes) {
    ssize_t sent = sendto(sender.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) return errno;
    return 0;
}
