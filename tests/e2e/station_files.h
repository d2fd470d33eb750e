// What a computer of a station network left on its disk, read back for the end-to-end
// tests: the serial of each contact of its log file, and the entries of its serial ledger.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "log/qso_log.h"
#include "log/serial_ledger.h"

// The serial of each record of a log file, in its order (the network keeps the number sent
// in the record's number field; 0 for none).
inline std::vector<uint32_t> LoggedSerials(const std::string& log) {
    std::vector<uint32_t> serials;
    for (size_t at = 0; at + sizeof(QsoRecord) <= log.size(); at += sizeof(QsoRecord)) {
        QsoRecord record;
        std::memcpy(&record, log.data() + at, sizeof record);
        serials.push_back(SerialOfText(record.number.View()));
    }
    return serials;
}

// The whole, unbroken entries of a ledger file (NAME.SER), in their order.
inline std::vector<LedgerEntry> LedgerEntries(const std::string& ledger) {
    std::vector<LedgerEntry> entries;
    for (size_t at = 0; at + ledgerEntrySize <= ledger.size(); at += ledgerEntrySize) {
        LedgerEntry entry;
        if (DecodeLedgerEntry(reinterpret_cast<const uint8_t*>(ledger.data() + at), entry))
            entries.push_back(entry);
    }
    return entries;
}
