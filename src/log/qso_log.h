// The contact record (61 bytes, the same in memory and in the log file) and the in-memory
// log of numbered record slots with the entry position and the current band.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/short_string.h"

// The record of the .LOG file, 61 bytes, no header, record k (from 0) being QSO k + 1. Every
// text is a length byte followed by the field's characters (bytes past the length are not
// significant); the same bytes are the record in memory.
//
//   offset  bytes  field       characters
//    0       5     number      4, right-aligned ("   7"); the loader takes the slot's own
//    5       7     date        6, DDMMYY
//   12       5     time        4, HHMM
//   17       4     band        3, one of the six band texts
//   21      15     call        14
//   36       4     rstSent     3
//   40       4     rstRcvd     3
//   44       5     nrr         4, digits
//   49       4     mode        3, "CW"
//   53       7     multiplier  6
//   60       1     points      unsigned byte
#pragma pack(push, 1)
struct QsoRecord {
    ShortString<4> number;
    ShortString<6> date;        // stamped at completion
    ShortString<4> time;        // stamped at completion
    ShortString<3> band;
    ShortString<14> call;
    ShortString<3> rstSent;
    ShortString<3> rstRcvd;
    ShortString<4> nrr;         // number received
    ShortString<3> mode;
    ShortString<6> multiplier;  // set only where the contact counts as a multiplier
    uint8_t points = 0;
};
#pragma pack(pop)
static_assert(sizeof(QsoRecord) == 61, "the log file's record is 61 bytes");
static_assert(offsetof(QsoRecord, date) == 5 && offsetof(QsoRecord, time) == 12 &&
                  offsetof(QsoRecord, band) == 17 && offsetof(QsoRecord, call) == 21 &&
                  offsetof(QsoRecord, rstSent) == 36 && offsetof(QsoRecord, rstRcvd) == 40 &&
                  offsetof(QsoRecord, nrr) == 44 && offsetof(QsoRecord, mode) == 49 &&
                  offsetof(QsoRecord, multiplier) == 53 && offsetof(QsoRecord, points) == 60,
              "the fields stand at the offsets of the table above");

constexpr int qsoRecordSize = 61;
constexpr int maxLogCapacity = 3000;
constexpr int bandCount = 6;

struct QsoLog {
    uint16_t capacity = 0;
    // slots[n - 1] is record n. One more than `capacity`: record capacity + 1, without a
    // number, is the entry record once every slot is logged; the entry line shows it and
    // the editors work on it, but it is never logged.
    std::vector<std::unique_ptr<QsoRecord>> slots;
    uint16_t currentQso = 1;  // record on the entry line
    uint16_t nextQso = 1;     // the fresh record: logged contacts + 1
    uint8_t entryRow = 1;     // row 1..8 of the log window holding the entry line
    uint8_t currentBand = 4;  // BandIndex of new contacts (20 m)
};

extern QsoLog qsoLog;

// Creates the slots: capacity = free bytes / 100, at most 3000, and the entry record of a
// full log after them. With no figure given, the memory of a Linux machine is ample and
// the capacity is 3000.
void AllocateLog(uint64_t freeBytes = UINT64_MAX);
// Gives the slots back; capacity 0.
void FreeLog();
// Record n, 1 <= n <= capacity + 1 (the last being the entry record of a full log).
QsoRecord& RecordAt(int n);
// n right-aligned in 4 characters ("   7"), the record's stored number.
std::string NumberText(int n);
// The stored number as the log window shows it, its 2nd and 3rd blanks as zeros (" 007").
std::string DisplayNumber(const QsoRecord& record);
// The 3-character text of band 1..6 ("160", "80 " .. "10 "), empty for any other number.
std::string BandText(int band);
// Index 1..6 of the band text (its first 3 characters), 0 when it is none of them.
int BandOfText(std::string_view text);
// Blank record of slot n: its number and nothing else.
QsoRecord FreshRecord(int n);
