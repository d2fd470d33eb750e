// KeyerState: the one record of the CW keyer, shared by the foreground and the tick.
// Only keyer/ includes this header; the rest of the program reaches the keyer through the
// operations of keyer/keyer.h, each of which takes keyerLock (platform/tick.h) once.
//
// What the tick (TimerTick, KeyerStep, SlowTick) reads and writes, always with keyerLock
// held by the tick thread:
//   reads and writes  sendBuffer, elementIndex, elementTick, startDelay, sentEcho,
//                     correctionText, cqTimer, cqPaused (the CQ reload), tickPhase,
//                     clockPhase, the four step counts (SetSpeed for "+" and "-"),
//                     the port's register image and linesAtRest, the sounding tone
//   reads only        lineOps, portRegister, speed, qrq, dashWeight, spaceRatio, sidetone,
//                     toneHz, abbreviations, cqLoop, cqLoopTicks, contactCall,
//                     contactRstSent, contactNumber, externalKeyer
//   outside the record: an external keyer's outbox (keyer/external_keyer.cpp; its
//                     thread also takes the in-flight marker and sets the speed from a
//                     WinKeyer's pot, under keyerLock), station.cwMessage[1] (the CQ
//                     reload; after start-up only the message editor changes it, under
//                     keyerLock), the worked-time
//                     counter and its flag (atomics), the program clock, the clock's cells.
// Every other field is the foreground's alone, changed under keyerLock all the same so
// that a reader never sees half a change.
#pragma once
#include <cstdint>
#include <string>

// The five port-kind specific line operations (read-modify-write of `portRegister`).
struct LineOps {
    void (*keyDown)() = nullptr;
    void (*keyUp)() = nullptr;
    void (*idleLines)() = nullptr;
    void (*stopSending)() = nullptr;
    void (*releasePort)() = nullptr;
};

struct KeyerState {
    uint16_t portRegister = 0x2E8;
    LineOps lineOps;             // none installed until a port is chosen
    std::string portName;        // "COM1".."COM4", "LPT1".."LPT3", or empty
    uint8_t speed = 22;          // WPM
    uint8_t qrq = 0;             // acceleration between "+" and "-", WPM
    uint16_t dashWeight = 600;   // dash length in two-hundredths of a dot
    double spaceRatio = 1.0;
    // Period lengths in ticks (4.9925 ms, the slow tick included): dot, dash, the gap
    // inside a character, between characters and between words, from SetSpeed.
    uint16_t dotTicks = 11, dashTicks = 33, gapTicks = 11, letterTicks = 33, wordTicks = 76;
    uint16_t toneHz = 500;
    bool sidetone = true;
    bool abbreviations = true;   // cut numbers in macro expansions
    std::string sendBuffer;      // at most 255; non-empty means the keyer is sending
    uint8_t elementIndex = 0;
    uint16_t elementTick = 0;    // ticks spent in the current period
    int32_t startDelay = -1;     // slow ticks the buffer has been non-empty
    std::string sentEcho;        // at most 255
    bool cqLoop = false;
    bool cqPaused = false;
    int32_t cqTimer = 0;         // slow ticks
    int32_t cqLoopTicks = 0;     // slow ticks
    std::string correctionText;  // at most 4
    bool collectCorrections = false;
    bool exchangeSent = false;
    bool callEdited = false;
    bool tuArmed = false;
    bool isDupe = false;
    uint8_t tickPhase = 0;       // fast ticks 1..11
    uint8_t clockPhase = 0;      // slow ticks between clock redraws
    // The current contact as the macros %1-%3 send it: the foreground notes the call and
    // the report as they are typed, so the tick never reads the log's records.
    std::string contactCall;     // at most 14
    std::string contactRstSent;  // at most 3
    std::string contactNumber;   // 4 characters, right-aligned
    // The lines stand at rest: the last idle step changed nothing, so the idle steps up to
    // the next slow tick may be left out (a port change clears it).
    bool linesAtRest = false;
    // An external keyer (keyer/external_keyer.h) takes the buffer's text: the keyer step
    // hands it over instead of keying the line.
    bool externalKeyer = false;
};

extern KeyerState keyer;

constexpr size_t sendBufferLimit = 255;
constexpr char cqMarker = '\xFF';  // ends a CQ message in the send buffer
// At the buffer's front while an external keyer keys the text handed to it.
constexpr char inFlightMarker = '\xFE';
