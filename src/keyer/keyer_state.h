// KeyerState: the one record of the CW keyer, shared by the foreground and the tick.
// Every change the foreground makes to a field the tick reads or writes is made under
// keyerLock (platform/tick.h), the stand-in for "timer interrupt masked".
#pragma once
#include <atomic>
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
    uint16_t dotTicks = 9, dashTicks = 27, gapTicks = 6, letterTicks = 27;
    uint16_t toneHz = 500;
    bool sidetone = true;
    bool abbreviations = true;   // cut numbers in macro expansions
    std::string sendBuffer;      // at most 255; non-empty means the keyer is sending
    uint8_t elementIndex = 0;
    uint16_t elementTick = 0;
    int32_t startDelay = -1;     // slow ticks the buffer has been non-empty
    std::string sentEcho;        // at most 255
    bool cqLoop = false;
    bool cqPaused = false;
    int32_t cqTimer = 0;
    int32_t cqLoopTicks = 0;
    std::string correctionText;  // at most 4
    bool collectCorrections = false;
    bool exchangeSent = false;
    bool callEdited = false;
    bool tuArmed = false;
    bool isDupe = false;
    uint8_t tickPhase = 0;       // fast ticks 1..11
    uint8_t clockPhase = 0;      // slow ticks between clock redraws
};

extern KeyerState keyer;

constexpr size_t sendBufferLimit = 255;
