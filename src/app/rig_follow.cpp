// The band following the radio, and the frequency a completed contact keeps.
#include "app/rig_follow.h"

#include "config/status_panel.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "panels/statistics.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/rig.h"

static int bandTaken = 0;    // the contest band last taken from the radio, 0 for none
static int bandToApply = 0;  // the band keyRigBand brings

void StartRigFollowing() { StartRig(rigTarget); }

void ResetRigFollowing() {
    bandTaken = 0;
    bandToApply = 0;
}

static int BandOfReading(const RigReading& reading) {
    return reading.link == RigLink::connected ? BandOfFrequency(reading.frequencyHz) : 0;
}

uint16_t RigNews(const FieldEdit& edit) {
    bool news = TakeNews();  // taken before the reading: a later change posts news again
    RigReading reading = ReadRig();
    if (news) ShowRigStatus(reading);
    int band = BandOfReading(reading);
    if (band == 0) {
        bandTaken = 0;  // back on a band, the band follows again
        return 0;
    }
    bool freshCallField = edit.kind == FieldKind::call && qsoLog.currentQso == qsoLog.nextQso;
    if (band == bandTaken || !freshCallField) return 0;
    bandTaken = band;
    if (band == qsoLog.currentBand) return 0;
    bandToApply = band;
    return keyRigBand;
}

void FollowRigBand() {
    if (bandToApply != 0) SetCurrentBand(bandToApply);
    bandToApply = 0;
}

uint32_t RigFrequencyOnBand(int band) {
    if (!RigInUse()) return 0;
    RigReading reading = ReadRig();
    return BandOfReading(reading) == band ? static_cast<uint32_t>(reading.frequencyHz) : 0;
}
