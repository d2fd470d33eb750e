// The keyers an operator may own beside the key line the tick keys itself: a K1EL WinKeyer
// on a serial device, the cwdaemon daemon over UDP, or the radio's own keyer through
// Hamlib. With one of them chosen, the tick hands the send buffer's text over instead of
// keying it; the keyer's own thread talks to the device, so that neither the tick nor the
// entry cycle ever waits for serial or network I/O. Messages, macros, the CQ loop,
// keyboard CW, the "+"/"-" speed steps, the speed and weight keys and Esc work as they do
// with the key line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct KeyerChoice {
    enum class Kind : uint8_t { line, winkeyer, cwdaemon, rig };
    Kind kind = Kind::line;       // line: the tick keys DTR/RTS or the parallel port
    std::string device;           // winkeyer: the serial device
    std::string host = "localhost";  // cwdaemon
    int port = 6789;              // cwdaemon
};

// The choice of the command line (--winkeyer, --cwdaemon, --rig-keyer); line by default.
extern KeyerChoice keyerChoice;

// --cwdaemon [HOST][:PORT]: either part may be left out (localhost, 6789). False with a
// message for the operator when the value is not usable.
bool ParseCwdaemonValue(std::string_view value, KeyerChoice& choice, std::string& error);
// "WinKeyer on /dev/ttyUSB0", "cwdaemon at localhost:6789", "the radio's keyer".
std::string KeyerChoiceText(const KeyerChoice& choice);

// The contest's .KEY file (contest name + ".KEY", beside the .PAR) remembers the keyer the
// setup form chose: one line ended by CR LF, "LINE" (the key line of the .PAR's port),
// "WINKEYER DEVICE", "CWDAEMON HOST:PORT" or "RIG". A contest without it keys the key
// line; a keyer option on the command line goes before it.
std::string KeyerFileName();
// The file's line for a choice, and back; false with a message for the operator when the
// line names no keyer.
std::string KeyerChoiceLine(const KeyerChoice& choice);
bool ParseKeyerChoiceLine(std::string_view line, KeyerChoice& choice, std::string& error);
// The choice of the .KEY file: the key line without a file; false with a message when
// the file's line names no keyer (the key line is given then).
bool ReadKeyerFile(KeyerChoice& choice, std::string& error);
// Replaces the .KEY file by the choice's line (temporary file, sync, rename).
void WriteKeyerFile(const KeyerChoice& choice);

// Starts the keyer's thread for an external choice (nothing for line): the device is
// opened there, its settings set from the keyer's, and the send buffer handed to it from
// now on. The status panel's port line names it. Foreground; never blocks.
void UseExternalKeyer(const KeyerChoice& choice);
// Every way out: the thread told to stop and waited for (a WinKeyer gets its Host Close,
// cwdaemon its abort), the send buffer back with the tick. Harmless twice.
void StopExternalKeyer();
bool ExternalKeyerInUse();
// Foreground: what the keyer's thread has to say, from the wake-up of the key wait: a
// keyer that stopped answering (once, on the message bar), its name with the version it
// gave, and a speed the WinKeyer's speed pot set (on the status panel). Draws; puts the
// window, colours and cursor back.
void ShowExternalKeyerNews();

// A notice of the keyer's choice for the message bar, said with the keyer's own news at
// the next key wait (after the entry line has cleared the bar). Foreground.
void SayKeyerNotice(const std::string& notice);

// The WinKeyer's bytes for a crash: clear the buffer, Host Close. Async-signal-safe (one
// write to the device); nothing without an open WinKeyer.
void CloseWinKeyerForCrash();
