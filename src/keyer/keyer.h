// The keyer's operations as the rest of the system calls them: tick procedures, port
// choice, the line operations, the sidetone, the messages and the exchange flow, the
// commands' switches. Unless a line says otherwise an operation takes keyerLock once,
// draws nothing and never blocks while it holds the lock.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ---- Life cycle and the tick ----------------------------------------------------------------

// The start values of KeyerState with the keyer defaults of start-up; no port, the
// plain lines at rest, the tone silent. Takes the lock.
void ResetKeyer();
// Writes the clock into row 1 at once, starts the recording line with the lines as they
// stand and, on a platform with a tick thread, starts the line writer and the tick.
void InstallKeyer();
// StopSending, then ReleaseKeyerHardware.
void RemoveKeyer();
// Every way out: the tick stopped, the port's lines released and written to its device,
// the device closed, the tone off, the recording line's file put in place. Harmless twice.
void ReleaseKeyerHardware();
// One fast tick: ticks 1-10 of 11 run KeyerStep, the 11th SlowTick. Needs the lock held
// (the tick thread holds it; tests call it on their own thread).
void TimerTick();
// The tick thread's procedure, lock held: the `skipped` ticks it slept through are counted
// (they changed nothing that shows), then TimerTick; gives KeyerTicksLeftOut.
int KeyerTick(int skipped);
// The slow tick: start delay, CQ timer and reload, worked time, every sixth time the clock
// into row 1's cells (characters only) and a wake of the foreground. Lock held.
void SlowTick();
// One keyer step of the Morse generator. Lock held.
void KeyerStep();
// With the lock held: the keyer step would change nothing now (the buffer empty and the
// lines at rest, or text waiting out the start delay).
bool KeyerStepIsIdle();
// With the lock held: how many of the following ticks change nothing that shows, so the
// tick thread may sleep through them: idle, the keyer steps before the next slow tick;
// sending, the ticks before the period under way falls due, up to the slow tick that
// writes the clock (0 when the next tick has work).
int KeyerTicksLeftOut();
std::string ClockText();  // hh:mm:ss of the program clock; no lock

// The generator's text helpers (pure). CutNumbers: the first 4 characters, 9 -> N and
// 0 -> T when `abbreviations`. CutZeros: the first 4, the 2nd and 3rd from blank to T.
std::string CutNumbers(std::string_view text, bool abbreviations);
std::string CutZeros(std::string_view text);
// "GM" 00:01-11:59, "GA" 12:00-18:59, "GE" otherwise.
std::string GreetingText(int hour, int minute);

// ---- Ports and lines ------------------------------------------------------------------------

// Install the serial or parallel line operations for a register: the previous port's
// device is written out and closed and the new port's opened first (without the lock: it
// may block), a serial one with DTR and RTS lowered at once. The parallel port's key line
// goes up at once; a serial port is first written by the next keyer step. A device that
// cannot be opened leaves the port without a line and a notice (ShowKeyerNotices).
void UseComPort(uint16_t portRegister);
void UseLptPort(uint16_t portRegister);
// The chosen port's name as the status panel shows it (cut to 4).
void SetPortName(const std::string& name);
// Matches the stored register with the port tables and installs the driver (start-up):
// the keyer's register becomes `storedRegister` whether or not a port matches it; for a
// match IdleLines and StopSending run once. Opens the port's device like UseComPort.
void ChooseKeyLine(uint16_t storedRegister);
// The chosen port as the status panel names it ("COM1", "LPT2", empty for none), and the
// register the setup file stores.
std::string KeyerPortName();
uint16_t KeyerPortRegister();
// Before a COM or LPT command chooses a port: the current port's lines released, for a
// serial port OUT2 and DTR cleared when a serial port comes next, DTR and RTS when a
// parallel one does; a parallel port gets its released levels (control bits 0, 1, 3 set).
void ReleaseForPortChange(bool serialNext);

// The line operations through lineOps, with the lock held (or from the tick); without a
// port they move only the plain levels of the recording line.
void KeyDown();
void KeyUp();
void IdleLines();
// The keyer's abort: key up, tone off, the buffer emptied, the CQ loop held.
void StopSending();
void ReleasePort();
// The register image of a port as the line operations last wrote it (0 before any write).
uint8_t PortRegisterImage(uint16_t portRegister);
// Sets a port's register image to the state its device reports when it is opened.
void SeedPortRegisterImage(uint16_t portRegister, uint8_t value);
// With the lock held: the recording line gets the lines as they stand, unless it has them.
void RecordCurrentLevels();
// Foreground: a port device that failed or could not be opened, said once on the message
// bar (row 19); the current window, colours and cursor stay as they were. Draws.
void ShowKeyerNotices();

// The sidetone: a changed tone goes to the platform's tone sink, which never blocks, from
// the tick or the foreground alike; ToneOn does nothing for 18 Hz or less. No lock.
void ToneOn(uint16_t hz);
void ToneOff();
// The tone last handed to the platform (0 = silence).
uint16_t KeyerToneWanted();

// ---- Messages, the exchange flow, keyboard CW ------------------------------------------------

// Message keys: F1-F10, F12 and Ins as their scan codes (3Bh-44h, 86h, 52h).
void SendMessage(uint8_t scanCode);
// Whether the message that key would send now keys the serial number (holds %3).
bool MessageKeysSerial(uint8_t scanCode);
// Shift-F1-F10, Shift-F12 (54h-5Dh, 88h): the macro help and the editor windows, a line
// read, the message stored under the lock. Draws and waits for keys; closes its windows.
void EditMessage(uint8_t scanCode);
// The macro help box (53, 12)-(78, 20); left open for the caller to close. Draws.
void MacroHelp();
// Alt-K: the keyboard CW window until Esc (with the buffer empty), Alt-K or Alt-X; each
// key takes the lock once. Draws and waits for keys; closes its window.
void KeyboardCw();
// Ctrl-F1-F4, Ctrl-Left, Ctrl-Right, Ctrl-PgUp, Ctrl-PgDn as their scan codes.
void SpeedKey(uint8_t scanCode);
// One speed, weight or ratio key (scan code); `display` draws the new value (status panel
// or ratio box) and puts the window and cursor back. Pending keys are dropped.
void AdjustKeying(uint8_t scanCode, bool display);
// The four step counts from a speed in WPM and the weight and ratio; pending keys dropped.
void SetSpeed(uint8_t wpm);
// Background, area 1 (status panel, columns 1-61, rows 1-8) or 2 (lower panel, columns
// 1-60, rows 19-25) as the current window, cleared when asked, then the foreground. Draws;
// no lock.
void PanelWindow(int background, int foreground, int area, bool clear);
// At completion: queues the TU message when armed (after the call when it was corrected
// and the keyed text did not begin with it), clears the exchange-flow flags.
void FinishExchange(const std::string& call);
// Appends text to the send buffer (cut at 255).
void AppendToSendBuffer(const std::string& text);
bool KeyerIdle();

// A duplicate met while the keyer is sending: under one hold of the keyer lock, sending
// stops (key up, tone off, buffer emptied) and the buffer becomes two spaces and
// `message9` (cut at 255). An idle keyer is left alone. Gives whether it was sending.
bool SendDupeMessage(const std::string& message9);

// The current contact as the macros %1-%3 and keyboard CW send it: the call, the report
// sent and the 4-character number, noted by the entry line before each field is edited;
// the call and the report again after every change while they are typed.
void NoteContact(std::string_view call, std::string_view rstSent, std::string_view number);
void NoteContactCall(std::string_view call);
void NoteContactRstSent(std::string_view rstSent);
void NoteContactNumber(std::string_view number);

// The exchange flow as the call field drives it.
// A character typed into the call: the CQ loop held (the operator answers a station);
// collected as a correction (at most 4) while corrections
// are collected, and the call counts as edited once the exchange was sent.
void NoteCallCharacter(char typed);
// Backspace in the call: the last correction dropped, collecting ends, the call is edited
// once the exchange was sent.
void NoteCallBackspace();
// Del or Esc in the call: the corrections dropped and collecting ends.
void DropCorrections();
// The entry record wiped: the collected corrections dropped (collecting goes on).
void ClearCorrectionText();
// The duplicate result of the call as last checked (Ins sends message 9 instead of 10).
void SetDupeFlag(bool dupe);
bool DupeFlag();
// The CQ loop is on but held (a message key, Ins, Esc or typing in the call field).
bool CqLoopHeld();
// "+" in the NRR field: the TU message goes out when the contact is completed.
void ArmTu();
// The NRR field was accepted without a contact to complete: "+" arms nothing then.
void DisarmTu();
// Enter Sends Message reads the flow: whether the exchange (Ins) went out for the contact
// on the entry line, and whether its call was edited since (then it goes again before TU).
bool ExchangeSent();
bool CallEditedSinceExchange();

// ---- Settings and the commands' switches ----------------------------------------------------

// The nine operator fields of the keyer, as an operator configuration file holds them.
struct KeyerSettings {
    uint8_t speed = 22;
    uint8_t qrq = 0;
    bool abbreviations = true;
    bool sidetone = true;
    uint16_t toneHz = 500;
    double spaceRatio = 1.0;
    uint16_t dashWeight = 600;
    bool cqLoop = false;
    int32_t cqLoopTicks = 0;
};
// The nine fields copied in one step (the tick may change the speed meanwhile).
KeyerSettings ReadKeyerSettings();
// The nine fields set in one step; a CQ loop loaded on is held until the next F1; the step
// counts follow the new speed, weight and ratio and pending keys are dropped (SetSpeed).
void ApplyKeyerSettings(const KeyerSettings& settings);

// CQCQnn: the loop toggled; switched on it runs (not held) with `loopTicks` slow ticks
// between messages and its timer 5 ticks short of them. Gives whether it is on now.
bool SwitchCqLoop(int32_t loopTicks);
// ABBREV: cut numbers toggled; gives the new setting.
bool SwitchAbbreviations();
// SOUNDnnn: the sidetone toggled, the frequency set when given; gives the new settings.
struct SidetoneSetting {
    bool on = true;
    uint16_t hz = 500;
};
SidetoneSetting SwitchSidetone(std::optional<uint16_t> hz);
// QRQnn: the acceleration set when given, then kept so that speed + qrq <= 60; gives it.
uint8_t SetAcceleration(std::optional<uint8_t> qrq);

// count beeps at the sidetone frequency: 40 ms tone, 60 ms silence (the foreground waits).
void Beep(int count);
