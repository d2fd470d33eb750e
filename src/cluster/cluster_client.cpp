// The cluster client's threads. Each node's thread runs
//
//   connect --ok--> session (read, log in, send) --drop--> lost: pause, pause doubled
//      ^  \--fail--> lost: pause, pause doubled ----------------------/  |
//      +-----------------------------------------------------------------+
//
// The pause starts at firstRetryMs and doubles after every failed or dropped attempt up to
// longestRetryMs; a session that reached the login starts the next pause from the first
// again. Every wait is a poll that also watches the node's wake descriptor, so a stop or a
// queued command ends it at once.
//
// The shared state lives in one record that the threads hold a share of: a thread that
// is still resolving a host name when the run ends is left to finish by itself.
#include "cluster/cluster_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "cluster/telnet.h"
#include "platform/clock.h"
#include "platform/news.h"

ClusterSettings clusterSettings;

bool ParseClusterValue(std::string_view value, ClusterNode& node, std::string& error) {
    node = ClusterNode{};
    // An IPv6 address stands in brackets ("[::1]:7300"); any other colon ends the host.
    size_t hostEnd = value.starts_with('[') ? value.find(']') : 0;
    if (hostEnd == std::string_view::npos) {
        error = "--cluster: '" + std::string(value) + "' lacks its closing ']'";
        return false;
    }
    size_t colon = value.find(':', hostEnd);
    if (hostEnd > 0 && hostEnd + 1 < value.size() && colon != hostEnd + 1) {
        error = "--cluster wants [ADDRESS]:PORT, not '" + std::string(value) + "'";
        return false;
    }
    std::string_view host = colon == std::string_view::npos ? value : value.substr(0, colon);
    if (hostEnd > 0) host = value.substr(1, hostEnd - 1);
    if (colon != std::string_view::npos) {
        std::string_view port = value.substr(colon + 1);
        int number = 0;
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port) {
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) number = number * 10 + (c - '0');
        }
        if (!digits || number < 1 || number > 65535) {
            error = "--cluster: '" + std::string(port) + "' is no port number (1-65535)";
            return false;
        }
        node.port = number;
    }
    if (host.empty()) {
        error = "--cluster wants HOST[:PORT], e.g. dxc.example.net:7300";
        return false;
    }
    node.host = host;
    return true;
}

namespace {

struct NodeState {
    ClusterNodeStatus status;
    std::deque<std::string> outbox;  // command lines waiting to be sent
    int wakeFd = -1;                 // eventfd: stop or a queued command
};

struct Shared {
    ClusterSettings settings;
    std::mutex lock;  // guards everything below
    bool stop = false;
    SpotStore store;
    std::deque<std::string> lines;
    std::vector<NodeState> nodes;
    uint64_t linesRead = 0;
    uint64_t bytesDropped = 0;
    int64_t lastNewsMs = 0;
    bool newsHeld = false;  // spots arrived since the last news
    size_t running = 0;     // threads not finished yet
    std::condition_variable finished;
};

std::shared_ptr<Shared> shared;
std::vector<std::thread> threads;

// The threads' own waits run on the steady clock, never on the program's (which a test may
// hold still); only a spot's age is reckoned on the program's monotonic clock.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Wake(int fd) {
    uint64_t one = 1;
    if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

void DrainWake(int fd) {
    uint64_t count = 0;
    (void)!read(fd, &count, sizeof count);
}

bool Stopping(Shared& s) {
    std::lock_guard hold(s.lock);
    return s.stop;
}

// Waits up to ms for the wake descriptor; true when the client is stopping.
bool PauseOrStop(Shared& s, int wakeFd, int ms) {
    int64_t until = SteadyMs() + ms;
    for (;;) {
        if (Stopping(s)) return true;
        int64_t left = until - SteadyMs();
        if (left <= 0) return false;
        pollfd watch{wakeFd, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(std::min<int64_t>(left, 1000))) > 0) DrainWake(wakeFd);
    }
}

void SetLink(Shared& s, size_t index, ClusterLink link, int retryMs) {
    std::lock_guard hold(s.lock);
    ClusterNodeStatus& status = s.nodes[index].status;
    status.link = link;
    status.retryMs = retryMs;
    if (link == ClusterLink::connecting) ++status.attempts;
    if (link == ClusterLink::connected) ++status.connections;
}

// A link that dies without a word (a router's table forgets it, the network goes away)
// would leave the session waiting for ever: the kernel probes an idle connection after a
// minute and gives it up after three unanswered probes 10 s apart, and the drop then
// opens it again as any other.
void KeepAlive(int fd) {
    int on = 1, idleSeconds = 60, probeSeconds = 10, probes = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &probeSeconds, sizeof probeSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// A connected socket to the node, or -1; gives up when stopping (checked each second).
int Connect(Shared& s, const ClusterNode& node, int wakeFd) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(node.port);
    if (getaddrinfo(node.host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int connected = -1;
    for (addrinfo* a = found; a && connected < 0 && !Stopping(s); a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = fd;
            break;
        }
        if (errno == EINPROGRESS) {
            for (int waited = 0; waited < 10 && !Stopping(s); ++waited) {
                pollfd watch[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
                if (poll(watch, 2, 1000) <= 0) continue;
                if (watch[1].revents & POLLIN) DrainWake(wakeFd);
                if (watch[0].revents) {
                    int failure = 0;
                    socklen_t size = sizeof failure;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size);
                    if (failure == 0) connected = fd;
                    break;
                }
            }
        }
        if (connected != fd) close(fd);
    }
    freeaddrinfo(found);
    if (connected >= 0) KeepAlive(connected);
    return connected;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!lowered.empty() && lowered.back() == ' ') lowered.pop_back();
    return lowered;
}

bool AsksForCall(const std::string& lowered) {
    return lowered.find("login:") != std::string::npos || lowered.find("call:") != std::string::npos ||
           lowered.find("callsign:") != std::string::npos;
}

// The login of one session: the call when asked, the password when asked, then the
// commands once the node greets (or 3 s after the call, for a node that says nothing).
struct Login {
    bool callSent = false;
    bool passwordSent = false;
    bool commandsSent = false;
    int64_t callSentMs = 0;
};

constexpr int commandsAfterMs = 3000;
constexpr int agesNewsMs = 30'000;

void Answer(Shared& s, Login& login, const std::string& text, std::string& out) {
    std::string lowered = Lowered(text);
    if (!login.callSent && AsksForCall(lowered)) {
        out += s.settings.loginCall + "\r\n";
        login.callSent = true;
        login.callSentMs = SteadyMs();
    } else if (login.callSent && !login.passwordSent && lowered.find("password:") != std::string::npos) {
        out += s.settings.password + "\r\n";
        login.passwordSent = true;
    } else if (login.callSent && !login.commandsSent &&
               (lowered.find("hello") != std::string::npos ||
                lowered.find("welcome") != std::string::npos ||
                (!lowered.empty() && lowered.back() == '>'))) {
        for (const std::string& command : s.settings.commands) out += command + "\r\n";
        login.commandsSent = true;
    }
}

// Takes the session's complete lines: spots into the store, every line into the list.
void TakeLines(Shared& s, std::vector<std::string>& lines, const TelnetInput& input,
               uint64_t& droppedSeen, uint64_t& overLongSeen) {
    std::vector<std::pair<SpotLineKind, Spot>> parsed(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        parsed[i].first = ParseSpotLine(lines[i], parsed[i].second);
    const int64_t now = ClusterNowSeconds();
    std::lock_guard hold(s.lock);
    s.bytesDropped += input.droppedBytes - droppedSeen;
    droppedSeen = input.droppedBytes;
    s.store.counts.badLines += input.overLongLines - overLongSeen;
    overLongSeen = input.overLongLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        ++s.linesRead;
        switch (parsed[i].first) {
            case SpotLineKind::spot: AddSpot(s.store, parsed[i].second, now); break;
            case SpotLineKind::other: break;
            default: ++s.store.counts.badLines; break;
        }
        if (lines[i].size() > 79) lines[i].resize(79);
        s.lines.push_back(std::move(lines[i]));
        if (s.lines.size() > clusterLinesKept) s.lines.pop_front();
    }
    // News of spots for the band map, of any line for the cluster window.
    s.newsHeld = true;
    lines.clear();
}

// News for the foreground, at most every clusterNewsMs; gives the ms until held news is
// due (-1: none held).
int FlushNews(Shared& s) {
    int64_t now = SteadyMs();
    bool post = false;
    int dueMs = -1;
    {
        std::lock_guard hold(s.lock);
        int64_t since = now - s.lastNewsMs;
        // Spots age even when none arrive: the band map hears of it now and then.
        if (!s.newsHeld && since >= agesNewsMs && !s.store.spots.empty()) s.newsHeld = true;
        if (!s.newsHeld) return -1;
        if (since >= clusterNewsMs) {
            s.newsHeld = false;
            s.lastNewsMs = now;
            post = true;
        } else {
            dueMs = static_cast<int>(clusterNewsMs - since);
        }
    }
    if (post) PostNews();
    return dueMs;
}

bool SendAll(int fd, std::string& out) {
    while (!out.empty()) {
        ssize_t sent = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // later
        if (sent <= 0) return errno == EINTR;
        out.erase(0, static_cast<size_t>(sent));
    }
    return true;
}

// One session on a connected socket until the node drops it or the client stops; true
// when the login got as far as the call.
bool RunSession(Shared& s, size_t index, int fd, int wakeFd) {
    TelnetInput input;
    Login login;
    std::string out;
    std::vector<std::string> lines;
    uint64_t droppedSeen = 0, overLongSeen = 0;
    for (;;) {
        {
            std::lock_guard hold(s.lock);
            if (s.stop) break;
            if (login.callSent) {
                for (std::string& command : s.nodes[index].outbox) out += command + "\r\n";
            }
            if (login.callSent) s.nodes[index].outbox.clear();
        }
        if (login.callSent && !login.commandsSent &&
            SteadyMs() - login.callSentMs >= commandsAfterMs) {
            for (const std::string& command : s.settings.commands) out += command + "\r\n";
            login.commandsSent = true;
        }
        if (!SendAll(fd, out)) break;
        int timeout = 1000;
        int newsDue = FlushNews(s);
        if (newsDue >= 0) timeout = std::min(timeout, newsDue);
        pollfd watch[2] = {{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0},
                           {wakeFd, POLLIN, 0}};
        if (poll(watch, 2, timeout) < 0 && errno != EINTR) break;
        if (watch[1].revents & POLLIN) DrainWake(wakeFd);
        if (!(watch[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char bytes[4096];
        ssize_t count = recv(fd, bytes, sizeof bytes, 0);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count <= 0) break;
        FeedTelnet(input, std::string_view(bytes, static_cast<size_t>(count)), longestClusterLine,
                   lines, out);
        for (const std::string& line : lines) Answer(s, login, line, out);
        // A prompt comes without its line end: once answered it counts as a line of its own.
        if (!input.partial.empty()) {
            size_t before = out.size();
            Answer(s, login, input.partial, out);
            if (out.size() != before) lines.push_back(std::exchange(input.partial, std::string()));
        }
        if (!lines.empty()) TakeLines(s, lines, input, droppedSeen, overLongSeen);
    }
    FlushNews(s);
    return login.callSent;
}

void RunNode(std::shared_ptr<Shared> s, size_t index) {
    const ClusterNode node = s->settings.nodes[index];
    const int wakeFd = s->nodes[index].wakeFd;
    int retryMs = s->settings.firstRetryMs;
    while (!Stopping(*s)) {
        SetLink(*s, index, ClusterLink::connecting, 0);
        int fd = Connect(*s, node, wakeFd);
        if (fd >= 0) {
            SetLink(*s, index, ClusterLink::connected, 0);
            PostNews();
            if (RunSession(*s, index, fd, wakeFd)) retryMs = s->settings.firstRetryMs;
            close(fd);
        }
        if (Stopping(*s)) break;
        SetLink(*s, index, ClusterLink::lost, retryMs);
        PostNews();
        if (PauseOrStop(*s, wakeFd, retryMs)) break;
        retryMs = std::min(retryMs * 2, s->settings.longestRetryMs);
    }
    std::lock_guard hold(s->lock);
    --s->running;
    s->finished.notify_all();
}

}  // namespace

int64_t ClusterNowSeconds() { return MonotonicMicros() / 1'000'000; }

void StartCluster(const ClusterSettings& settings) {
    if (settings.nodes.empty() || shared) return;
    shared = std::make_shared<Shared>();
    shared->settings = settings;
    shared->store.capacity = settings.capacity;
    shared->store.skimmerMaxAgeSeconds = settings.skimmerMaxAgeMinutes * 60;
    shared->store.humanMaxAgeSeconds = settings.humanMaxAgeMinutes * 60;
    shared->nodes.resize(settings.nodes.size());
    for (size_t i = 0; i < settings.nodes.size(); ++i) {
        shared->nodes[i].status.name = settings.nodes[i].host + ":" + std::to_string(settings.nodes[i].port);
        shared->nodes[i].wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    shared->running = settings.nodes.size();
    for (size_t i = 0; i < settings.nodes.size(); ++i) threads.emplace_back(RunNode, shared, i);
}

// How long the end of a run waits for a thread still resolving a host name.
constexpr auto clusterStopWait = std::chrono::seconds(3);

void StopCluster() {
    if (!shared) return;
    bool allFinished = false;
    {
        std::unique_lock hold(shared->lock);
        shared->stop = true;
        for (NodeState& node : shared->nodes) Wake(node.wakeFd);
        allFinished = shared->finished.wait_for(hold, clusterStopWait, [] { return shared->running == 0; });
    }
    for (std::thread& thread : threads) {
        if (allFinished)
            thread.join();
        else
            thread.detach();  // it holds its own share of the state and ends by itself
    }
    threads.clear();
    if (allFinished)
        for (NodeState& node : shared->nodes) close(node.wakeFd);
    shared.reset();
}

bool ClusterInUse() { return shared != nullptr; }

std::vector<StoredSpot> ClusterSpotsOnBand(int band) {
    if (!shared) return {};
    std::lock_guard hold(shared->lock);
    AgeOutSpots(shared->store, ClusterNowSeconds());
    return SpotsOnBand(shared->store, band);
}

int ClusterSpotAgeMinutes(const StoredSpot& spot) { return SpotAgeMinutes(spot, ClusterNowSeconds()); }

std::vector<std::string> ClusterLastLines(size_t count) {
    if (!shared) return {};
    std::lock_guard hold(shared->lock);
    size_t first = shared->lines.size() > count ? shared->lines.size() - count : 0;
    return {shared->lines.begin() + static_cast<std::ptrdiff_t>(first), shared->lines.end()};
}

// Whether the command posts a spot: its first word is "dx".
static bool PostsASpot(std::string_view command) {
    size_t start = command.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    std::string first = Lowered(command.substr(start, command.find(' ', start) - start));
    return first == "dx";
}

bool SendClusterCommand(std::string_view command) {
    if (!shared) return false;
    std::lock_guard hold(shared->lock);
    const bool once = PostsASpot(command);
    bool queued = false;
    for (NodeState& node : shared->nodes) {
        if (node.status.link != ClusterLink::connected || (once && queued)) continue;
        node.outbox.emplace_back(command);
        Wake(node.wakeFd);
        queued = true;
    }
    return queued;
}

ClusterStatus ReadClusterStatus() {
    ClusterStatus status;
    if (!shared) return status;
    std::lock_guard hold(shared->lock);
    for (const NodeState& node : shared->nodes) status.nodes.push_back(node.status);
    status.counts = shared->store.counts;
    status.linesRead = shared->linesRead;
    status.bytesDropped = shared->bytesDropped;
    status.spotsHeld = shared->store.spots.size();
    return status;
}
