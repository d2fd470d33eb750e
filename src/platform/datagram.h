// UDP datagrams to the station's other programs: a destination named HOST[:PORT] (a host,
// an address, or a subnet's broadcast address) and a socket that sends without ever
// waiting. The socket is set for broadcast, so that a .255 address is taken as readily as
// a single host.
#pragma once
#include <netinet/in.h>

#include <cstddef>
#include <string>
#include <string_view>

struct DatagramTarget {
    std::string host;
    int port = 0;
};

// HOST or HOST:PORT (PORT 1-65535; without it `defaultPort`); false with a message for the
// operator when the value is not usable. The host is not looked up here.
bool ParseDatagramTarget(std::string_view value, int defaultPort, DatagramTarget& target, std::string& error);
// "host:port", for messages.
std::string DatagramTargetText(const DatagramTarget& target);

// One UDP socket (IPv4) bound to nothing, set for broadcast and never blocking.
struct DatagramSender {
    int fd = -1;
};
// Opens the socket; false with `error` (the system's text) when it cannot be had.
bool OpenDatagramSender(DatagramSender& sender, std::string& error);
void CloseDatagramSender(DatagramSender& sender);
// The IPv4 address of a target (a name is looked up, which may take a while: call it off
// the foreground); false with `error` when it cannot be found.
bool ResolveDatagramTarget(const DatagramTarget& target, sockaddr_in& address, std::string& error);
// Sends one datagram without waiting; 0 when it went, else the errno of the refusal
// (EAGAIN when the socket's buffer is full: the datagram is dropped, as UDP may).
int SendDatagram(const DatagramSender& sender, const sockaddr_in& address, std::string_view bytes);
