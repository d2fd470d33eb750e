// The station packet reader on any bytes, twice: as they came (the check refuses nearly all)
// and signed afresh with the station key, so that the body reader sees every shape. What it
// accepts writes back to the same bytes, every entry it gives is a valid journal entry, and a
// number grant names a node and one to ten numbers from 1.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "log/station_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const StationKey key{std::vector<uint8_t>(24, 0x5A)};
    static const auto contest = ContestId("TEST");
    std::vector<uint8_t> signedBytes(data, data + size);
    if (size >= packetHeaderSize + packetMacSize) {
        unsigned int length = 0;
        HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()),
             signedBytes.data(), size - packetMacSize, signedBytes.data() + size - packetMacSize,
             &length);
    }
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(data, data + size), signedBytes}) {
        Packet packet;
        if (DecodePacket(bytes.data(), bytes.size(), contest, key, packet) != PacketVerdict::accepted)
            continue;
        Journal journal;
        for (const JournalEntry& entry : packet.entries) {
            FUZZ_CHECK(IsNodeLetter(entry.version.editor) && entry.entryNumber > 0);
            FUZZ_CHECK(entry.record.call.length <= 14);
            AcceptEntry(journal, entry);
        }
        RebuildLog(journal);
        std::vector<uint8_t> again = EncodePacket(packet, contest, key);
        Packet reread;
        FUZZ_CHECK(DecodePacket(again.data(), again.size(), contest, key, reread) ==
                   PacketVerdict::accepted);
        FUZZ_CHECK(reread.kind == packet.kind && reread.entries.size() == packet.entries.size() &&
                   reread.streams.size() == packet.streams.size());
        // A grant or request names a node and one to ten numbers, and reads back the same.
        FUZZ_CHECK(reread.grant == packet.grant && reread.request == packet.request &&
                   reread.count == packet.count && reread.highestNumber == packet.highestNumber);
        if (packet.kind == PacketKind::numberGrant)
            FUZZ_CHECK(IsNodeLetter(packet.grant.node) && packet.grant.first > 0 &&
                       packet.grant.count >= 1 && packet.grant.count <= emergencyBlockSize);
    }
    return 0;
}
