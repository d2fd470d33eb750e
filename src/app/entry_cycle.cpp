// The QSO entry cycle: each turn shows record currentQso on the entry line and walks its
// fields by the editors' result codes; leaving the call field hands the text to the
// command interpreter or checks the call, and accepting the NRR completes the contact,
// writes it through to the log file and moves the entry line on.
//
// One turn walks the fields by the editors' result codes; any other code opens the same
// field again (the call field: starts the turn again).
//
//   field      Enter (0)    Tab (1)      Space (2)    wiped (9)    Alt-X (254)
//   call       RST sent *   RST rcvd *   NRR *        turn again   quit?, turn again
//   RST sent   RST rcvd     turn again   NRR          turn again   quit?, RST sent
//   RST rcvd   NRR          RST sent     NRR          turn again   quit?, RST rcvd
//   NRR        complete **  RST rcvd     turn again   turn again   quit?, NRR
//
//   *  after the call check; a command ends the turn, an empty call goes to the NRR
//   ** with a call; without one the turn starts again and nothing is logged
//
// Enter Sends Message (ESM, on the fresh entry line only): Enter in the call field with
// the call empty sends CQ (F1) and stays; with a call, after the call check, sends the
// exchange (Ins) unless it went out already and goes to the NRR; Enter in the NRR with
// the exchange typed completes the contact with TU armed ("+"), without it stays. The
// status panel shows what Enter sends.
#include "app/entry_cycle.h"

#include <cstring>
#include <optional>
#include <string>

#include "app/field_editor.h"
#include "app/rig_follow.h"
#include "app/station_net.h"
#include "app/station_outputs.h"
#include "commands/commands.h"
#include "config/operator_config.h"
#include "config/status_panel.h"
#include "contest/call_history.h"
#include "contest/rules.h"
#include "keyer/keyer.h"
#include "log/contest_period.h"
#include "log/log_file.h"
#include "log/log_window.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "panels/call_search.h"
#include "panels/score_panels.h"
#include "panels/statistics.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

bool ShowDupeCheck(std::string_view call, std::string_view band, bool beepWhenIdle) {
    DupeCheck found = CheckDupe(call, band);
    ShowWorkedBefore(found);
    if (found.isDupe && !SendDupeMessage(station.cwMessage[9]) && beepWhenIdle) Beep(1);
    return found.isDupe;
}


static void WriteEntry(int column, std::string_view text) {
    MoveCursor(column, qsoLog.entryRow);
    WriteText(text);
}

static std::string Trailed(std::string_view text) { return std::string(text) + " "; }

static void ShowEntryLine(const QsoRecord& record) {
    WriteEntry(numberColumn, Trailed(DisplayNumber(record)));
    WriteEntry(timeColumn, Trailed(record.time.View()));
    WriteEntry(bandColumn, Trailed(record.band.View()));
    WriteEntry(rstSentColumn, Trailed(record.rstSent.View()));
    WriteEntry(rstRcvdColumn, Trailed(record.rstRcvd.View()));
    WriteEntry(nrrColumn, Trailed(record.nrr.View()));
    WriteEntry(pointsColumn, Trailed(std::to_string(record.points)));
    WriteEntry(multiplierColumn, "       ");
    WriteEntry(multiplierColumn, record.multiplier.View());
}

using FieldEditor = uint8_t (*)(int column, const uint8_t& row, int width, std::string& text);

// Runs an editor on one field of the record and stores the edited text back, unless a hot
// key rewrote the field meanwhile (the wipe of the entry record, a call copied from the
// notebook): then what the hot key put there stays. The keyer's macros get the contact as
// it stands first (the call and report editors tell it their changes as they are typed).
template <size_t maxLength>
static uint8_t EditRecordField(FieldEditor editor, int column, int width, ShortString<maxLength>& field) {
    const QsoRecord& contact = RecordAt(qsoLog.currentQso);
    // The serial keyed: the contact's place in the log, or under the station network the
    // number the station gave it.
    NoteContact(contact.call.View(), contact.rstSent.View(),
                StationSerialsOn() ? contact.number.Text() : NumberText(qsoLog.currentQso));
    std::string before = field.Text();
    std::string text = before;
    uint8_t code = editor(column, qsoLog.entryRow, width, text);
    if (code != editWiped && field == before) field.Set(text);
    return code;
}

enum class Step { start, call, rstSent, rstRcvd, nrr, complete };

// One turn's record: R, its number and whether it is the fresh one.
struct Turn {
    int qso = 0;
    QsoRecord* record = nullptr;
    bool isNew = false;
    std::string callBefore;  // a logged contact's call as the turn found it
};

// A field shown again after its editor. A hot key that moved the entry line onto another
// record has that record on the entry row now: nothing of this one is written there.
static void WriteBack(const Turn& turn, int column, std::string_view text) {
    if (qsoLog.currentQso == turn.qso) WriteEntry(column, text);
}

static void ShowWelcome() {
    OpenWindow(15, 21, 50, 23, " WELCOME", 11, 12);
    ClearWindow();
    WriteText("  GL in the contest! (QQ0QQ)");
    WaitMs(1000);
    CloseWindow();
}

// A banner on screen row 19, columns 19-45, white on its background.
static void DrawBanner(int background, const std::string& text) {
    SetWindow(19, 19, 45, 19);
    SetBackground(background);
    SetTextColor(15);
    ClearWindow();
    WriteText(text);
}

// The banner on screen row 19 after the call check, as the rules word what they found. A
// duplicate is never a new multiplier; a multiplier that a full band list cannot take is
// not announced as new; a fresh record keeps its multiplier text only when it is new.
static void ShowScoreBanner(const Turn& turn, const ContactQuery& found) {
    QsoRecord& record = *turn.record;
    if (turn.isNew && !found.IsNew()) record.multiplier.Clear();
    Banner banner = CurrentRules().callBanner(found, record.band.View());
    if (!banner.text.empty()) DrawBanner(banner.background, banner.text);
}

// Every slot is logged: the entry line stands on the full log's entry record, where a
// call can be typed and a command still runs, but no contact is logged and no record
// changes. The bar says so (a file longer than the log says that); what was typed goes.
static bool LogIsFull(const Turn& turn) { return turn.qso > qsoLog.capacity; }

static void SayLogFull() {
    std::string slots = std::to_string(qsoLog.capacity);
    ShowMessageBar(messageBarRow, logRecordsNotLoaded > 0 ? "First " + slots + " QSOs loaded - log full"
                                               : "Log full - " + slots + " QSOs logged");
}

static Step RefuseFullLog(const Turn& turn) {
    *turn.record = QsoRecord{};
    SayLogFull();
    return Step::start;
}

// The call field has been left with a call: a command, or a call to look up and check.
// Gives the step that follows.
static Step CheckCall(const Turn& turn, uint8_t code) {
    QsoRecord& record = *turn.record;
    if (record.call == "QQ0QQ") ShowWelcome();
    bool handled = RunCommand(record.call.View()) || StationCommand(record.call.View());
    UseLogWindow();
    WriteEntry(bandColumn, record.band.View());
    if (handled) {
        record.call.Clear();
        return Step::start;
    }
    if (LogIsFull(turn)) return RefuseFullLog(turn);
    bool found = LookupPrefix(turn.qso);
    if (turn.isNew) {
        MarkNeededBands(record.multiplier.View());
        record.band.Set(BandText(qsoLog.currentBand));
        record.mode.Set("CW");
    }
    bool dupe = ShowDupeCheck(record.call.View(), record.band.View(), true);
    SetDupeFlag(dupe);
    if (dupe) record.points = 0;
    // The prefix-unknown bar comes after the worked-before panel, which would cover it.
    if (!found) ShowPrefixUnknown(record.call.View());
    UseLogWindow();
    WriteEntry(pointsColumn, Trailed(std::to_string(record.points)));
    SetTextColor(15);
    ContactQuery query = QueryContact(record.call.View(), record.band.View());
    query.dupe = dupe;
    ShowScoreBanner(turn, query);
    SetBackground(2);
    UseLogWindow();
    if (code == editBack) return Step::rstRcvd;
    if (code == editJump) return Step::nrr;
    return Step::rstSent;
}

// ---- Enter Sends Message ----------------------------------------------------------------------

constexpr uint8_t scanF1 = 0x3B, scanIns = 0x52;

static bool Esm(const Turn& turn) { return enterSendsMessage && turn.isNew; }

// What Enter sends in the call field with `call` typed, or in the NRR field.
static std::string EnterSendsText(bool callField, std::string_view call) {
    if (call.empty()) return callField ? "CQ" : "";
    if (callField) return ExchangeSent() ? "" : "EXCH";
    return CallEditedSinceExchange() ? "CALL TU" : "TU";
}

void ShowEnterSendsForCall(std::string_view call) {
    if (enterSendsMessage && qsoLog.currentQso == qsoLog.nextQso) ShowEnterSends(EnterSendsText(true, call));
}

static void ShowEnterSendsFor(Step step, const Turn& turn) {
    if (!enterSendsMessage) return;
    bool shown = Esm(turn) && (step == Step::call || step == Step::nrr);
    ShowEnterSends(shown ? EnterSendsText(step == Step::call, turn.record->call.View()) : "");
}

// After the call check: Enter sends the exchange (once) and goes to the NRR.
static Step EsmAfterCheck(const Turn& turn, uint8_t code, Step next) {
    if (code != editAccept || !Esm(turn) || next != Step::rstSent) return next;
    if (!ExchangeSent() && StationReadyToKey(scanIns)) SendMessage(scanIns);
    return Step::nrr;
}

static Step CallStep(const Turn& turn) {
    QsoRecord& record = *turn.record;
    uint8_t code = EditRecordField(EditCallField, callColumn, 14, record.call);
    WriteBack(turn, callColumn, record.call.View());
    switch (code) {
        case editAccept:
        case editBack:
        case editJump:
            if (record.call.Empty()) {
                if (code != editAccept || !Esm(turn)) return Step::nrr;
                SendMessage(scanF1);
                return Step::start;
            }
            return EsmAfterCheck(turn, code, CheckCall(turn, code));
        case editPartialCheck: ShowCallHistory(record.call.View()); return Step::start;
        case editQuit: ConfirmQuit(); return Step::start;
        default: return Step::start;
    }
}

static Step RstSentStep(const Turn& turn) {
    QsoRecord& record = *turn.record;
    uint8_t code = EditRecordField(EditRstSentField, rstSentColumn, 3, record.rstSent);
    WriteBack(turn, rstSentColumn, Trailed(record.rstSent.View()));
    switch (code) {
        case editAccept: return Step::rstRcvd;
        case editJump: return Step::nrr;
        case editBack:
        case editWiped: return Step::start;
        case editQuit: ConfirmQuit(); return Step::rstSent;
        default: return Step::rstSent;
    }
}

static Step RstRcvdStep(const Turn& turn) {
    QsoRecord& record = *turn.record;
    uint8_t code = EditRecordField(EditRstField, rstRcvdColumn, 3, record.rstRcvd);
    WriteBack(turn, rstRcvdColumn, Trailed(record.rstRcvd.View()));
    switch (code) {
        case editAccept:
        case editJump: return Step::nrr;
        case editBack: return Step::rstSent;
        case editWiped: return Step::start;
        case editQuit: ConfirmQuit(); return Step::rstRcvd;
        default: return Step::rstRcvd;
    }
}

// Row 19 is the worked-before panel's blank top row: a refusal or a banner there leaves
// nothing of the one before.
static void ClearBannerRow() {
    SetWindow(1, 19, 61, 19);
    SetBackground(1);
    ClearWindow();
}

static bool IsSerial(std::string_view nrr) {
    return nrr.find_first_not_of("0123456789") == std::string_view::npos;
}

// The exchange of an accepted NRR, checked by the rules in force: a refusal is told on the
// message bar and the NRR is edited again. Once accepted, the rules may word what the
// number brought (a district's banner, or the call's again over a refusal shown before);
// otherwise the row stays as the call check left it.
static bool AcceptExchange(const Turn& turn) {
    const QsoRecord& record = *turn.record;
    const Rules& rules = CurrentRules();
    std::string problem = rules.exchangeProblem(LookUpCall(record.call.View()), record.call.View(), record.nrr.View());
    ContactQuery found = QueryContact(record.call.View(), record.band.View(), record.nrr.View());
    found.dupe = DupeFlag();
    std::optional<Banner> banner = rules.exchangeBanner(found, turn.isNew, record.band.View());
    if (problem.empty() && !banner) return true;
    ClearBannerRow();
    if (!problem.empty()) {
        ShowMessageBar(messageBarRow, problem);
        UseLogWindow();
        return false;
    }
    if (!banner->text.empty()) DrawBanner(banner->background, banner->text);
    SetBackground(colourGreen);
    UseLogWindow();
    return true;
}

// The exchange the call history gives the call of the NRR being edited, offered in the
// empty field: only what the field takes (the number field of the classic rules takes digits).
static std::string nrrHint;

static std::string HistoryHint(const QsoRecord& record) {
    if (record.call.Empty()) return {};
    std::string known = HistoryExchange(callHistory, record.call.View());
    return CurrentRules().numberTakesLetters || IsSerial(known) ? known : std::string();
}

static uint8_t EditNrrWithHint(int column, const uint8_t& row, int width, std::string& text) {
    return EditNrrField(column, row, width, text, nrrHint);
}

// A completed contact whose exchange is not the one the call history gives: a note on the
// message bar, the contact logged as it was received.
static void NoteHistoryDifference(const QsoRecord& record) {
    std::string known = HistoryHint(record);
    if (known.empty() || record.nrr.Empty() || record.nrr == known) return;
    ClearBannerRow();
    ShowMessageBar(messageBarRow, record.call.Text() + " was " + known + " in history");
    UseLogWindow();
}

static Step NrrStep(const Turn& turn) {
    QsoRecord& record = *turn.record;
    nrrHint = HistoryHint(record);
    uint8_t code = EditRecordField(EditNrrWithHint, nrrColumn, 4, record.nrr);
    const bool esmEnter = code == editAccept && Esm(turn) && !record.call.Empty();
    if (esmEnter && record.nrr.Empty()) return Step::nrr;  // Enter logs once the exchange is typed
    // A refused exchange stays as it was typed, for the operator to put right.
    bool refused = code == editAccept && !record.call.Empty() && !AcceptExchange(turn);
    if (!refused && !record.nrr.Empty() && code == editAccept && IsSerial(record.nrr.View())) {
        std::string nrr = record.nrr.Text();
        if (nrr.size() < 3) nrr = std::string(3 - nrr.size(), '0') + nrr;
        record.nrr.Set(nrr);
    }
    WriteBack(turn, nrrColumn, record.nrr.View());
    // "+" arms the TU message only for a contact that is completed now.
    if (code == editAccept && record.call.Empty()) DisarmTu();
    if (refused) return Step::nrr;
    if (esmEnter) ArmTu();
    switch (code) {
        case editAccept: return record.call.Empty() ? Step::start : Step::complete;
        case editBack: return Step::rstRcvd;
        case editJump:
        case editWiped: return Step::start;
        case editQuit: ConfirmQuit(); return Step::nrr;
        default: return Step::nrr;
    }
}

// The first contact of a run stamped outside the contest period gets a line on the bar
// saying why it counts nothing (its line shows the mark after its points).
static void TellOutsidePeriod(const QsoRecord& record) {
    if (!OutsideContestPeriod(record) || outsidePeriodTold) return;
    outsidePeriodTold = true;
    ShowMessageBar(messageBarRow, "Outside contest period: 0 points");
    UseLogWindow();
}

// The contact is logged: stamped when new, counted, written through, the statistics
// refreshed, the exchange finished, and the entry line moved down.
static void CompleteContact(const Turn& turn) {
    QsoRecord& record = *turn.record;
    int band = qsoLog.currentBand;
    // The number stored: the contact's place in the log, or under the station network the
    // serial the station gave it (taken now when its exchange was not keyed from here).
    record.number.Set(StationSerialsOn() ? StationSerialFor(turn.qso) : NumberText(turn.qso));
    if (turn.isNew) {
        ClockTime now = ReadClock();  // one reading: date and time of the same moment
        record.time.Set(TimeTextOf(now));
        record.date.Set(DateTextOf(now));
        record.band.Set(BandText(band));
        SetQsoFrequency(turn.qso, RigFrequencyOnBand(band));
        WriteEntry(timeColumn, record.time.View());
        bool newMultiplier = CountNewContact(turn.qso, DupeFlag());
        TellFullLists();
        WriteEntry(multiplierColumn, newMultiplier ? record.multiplier.Text() : std::string(6, ' '));
        TellOutsidePeriod(record);
    } else {
        RecountAfterEdit(turn.qso);
        UseLogWindow();
    }
    WriteEntry(pointsColumn, Trailed(PointsCellText(record)));
    EndLine();
    // A contact the disk does not take stays logged in memory and on the screen; the bar
    // says so until a later completion (or the quit) has written it. A side file that
    // fails is said once, apart.
    bool wasUnwritten = !unwrittenRecords.empty();
    if (!WriteLogRecord(turn.qso) || wasUnwritten || frequencyProblemToSay) ShowLogWriteState();
    // The outputs are told, then the station network files the record (a new contact's
    // station-wide name, this node and its next contact number, is known before filing).
    if (turn.isNew) NoteContactLogged(turn.qso);
    else NoteContactEdited(turn.qso, turn.callBefore);
    StationRecordWritten(turn.qso);
    ShowStatistics(turn.isNew ? qsoLog.nextQso : qsoLog.nextQso - 1);
    UseLogWindow();
    FinishExchange(record.call.Text());
    qsoLog.currentQso = static_cast<uint16_t>(qsoLog.currentQso + 1);
    if (qsoLog.currentQso > qsoLog.nextQso) qsoLog.nextQso = qsoLog.currentQso;
    qsoLog.entryRow = static_cast<uint8_t>(qsoLog.entryRow >= 7 ? 8 : qsoLog.entryRow + 1);
}

// The start of a turn: the record of the entry line, with a fresh one's defaults.
static Turn StartTurn() {
    Turn turn;
    turn.qso = qsoLog.currentQso;
    turn.record = &RecordAt(turn.qso);
    turn.isNew = qsoLog.currentQso == qsoLog.nextQso;
    QsoRecord& record = *turn.record;
    if (!turn.isNew) turn.callBefore = record.call.Text();
    if (turn.isNew) {
        record.band.Set(BandText(qsoLog.currentBand));
        record.mode.Set("CW");
        if (record.rstSent.Empty()) record.rstSent.Set("599");
        if (record.rstRcvd.Empty()) record.rstRcvd.Set("599");
    }
    UseLogWindow();
    ShowEntryLine(record);
    if (LogIsFull(turn)) {
        SayLogFull();
        UseLogWindow();
    }
    return turn;
}

// One field step of the turn.
static Step RunStep(Step step, const Turn& turn) {
    ShowEnterSendsFor(step, turn);
    switch (step) {
        case Step::call: return CallStep(turn);
        case Step::rstSent: return RstSentStep(turn);
        case Step::rstRcvd: return RstRcvdStep(turn);
        case Step::nrr: return NrrStep(turn);
        case Step::complete:
            if (LogIsFull(turn)) return RefuseFullLog(turn);
            CompleteContact(turn);
            NoteHistoryDifference(*turn.record);
            return Step::start;
        case Step::start: return Step::start;
    }
    return Step::start;
}

// A logged contact that the turn changed and left without completing it (a move of the
// entry line, Tab back to the call, Alt-F, Ctrl-P, Alt-Del): written through and synced at
// once, as a completion writes it, so that no correction waits for the quit. The log is
// scored again when the call, band or exchange changed, or when the call check gave the
// contact a multiplier text (only the re-score knows whether it is a new one); a score
// reset with Alt-Del stays. The entry line may stand elsewhere by now: no cell is drawn.
static void KeepLeftContact(const Turn& turn, const QsoRecord& before) {
    if (turn.isNew || turn.qso >= qsoLog.nextQso) return;
    const QsoRecord& record = *turn.record;
    if (std::memcmp(&before, &record, sizeof before) == 0) return;
    bool multiplierGiven = !record.multiplier.Empty() && before.multiplier != record.multiplier.View();
    if (before.call != record.call.View() || before.band != record.band.View() ||
        before.nrr != record.nrr.View() || multiplierGiven) {
        RecountScore();
        TellFullLists();
        ShowStatistics(qsoLog.nextQso - 1);
    }
    bool wasUnwritten = !unwrittenRecords.empty();
    if (!WriteLogRecord(turn.qso) || wasUnwritten) ShowLogWriteState();
    NoteContactLeft(turn.qso, turn.callBefore);
    StationRecordWritten(turn.qso);
    UseLogWindow();
}

[[noreturn]] void RunEntryCycle() {
    for (;;) {
        Turn turn = StartTurn();
        const QsoRecord before = *turn.record;
        bool completed = false;
        Step step = Step::call;
        while (step != Step::start) {
            completed = completed || step == Step::complete;
            step = RunStep(step, turn);
            // A hot key that moved the entry line ends the turn: the next one shows the
            // record now on the entry line.
            if (step != Step::start && qsoLog.currentQso != turn.qso) step = Step::start;
        }
        if (!completed) KeepLeftContact(turn, before);
        ApplyStationLog();
    }
}
