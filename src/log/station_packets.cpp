// Writing and checking the station's datagrams.
#include "log/station_packets.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

// Turns a Packet into the bytes of one datagram and back. EncodePacket writes a 23-byte header, a
// body that depends on the kind, and an HMAC over both; DecodePacket checks the frame and the HMAC
// before it reads the body, so the two switches must keep the same fields in the same order.
// ContestId makes the header's contest field, cut or blank-padded to eight characters in capitals,
// and LoadStationKey supplies the key.
std::array<char, 8> ContestId(const std::string& contest) {
    std::array<char, 8> id;
    id.fill(' ');
    for (size_t i = 0; i < id.size() && i < contest.size(); ++i)
        id[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(contest[i])));
    return id;
}

// Writes the low bytes of the value, lowest first, as Reader::Get expects them: 300 in two bytes
// becomes 2C 01.
static void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

static std::array<uint8_t, packetMacSize> Mac(const StationKey& key, const uint8_t* bytes,
                                              size_t size) {
    std::array<uint8_t, packetMacSize> mac{};
    unsigned int length = 0;
    // HMAC with SHA-256 writes 32 bytes into the array, so packetMacSize must leave room for them.
    HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()), bytes, size,
         mac.data(), &length);
    return mac;
}

std::vector<uint8_t> EncodePacket(const Packet& packet, const std::array<char, 8>& contest,
                                  const StationKey& key) {
    std::vector<uint8_t> out;
    out.reserve(maxPacketSize);
    for (uint8_t byte : {uint8_t{'V'}, uint8_t{'N'}, stationProtocol, static_cast<uint8_t>(packet.kind)})
        out.push_back(byte);
    for (char c : contest) out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(packet.sender));
    Put(out, packet.runMark, 8);
    // These two bytes stand at offsets 21 and 22, after 4 bytes of mark, version and kind, 8 of
    // contest, 1 of sender and 8 of run mark.
    Put(out, 0, 2);  // body length, set below
    switch (packet.kind) {
        case PacketKind::summary:
            Put(out, static_cast<uint64_t>(packet.clockMs), 8);
            Put(out, packet.lamport, 8);
            Put(out, packet.uptimeMs, 4);
            Put(out, packet.epoch, 4);
            out.push_back(static_cast<uint8_t>(packet.primary));
            Put(out, packet.epochFirst, 4);
            Put(out, packet.highestNumber, 4);
            out.push_back(static_cast<uint8_t>(packet.streams.size()));
            for (const StreamHigh& stream : packet.streams) {
                out.push_back(static_cast<uint8_t>(stream.editor));
                Put(out, stream.high, 4);
            }
            break;
        case PacketKind::fillRequest:
            out.push_back(static_cast<uint8_t>(packet.asked));
            out.push_back(static_cast<uint8_t>(packet.stream));
            Put(out, packet.from, 4);
            Put(out, packet.to, 4);
            break;
        case PacketKind::numberRequest:
            out.push_back(static_cast<uint8_t>(packet.asked));
            Put(out, packet.request, 4);
            out.push_back(static_cast<uint8_t>(packet.want));
            out.push_back(packet.count);
            break;
        case PacketKind::numberGrant:
            out.push_back(static_cast<uint8_t>(packet.grant.node));
            Put(out, packet.grant.request, 4);
            Put(out, packet.grant.epoch, 4);
            out.push_back(static_cast<uint8_t>(packet.grant.want));
            Put(out, packet.grant.first, 4);
            out.push_back(packet.grant.count);
            break;
        case PacketKind::entries:
            out.push_back(static_cast<uint8_t>(packet.entries.size()));
            for (const JournalEntry& entry : packet.entries) {
                size_t at = out.size();
                out.resize(at + journalEntrySize);
                // The address is taken after the resize, which may have moved the buffer.
                EncodeEntry(entry, out.data() + at);
            }
            break;
    }
    size_t body = out.size() - packetHeaderSize;
    out[21] = static_cast<uint8_t>(body);
    out[22] = static_cast<uint8_t>(body >> 8);
    // Computed after the length is filled in, so that the header's final bytes are covered.
    auto mac = Mac(key, out.data(), out.size());
    out.insert(out.end(), mac.begin(), mac.end());
    return out;
}

namespace {
// Reads the body from front to back; any read past its end marks it short.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    // Once set it stays set, so a case can read all its fields and leave the test to the end of
    // DecodePacket.
    bool shortBody = false;
    uint64_t Get(int bytes) {
        // Comparing the bytes left keeps the pointer inside the body. A short read moves to the
        // end, so the reads after it fail as well and give 0.
        if (end - at < bytes) {
            shortBody = true;
            at = end;
            return 0;
        }
        uint64_t value = 0;
        // Goes from the last byte to the first because the lowest comes first: 2C 01 gives 1, then
        // 0x012C, which is 300.
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
        at += bytes;
        return value;
    }
};
}  // namespace

// One number or a block, and one to ten of them.
static bool NumbersOfAWant(uint8_t want, uint8_t count) {
    // Tested on the raw bytes, before the caller casts want to its enum. The count's range is the
    // one GrantFor clamps to; it is not tied to the want.
    return (want == static_cast<uint8_t>(NumberWant::one) || want == static_cast<uint8_t>(NumberWant::block)) &&
           count >= 1 && count <= emergencyBlockSize;
}

PacketVerdict DecodePacket(const uint8_t* bytes, size_t size, const std::array<char, 8>& contest,
                           const StationKey& key, Packet& packet) {
    // The size comes first: it makes the fixed header offsets and the HMAC at the end readable.
    if (size < packetHeaderSize + packetMacSize || size > maxPacketSize || bytes[0] != 'V' ||
        bytes[1] != 'N')
        return PacketVerdict::garbled;
    // Judged before the length and the HMAC, so a datagram of another version is counted as such
    // and not as garbled or wrongly keyed.
    if (bytes[2] != stationProtocol) return PacketVerdict::wrongVersion;
    size_t body = bytes[21] | (static_cast<size_t>(bytes[22]) << 8);
    // The stated body must fill the datagram exactly; the bounds of the reader below rest on this.
    if (packetHeaderSize + body + packetMacSize != size) return PacketVerdict::garbled;
    auto mac = Mac(key, bytes, size - packetMacSize);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, which memcmp does not promise.
    if (CRYPTO_memcmp(mac.data(), bytes + size - packetMacSize, packetMacSize) != 0)
        return PacketVerdict::wrongKey;
    // Comes after the HMAC, so wrongContest is reported only for a datagram made with this key.
    if (std::memcmp(bytes + 4, contest.data(), contest.size()) != 0)
        return PacketVerdict::wrongContest;

    // Fields gather in a local packet, and the caller's is assigned only when every check has
    // passed.
    Packet read;
    read.kind = static_cast<PacketKind>(bytes[3]);
    read.sender = static_cast<char>(bytes[12]);
    // The run mark is always these eight header bytes, so this reader cannot run short.
    Reader header{bytes + 13, bytes + 21};
    read.runMark = header.Get(8);
    if (!IsNodeLetter(read.sender)) return PacketVerdict::garbled;
    Reader in{bytes + packetHeaderSize, bytes + packetHeaderSize + body};
    switch (read.kind) {
        case PacketKind::summary: {
            read.clockMs = static_cast<int64_t>(in.Get(8));
            read.lamport = in.Get(8);
            read.uptimeMs = static_cast<uint32_t>(in.Get(4));
            read.epoch = static_cast<uint32_t>(in.Get(4));
            read.primary = static_cast<char>(in.Get(1));
            read.epochFirst = static_cast<uint32_t>(in.Get(4));
            read.highestNumber = static_cast<uint32_t>(in.Get(4));
            // Zero is allowed for a sender that knows no primary, the value a SerialBook starts
            // with.
            if (read.primary != 0 && !IsNodeLetter(read.primary)) return PacketVerdict::garbled;
            size_t count = in.Get(1);
            if (count > nodeCount) return PacketVerdict::garbled;
            for (size_t i = 0; i < count; ++i) {
                // The braces matter: they evaluate from left to right, so the editor is read
                // before its number. Parentheses would leave the order open.
                StreamHigh stream{static_cast<char>(in.Get(1)), static_cast<uint32_t>(in.Get(4))};
                if (!IsNodeLetter(stream.editor)) return PacketVerdict::garbled;
                read.streams.push_back(stream);
            }
            break;
        }
        case PacketKind::fillRequest:
            read.asked = static_cast<char>(in.Get(1));
            read.stream = static_cast<char>(in.Get(1));
            read.from = static_cast<uint32_t>(in.Get(4));
            read.to = static_cast<uint32_t>(in.Get(4));
            // The range must start at 1 or above and may be a single entry, with from equal to to.
            if (!IsNodeLetter(read.asked) || !IsNodeLetter(read.stream) || read.from == 0 ||
                read.from > read.to)
                return PacketVerdict::garbled;
            break;
        case PacketKind::numberRequest: {
            read.asked = static_cast<char>(in.Get(1));
            read.request = static_cast<uint32_t>(in.Get(4));
            uint8_t want = static_cast<uint8_t>(in.Get(1));
            read.count = static_cast<uint8_t>(in.Get(1));
            if (!IsNodeLetter(read.asked) || !NumbersOfAWant(want, read.count)) return PacketVerdict::garbled;
            read.want = static_cast<NumberWant>(want);
            break;
        }
        case PacketKind::numberGrant: {
            LedgerEntry& grant = read.grant;
            // The kind is not sent; setting it here makes the grant a complete ledger entry.
            grant.kind = LedgerKind::granted;
            grant.node = static_cast<char>(in.Get(1));
            grant.request = static_cast<uint32_t>(in.Get(4));
            grant.epoch = static_cast<uint32_t>(in.Get(4));
            uint8_t want = static_cast<uint8_t>(in.Get(1));
            grant.first = static_cast<uint32_t>(in.Get(4));
            grant.count = static_cast<uint8_t>(in.Get(1));
            // No grant starts at 0, since GrantFor begins one above the highest number.
            if (!IsNodeLetter(grant.node) || !NumbersOfAWant(want, grant.count) || grant.first == 0)
                return PacketVerdict::garbled;
            grant.want = static_cast<NumberWant>(want);
            break;
        }
        case PacketKind::entries: {
            size_t count = in.Get(1);
            if (count == 0 || count > entriesPerPacket) return PacketVerdict::garbled;
            for (size_t i = 0; i < count && !in.shortBody; ++i) {
                // DecodeEntry gets only a pointer and no length, so the room for a whole entry is
                // checked here.
                if (static_cast<size_t>(in.end - in.at) < journalEntrySize) {
                    in.shortBody = true;
                    break;
                }
                JournalEntry entry;
                // One bad entry refuses the whole datagram, including the entries already read.
                if (!DecodeEntry(in.at, entry)) return PacketVerdict::garbled;
                in.at += journalEntrySize;
                read.entries.push_back(entry);
            }
            break;
        }
        default:
            return PacketVerdict::garbled;
    }
    // The body must be used up exactly: missing bytes and bytes left over are both refused.
    if (in.shortBody || in.at != in.end) return PacketVerdict::garbled;
    packet = std::move(read);
    return PacketVerdict::accepted;
}

void PacketCounts::Count(PacketVerdict verdict) {
    switch (verdict) {
        case PacketVerdict::accepted: ++accepted; break;
        case PacketVerdict::garbled: ++garbled; break;
        case PacketVerdict::wrongVersion: ++wrongVersion; break;
        case PacketVerdict::wrongKey: ++wrongKey; break;
        case PacketVerdict::wrongContest: ++wrongContest; break;
    }
}

// Returns an empty text on success and otherwise the reason for the operator; the key is replaced
// only on success.
std::string LoadStationKey(const std::string& path, StationKey& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return path + ": " + std::strerror(errno);
    struct stat info {};
    std::string refusal;
    // Asking about the open descriptor, not the path, ties the checks to the very file that is
    // read below.
    if (::fstat(fd, &info) != 0) {
        refusal = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        refusal = path + " is no regular file";
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // A single permission bit for group or others is enough: mode 640 is refused, 600 and 400
        // pass.
        refusal = path + " is open to others than its owner (chmod 600 it)";
    } else {
        std::vector<uint8_t> bytes;
        uint8_t buffer[512];
        ssize_t got;
        // The bytes are kept raw, so a line end at the close of the file is part of the key and
        // must be the same on every computer. Reading stops once 4096 bytes are held.
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() < 4096)
            bytes.insert(bytes.end(), buffer, buffer + got);
        // The error is turned into text before close, which could change errno.
        if (got < 0) refusal = path + ": " + std::strerror(errno);
        else if (bytes.size() < 16) refusal = path + " holds fewer than 16 bytes of key";
        else key.bytes = std::move(bytes);
    }
    ::close(fd);
    return refusal;
}
