// The contact record (61 bytes, the same in memory and in the log file) and the in-memory
// log of numbered record slots with the entry position and the current band.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/short_string.h"

#pragma pack(push, 1)
struct QsoRecord {
    ShortString<4> number;      // slot number, right-aligned in 4 ("   7")
    ShortString<6> date;        // DDMMYY, stamped at completion
    ShortString<4> time;        // HHMM, stamped at completion
    ShortString<3> band;        // one of the six band texts
    ShortString<14> call;
    ShortString<3> rstSent;
    ShortString<3> rstRcvd;
    ShortString<4> nrr;         // number received, digits
    ShortString<3> mode;        // "CW"
    ShortString<6> multiplier;  // set only where the contact counts as a multiplier
    uint8_t points = 0;
};
#pragma pack(pop)
static_assert(sizeof(QsoRecord) == 61, "the log file's record is 61 bytes");

constexpr int qsoRecordSize = 61;
constexpr int maxLogCapacity = 3000;
constexpr int bandCount = 6;

struct QsoLog {
    uint16_t capacity = 0;
    std::vector<std::unique_ptr<QsoRecord>> slots;  // slots[n - 1] is record n
    uint16_t currentQso = 1;  // record on the entry line
    uint16_t nextQso = 1;     // the fresh record: logged contacts + 1
    uint8_t entryRow = 1;     // row 1..8 of the log window holding the entry line
    uint8_t currentBand = 4;  // BandIndex of new contacts (20 m)
};

extern QsoLog qsoLog;

// Creates the slots: capacity = free bytes / 100, at most 3000. With no figure given, the
// memory of a Linux machine is ample and the capacity is 3000.
void AllocateLog(uint64_t freeBytes = UINT64_MAX);
void FreeLog();
QsoRecord& RecordAt(int n);
std::string NumberText(int n);
std::string DisplayNumber(const QsoRecord& record);
std::string BandText(int band);
// Index 1..6 of the band text (its first 3 characters), 0 when it is none of them.
int BandOfText(std::string_view text);
// Blank record of slot n: its number and nothing else.
QsoRecord FreshRecord(int n);
