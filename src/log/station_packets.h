// The datagrams the computers of one station exchange over the LAN. Every packet carries
// the protocol version, the contest it belongs to, the sender's node letter and run mark,
// and ends in an HMAC-SHA256 (OpenSSL) over everything before it with the station's shared
// key; anything that fails a check is dropped and counted by its reason.
//
//   offset bytes
//    0      2   "VN"
//    2      1   protocol version (stationProtocol)
//    3      1   kind: 1 summary, 2 fill request, 3 entries, 4 number request, 5 number grant
//    4      8   contest id: the contest's name, upper case, blank padded
//   12      1   sender node (A..H)
//   13      8   sender's run mark (random at each start: two computers with one letter
//               are told apart by it)
//   21      2   body length
//   23      n   body
//   23+n   32   HMAC-SHA256 of bytes 0 .. 22+n
//
// Bodies: a summary is the sender's wall clock (ms since 1970, UTC, its time adjustment
// included), its Lamport counter, how long it has run (ms), the number server it follows
// (epoch, node) and the highest serial number it knows given out, and (editor, highest
// contiguous entry) for each stream it holds; a fill request names the node asked, a stream
// and a range of it; entries are a count and that many journal entries (log/journal.h
// bytes), a new one or a fill reply; a number request names the server asked, the asker's
// request id, one number or a block, and how many; a grant names the grantee, its request
// id, the server's epoch, one or block, the first number and how many (log/serial_ledger.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "log/journal.h"
#include "log/serial_ledger.h"

constexpr uint8_t stationProtocol = 2;
constexpr size_t packetHeaderSize = 23;
constexpr size_t packetMacSize = 32;
// Entries per packet: a datagram stays under the 1500-byte Ethernet frame.
constexpr size_t entriesPerPacket = 14;
constexpr size_t maxPacketSize = packetHeaderSize + 1 + entriesPerPacket * journalEntrySize +
                                 packetMacSize;

enum class PacketKind : uint8_t { summary = 1, fillRequest = 2, entries = 3, numberRequest = 4,
                                  numberGrant = 5 };

struct StreamHigh {
    char editor = 0;
    uint32_t high = 0;
};

struct Packet {
    PacketKind kind = PacketKind::summary;
    char sender = 0;
    uint64_t runMark = 0;
    // summary
    int64_t clockMs = 0;
    uint64_t lamport = 0;
    uint32_t uptimeMs = 0;  // how long the sender has run: of two with one letter, the
                            // later started gives way
    uint32_t epoch = 0;         // the number server followed: its epoch and node
    char primary = 0;
    uint32_t epochFirst = 0;    // the first number of that epoch
    uint32_t highestNumber = 0;
    std::vector<StreamHigh> streams;
    // number request (asked: the server)
    uint32_t request = 0;
    NumberWant want = NumberWant::one;
    uint8_t count = 0;
    // number grant: the server's ledger entry (node: the grantee)
    LedgerEntry grant;
    // fill request
    char asked = 0;
    char stream = 0;
    uint32_t from = 0, to = 0;
    // entries
    std::vector<JournalEntry> entries;
};

struct StationKey {
    std::vector<uint8_t> bytes;
};

// The contest id of the header: the name upper-cased, cut or blank-padded to 8.
std::array<char, 8> ContestId(const std::string& contest);

std::vector<uint8_t> EncodePacket(const Packet& packet, const std::array<char, 8>& contest,
                                  const StationKey& key);

enum class PacketVerdict { accepted, garbled, wrongVersion, wrongKey, wrongContest };
// Checks and reads one datagram; only an accepted verdict fills `packet`.
PacketVerdict DecodePacket(const uint8_t* bytes, size_t size, const std::array<char, 8>& contest,
                           const StationKey& key, Packet& packet);

struct PacketCounts {
    long accepted = 0, garbled = 0, wrongVersion = 0, wrongKey = 0, wrongContest = 0;
    void Count(PacketVerdict verdict);
    long Dropped() const { return garbled + wrongVersion + wrongKey + wrongContest; }
};

// Reads the station key file. Gives the reason it is refused, empty when it is taken: a file
// that is missing, readable or writable by anyone but its owner, or shorter than 16 bytes.
std::string LoadStationKey(const std::string& path, StationKey& key);
