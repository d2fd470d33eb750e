// The log file: one contact written in place at each completion, the whole log written
// afresh at quit, and the file loaded and scored record by record at start-up.
#include "app/log_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/qso_log.h"
#include "app/startup.h"
#include "contest/recheck.h"
#include "contest/score.h"
#include "platform/console.h"
#include "platform/files.h"

long logRecordsNotLoaded = 0;

void WriteLogRecord(int n) {
    const QsoRecord& record = RecordAt(n);
    WriteAt(logFileName, static_cast<uint64_t>(n - 1) * qsoRecordSize, &record, qsoRecordSize);
}

// Whole records of the file on disk beyond `capacity`, as bytes (empty when none).
static std::string RecordsBeyondCapacity() {
    if (!FileExists(logFileName)) return {};
    std::string contents = ReadWholeFile(logFileName);
    size_t from = size_t{qsoLog.capacity} * qsoRecordSize;
    size_t to = contents.size() / qsoRecordSize * qsoRecordSize;
    return from < to ? contents.substr(from, to - from) : std::string();
}

void RewriteLogFile() {
    int logged = qsoLog.nextQso - 1;
    std::string contents;
    contents.reserve(static_cast<size_t>(std::max(logged, 0)) * qsoRecordSize);
    for (int n = 1; n <= logged && n <= qsoLog.capacity; ++n)
        contents.append(reinterpret_cast<const char*>(&RecordAt(n)), qsoRecordSize);
    // A log that filled every slot may have come from a longer file: its tail is kept.
    if (logged >= qsoLog.capacity) contents += RecordsBeyondCapacity();
    ReplaceFile(logFileName, contents);
}

// A stored text as read: its bytes kept, a length beyond the field cut to the field.
template <size_t maxLength>
static void CopyStored(ShortString<maxLength>& slot, const ShortString<maxLength>& stored) {
    slot = stored;
    if (slot.length > maxLength) slot.length = static_cast<uint8_t>(maxLength);
}

// Copies a record read from the file into slot n, which keeps its own number, scores it
// and counts it on its band.
static void LoadRecord(int n, const QsoRecord& stored) {
    QsoRecord& record = RecordAt(n);
    CopyStored(record.date, stored.date);
    CopyStored(record.time, stored.time);
    CopyStored(record.band, stored.band);
    CopyStored(record.call, stored.call);
    CopyStored(record.rstSent, stored.rstSent);
    CopyStored(record.rstRcvd, stored.rstRcvd);
    CopyStored(record.nrr, stored.nrr);
    CopyStored(record.mode, stored.mode);
    CopyStored(record.multiplier, stored.multiplier);
    record.points = stored.points;
    ScoreLoadedRecord(n, recheckLog, stored.points);
    // A band text that is none of the six counts nowhere and leaves the current band.
    int band = BandOfText(record.band.View());
    if (band == 0) return;
    qsoLog.currentBand = static_cast<uint8_t>(band);
    score.band[band].qsoCount = static_cast<uint16_t>(score.band[band].qsoCount + 1);
    score.band[band].points += record.points;
}

void LoadLogFile() {
    std::string contents = ReadWholeFile(logFileName);
    long wholeRecords = static_cast<long>(contents.size() / qsoRecordSize);
    long toLoad = std::min<long>(wholeRecords, qsoLog.capacity);
    logRecordsNotLoaded = wholeRecords - toLoad;
    qsoLog.currentQso = 0;
    MoveCursor(4, 1);
    WriteText("QRX log checking  - QSO Nr :");
    for (long k = 0; k < toLoad; ++k) {
        ++qsoLog.currentQso;
        MoveCursor(31, 1);
        WriteText(std::to_string(qsoLog.currentQso));
        QsoRecord stored;
        std::memcpy(&stored, contents.data() + k * qsoRecordSize, qsoRecordSize);
        LoadRecord(qsoLog.currentQso, stored);
    }
    qsoLog.nextQso = static_cast<uint16_t>(qsoLog.currentQso + 1);
    if (qsoLog.nextQso <= qsoLog.capacity) {
        RecordAt(qsoLog.nextQso).rstSent.Set("599");
        RecordAt(qsoLog.nextQso).rstRcvd.Set("599");
    }
}
