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
#include "log/serial_ledger.h"
#include "log/station_packets.h"
#include "panels/statistics.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/news.h"
#include "platform/platform.h"
#include "keyer/keyer.h"
#include "platform/console.h"
#include "platform/video.h"
#include "screen/layout.h"
#include "screen/windows.h"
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
    // The serial numbers, for a station that sends them.
    bool serials = false;
    SerialLedger ledger;
    SerialBook book;
    bool serving = false;                     // past the start-up listen: the server answers
    int64_t primaryHeardUs = 0;
    uint32_t nextRequest = 0;
    uint32_t pendingRequest = 0;              // the request asked and not answered yet
    NumberWant pendingWant = NumberWant::one;
    uint8_t pendingCount = 0;
    int64_t pendingSentUs = 0;
    uint32_t freshSerial = 0;                 // the number used for the contact at hand
    std::vector<std::string> slotNumbers;     // the serial each logged slot was sent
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
    if (net.serials) {
        summary.epoch = net.book.epoch;
        summary.primary = net.book.primary;
        summary.epochFirst = net.book.epochFirst;
        summary.highestNumber = net.book.highest;
    }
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
        if (result == Acceptance::Added && net.serials) NoteNumberSeen(net.book, SerialOfText(entry.record.number.View()));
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

// ---- Serial numbers ------------------------------------------------------------------------

bool ServesNumbers() { return net.serials && net.book.primary == stationNetSettings.node; }

// The server is heard: this node is it, or its summary came within the last three seconds
// (one a second, so a lost one or two do not count as gone).
bool ServerHeard() {
    return ServesNumbers() || (net.primaryHeardUs != 0 && NowUs() - net.primaryHeardUs < 3'000'000);
}

// The server's own grant to itself, written before its numbers are used.
void GrantToSelf(NumberWant want, uint8_t count) {
    bool fresh = false;
    LedgerEntry grant = GrantFor(net.book, stationNetSettings.node, ++net.nextRequest, want, count, fresh);
    WriteLedgerEntry(net.ledger, net.book, grant);
    // The station hears of the numbers at once: a promotion after this server is gone
    // starts above them.
    PublishSummary();
    SendSummaryNow();
}

// Keeps the next number for a contact and a whole emergency block in hand: asked of the
// server ahead of need, one request at a time, asked again every 250 ms until answered.
void AskNumbers() {
    if (!net.serials || !net.serving) return;
    if (ServesNumbers()) {
        if (net.book.held.empty()) GrantToSelf(NumberWant::one, 1);
        if (uint8_t shortfall = BlockShortfall(net.book)) GrantToSelf(NumberWant::block, shortfall);
        return;
    }
    if (!ServerHeard()) return;
    int64_t now = NowUs();
    if (net.pendingRequest == 0) {
        if (!net.book.held.empty() && BlockShortfall(net.book) == 0) return;
        net.pendingRequest = ++net.nextRequest;
        net.pendingWant = net.book.held.empty() ? NumberWant::one : NumberWant::block;
        net.pendingCount = net.book.held.empty() ? 1 : BlockShortfall(net.book);
    } else if (now - net.pendingSentUs < 250'000) {
        return;
    }
    Packet ask = Header(PacketKind::numberRequest);
    ask.asked = net.book.primary;
    ask.request = net.pendingRequest;
    ask.want = net.pendingWant;
    ask.count = net.pendingCount;
    net.pendingSentUs = now;
    Send(ask);
}

void HandleNumberRequest(const Packet& packet) {
    if (!net.serving || !ServesNumbers() || packet.asked != stationNetSettings.node) return;
    bool fresh = false;
    LedgerEntry grant = GrantFor(net.book, packet.sender, packet.request, packet.want, packet.count, fresh);
    if (fresh) WriteLedgerEntry(net.ledger, net.book, grant);  // on the disk before it is sent
    Packet answer = Header(PacketKind::numberGrant);
    answer.grant = grant;
    Send(answer);
}

void HandleNumberGrant(const Packet& packet) {
    const LedgerEntry& grant = packet.grant;
    NoteNumberSeen(net.book, grant.first + grant.count - 1);
    if (grant.node != stationNetSettings.node || grant.request != net.pendingRequest ||
        packet.sender != net.book.primary)
        return;
    // The grant becomes this node's lease, named by the server that gave it.
    LedgerEntry lease = grant;
    lease.kind = LedgerKind::leased;
    lease.node = packet.sender;
    WriteLedgerEntry(net.ledger, net.book, lease);
    net.pendingRequest = 0;
}

// A summary's view of the numbers: a newer primary is followed (and kept in the ledger, so
// that a restart does not serve under an older one), its highest number noted.
void NoteNumberView(const Packet& summary) {
    if (!net.serials) return;
    NoteNumberSeen(net.book, summary.highestNumber);
    if (NewerPrimary(net.book, summary.epoch, summary.primary)) {
        LedgerEntry followed;
        followed.kind = LedgerKind::primary;
        followed.node = summary.primary;
        followed.epoch = summary.epoch;
        followed.first = summary.epochFirst;
        WriteLedgerEntry(net.ledger, net.book, followed);
        net.pendingRequest = 0;  // an answer of the old server is no longer taken
        net.primaryHeardUs = 0;
        stationNetSettings.primary = summary.primary;
    }
    if (summary.sender == net.book.primary) net.primaryHeardUs = NowUs();
}

// A serial as the record's number field holds it ("  57"); empty for none (0).
std::string SerialText(uint32_t serial) { return serial ? NumberText(static_cast<int>(serial)) : std::string(); }

// The number the fresh contact will send, as its number field shows it: the one already
// keyed, else the next in hand, else (the server not heard) the block's next; empty when
// there is none.
std::string UpcomingSerialText() {
    if (net.freshSerial) return SerialText(net.freshSerial);
    if (!net.book.held.empty()) return SerialText(*net.book.held.begin());
    if (!ServerHeard() && !net.book.block.empty()) return SerialText(*net.book.block.begin());
    return {};
}

void TakeInbox();

// The fresh contact's number: used (written to the ledger) before anything keys it. The
// next in hand, else asked of the server and waited for (0.7 s at most), else while the
// server is not heard the block's next. 0: no number to be had.
uint32_t ReserveSerial() {
    if (net.freshSerial) return net.freshSerial;
    AskNumbers();
    for (int64_t until = NowUs() + 700'000;
         net.book.held.empty() && ServerHeard() && NowUs() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TakeInbox();
        AskNumbers();
    }
    uint32_t number = !net.book.held.empty() ? *net.book.held.begin()
                      : !net.book.block.empty() ? *net.book.block.begin()
                                                : 0;
    if (number == 0) return 0;
    LedgerEntry used;
    used.kind = LedgerKind::used;
    used.node = stationNetSettings.node;
    used.first = number;
    WriteLedgerEntry(net.ledger, net.book, used);
    net.freshSerial = number;
    AskNumbers();
    return number;
}

// The fresh record shows the number it will send, and so does the entry line's number
// cell while it stands on that record (drawn over whatever is edited: its window and
// cursor stay).
void ShowFreshNumber() {
    if (!net.serials) return;
    std::string text = UpcomingSerialText();
    QsoRecord& fresh = RecordAt(qsoLog.nextQso);
    if (fresh.number == text) return;
    fresh.number.Set(text);
    if (qsoLog.currentQso != qsoLog.nextQso) return;
    ConsoleState before = console;
    UseLogWindow();
    MoveCursor(numberColumn, qsoLog.entryRow);
    std::string cell = DisplayNumber(fresh);
    cell.resize(4, ' ');
    WriteText(cell);
    console = before;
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
            NoteNumberView(packet);
            break;
        }
        case PacketKind::numberRequest: HandleNumberRequest(packet); break;
        case PacketKind::numberGrant: HandleNumberGrant(packet); break;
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
    AskNumbers();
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
    net.slotNumbers.clear();
    for (size_t i = 0; i < count; ++i) {
        RecordAt(static_cast<int>(i + 1)) = log[i].record;
        // A contact's serial is the number it was sent, whatever its place in the log.
        if (net.serials) RecordAt(static_cast<int>(i + 1)).number.Set(log[i].storedNumber);
        net.slotNumbers.push_back(log[i].storedNumber);
        auto known = frequencies.find(ContactName(log[i].record));
        SetQsoFrequency(static_cast<int>(i + 1), known == frequencies.end() ? 0 : known->second);
        net.slotContacts.push_back(log[i].contact);
        net.slotVersions.push_back(log[i].version);
    }
    qsoLog.nextQso = static_cast<uint16_t>(count + 1);
    fresh.number.Set(net.serials ? std::string() : NumberText(qsoLog.nextQso));
    RecordAt(qsoLog.nextQso) = fresh;
    if (net.serials) ShowFreshNumber();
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
// outside OK/OM under the 2024 rules), handed out across the station by the number server.
// The contest's rules give a multi-operator entry one sequence of serials, not one per
// transmitter, so every computer of the station draws from the one server.
static bool SendsSerials() {
    const Rules& rules = CurrentRules();
    return rules.sentNumber && rules.sentNumber(1) != rules.sentNumber(2);
}

void StartStationNet(const std::string& contest) {
    net.serials = SendsSerials();
    if (net.serials && stationNetSettings.primary == 0)
        throw RunTimeError{"start the station network", "", 0,
                           "this station sends serial numbers: name the computer that hands them out "
                           "with --net-primary (the same letter on every computer)"};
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
    net.slotNumbers.clear();
    net.book = SerialBook{};
    net.book.self = stationNetSettings.node;
    net.book.primary = stationNetSettings.primary;
    net.serving = false;
    net.primaryHeardUs = 0;
    net.pendingRequest = 0;
    net.freshSerial = 0;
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
    net.nextRequest = seed();
    net.startedUs = NowUs();
    net.file = JournalFile{JournalFileName(contest)};
    LoadJournalFile(net.file, net.journal);
    for (const JournalEntry& entry : net.journal.entries)
        if (entry.contact.origin == stationNetSettings.node)
            net.ownContacts = std::max(net.ownContacts, entry.contact.sequence);
    AdoptLogFile(contest);
    if (net.serials) {
        // Every number this computer took part in handing out, and every serial the station's
        // contacts were sent (a number used and never logged stays used: it is burnt).
        net.ledger = SerialLedger{SerialLedgerName(contest)};
        LoadSerialLedger(net.ledger, net.book);
        for (const JournalEntry& entry : net.journal.entries)
            NoteNumberSeen(net.book, SerialOfText(entry.record.number.View()));
        serialsInRecords = true;
    }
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
    net.serving = true;
    AskNumbers();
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
    net.serials = false;
    serialsInRecords = false;
}

void StationRecordWritten(int n) {
    if (!net.on) return;
    QsoRecord& record = RecordAt(n);
    std::vector<JournalEntry> written;
    bool logged = n <= static_cast<int>(net.slotContacts.size());
    if (net.serials) {
        record.number.Set(StationSerialFor(n));
        if (!logged) net.freshSerial = 0;  // the next contact takes another
    }
    if (logged) {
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
        net.slotNumbers.push_back(record.number.Text());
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
    if (net.serials && !logged && n + 1 <= qsoLog.capacity + 1) {
        // The next fresh record shows the number it will send when its turn starts (the
        // entry line still stands on this one, which the log counts from the next step on).
        RecordAt(n + 1).number.Set(UpcomingSerialText());
    }
}

bool StationSerialsOn() { return net.on && net.serials; }

std::string StationSerialFor(int n) {
    if (n <= static_cast<int>(net.slotNumbers.size())) return net.slotNumbers[static_cast<size_t>(n - 1)];
    uint32_t serial = ReserveSerial();
    if (serial == 0) SayOnMessageBar("Logged with no serial number");
    return SerialText(serial);
}

bool StationReadyToKey(uint8_t scanCode) {
    if (!StationSerialsOn() || qsoLog.currentQso != qsoLog.nextQso || !MessageKeysSerial(scanCode))
        return true;
    if (ReserveSerial() == 0) {
        SayOnMessageBar("No serial: server gone, block used");
        return false;
    }
    ShowFreshNumber();  // the number just taken
    NoteContactNumber(RecordAt(qsoLog.nextQso).number.View());
    return true;
}

void StationEntryWiped() {
    if (!StationSerialsOn() || net.freshSerial == 0) return;
    net.freshSerial = 0;  // keyed for a contact that was not logged: burnt
    ShowFreshNumber();
}

bool StationCommand(std::string_view text) {
    if (!net.on || text != "PRIMARY") return false;
    if (ServesNumbers() || (!net.serials && stationNetSettings.primary == stationNetSettings.node)) {
        SayOnMessageBar(std::string("Node ") + stationNetSettings.node + " is the primary already");
        return true;
    }
    if (net.serials && ServerHeard()) {
        SayOnMessageBar(std::string("Node ") + net.book.primary + " is heard: not promoted");
        return true;
    }
    if (!net.serials) {
        // Without serials the primary is only the clock the offsets are shown from.
        stationNetSettings.primary = stationNetSettings.node;
        SayOnMessageBar(std::string("Node ") + stationNetSettings.node + " is the primary now");
        return true;
    }
    LedgerEntry promotion = PromotionEntry(net.book);
    WriteLedgerEntry(net.ledger, net.book, promotion);
    stationNetSettings.primary = stationNetSettings.node;
    net.pendingRequest = 0;
    AskNumbers();
    PublishSummary();
    SendSummaryNow();
    ShowFreshNumber();
    SayOnMessageBar(std::string("Node ") + stationNetSettings.node + " primary: serials from " +
             std::to_string(promotion.first));
    return true;
}

bool StationContactOf(int slot, char& origin, uint32_t& sequence) {
    int logged = static_cast<int>(net.slotContacts.size());
    if (!net.on || slot < 1 || slot > logged + 1) return false;
    ContactKey contact = slot <= logged ? net.slotContacts[static_cast<size_t>(slot - 1)]
                                        : ContactKey{stationNetSettings.node, net.ownContacts + 1};
    origin = contact.origin;
    sequence = contact.sequence;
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
    ShowFreshNumber();  // the server lost or back: the number the contact will send
    // In the fresh contact's call field, typed or not: the call the operator is typing is
    // checked against the station's log as it is now (the typed text stays on the fresh
    // record through the rebuild, the cursor at its end). Once the call is checked the
    // contact is under way, and the log waits for its end.
    bool freshCall = edit.kind == FieldKind::call && qsoLog.currentQso == qsoLog.nextQso;
    return net.logChanged && freshCall ? keyStationLog : 0;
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
    if (net.serials) {
        if (ServerHeard()) status.numbers = "SERVER";
        else if (!net.book.block.empty()) status.numbers = "BLOCK " + std::to_string(net.book.block.size());
        else status.numbers = "NONE";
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
    std::string text = std::string("NODE ") + stationNetSettings.node;
    if (!status.numbers.empty()) text += " NR " + status.numbers;
    text += " PEERS";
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
