// The key tables of the four editors: every key each editor knows, with the condition under
// which it acts, the operation it reaches and the result code it hands back. Keys missing
// from a table are ignored by that editor.
#include <optional>
#include <span>
#include <string>

#include "app/band_map.h"
#include "app/entry_cycle.h"
#include "app/field_editor.h"
#include "app/hot_keys.h"
#include "app/rig_follow.h"
#include "app/station_net.h"
#include "cluster/cluster_client.h"
#include "config/notebook.h"
#include "config/operator_config.h"
#include "config/status_panel.h"
#include "config/time_adjust.h"
#include "contest/rules.h"
#include "keyer/keyer.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "panels/call_search.h"
#include "panels/score_panels.h"
#include "panels/statistics.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/version.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr uint8_t goOn = editRunning;  // the editor goes on
constexpr uint8_t green = 2;
constexpr uint8_t white = 15;

// Guards: where the entry line stands in the log.
static bool NotFirstRecord(const FieldEdit&) { return qsoLog.currentQso > 1; }
static bool EarlierRecord(const FieldEdit&) { return qsoLog.currentQso < qsoLog.nextQso; }
static bool NewRecord(const FieldEdit&) { return qsoLog.currentQso == qsoLog.nextQso; }
static bool TextNotEmpty(const FieldEdit& edit) { return !edit.text.empty(); }
// Letters in the NRR field: the districts of OK and OM stations under the 2024 rules.
static bool DistrictsReceived(const FieldEdit&) { return CurrentRules().numberTakesLetters; }
// The band map and the cluster window need a node (--cluster).
static bool ClusterRuns(const FieldEdit&) { return ClusterInUse(); }

// The scan code sits in the high byte and the low byte is dropped: 0x3B00 gives 0x3B.
static uint8_t ScanOf(uint16_t key) { return static_cast<uint8_t>(key >> 8); }

// Esc in the RST and NRR fields. The collected corrections stay, unlike with Esc in the call
// field.
static void StopKey(FieldEdit&, uint16_t) { StopSending(); }

// Esc in the call field also drops the collected corrections.
static void CallEscKey(FieldEdit&, uint16_t) {
    DropCorrections();
    StopSending();
}

// The call field's typing keys also tell the keyer's exchange flow what changed.
static void CallTypeKey(FieldEdit& edit, uint16_t key) {
    TypeKey(edit, key);
    if (edit.changed) NoteCallCharacter(key == '-' ? '/' : static_cast<char>(key));
    ShowEnterSendsForCall(edit.text);
}

static void CallBackspaceKey(FieldEdit& edit, uint16_t key) {
    BackspaceKey(edit, key);
    NoteCallBackspace();
    ShowEnterSendsForCall(edit.text);
}

static void CallDeleteKey(FieldEdit& edit, uint16_t key) {
    DeleteKey(edit, key);
    DropCorrections();
    ShowEnterSendsForCall(edit.text);
}

static void SaveDefaultKey(FieldEdit&, uint16_t) { SaveDefaultConfig(); }
static void SaveOperatorKey(FieldEdit&, uint16_t) { SaveOperatorConfig(); }
static void LoadOperatorKey(FieldEdit&, uint16_t) { LoadOperatorConfig(); }
static void SaveNotebookKey(FieldEdit&, uint16_t) { SaveNotebook(); }
// Makes no test of its own: the EarlierRecord guard in its row is what limits it to logged
// contacts.
static void PointsKey(FieldEdit&, uint16_t) { AdjustPoints(qsoLog.currentQso); }

static void MessageKey(FieldEdit&, uint16_t key) {
    if (StationReadyToKey(ScanOf(key))) SendMessage(ScanOf(key));
}

// Ins in the call field: the duplicate test of the call as typed comes first; on a
// duplicate Ins itself keys message 9, so the test only shows what it found.
static void CallInsKey(FieldEdit& edit, uint16_t key) {
    DupeCheck found = CheckDupe(edit.text, RecordAt(qsoLog.currentQso).band.View());
    ShowWorkedBefore(found);
    SetDupeFlag(found.isDupe);
    if (StationReadyToKey(ScanOf(key))) SendMessage(ScanOf(key));
}

static void EditMessageKey(FieldEdit&, uint16_t key) { EditMessage(ScanOf(key)); }
// Serves Ctrl-F1 to Ctrl-F4, the Ctrl arrows and Ctrl-PgUp and Ctrl-PgDn, told apart by scan code.
// The call field goes on editing afterwards, while the RST and NRR fields hand back editKeyerKey.
static void SpeedKeyKey(FieldEdit&, uint16_t key) { SpeedKey(ScanOf(key)); }
static void KeyboardCwKey(FieldEdit&, uint16_t) { KeyboardCw(); }

// The moves from here to LastKey test no limits themselves. Their rows do: NotFirstRecord for the
// upward ones, EarlierRecord for the downward ones. A new row for one of them needs the same
// guard.
static void LineUpKey(FieldEdit&, uint16_t) { LineUp(); }
static void LineDownKey(FieldEdit&, uint16_t) { LineDown(); }
static void PageUpKey(FieldEdit&, uint16_t) { PageUp(); }
static void PageDownKey(FieldEdit&, uint16_t) { PageDown(); }
static void FirstKey(FieldEdit&, uint16_t) { ScrollToFirst(); }
static void LastKey(FieldEdit&, uint16_t) { ScrollToLast(); }
static void JumpFirstKey(FieldEdit&, uint16_t) { JumpToFirst(); }
static void JumpLastKey(FieldEdit&, uint16_t) { JumpToLast(); }
static void JumpQsoKey(FieldEdit&, uint16_t) { JumpToQso(); }
static void BandUpKey(FieldEdit&, uint16_t) { StepBand(BandStep::up); }
static void BandDownKey(FieldEdit&, uint16_t) { StepBand(BandStep::down); }
// Only the call table has a row for this, guarded by NewRecord, so the rig's band is not followed
// while the operator stands on a logged contact.
static void RigBandKey(FieldEdit&, uint16_t) { FollowRigBand(); }
static void SearchKey(FieldEdit&, uint16_t) { FindInLog(); }
static void ClockKey(FieldEdit&, uint16_t) { CheckClock(); }
// Alt-N: the notebook; a call taken from it with Ctrl-Enter goes into the fresh record,
// the contact waiting to be logged, and into the field being edited when that is its
// call. A full log's fresh record is its entry line, which completes nothing.
static void NotebookKey(FieldEdit& edit, uint16_t) {
    std::optional<std::string> call = ShowNotebook();
    // Comes before the early return, so the editing cursor is back whether or not a call was
    // taken.
    SetEditCursor();
    if (!call) return;
    // The slot is nextQso, not currentQso: with the operator on record 3 and nextQso at 8, the
    // call goes into 8 and record 3 keeps its own.
    QsoRecord& fresh = RecordAt(qsoLog.nextQso);
    fresh.call.Set(*call);
    // Read back from the record rather than copied from the notebook's answer, so the field shows
    // just what the slot holds.
    if (qsoLog.currentQso == qsoLog.nextQso) edit.text = fresh.call.Text();
}

// A spot's call goes into the fresh record as the notebook's call does.
static void TakeSpotCall(FieldEdit& edit, const std::string& call) {
    if (call.empty()) return;
    QsoRecord& fresh = RecordAt(qsoLog.nextQso);
    fresh.call.Set(call);
    if (qsoLog.currentQso == qsoLog.nextQso) edit.text = fresh.call.Text();
}

// Alt-D: the band map.
static void BandMapKey(FieldEdit& edit, uint16_t) {
    std::string call = ShowBandMap();
    SetEditCursor();
    TakeSpotCall(edit, call);
}

// Ctrl-G: the nearest spot, or the next one up, without the band map.
static void NearestSpotKey(FieldEdit& edit, uint16_t) { TakeSpotCall(edit, TakeNearestSpot()); }

static void ClusterWindowKey(FieldEdit&, uint16_t) {
    ShowClusterWindow();
    SetEditCursor();
}

// The new time shows on the entry line at once. The call field opens again on the same
// contact (the turn starts over, which writes the changed contact through), and the bar
// says which contact the keys edit and how to get back to the new one.
static void ContactTimeKey(FieldEdit&, uint16_t) {
    EditContactTime();
    UseLogWindow();
    ShowCell(9, qsoLog.entryRow, 4, RecordAt(qsoLog.currentQso).time.View());
    SayEditedContact();
    SetBackground(green);
}

static void HelpKey(FieldEdit&, uint16_t) {
    // The help screen takes over the display, so the editing cursor and the green background are
    // set again before the editor continues.
    ShowHelp();
    SetEditCursor();
    SetBackground(green);
}

static void InsertModeKey(FieldEdit&, uint16_t) {
    // The mode is shared by the editors and not kept in FieldEdit, so a change made in one field
    // still holds in the next. The cursor is set after the flip so that it can follow the new
    // mode.
    insertMode = !insertMode;
    SetEditCursor();
}

// Alt-M: the falling text until a key is pressed; the worked time stands still meanwhile.
static void ScreenSaverKey(FieldEdit&, uint16_t) {
    // The two stores belong together: a way out added between them would leave the worked time
    // stopped. Counting is switched on afterwards whatever its state was before.
    workedTimeCounting.store(false);
    FallingText(std::string("VARNO(SP) ver ") + versionText + "  op." + station.stationCall);
    workedTimeCounting.store(true);
    // The falling text leaves its own colours behind; the editor goes on in the same field, so
    // both colours are put back here.
    SetBackground(green);
    SetTextColor(white);
}

static void ResetScoreKey(FieldEdit&, uint16_t) {
    ResetQsoScore(qsoLog.currentQso);
    // Only the flag is set here; nothing restarts within this action. Its row has no guard, so the
    // key also works on the entry line.
    restartNeeded = true;
    Beep(1);
}

static void WipeKey(FieldEdit&, uint16_t) {
    WipeEntry();
    StationEntryWiped();
}

// Its row hands back editAccept, so one press of "+" arms this and also completes the field as
// Enter does.
static void ArmTuKey(FieldEdit&, uint16_t) { ArmTu(); }

// Rows are searched in order; the first row covering a key decides.
static const HotKey callKeys[] = {
    {keyEnter, keyEnter, nullptr, nullptr, editAccept},
    {keyTab, keyTab, nullptr, nullptr, editBack},
    {' ', ' ', nullptr, nullptr, editJump},
    {keyEsc, keyEsc, nullptr, CallEscKey, goOn},
    {keyCtrlD, keyCtrlD, nullptr, SaveDefaultKey, goOn},
    {keyCtrlS, keyCtrlS, nullptr, SaveOperatorKey, goOn},
    {keyCtrlL, keyCtrlL, nullptr, LoadOperatorKey, goOn},
    {keyCtrlN, keyCtrlN, nullptr, SaveNotebookKey, goOn},
    {keyCtrlP, keyCtrlP, EarlierRecord, PointsKey, goOn},
    {'0', '9', nullptr, CallTypeKey, goOn},
    {'A', 'Z', nullptr, CallTypeKey, goOn},
    {'/', '/', nullptr, CallTypeKey, goOn},
    {'?', '?', nullptr, CallTypeKey, goOn},
    {'-', '-', nullptr, CallTypeKey, goOn},
    {keyBackspace, keyBackspace, nullptr, CallBackspaceKey, goOn},
    {keyDel, keyDel, nullptr, CallDeleteKey, goOn},
    {keyLeft, keyLeft, nullptr, LeftKey, goOn},
    {keyRight, keyRight, nullptr, RightKey, goOn},
    {keyHome, keyHome, nullptr, HomeKey, goOn},
    {keyEnd, keyEnd, nullptr, EndKey, goOn},
    {keyF1, keyF10, nullptr, MessageKey, editRedraw},
    {keyF12, keyF12, nullptr, MessageKey, editRedraw},
    {keyIns, keyIns, nullptr, CallInsKey, editRedraw},
    {keyShiftF1, keyShiftF10, nullptr, EditMessageKey, editRedraw},
    {keyShiftF12, keyShiftF12, nullptr, EditMessageKey, editRedraw},
    {keyCtrlF1, keyCtrlF4, nullptr, SpeedKeyKey, goOn},
    {keyCtrlLeft, keyCtrlRight, nullptr, SpeedKeyKey, goOn},
    {keyCtrlPgUp, keyCtrlPgUp, nullptr, SpeedKeyKey, goOn},
    {keyCtrlPgDn, keyCtrlPgDn, nullptr, SpeedKeyKey, goOn},
    {keyAltK, keyAltK, nullptr, KeyboardCwKey, editKeyerKey},
    {keyUp, keyUp, NotFirstRecord, LineUpKey, editRedraw},
    {keyDown, keyDown, EarlierRecord, LineDownKey, editRedraw},
    {keyPgUp, keyPgUp, NotFirstRecord, PageUpKey, editPage},
    {keyPgDn, keyPgDn, EarlierRecord, PageDownKey, editPage},
    {keyCtrlHome, keyCtrlHome, NotFirstRecord, FirstKey, editRedraw},
    {keyCtrlEnd, keyCtrlEnd, EarlierRecord, LastKey, editRedraw},
    {keyAltB, keyAltB, nullptr, JumpFirstKey, editRedraw},
    {keyAltE, keyAltE, nullptr, JumpLastKey, editRedraw},
    {keyAlt1, keyAlt1, nullptr, JumpQsoKey, editRedraw},
    {keyAltF1, keyAltF1, nullptr, BandUpKey, editPage},
    {keyAltF2, keyAltF2, nullptr, BandDownKey, editPage},
    {keyRigBand, keyRigBand, NewRecord, RigBandKey, editPage},
    // The station's log changed: the turn ends so that it is rebuilt between turns.
    {keyStationLog, keyStationLog, NewRecord, nullptr, editPage},
    {keyAltS, keyAltS, nullptr, SearchKey, editRedraw},
    {keyAltP, keyAltP, nullptr, nullptr, editPartialCheck},
    {keyAltT, keyAltT, nullptr, ClockKey, editRedraw},
    {keyAltF, keyAltF, EarlierRecord, ContactTimeKey, editRedraw},
    {keyAltN, keyAltN, nullptr, NotebookKey, editRedraw},
    {keyAltD, keyAltD, ClusterRuns, BandMapKey, editPage},
    {keyAltC, keyAltC, ClusterRuns, ClusterWindowKey, editRedraw},
    {keyCtrlG, keyCtrlG, ClusterRuns, NearestSpotKey, editPage},
    {keyAltH, keyAltH, nullptr, HelpKey, editRedraw},
    {keyAltI, keyAltI, nullptr, InsertModeKey, goOn},
    {keyAltM, keyAltM, nullptr, ScreenSaverKey, goOn},
    {keyAltDel, keyAltDel, nullptr, ResetScoreKey, editRedraw},
    {keyAltF8, keyAltF8, NewRecord, WipeKey, editWiped},
    {keyAltW, keyAltW, NewRecord, WipeKey, editWiped},
    {keyF11, keyF11, NewRecord, WipeKey, editWiped},
    {keyAltX, keyAltX, nullptr, nullptr, editQuit},
};

// The RST keys; the NRR field knows "+" as well.
static const HotKey rstKeys[] = {
    {keyEnter, keyEnter, nullptr, nullptr, editAccept},
    {keyTab, keyTab, nullptr, nullptr, editBack},
    {' ', ' ', nullptr, nullptr, editJump},
    {keyEsc, keyEsc, nullptr, StopKey, goOn},
    {'0', '9', nullptr, TypeKey, goOn},
    {keyBackspace, keyBackspace, nullptr, BackspaceKey, goOn},
    {keyDel, keyDel, nullptr, DeleteKey, goOn},
    {keyLeft, keyLeft, nullptr, LeftKey, goOn},
    {keyRight, keyRight, nullptr, RightKey, goOn},
    {keyHome, keyHome, nullptr, HomeKey, editRedraw},
    {keyEnd, keyEnd, nullptr, EndKey, goOn},
    {keyF1, keyF10, nullptr, MessageKey, editMessageKey},
    {keyIns, keyIns, nullptr, MessageKey, editMessageKey},
    {keyF12, keyF12, nullptr, MessageKey, editMessageKey},
    {keyCtrlF1, keyCtrlF4, nullptr, SpeedKeyKey, editKeyerKey},
    {keyCtrlLeft, keyCtrlRight, nullptr, SpeedKeyKey, editKeyerKey},
    {keyCtrlPgUp, keyCtrlPgUp, nullptr, SpeedKeyKey, editKeyerKey},
    {keyCtrlPgDn, keyCtrlPgDn, nullptr, SpeedKeyKey, editKeyerKey},
    {keyAltK, keyAltK, nullptr, KeyboardCwKey, editKeyerKey},
    {keyUp, keyUp, NotFirstRecord, LineUpKey, editRedraw},
    {keyDown, keyDown, EarlierRecord, LineDownKey, editRedraw},
    {keyPgUp, keyPgUp, NotFirstRecord, PageUpKey, editRedraw},
    {keyPgDn, keyPgDn, EarlierRecord, PageDownKey, editRedraw},
    {keyCtrlHome, keyCtrlHome, NotFirstRecord, FirstKey, editRedraw},
    {keyCtrlEnd, keyCtrlEnd, EarlierRecord, LastKey, editRedraw},
    // The ends of the log from every field: the next contact is never typed into this one.
    {keyAltB, keyAltB, nullptr, JumpFirstKey, editRedraw},
    {keyAltE, keyAltE, nullptr, JumpLastKey, editRedraw},
    {keyAltH, keyAltH, nullptr, HelpKey, editRedraw},
    {keyAltI, keyAltI, nullptr, InsertModeKey, goOn},
    {keyAltF8, keyAltF8, NewRecord, WipeKey, editWiped},
    {keyAltW, keyAltW, NewRecord, WipeKey, editWiped},
    {keyF11, keyF11, NewRecord, WipeKey, editWiped},
    {keyAltX, keyAltX, nullptr, nullptr, editQuit},
};

// Searched before the RST rows. The RST table has no "+" or letters, so when a guard here refuses,
// the key does nothing: "+" in an empty field, or a letter under other rules.
static const HotKey nrrOnlyKeys[] = {
    {'+', '+', TextNotEmpty, ArmTuKey, editAccept},
    {'A', 'Z', DistrictsReceived, TypeKey, goOn},
};


// Both ends of a row count as inside it, and a single key has the same value twice. Guards are not
// looked at: a row whose guard would refuse is still returned and hides later rows for that key.
// The pointer leads into a static table and stays valid for the whole run.
static const HotKey* FindIn(std::span<const HotKey> table, uint16_t key) {
    for (const HotKey& hotKey : table)
        if (key >= hotKey.first && key <= hotKey.last) return &hotKey;
    return nullptr;
}

const HotKey* FindHotKey(FieldKind kind, uint16_t key) {
    switch (kind) {
        case FieldKind::call: return FindIn(callKeys, key);
        case FieldKind::rst: return FindIn(rstKeys, key);
        case FieldKind::nrr: {
            // A digit such as '5' finds no row here and falls through to the RST table's typing
            // row, while 'A' stops at the guarded letter row.
            const HotKey* hotKey = FindIn(nrrOnlyKeys, key);
            return hotKey ? hotKey : FindIn(rstKeys, key);
        }
        case FieldKind::form: return FindFormKey(kind, key);
    }
    // Each kind listed above returns by itself, so this serves only a value outside them, which
    // then counts as an unknown key.
    return nullptr;
}
