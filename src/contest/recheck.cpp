// Scoring of each record as the log file is loaded: the stored points and multiplier are
// trusted, or (UPD) worked out anew from the prefix table with exact-duplicate detection.
#include "contest/recheck.h"

#include "contest/prefix_table.h"
#include "contest/score.h"
#include "log/qso_log.h"

void ScoreLoadedRecord(int qso, bool recheck, unsigned storedPoints) {
    QsoRecord& record = RecordAt(qso);
    if (!recheck) {
        record.points = static_cast<uint8_t>(storedPoints);
        IsNewMultiplier(qso, true);
        return;
    }
    LookupPrefix(qso, false);
    if (!IsNewMultiplier(qso, true)) record.multiplier.Clear();
    if (IsExactDupe(qso)) record.points = 0;
}

bool IsExactDupe(int qso) {
    const QsoRecord& record = RecordAt(qso);
    for (int i = 1; i < qso; ++i) {
        const QsoRecord& earlier = RecordAt(i);
        if (earlier.band == record.band.View() && earlier.call == record.call.View() &&
            earlier.mode == record.mode.View())
            return true;
    }
    return false;
}
