// The seam between the keyer's thread (keyer/external_keyer.cpp) and one external keyer's
// device procedures. Only keyer/ includes it. Every procedure runs on the keyer's thread
// alone, so a driver's state is its own; none of them takes keyerLock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "keyer/external_keyer.h"

// The keyer's settings as a device takes them.
struct KeyingValues {
    uint8_t speed = 22;          // WPM
    uint16_t dashWeight = 600;   // dash in two-hundredths of a dot (600: 1:3)
    double spaceRatio = 1.0;     // the gaps against the standard
    bool sidetone = true;
    uint16_t toneHz = 500;
    bool operator==(const KeyingValues&) const = default;
};

// What the device said since the last service.
struct KeyerEvents {
    bool breakIn = false;  // the operator took the paddle: the message and the loop stop
    int potWpm = 0;        // the speed pot was turned to this speed (0: not)
    bool lost = false;     // the device stopped answering or went away
};

struct KeyerDriver {
    // Opens the device; `name` is what the status panel's port line shows (4 characters:
    // "WK23" for a WinKeyer of version 23, "CWD", "RIG").
    // False with `error` for the operator; on success `error` may say what answered.
    bool (*open)(const KeyerChoice& choice, std::string& name, std::string& error);
    // The settings (at the start and at every change of the keyer's own).
    void (*apply)(const KeyingValues& values);
    // Queued after what is queued: Morse text (upper case, blanks as word spaces), and a
    // speed change that holds from there on.
    void (*queueText)(std::string_view text);
    void (*queueSpeed)(uint8_t wpm);
    // Everything queued and being keyed dropped at once.
    void (*abort)();
    // The device's descriptor to wait on (-1: none).
    int (*waitFd)();
    // Reads what the device sent and writes what it can take now; never waits long.
    void (*service)(KeyerEvents& events);
    // Everything queued has been keyed.
    bool (*idle)();
    // Every way out.
    void (*close)();
};

// A device as messages name it: /dev/ttyUSB0 as ttyUSB0.
std::string KeyerDeviceName(const std::string& device);

extern const KeyerDriver winKeyerDriver;
extern const KeyerDriver cwdaemonDriver;
extern const KeyerDriver rigKeyerDriver;

// WinKeyer bytes from the keyer's settings (pure; the driver and its tests share them).
uint8_t WinKeyerWeight(double spaceRatio);     // 03: 10-90 %, 50 standard
uint8_t WinKeyerRatio(uint16_t dashWeight);    // 17: 33-66, 50 = 1:3
uint8_t WinKeyerSidetone(uint16_t hz, uint8_t version);  // 01: WK2 4000/N, WK3 62500/f
