// The station network's socket, its receive thread and the foreground's filing of what came.
//
// Shared between the receive thread and the foreground, behind `shared.lock`: the inbox of
// checked packets, the packet counts, and the summary the foreground last published. The
// socket is shared too; a datagram send is one system call, safe from both threads.
#include "app/station_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "contest/rules.h"
#include "log/journal_file.h"
#include "log/log_file.h"
#include "log/log_window.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "log/station_packets.h"
#include "panels/statistics.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/news.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/layout.h"
#include "app/log_load.h"

StationNetSettings stationNetSettings;

namespace {

struct Shared {
    std::mutex lock;
    std::vector<Packet> inbox;
    PacketCounts counts;
    Packet summary;  // the foreground's latest, sent by the thread every second
    std::vector<JournalEntry> again;  // this node's newest entries, to be sent once more
    int64_t againAtUs = 0;            // when
};

// A new entry goes at once and once more this much later: a datagram lost on the way
// (a tenth of them on a poor link) then costs this wait, not a summary's and a fill's.
constexpr int64_t sendAgainAfterUs = 100'000;

struct Net {
    bool on = false;
    int socket = -1;
    sockaddr_in broadcast{};
    StationKey key;
    std::array<char, 8> contest{};
    uint64_t runMark = 0;
    int64_t startedUs = 0;
    Journal journal;
    JournalFile file;
    std::vector<ContactKey> slotContacts;   // the contact of each logged slot
    std::vector<Version> slotVersions;      // the version the slot shows
    uint32_t ownContacts = 0;               // the highest contact sequence of this node
    bool logChanged = false;
    std::map<char, StationPeer> peers;
    std::map<char, int64_t> lastFillAskUs;
    std::map<char, uint32_t> lastFillTo;      // the end of the range last asked for
    std::map<char, uint32_t> advertisedHigh;  // highest entry of each stream a peer holds
    std::map<char, char> advertisedBy;        // the peer that said so
    std::string refusal;                      // another computer runs as this node
    std::thread receiver;
    std::atomic<bool> stopping{false};
};

Net net;
Shared shared;

int64_t NowUs() { return MonotonicMicros(); }

void Send(const Packet& packet) {
    std::vector<uint8_t> bytes = EncodePacket(packet, net.contest, net.key);
    ::sendto(net.socket, bytes.data(), bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&net.broadcast), sizeof net.broadcast);
}

Packet Header(PacketKind kind) {
    Packet packet;
    packet.kind = kind;
    packet.sender = stationNetSettings.node;
    packet.runMark = net.runMark;
    return packet;
}

void SendEntries(const std::vector<JournalEntry>& entries) {
    for (size_t at = 0; at < entries.size(); at += entriesPerPacket) {
        Packet packet = Header(PacketKind::entries);
        size_t end = std::min(entries.size(), at + entriesPerPacket);
        packet.entries.assign(entries.begin() + static_cast<long>(at), entries.begin() + static_cast<long>(end));
        Send(packet);
    }
}

// The summary the thread sends: this node's streams, counter and clock.
void PublishSummary() {
    Packet summary = Header(PacketKind::summary);
    summary.lamport = net.journal.lamport;
    for (char node = firstNode; node <= lastNode; ++node)
        if (uint32_t high = ContiguousHigh(net.journal, node)) summary.streams.push_back({node, high});
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.summary = summary;
}

void SendSummaryNow() {
    Packet summary;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        summary = shared.summary;
    }
    summary.clockMs = ProgramClockMicros() / 1000;
    summary.uptimeMs = static_cast<uint32_t>((NowUs() - net.startedUs) / 1000);
    Send(summary);
}

void ReceiveLoop() {
    uint8_t buffer[2048];
    int64_t nextSummaryUs = 0;
    while (!net.stopping.load()) {
        int64_t now = NowUs();
        if (now >= nextSummaryUs) {
            SendSummaryNow();
            nextSummaryUs = now + 1'000'000;
            PostNews();  // the status line's ages and counts move on
        }
        std::vector<JournalEntry> again;
        int64_t dueUs = nextSummaryUs;
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            if (!shared.again.empty() && now >= shared.againAtUs) again.swap(shared.again);
            if (!shared.again.empty()) dueUs = std::min(dueUs, shared.againAtUs);
        }
        SendEntries(again);
        pollfd wait{net.socket, POLLIN, 0};
        int waitMs = static_cast<int>(std::clamp<int64_t>((dueUs - now) / 1000, 1, 100));
        if (::poll(&wait, 1, waitMs) <= 0) continue;
        bool posted = false;
        for (;;) {
            ssize_t got = ::recv(net.socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got < 0) break;
            Packet packet;
            PacketVerdict verdict = DecodePacket(buffer, static_cast<size_t>(got), net.contest, net.key, packet);
            std::lock_guard<std::mutex> hold(shared.lock);
            if (verdict == PacketVerdict::accepted &&
                packet.sender == stationNetSettings.node && packet.runMark == net.runMark)
                continue;  // this node's own broadcast, heard back
            shared.counts.Count(verdict);
            if (verdict == PacketVerdict::accepted) {
                shared.inbox.push_back(std::move(packet));
                posted = true;
            }
        }
        if (posted) PostNews();
    }
}

// Files entries that came from anywhere but this node's own writing: new ones are synced
// to the journal file before they count.
void FileEntries(const std::vector<JournalEntry>& entries) {
    std::vector<JournalEntry> added;
    for (const JournalEntry& entry : entries) {
        Acceptance result = AcceptEntry(net.journal, entry);
        if (result == Acceptance::Added) added.push_back(entry);
        if (result == Acceptance::Conflict && entry.version.editor == stationNetSettings.node)
            net.refusal = std::string("another computer has written as node ") +
                          stationNetSettings.node;
    }
    if (added.empty()) return;
    AppendJournalEntries(net.file, added);
    net.logChanged = true;
}

// Asks for what this node misses of each stream, of the peer that last said it holds the
// most of it: one peer per stream, at most every 300 ms, up to 100 packets a time. Asked
// again as soon as the whole reply has been filed, so a node far behind catches up without
// waiting for the next summary.
void AskMissing() {
    int64_t now = NowUs();
    for (const auto& [editor, high] : net.advertisedHigh) {
        uint32_t held = ContiguousHigh(net.journal, editor);
        if (high <= held) continue;
        auto& asked = net.lastFillAskUs[editor];
        if (asked != 0 && now - asked < 300'000 && held < net.lastFillTo[editor]) continue;
        asked = now;
        Packet fill = Header(PacketKind::fillRequest);
        fill.asked = net.advertisedBy[editor];
        fill.stream = editor;
        fill.from = held + 1;
        fill.to = std::min<uint32_t>(high, held + 100 * entriesPerPacket);
        net.lastFillTo[editor] = fill.to;
        Send(fill);
    }
}

void NoteStreams(const Packet& summary) {
    for (const StreamHigh& stream : summary.streams)
        if (stream.high >= net.advertisedHigh[stream.editor]) {
            net.advertisedHigh[stream.editor] = stream.high;
            net.advertisedBy[stream.editor] = summary.sender;
        }
}

void Handle(const Packet& packet) {
    if (packet.sender == stationNetSettings.node) {
        // Another computer runs with this letter: the one started later gives way.
        if (packet.kind == PacketKind::summary &&
            packet.uptimeMs >= static_cast<uint32_t>((NowUs() - net.startedUs) / 1000))
            net.refusal = std::string("another computer already runs as node ") +
                          stationNetSettings.node;
        return;
    }
    switch (packet.kind) {
        case PacketKind::summary: {
            StationPeer& peer = net.peers[packet.sender];
            peer.node = packet.sender;
            peer.offsetMs = packet.clockMs - ProgramClockMicros() / 1000;
            peer.lastHeardMs = NowUs() / 1000;
            NoteStreams(packet);
            break;
        }
        case PacketKind::fillRequest:
            if (packet.asked == stationNetSettings.node)
                SendEntries(StreamEntries(net.journal, packet.stream, packet.from, packet.to));
            break;
        case PacketKind::entries: FileEntries(packet.entries); break;
    }
}

void TakeInbox() {
    std::vector<Packet> packets;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        packets.swap(shared.inbox);
    }
    for (const Packet& packet : packets) Handle(packet);
    if (!packets.empty()) {
        AskMissing();
        PublishSummary();
    }
    if (!net.refusal.empty()) throw RunTimeError{"run the station network", "", 0, net.refusal};
}

// What names a contact whatever its number and score: date, time, band, call, number received.
std::string ContactName(const QsoRecord& record) {
    return record.date.Text() + "|" + record.time.Text() + "|" + record.band.Text() + "|" +
           record.call.Text() + "|" + record.nrr.Text();
}

// The log's slots from the journal: the entry record kept on the fresh line after them, and
// each contact's frequency (kept by slot) following its contact to its new slot. The entry
// line is left to the caller.
void RebuildSlots() {
    std::vector<RebuiltContact> log = RebuildLog(net.journal);
    std::map<std::string, uint32_t> frequencies;
    for (int n = 1; n < qsoLog.nextQso; ++n)
        if (uint32_t hz = QsoFrequency(n)) frequencies[ContactName(RecordAt(n))] = hz;
    QsoRecord fresh = RecordAt(qsoLog.nextQso);
    size_t count = std::min<size_t>(log.size(), qsoLog.capacity);
    net.slotContacts.clear();
    net.slotVersions.clear();
    for (size_t i = 0; i < count; ++i) {
        RecordAt(static_cast<int>(i + 1)) = log[i].record;
        auto known = frequencies.find(ContactName(log[i].record));
        SetQsoFrequency(static_cast<int>(i + 1), known == frequencies.end() ? 0 : known->second);
        net.slotContacts.push_back(log[i].contact);
        net.slotVersions.push_back(log[i].version);
    }
    qsoLog.nextQso = static_cast<uint16_t>(count + 1);
    fresh.number.Set(NumberText(qsoLog.nextQso));
    RecordAt(qsoLog.nextQso) = fresh;
    net.logChanged = false;
}

// The contacts of NAME.LOG that the journal's log lacks become this node's own: all of
// them for a journal still empty, and those logged without the network since.
void AdoptLogFile(const std::string& contest) {
    if (!FileExists(contest + ".LOG")) return;
    std::set<std::string> known;
    for (const RebuiltContact& contact : RebuildLog(net.journal)) known.insert(ContactName(contact.record));
    LoadLogFile();
    std::vector<JournalEntry> own;
    for (int n = 1; n < qsoLog.nextQso; ++n)
        if (!known.contains(ContactName(RecordAt(n))))
            own.push_back(LogEntry(net.journal, stationNetSettings.node, ++net.ownContacts, RecordAt(n)));
    AppendJournalEntries(net.file, own);
}

void OpenSocket() {
    net.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (net.socket < 0) throw RunTimeError{"open the station network's socket", "", errno, ""};
    int yes = 1;
    ::setsockopt(net.socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(net.socket, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    ::setsockopt(net.socket, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    int buffer = 4 << 20;
    ::setsockopt(net.socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(stationNetSettings.port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(net.socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw RunTimeError{"take the station network's port " + std::to_string(stationNetSettings.port),
                           "", errno, ""};
    net.broadcast.sin_family = AF_INET;
    net.broadcast.sin_port = htons(stationNetSettings.port);
    ::inet_pton(AF_INET, stationNetSettings.broadcast.c_str(), &net.broadcast.sin_addr);
}

}  // namespace

bool StationNetOn() { return net.on; }

std::string CheckStationNetSettings(const StationNetSettings& settings) {
    if (settings.node == 0) {
        if (!settings.keyFile.empty() || settings.primary != 0)
            return "--net-key and --net-primary need --node";
        return {};
    }
    if (!IsNodeLetter(settings.node)) return "--node wants one letter A to H";
    if (settings.primary != 0 && !IsNodeLetter(settings.primary))
        return "--net-primary wants one letter A to H";
    if (settings.keyFile.empty()) return "--node needs the station key: --net-key FILE";
    in_addr address{};
    if (::inet_pton(AF_INET, settings.broadcast.c_str(), &address) != 1)
        return "--net-broadcast wants an IPv4 address, not '" + settings.broadcast + "'";
    StationKey key;
    std::string refusal = LoadStationKey(settings.keyFile, key);
    return refusal.empty() ? std::string() : "--net-key: " + refusal;
}

// The number sent changes from contact to contact: the station sends serials (a station
// outside OK/OM under the 2024 rules), which the network does not hand out across the
// station; two computers would send the same serial.
static bool SendsSerials() {
    const Rules& rules = CurrentRules();
    return rules.sentNumber && rules.sentNumber(1) != rules.sentNumber(2);
}

void StartStationNet(const std::string& contest) {
    if (SendsSerials())
        throw RunTimeError{"start the station network", "", 0,
                           "this station sends serial numbers, which the station network does not "
                           "yet hand out (two computers would send one twice); run it without --node"};
    // Nothing of an earlier run in this process stays.
    net.journal = Journal{};
    net.slotContacts.clear();
    net.slotVersions.clear();
    net.ownContacts = 0;
    net.logChanged = false;
    net.peers.clear();
    net.lastFillAskUs.clear();
    net.lastFillTo.clear();
    net.advertisedHigh.clear();
    net.advertisedBy.clear();
    net.refusal.clear();
    net.stopping.store(false);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.inbox.clear();
        shared.counts = PacketCounts{};
        shared.again.clear();
    }
    std::string refusal = LoadStationKey(stationNetSettings.keyFile, net.key);
    if (!refusal.empty()) throw RunTimeError{"read the station key", stationNetSettings.keyFile, 0, refusal};
    net.contest = ContestId(contest);
    std::random_device seed;
    net.runMark = (static_cast<uint64_t>(seed()) << 32) | seed();
    net.startedUs = NowUs();
    net.file = JournalFile{JournalFileName(contest)};
    LoadJournalFile(net.file, net.journal);
    for (const JournalEntry& entry : net.journal.entries)
        if (entry.contact.origin == stationNetSettings.node)
            net.ownContacts = std::max(net.ownContacts, entry.contact.sequence);
    AdoptLogFile(contest);
    OpenSocket();
    PublishSummary();
    net.on = true;
    net.receiver = std::thread(ReceiveLoop);
    // A moment to hear the station: another computer with this letter, and this node's own
    // entries held elsewhere (a computer restored with this letter) before it writes more.
    int64_t until = NowUs() + 1'500'000;
    while (NowUs() < until ||
           (ContiguousHigh(net.journal, stationNetSettings.node) <
                net.advertisedHigh[stationNetSettings.node] && NowUs() < until + 5'000'000)) {
        TakeInbox();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ContiguousHigh(net.journal, stationNetSettings.node) < net.advertisedHigh[stationNetSettings.node])
        throw RunTimeError{"run the station network", "", 0,
                           std::string("the station holds entries of node ") + stationNetSettings.node +
                               " that did not arrive; not started"};
    for (const JournalEntry& entry : net.journal.entries)
        if (entry.contact.origin == stationNetSettings.node)
            net.ownContacts = std::max(net.ownContacts, entry.contact.sequence);
    RebuildSlots();
    qsoLog.currentQso = static_cast<uint16_t>(qsoLog.nextQso - 1);  // as the log loader leaves it
    RescoreLog();
    RewriteLogFile();
}

void StopStationNet() {
    if (!net.on) return;
    net.stopping.store(true);
    if (net.receiver.joinable()) net.receiver.join();
    ::close(net.socket);
    net.socket = -1;
    net.on = false;
}

void StationRecordWritten(int n) {
    if (!net.on) return;
    const QsoRecord& record = RecordAt(n);
    std::vector<JournalEntry> written;
    if (n <= static_cast<int>(net.slotContacts.size())) {
        ContactKey contact = net.slotContacts[n - 1];
        const ContactState* forked = nullptr;
        std::vector<ContactState> states = ContactStates(net.journal);
        for (const ContactState& state : states)
            if (state.contact == contact && state.forkOpen) forked = &state;
        if (forked && !record.call.Empty()) {
            // The operator's correction of a forked contact resolves the fork: the record
            // as corrected goes over every version that stood apart.
            written = ResolveEntries(net.journal, stationNetSettings.node, *forked, record);
        } else {
            // A logged contact whose call the operator emptied is wiped: a tombstone, and
            // the contact leaves the log on every computer.
            written.push_back(EditEntry(net.journal, stationNetSettings.node, contact,
                                        net.slotVersions[n - 1], record, record.call.Empty()));
        }
        net.slotVersions[n - 1] = written.back().version;
    } else {
        written.push_back(LogEntry(net.journal, stationNetSettings.node, ++net.ownContacts, record));
        net.slotContacts.push_back(written.back().contact);
        net.slotVersions.push_back(written.back().version);
    }
    AppendJournalEntries(net.file, written);
    SendEntries(written);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (shared.again.empty()) shared.againAtUs = NowUs() + sendAgainAfterUs;
        shared.again.insert(shared.again.end(), written.begin(), written.end());
    }
    PublishSummary();
    net.logChanged = true;  // its place in the station's order is set by the rebuild
}

bool StationContactOf(int slot, char& origin, uint32_t& sequence) {
    if (!net.on || slot < 1 || slot > static_cast<int>(net.slotContacts.size())) return false;
    origin = net.slotContacts[static_cast<size_t>(slot - 1)].origin;
    sequence = net.slotContacts[static_cast<size_t>(slot - 1)].sequence;
    return true;
}

// The status line on the log frame's bottom edge, drawn into the cells alone (the window,
// colours and cursor of the editor stay as they are).
static void ShowStationStatus() {
    std::string text = " " + StationStatusText(StationStatusNow()) + " ";
    text.resize(stationStatusWidth, '\xCD');  // the frame's double line goes on
    Cell cells[stationStatusWidth];
    for (int i = 0; i < stationStatusWidth; ++i)
        cells[i] = Cell{static_cast<uint8_t>(text[static_cast<size_t>(i)]), 0x2F};
    WriteCellRun(stationStatusColumn - 1, stationStatusRow - 1, stationStatusWidth, cells);
}

uint16_t StationNews(const FieldEdit& edit) {
    if (!net.on) return 0;
    TakeInbox();
    ShowStationStatus();
    bool emptyFreshCall = edit.kind == FieldKind::call && qsoLog.currentQso == qsoLog.nextQso &&
                          edit.text.empty();
    return net.logChanged && emptyFreshCall ? keyStationLog : 0;
}

void ApplyStationLog() {
    // Only while the entry line stands on the fresh record: a correction of an earlier
    // contact in progress keeps the log as it stands until the operator is back.
    if (!net.on || !net.logChanged || qsoLog.currentQso != qsoLog.nextQso) return;
    RebuildSlots();
    RescoreLog();
    RewriteLogFile();
    JumpToLast();
    ShowStatistics(qsoLog.nextQso - 1);
    UseLogWindow();
    ShowStationStatus();
}

StationStatus StationStatusNow() {
    StationStatus status;
    for (const auto& [node, peer] : net.peers) status.peers.push_back(peer);
    for (const ContactState& state : ContactStates(net.journal)) {
        if (!state.forkOpen) continue;
        ++status.forksOpen;
        for (size_t slot = 0; slot < net.slotContacts.size(); ++slot)
            if (net.slotContacts[slot] == state.contact &&
                (status.firstFork == 0 || static_cast<int>(slot + 1) < status.firstFork))
                status.firstFork = static_cast<int>(slot + 1);
    }
    std::lock_guard<std::mutex> hold(shared.lock);
    status.dropped = shared.counts.Dropped();
    return status;
}

// "+0.2s", "-3.0s": tenths of a second.
static std::string OffsetText(int64_t ms) {
    int64_t tenths = (ms >= 0 ? ms + 50 : ms - 50) / 100;
    std::string sign = tenths < 0 ? "-" : "+";
    int64_t magnitude = tenths < 0 ? -tenths : tenths;
    return sign + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10) + "s";
}

std::string StationStatusText(const StationStatus& status) {
    std::string text = std::string("NODE ") + stationNetSettings.node + " PEERS";
    int64_t now = NowUs() / 1000;
    // Offsets from the primary when one is named and heard (this node's own among them),
    // else from this computer's clock.
    int64_t base = 0;
    bool primaryHeard = false;
    char primary = stationNetSettings.primary;
    for (const StationPeer& peer : status.peers)
        if (peer.node == primary && now - peer.lastHeardMs <= 5000) {
            base = peer.offsetMs;
            primaryHeard = true;
        }
    for (const StationPeer& peer : status.peers) {
        text += " " + std::string(1, peer.node);
        if (now - peer.lastHeardMs > 5000) text += "(LOST)";
        else text += OffsetText(peer.offsetMs - base);
    }
    if (primaryHeard)
        text += " " + std::string(1, stationNetSettings.node) + OffsetText(-base);
    if (status.peers.empty()) text += " NONE";
    text += " FORKS " + std::to_string(status.forksOpen);
    if (status.firstFork) text += " (#" + std::to_string(status.firstFork) + ")";
    if (status.dropped) text += " DROPPED " + std::to_string(status.dropped);
    return text;
}
