// The keyer's operations as the rest of the system calls them: tick procedures, port
// choice, the line operations, the sidetone, the messages and the exchange flow.
#pragma once
#include <cstdint>
#include <string>

#include "keyer/keyer_state.h"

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
// Matches keyer.portRegister with the port tables and installs the driver (start-up step 16).
void ChooseKeyLine();

void KeyDown();
void KeyUp();
void IdleLines();
void StopSending();
void ReleasePort();
void ToneOn(uint16_t hz);
void ToneOff();

// Message keys: F1-F10, F12 and Ins as their scan codes (3Bh-44h, 86h, 52h).
void SendMessage(uint8_t scanCode);
// Shift-F1-F10, Shift-F12 (54h-5Dh, 88h).
void EditMessage(uint8_t scanCode);
void KeyboardCw();
// Ctrl-F1-F4, Ctrl-Left, Ctrl-Right, Ctrl-PgUp, Ctrl-PgDn as their scan codes.
void SpeedKey(uint8_t scanCode);
// At completion: queues the TU message when armed, clears the exchange-flow flags.
void FinishExchange(const std::string& call);
// Appends text to the send buffer under the keyer lock (cut at 255).
void AppendToSendBuffer(const std::string& text);
bool KeyerIdle();
