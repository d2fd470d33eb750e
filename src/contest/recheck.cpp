// Scoring of each record as the log file is loaded: the stored points and multiplier are
// trusted, or (UPD) worked out anew from the prefix table with the duplicate rule of the
// live check, so that a re-check and the live score of a log agree.
#include "contest/recheck.h"

#include "contest/prefix_table.h"
#include "contest/score.h"
#include "contest/score2024.h"
#include "log/qso_log.h"
#include "log/rules_edition.h"

void ScoreLoadedRecord(int qso, bool recheck, unsigned storedPoints) {
    if (Edition2024()) return ScoreLoadedRecord2024(qso, recheck, storedPoints);
    QsoRecord& record = RecordAt(qso);
    bool dupe = IsDupeInLoadOrder(qso);
    NoteDupeStatus(qso, dupe);
    if (!recheck) {
        record.points = static_cast<uint8_t>(storedPoints);
        IsNewMultiplier(qso, true);
        return;
    }
    LookupPrefix(qso, false);
    if (dupe) {
        record.points = 0;
        record.multiplier.Clear();
    }
    if (!IsNewMultiplier(qso, true)) record.multiplier.Clear();
}

void RescoreLog() {
    ClearScore();
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        QsoRecord& record = RecordAt(i);
        ScoreLoadedRecord(i, true, record.points);
        int band = BandOfText(record.band.View());
        if (band == 0) continue;
        score.band[band].qsoCount = static_cast<uint16_t>(score.band[band].qsoCount + 1);
        score.band[band].points += record.points;
    }
}
