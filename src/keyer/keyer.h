// The keyer's operations as the rest of the system calls them: tick procedures, port
// choice, the line operations, the sidetone, the messages and the exchange flow.
#pragma once
#include <cstdint>
#include <string>



// Start values of KeyerState (start-up step 3) and the defaults of step 7.
void ResetKeyer();
void InstallKeyer();  // starts the tick
void RemoveKeyer();   // stops sending, releases the port, stops the tick
void TimerTick();     // one fast tick: 10 of 11 run KeyerStep, the 11th SlowTick
void SlowTick();
void KeyerStep();
std::string ClockText();  // hh:mm:ss

void UseComPort(uint16_t portRegister);
void UseLptPort(uint16_t portRegister);
// Matches the stored register with the port tables and installs the driver (start-up):
// the keyer's register becomes `storedRegister` whether or not a port matches it.
void ChooseKeyLine(uint16_t storedRegister);
// The chosen port as the status panel names it ("COM1", "LPT2", empty for none), and the
// register the setup file stores. Each takes the keyer lock once.
std::string KeyerPortName();
uint16_t KeyerPortRegister();

void KeyDown();
void KeyUp();
void IdleLines();
void StopSending();
void ReleasePort();
// ToneOn does nothing for 18 Hz or less. From the foreground the tone changes at once;
// from the tick only the wanted tone is noted (the tick never calls audio).
void ToneOn(uint16_t hz);
void ToneOff();
// The tone the keyer wants now (0 = silence), for the platform to apply outside the tick.
uint16_t KeyerToneWanted();
// The register image of a port as the line operations last wrote it (0 before any write).
uint8_t PortRegisterImage(uint16_t portRegister);
// Sets a port's register image to the state its device reports when it is opened.
void SeedPortRegisterImage(uint16_t portRegister, uint8_t value);
// Before a COM or LPT command chooses a port: the current port's lines released, for a
// serial port OUT2 and DTR cleared when a serial port comes next, DTR and RTS when a
// parallel one does; a parallel port gets its released levels (control bits 0, 1, 3 set).
void ReleaseForPortChange(bool serialNext);

// Message keys: F1-F10, F12 and Ins as their scan codes (3Bh-44h, 86h, 52h).
void SendMessage(uint8_t scanCode);
// Shift-F1-F10, Shift-F12 (54h-5Dh, 88h).
void EditMessage(uint8_t scanCode);
void KeyboardCw();
// Ctrl-F1-F4, Ctrl-Left, Ctrl-Right, Ctrl-PgUp, Ctrl-PgDn as their scan codes.
void SpeedKey(uint8_t scanCode);
// One speed, weight or ratio key (scan code); `display` shows the new value.
void AdjustKeying(uint8_t scanCode, bool display);
// The four step counts from a speed in WPM and the weight and ratio; pending keys dropped.
void SetSpeed(uint8_t wpm);
// Background, area 1 (status panel, columns 1-61, rows 1-8) or 2 (lower panel, columns
// 1-60, rows 19-25) as the current window, cleared when asked, then the foreground.
void PanelWindow(int background, int foreground, int area, bool clear);
// At completion: queues the TU message when armed, clears the exchange-flow flags.
void FinishExchange(const std::string& call);
// Appends text to the send buffer under the keyer lock (cut at 255).
void AppendToSendBuffer(const std::string& text);
bool KeyerIdle();

// A duplicate met while the keyer is sending: under one hold of the keyer lock, sending
// stops (key up, tone off, buffer emptied) and the buffer becomes two spaces and
// `message9` (cut at 255). An idle keyer is left alone. Gives whether it was sending.
bool SendDupeMessage(const std::string& message9);

// The exchange flow as the call field drives it; each takes the keyer lock once.
// A character typed into the call: collected as a correction (at most 4) while corrections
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
// "+" in the NRR field: the TU message goes out when the contact is completed.
void ArmTu();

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

// count beeps at the sidetone frequency: 40 ms tone, 60 ms silence (the foreground waits).
void Beep(int count);
