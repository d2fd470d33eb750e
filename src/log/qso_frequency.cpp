// The contacts' frequencies and their side file.
//
// NAME.FRQ holds one entry of 39 bytes for each record of NAME.LOG, entry k (from 0) for
// QSO k + 1, at offset k * 39. An entry is one CR LF text line in code page 437:
//
//   offset  bytes  content
//   0       10     the frequency in Hz, ten decimal digits with leading zeros
//                  ("0014025000"); all zeros when it is not known
//   10      1      a space
//   11      6      the record's date as stored (DDMMYY), blanks after a shorter one
//   17      1      a space
//   18      4      the record's time (HHMM), blanks after a shorter one
//   22      1      a space
//   23      14     the record's call, blanks after it
//   37      2      CR LF
//
// Date, time and call tie the entry to its contact: an entry whose date, time or call is
// not the record's (a side file left from another log of the same name) is not believed.
// An entry is written and synced at its place whenever its record is (a completed contact),
// after the record, and the file is replaced whole at quit with the log. A missing file, a
// file that ends early or a damaged entry leaves the frequency unknown.
#include "log/qso_frequency.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "log/contest_files.h"
#include "log/qso_log.h"
#include "platform/files.h"

static std::array<uint32_t, maxLogCapacity + 1> frequencies{};  // [n]: QSO n, Hz

static const BandEdges bandEdges[bandCount + 1] = {
    {0, 0},
    {1'800'000, 2'000'000},   {3'500'000, 4'000'000},   {7'000'000, 7'300'000},
    {14'000'000, 14'350'000}, {21'000'000, 21'450'000}, {28'000'000, 29'700'000},
};

BandEdges EdgesOfBand(int band) { return band >= 1 && band <= bandCount ? bandEdges[band] : bandEdges[0]; }

int BandOfFrequency(uint64_t hz) {
    for (int band = 1; band <= bandCount; ++band)
        if (hz >= bandEdges[band].lowHz && hz <= bandEdges[band].highHz) return band;
    return 0;
}

static bool InLog(int n) { return n >= 1 && n <= maxLogCapacity; }

uint32_t QsoFrequency(int n) { return InLog(n) ? frequencies[static_cast<size_t>(n)] : 0; }

void SetQsoFrequency(int n, uint32_t hz) {
    if (InLog(n)) frequencies[static_cast<size_t>(n)] = hz;
}

uint32_t QsoFrequencyInItsBand(int n) {
    uint32_t hz = QsoFrequency(n);
    if (hz == 0 || n > qsoLog.capacity) return 0;
    int band = BandOfText(RecordAt(n).band.View());
    return band != 0 && BandOfFrequency(hz) == band ? hz : 0;
}

void ClearQsoFrequencies() { frequencies.fill(0); }

std::string FrequencyFileName() { return contestName + ".FRQ"; }

static std::string Fitted(std::string_view text, size_t width) {
    std::string fitted(text.substr(0, std::min(text.size(), width)));
    fitted.resize(width, ' ');
    return fitted;
}

// The part of the entry that names its contact: date, time and call.
static std::string KeyOf(const QsoRecord& record) {
    return Fitted(record.date.View(), 6) + " " + Fitted(record.time.View(), 4) + " " +
           Fitted(record.call.View(), 14);
}

std::string FrequencyEntry(int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010u", static_cast<unsigned>(QsoFrequency(n)));
    return std::string(digits) + " " + KeyOf(RecordAt(n)) + "\r\n";
}

void WriteFrequencyEntry(int n) {
    if (QsoFrequency(n) == 0 && !FileExists(FrequencyFileName())) return;
    std::string entry = FrequencyEntry(n);
    WriteAt(FrequencyFileName(), static_cast<uint64_t>(n - 1) * frequencyEntrySize, entry.data(), entry.size());
}

void RewriteFrequencyFile() {
    int logged = std::min<int>(qsoLog.nextQso - 1, qsoLog.capacity);
    bool anyKnown = false;
    for (int n = 1; n <= logged; ++n) anyKnown |= QsoFrequency(n) != 0;
    if (!anyKnown && !FileExists(FrequencyFileName())) return;
    std::string contents;
    for (int n = 1; n <= logged; ++n) contents += FrequencyEntry(n);
    ReplaceFile(FrequencyFileName(), contents);
}

// The frequency an entry gives for its record, 0 when it gives none.
static uint32_t FrequencyOfEntry(std::string_view entry, const QsoRecord& record) {
    uint64_t hz = 0;
    for (size_t i = 0; i < 10; ++i) {
        char c = entry[i];
        if (c < '0' || c > '9') return 0;
        hz = hz * 10 + static_cast<uint64_t>(c - '0');
    }
    bool framed = entry[10] == ' ' && entry.substr(37, 2) == "\r\n";
    if (!framed || entry.substr(11, 26) != KeyOf(record) || hz > UINT32_MAX) return 0;
    return static_cast<uint32_t>(hz);
}

void LoadFrequencyFile(int count) {
    if (!FileExists(FrequencyFileName())) return;
    std::string contents = ReadWholeFile(FrequencyFileName());
    size_t entries = contents.size() / frequencyEntrySize;
    for (int n = 1; n <= count && n <= qsoLog.capacity && static_cast<size_t>(n) <= entries; ++n) {
        std::string_view entry(contents.data() + static_cast<size_t>(n - 1) * frequencyEntrySize,
                               frequencyEntrySize);
        SetQsoFrequency(n, FrequencyOfEntry(entry, RecordAt(n)));
    }
}
