// TEMPORARY: weak stand-ins for operations whose real definitions are being written in
// parallel, so that the tree links meanwhile. A strong definition in its own file
// replaces each one at link time. This file is deleted before the work is submitted.
#include <string>

#include "app/entry_cycle.h"
#include "app/field_editor.h"
#include "app/log_file.h"
#include "app/log_window.h"
#include "app/startup.h"
#include "app/station_setup.h"
#include "commands/commands.h"
#include "config/notebook.h"
#include "config/operator_config.h"
#include "config/status_panel.h"
#include "config/time_adjust.h"
#include "contest/call_search.h"
#include "contest/multiplier_list.h"
#include "contest/prefix_table.h"
#include "contest/recheck.h"
#include "contest/score.h"
#include "contest/statistics.h"
#include "keyer/keyer.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

// Gives callers a fixed, immediate answer for each operation without touching the screen, the log
// or the keyer. Actions return at once, queries answer with a constant or with their own input,
// and the operations that start, run or end the program throw ProgramEnd{0} instead of returning.
// No state passes between these functions, so an action never changes what a later query answers.
// A replacement must have the same name and parameter types, because a different parameter list
// makes a separate function and leaves the weak one in use.
#define WEAK __attribute__((weak))

// app/
WEAK void RunSetupForm() {}
// This and the next two share their signatures with the ordinary definitions in
// log/station_setup.cpp, which win when both are linked.
WEAK void ReadStationSetup() {}
WEAK void WriteStationSetup() {}
WEAK void SetDefaultMessages() {}
// Leaves by exception whatever the options say, so the statement after the call is not reached.
WEAK void RunStartup(const StartupOptions&) { throw ProgramEnd{0}; }
WEAK void OrderlyEnd() { throw ProgramEnd{0}; }
WEAK void EarlyEnd(const std::string&) { throw ProgramEnd{0}; }
WEAK void WriteLogRecord(int) {}
WEAK void RewriteLogFile() {}
WEAK void LoadLogFile() {}
// Throws rather than returns, so a caller that repeats the entry cycle in a loop leaves it on the
// first pass.
WEAK void RunEntryCycle() { throw ProgramEnd{0}; }
WEAK void Beep(int) {}
// An empty text, not six blanks. With platform/clock.cpp linked, its DateText and TimeText take
// the place of these two.
WEAK std::string DateText() { return {}; }
WEAK std::string TimeText() { return {}; }
// The three contact field editors accept at once and leave the text as the caller passed it, so an
// empty field is accepted empty.
WEAK uint8_t EditCallField(int, const uint8_t&, int, std::string&) { return editAccept; }
WEAK uint8_t EditRstField(int, const uint8_t&, int, std::string&) { return editAccept; }
WEAK uint8_t EditNrrField(int, const uint8_t&, int, std::string&) { return editAccept; }
// Unlike the contact fields, a form field answers formEsc, again with the text unchanged.
WEAK uint8_t EditFormField(int, int, int, std::string&) { return formEsc; }
WEAK void SetEditCursor() {}
WEAK void DrawLogWindow() {}
WEAK void FillLogWindow() {}
WEAK void RedrawLogWindow(Anchor) {}
WEAK void UseLogWindow() {}
WEAK void ShowLogLine(int, int) {}
WEAK void ShowCell(int, int, int, std::string_view) {}
WEAK void LineUp() {}
WEAK void LineDown() {}
WEAK void PageUp() {}
WEAK void PageDown() {}
WEAK void ScrollToFirst() {}
WEAK void ScrollToLast() {}
WEAK void JumpToFirst() {}
WEAK void JumpToLast() {}
WEAK void JumpToQso() {}

// commands/ and config/
WEAK bool RunCommand(std::string_view) { return false; }
WEAK void ConfirmQuit() {}
WEAK void CreateNotebook() {}
WEAK void LoadNotebook() {}
WEAK void SaveNotebook() {}
WEAK void ShowNotebook() {}
WEAK void LoadDefaultConfig() {}
WEAK void SaveDefaultConfig() {}
WEAK void SaveOperatorConfig() {}
WEAK void LoadOperatorConfig() {}
WEAK void DrawStatusPanel(std::string_view, std::string_view) {}
WEAK void ShowHelp() {}
WEAK const std::vector<std::string>& HelpText() {
    // The function returns a reference, so the list must outlive the call. The static is built on
    // the first call and then shared by all callers.
    static std::vector<std::string> none;
    return none;
}
WEAK void CheckClock() {}
WEAK void EditContactTime() {}

// contest/
WEAK void LoadPrefixTable() {}
WEAK void ParsePrefixFile(std::string_view, bool) {}
WEAK bool LookupPrefix(int, bool) { return false; }
// The result is empty even for a call without a slash, whereas NormalizeCall below hands its
// argument back unchanged.
WEAK std::string ReduceSlashedCall(std::string_view, int) { return {}; }
WEAK std::string PrefixOfCall(std::string_view) { return {}; }
WEAK void ClearScore() {}
WEAK bool IsNewMultiplier(int, bool) { return false; }
WEAK void MarkNeededBands(std::string_view) {}
WEAK std::string NormalizeCall(std::string_view call) { return std::string(call); }
// With this and IsNewMultiplier both false, a contact counts neither as a duplicate nor as a new
// multiplier.
WEAK bool CheckDupe(std::string_view, std::string_view) { return false; }
WEAK void RecountScore(int) {}
WEAK void ResetQsoScore(int) {}
WEAK void WipeEntry() {}
WEAK int CountMultipliers(int) { return 0; }
WEAK void ScoreLoadedRecord(int, bool, unsigned) {}
WEAK bool IsExactDupe(int) { return false; }
WEAK void ShowStatistics(int) {}
// Returns 27 without waiting for a key, the same value that ReadKeyCode gives below.
WEAK uint8_t ShowHourChart() { return 27; }
WEAK uint8_t ShowBandMultChart() { return 27; }
WEAK void StepBand(BandStep) {}
WEAK void AdjustPoints(int) {}
WEAK void ShowPartialMatches(std::string_view) {}
WEAK void ShowCallHistory(std::string_view) {}
WEAK void FindInLog() {}
WEAK bool MatchesSearch(int, std::string_view) { return false; }
WEAK void ShowMultiplierList() {}

// keyer/
WEAK void ResetKeyer() {}
WEAK void InstallKeyer() {}
WEAK void RemoveKeyer() {}
WEAK void TimerTick() {}
WEAK void SlowTick() {}
WEAK void KeyerStep() {}
// A constant of eight characters that does not follow the program clock.
WEAK std::string ClockText() { return "00:00:00"; }
WEAK void UseComPort(uint16_t) {}
WEAK void UseLptPort(uint16_t) {}
WEAK void ChooseKeyLine() {}
WEAK void KeyDown() {}
WEAK void KeyUp() {}
WEAK void IdleLines() {}
WEAK void StopSending() {}
WEAK void ReleasePort() {}
WEAK void ToneOn(uint16_t) {}
WEAK void ToneOff() {}
WEAK void SendMessage(uint8_t) {}
WEAK void EditMessage(uint8_t) {}
WEAK void KeyboardCw() {}
WEAK void SpeedKey(uint8_t) {}
WEAK void FinishExchange(const std::string&) {}
WEAK void AppendToSendBuffer(const std::string&) {}
// True from the start, so a loop that waits for the keyer to fall idle ends at its first test.
// This agrees with SendMessage, which queues nothing.
WEAK bool KeyerIdle() { return true; }

// platform/
WEAK void FillPortTables(const std::vector<PortPin>&) {}
WEAK void SetPortTables(int, int) {}

// screen/
WEAK void InitWindows() {}
// Stays 0 after OpenWindow too, since opening a window counts nothing here.
WEAK int OpenWindowCount() { return 0; }
WEAK void OpenWindow(int, int, int, int, std::string_view, uint8_t, uint8_t) {}
WEAK void CloseWindow() {}
WEAK void RedrawTopFrame(bool) {}
WEAK void DrawFrame(std::string_view, const char*, uint8_t, uint8_t) {}
// The saved list is empty and RestoreCells ignores its argument, so a save and restore pair leaves
// the screen as it stands.
WEAK std::vector<Cell> SaveCells() { return {}; }
WEAK void RestoreCells(const std::vector<Cell>&) {}
WEAK void PutText(int, int, std::string_view, uint8_t) {}
WEAK void PutTextCurrent(int, int, std::string_view) {}
WEAK void PutChars(int, int, int, char, uint8_t) {}
WEAK void BlankField(int, int, int) {}
WEAK void InvertCells(int, int, int, uint8_t) {}
// Returns 255 whatever the item count or the starting item, while PickItemKeep answers with the
// starting item.
WEAK uint8_t PickItem(int, int, int, int, int, uint8_t, std::string_view) { return 255; }
WEAK uint8_t PickItemKeep(int, int, int, int, int initial, uint8_t, std::string_view) {
    // The cast keeps the low eight bits: 3 stays 3, but 256 would become 0.
    return static_cast<uint8_t>(initial);
}
WEAK std::string ReadLine(int, int, int, std::string_view) { return {}; }
WEAK void DrawDoubleBox(int, int, int, int, uint8_t) {}
WEAK void SetCursorShape(uint8_t, uint8_t) {}
WEAK void CursorHidden() {}
WEAK void CursorNormal() {}
WEAK void CursorBlock() {}
WEAK void CursorUnderline() {}
WEAK void CursorHalfBlock() {}
WEAK void ShowMessageBar(int, std::string_view) {}
// Does not block. A loop that waits for a code other than 27 would spin without end.
WEAK uint16_t ReadKeyCode() { return 27; }
WEAK void FlushKeys() {}
WEAK std::string StripChar(std::string_view text, char) { return std::string(text); }
WEAK std::string UpperText(std::string_view text) { return std::string(text); }
WEAK int CharPos(std::string_view, char) { return 0; }
WEAK std::string RealToText(double, int, int) { return {}; }
WEAK std::string HexText(uint32_t) { return {}; }
WEAK bool IsValidName(std::string_view) { return false; }
WEAK bool BitTest(uint32_t, int) { return false; }
// The value comes back unchanged, so a bit set here still tests as false with BitTest.
WEAK uint32_t BitSet(uint32_t value, int) { return value; }
WEAK uint32_t BitClear(uint32_t value, int) { return value; }
// Returns at once and does not advance the fake clock, so a loop paced by it runs at full speed.
WEAK void WaitMs(uint32_t) {}
WEAK void FallingText(std::string_view) {}
// The second argument has no effect: PadNumber(7, 3) gives "7", without padding.
WEAK std::string PadNumber(long value, int) { return std::to_string(value); }
WEAK bool ContestNameFromParameter(std::string_view parameter, std::string& name, std::string&) {
    // The whole parameter becomes the name and the result is true even when it is empty. The
    // second output text is left untouched.
    name = std::string(parameter);
    return true;
}
