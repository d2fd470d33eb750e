// Start-up's reading of the log file: each record stored into its slot, scored (or
// re-scored with UPD) and counted on its band, with the "QRX log checking" counter shown.
#include "app/log_load.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "contest/rules.h"
#include "log/contest_files.h"
#include "log/log_file.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "panels/score_panels.h"
#include "platform/console.h"
#include "platform/files.h"

// Slot n from the stored record, scored and counted on its band.
static void LoadRecord(int n, const QsoRecord& stored) {
    StoreLoadedRecord(n, stored);
    const QsoRecord& record = RecordAt(n);
    ScoreLoadedRecord(n, recheckLog, stored.points);
    // A band text that is none of the six counts nowhere and leaves the current band.
    int band = BandOfText(record.band.View());
    if (band == 0) return;
    qsoLog.currentBand = static_cast<uint8_t>(band);
    CountContactOnBand(band, record.points);
}


void LoadLogFile() {
    std::string contents = ReadWholeFile(logFileName);
    logFileBytes = contents.size();
    LoadLogBytes(contents);
}

void LoadLogBytes(std::string_view contents) {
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
        TellFullLists();
    }
    LoadFrequencyFile(qsoLog.currentQso);
    qsoLog.nextQso = static_cast<uint16_t>(qsoLog.currentQso + 1);
    RecordAt(qsoLog.nextQso).rstSent.Set("599");  // a full log's entry record is there too
    RecordAt(qsoLog.nextQso).rstRcvd.Set("599");
}
