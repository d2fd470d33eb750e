// The station's other programs as the tests stand them up on loopback: a UDP listener that
// collects datagrams, and a score board that takes HTTP POSTs and answers, refuses or
// stalls. Each opens a free port of its own and is closed by the test.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Binds a socket of `type` to 127.0.0.1 on a free port; gives the port (0 on failure).
inline int BindLoopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

class UdpListener {
public:
    UdpListener() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int size = 4 << 20;  // room for a whole session's datagrams
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        port = BindLoopback(fd);
    }
    ~UdpListener() { close(fd); }
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    int Port() const { return port; }
    // Every datagram received so far, in order of arrival (read from the socket as asked).
    const std::vector<std::string>& Datagrams() {
        char buffer[65536];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
            received.emplace_back(buffer, static_cast<size_t>(got));
        return received;
    }

private:
    int fd = -1;
    int port = 0;
    std::vector<std::string> received;
};

// One request as the board read it.
struct BoardRequest {
    std::string method, path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class ScoreBoard {
public:
    enum class Behaviour { answer, stall };

    // Answers every request with `status` and `body`, or (stall) reads it and never answers.
    explicit ScoreBoard(Behaviour how, int answerStatus = 200, std::string body = "OK")
        : behaviour(how), status(answerStatus), answerBody(std::move(body)) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        port = BindLoopback(fd);
        listen(fd, 8);
        worker = std::thread([this] { Serve(); });
    }
    ~ScoreBoard() {
        stop = true;
        worker.join();
        for (int open : stalled) close(open);
        close(fd);
    }
    ScoreBoard(const ScoreBoard&) = delete;
    ScoreBoard& operator=(const ScoreBoard&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/post/"; }
    std::vector<BoardRequest> Requests() {
        std::lock_guard<std::mutex> hold(lock);
        return requests;
    }

private:
    Behaviour behaviour;
    int status;
    std::string answerBody;
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex lock;
    std::vector<BoardRequest> requests;
    std::vector<int> stalled;

    // Reads until the request's head and its Content-Length of body are in; false when
    // the client went or the board stops first.
    bool ReadRequest(int client, BoardRequest& request) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos, length = 0;
        while (!stop) {
            pollfd ready{client, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            data.append(buffer, static_cast<size_t>(got));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                std::string head = data.substr(0, headEnd);
                size_t lineEnd = head.find("\r\n");
                std::string first = head.substr(0, lineEnd);
                request.method = first.substr(0, first.find(' '));
                request.path = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
                for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
                    size_t next = head.find("\r\n", at + 2);
                    std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
                    size_t colon = line.find(':');
                    if (colon != std::string::npos) {
                        std::string name = line.substr(0, colon);
                        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                        request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
                    }
                    at = next;
                }
                if (request.headers.count("content-length")) length = std::stoul(request.headers["content-length"]);
            }
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) {
                request.body = data.substr(headEnd + 4, length);
                return true;
            }
        }
        return false;
    }

    void Serve() {
        while (!stop) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            int client = accept(fd, nullptr, nullptr);
            if (client < 0) continue;
            BoardRequest request;
            bool read = ReadRequest(client, request);
            if (read) {
                std::lock_guard<std::mutex> hold(lock);
                requests.push_back(request);
            }
            if (read && behaviour == Behaviour::answer) {
                std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + (status == 200 ? "OK" : "Refused") +
                                     "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                     std::to_string(answerBody.size()) + "\r\nConnection: close\r\n\r\n" + answerBody;
                send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                close(client);
            } else if (read) {
                stalled.push_back(client);  // held open and never answered
            } else {
                close(client);
            }
        }
    }
};

// A loopback port with nothing listening on it: a connection there is refused.
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = BindLoopback(fd);
    close(fd);
    return port;
}
