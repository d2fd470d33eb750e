// In-memory log and the band table.
#include "log/qso_log.h"

#include <algorithm>

// Keeps the log as separately allocated records, number n at index n - 1. AllocateLog must run
// before RecordAt, whose bounds check throws std::out_of_range for a number without a slot, 0
// included.
QsoLog qsoLog;

// The padding blanks count: BandOfText compares whole texts, so "80" without its blank gives 0.
static const char* const bandTexts[bandCount + 1] = {"", "160", "80 ", "40 ", "20 ", "15 ", "10 "};

void AllocateLog(uint64_t freeBytes) {
    // 250,000 free bytes give 2,500 slots; the upper limit also keeps the value within capacity's
    // 16 bits.
    uint64_t capacity = std::min<uint64_t>(freeBytes / 100, maxLogCapacity);
    qsoLog.capacity = static_cast<uint16_t>(capacity);
    qsoLog.slots.clear();
    qsoLog.slots.reserve(qsoLog.capacity + 1u);
    for (int n = 1; n <= qsoLog.capacity; ++n)
        qsoLog.slots.push_back(std::make_unique<QsoRecord>(FreshRecord(n)));
    qsoLog.slots.push_back(std::make_unique<QsoRecord>());  // the entry record of a full log
}

void FreeLog() {
    qsoLog.slots.clear();
    qsoLog.capacity = 0;
}

QsoRecord& RecordAt(int n) { return *qsoLog.slots.at(static_cast<size_t>(n - 1)); }

std::string NumberText(int n) {
    std::string digits = std::to_string(n);
    return digits.size() >= 4 ? digits : std::string(4 - digits.size(), ' ') + digits;
}

std::string DisplayNumber(const QsoRecord& record) {
    std::string text = record.number.Text();
    // Starts at index 1, so the leading blank of "   7" stays.
    for (size_t i = 1; i <= 2 && i < text.size(); ++i)
        if (text[i] == ' ') text[i] = '0';
    return text;
}

std::string BandText(int band) { return (band >= 1 && band <= bandCount) ? bandTexts[band] : ""; }

int BandOfText(std::string_view text) {
    text = text.substr(0, 3);
    for (int b = 1; b <= bandCount; ++b)
        if (text == bandTexts[b]) return b;
    return 0;
}

QsoRecord FreshRecord(int n) {
    QsoRecord record;
    record.number.Set(NumberText(n));
    return record;
}
