// The broadcasts and the score posts over a run.
#include "app/station_outputs.h"

#include <string>

#include "app/rig_follow.h"
#include "app/station_net.h"
#include "config/status_panel.h"
#include "export/n1mm_broadcast.h"
#include "export/score_post.h"
#include "log/contest_files.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/rig.h"
#include "screen/layout.h"
#include "screen/windows.h"

static uint64_t resultShown = 0;         // the serial of the board's answer on the edge
static bool broadcastFailureSaid = false;
static std::string startNotice;  // said on the bar at the first key wait (start-up draws over it)

void StartStationOutputs() {
    resultShown = 0;
    broadcastFailureSaid = false;
    startNotice.clear();
    ShowScorePostLine("", false);
    StartBroadcasting(broadcastTargets);
    if (scorePostUrl.empty()) return;
    ScoreAccount account;
    std::string error;
    if (!ReadScoreAccount(scoreAccountFile, account, error, &startNotice)) {
        ShowScorePostLine("POST OFF", true);
        return;
    }
    StartScorePosting(scorePostUrl, account);
    ShowScorePostLine("POST ON", false);
}

void StopStationOutputs() {
    StopScorePosting();
    StopBroadcasting();
}

std::string OutputsEndNote() {
    BroadcastCounts counts = ReadBroadcastCounts();
    if (counts.failed == 0) return {};
    return "broadcasts: " + std::to_string(counts.sent) + " datagrams sent, " + std::to_string(counts.failed) +
           " refused (the first: " + counts.firstFailure + ")";
}

bool StationOutputsOn() { return BroadcastingOn() || ScorePostingOn() || !startNotice.empty(); }

uint16_t OutputsNews(const FieldEdit& edit) {
    if (!startNotice.empty()) {
        SayOnMessageBar(startNotice);
        startNotice.clear();
    }
    uint16_t key = 0;
    if (RigInUse()) key = RigNews(edit);  // takes the news
    else TakeNews();
    NoteScore();
    if (ScorePostingOn()) {
        ScorePostState state = ReadScorePostState();
        if (state.serial != resultShown) {
            resultShown = state.serial;
            ShowScorePostLine(state.text, state.warning);
        }
    }
    if (BroadcastingOn() && !broadcastFailureSaid) {
        BroadcastCounts counts = ReadBroadcastCounts();
        if (counts.failed > 0) {
            broadcastFailureSaid = true;
            SayOnMessageBar("No broadcast to " + counts.firstFailureTarget);
        }
    }
    return key;
}

// On a station network a contact is named by the node that logged it and that node's
// number for it, not by its slot, which a rebuild of the station's log can move: the ID
// its contactinfo went out under names it in every later replace or delete, whichever
// computer's operator makes them. Without the network: empty, the ID of its number.
static std::string StationIdOf(int qso) {
    char origin = 0;
    uint32_t sequence = 0;
    if (!StationContactOf(qso, origin, sequence)) return {};
    return StationContactId(contestName, station.stationCall, origin, sequence);
}

void NoteContactLogged(int qso) { BroadcastContact(ContactEvent::logged, qso, {}, StationIdOf(qso)); }

void NoteContactEdited(int qso, std::string_view callBefore) {
    // A contact emptied of its call (in this run or an earlier one) and given one again is
    // back in the log: the other programs took it off with the emptying.
    BroadcastContact(callBefore.empty() ? ContactEvent::logged : ContactEvent::edited, qso, callBefore,
                     StationIdOf(qso));
}

void NoteContactLeft(int qso, std::string_view callBefore) {
    if (!RecordAt(qso).call.Empty()) NoteContactEdited(qso, callBefore);
    else if (!callBefore.empty()) BroadcastContact(ContactEvent::deleted, qso, callBefore, StationIdOf(qso));
}
