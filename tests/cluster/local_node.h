// A DX cluster node of the tests' own: a TCP server on a free loopback port that plays a
// script on each connection it takes (the first script on the first connection, and so
// on), sending lines and prompts and reading what the client answers. Stopped with the
// test; nothing leaves the machine.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Waits (generously: the machine is shared) until `done` holds; false when it never did.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class NodeConnection {
public:
    explicit NodeConnection(int socketFd) : fd(socketFd) {}
    void Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return;
            done += static_cast<size_t>(sent);
        }
    }
    // The next line the client sent (without CR LF), raw bytes before it included; none
    // when nothing came within the wait.
    std::optional<std::string> ReadLine(int seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(left)) <= 0) continue;
            char bytes[512];
            ssize_t count = recv(fd, bytes, sizeof bytes, 0);
            if (count <= 0) {
                closed = count == 0;
                return std::nullopt;
            }
            pending.append(bytes, static_cast<size_t>(count));
        }
    }

    // Whether the client closed the connection (seen by a ReadLine).
    bool PeerClosed() const { return closed; }

private:
    int fd;
    std::string pending;
    bool closed = false;
};

class LocalNode {
public:
    using Script = std::function<void(NodeConnection&)>;

    explicit LocalNode(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
        listenFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listenFd, 4) == 0 &&
            getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        server = std::thread([this] { Serve(); });
    }
    LocalNode(const LocalNode&) = delete;
    LocalNode& operator=(const LocalNode&) = delete;
    ~LocalNode() { StopListening(); }

    int Port() const { return port_; }
    // Connections taken so far.
    int Accepted() const { return accepted.load(); }
    // Closes the listening socket once the running script ends: later connections are refused.
    void StopListening() {
        stop = true;
        if (server.joinable()) server.join();
        if (listenFd >= 0) close(listenFd);
        listenFd = -1;
    }

private:
    void Serve() {
        while (!stop) {
            pollfd watch{listenFd, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            int fd = accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            size_t index = static_cast<size_t>(accepted.fetch_add(1));
            NodeConnection connection(fd);
            if (index < scripts_.size()) scripts_[index](connection);
            else while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(fd);
        }
    }

    std::vector<Script> scripts_;
    int listenFd = -1;
    int port_ = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread server;
};

// A distinct skimmer spot line for each i: 17576 calls on 3400 frequencies all over 20 m
// (K1AAA..., never a call the tests log).
inline std::string FloodLine(int i) {
    char line[120];
    std::snprintf(line, sizeof line, "DX de SK%d-#: %d.%d K%d%c%c%c CW %d dB 25 WPM CQ 1200Z", i % 7,
                  14000 + i / 10 % 340, i % 10, i % 10, 'A' + i % 26, 'A' + i / 26 % 26, 'A' + i / 676 % 26,
                  i % 30);
    return line;
}

// A node that floods once the client has answered its login prompt: `burst` spots at
// once, then `perSecond` a second in bursts every 10 ms, until `stop`; `sent` counts them.
inline LocalNode::Script Flood(int perSecond, int burst, std::atomic<bool>& stop, std::atomic<int>& sent) {
    return [perSecond, burst, &stop, &sent](NodeConnection& c) {
        c.Send("login: ");
        if (!c.ReadLine()) return;
        std::string first;
        while (sent < burst) first += FloodLine(sent++) + "\r\n";
        c.Send(first);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; !stop; ++i) {
            next += std::chrono::milliseconds(10);
            std::string lines;
            for (int due = (i + 1) * perSecond / 100 - i * perSecond / 100; due > 0; --due)
                lines += FloodLine(sent++) + "\r\n";
            if (!lines.empty()) c.Send(lines);
            std::this_thread::sleep_until(next);
        }
    };
}
