// The keying devices behind the key line and the recording line of --keylog. The keyer
// keeps the register image of its port; this module puts that image on the device of the
// chosen port (serial: DTR and RTS through TIOCMBIS/TIOCMBIC; parallel: the control
// register through ppdev's PPWCONTROL after PPCLAIM) and writes the recording line's file.
// Both happen on the line writer's own thread, so a slow or failing device (a USB adapter
// pulled out) never holds up the tick; the tick only leaves the value it wants.
#pragma once
#include <cstdint>
#include <string>

// The system calls of the line devices, as one seam: the real calls, or a recording or
// failing stand-in installed by a test (a pseudo-terminal has no modem lines to look at).
struct LineSyscalls {
    int (*open)(const char* path, int flags) = nullptr;
    int (*ioctl)(int fd, unsigned long request, void* argument) = nullptr;
    int (*close)(int fd) = nullptr;
};
extern const LineSyscalls realLineSyscalls;
extern LineSyscalls lineSyscalls;

enum class LineKind : uint8_t { serial, parallel };

// Serial register bits as the keyer's image holds them (modem control register).
constexpr uint8_t serialDtrBit = 0x01, serialRtsBit = 0x02;

// Opens a keying device and gives its descriptor, or -1. A serial device gets DTR and RTS
// lowered before anything else is asked of it, so that opening never keys a transmitter;
// a parallel device is claimed. `image` is the register as the device stands afterwards
// (serial: DTR and RTS from TIOCMGET; parallel: PPRCONTROL). Foreground only; may block.
int OpenLineDevice(const std::string& path, LineKind kind, uint8_t& image);

// Makes the open device the one the wanted values go to, standing at `image`, and gives
// its number (never 0): only values wanted for that number reach it, so a value the tick
// leaves for the port before never lands on the next one. Foreground, without keyerLock
// (it waits for the writer).
uint32_t AttachLineDevice(int fd, LineKind kind, uint8_t image, const std::string& path);
// Puts the last value wanted for the attached device on it, then releases (parallel:
// PPRELEASE) and closes it. Harmless without a device. Foreground, without keyerLock.
void DetachLineDevice();
// The register value the keyer wants now on device `deviceNumber` (0: none, nothing is
// written). Never blocks: with the writer running it only leaves the value and wakes the
// writer when the value changed; without the writer (tests) it writes at once. A value
// equal to the last one costs no system call.
void WantLineValue(uint32_t deviceNumber, uint8_t value);
// A device write that failed since the last call (the device is closed then and the line
// is gone): true once, with the device's path.
bool TakeLineFailure(std::string& path);

// The recording line: opens FILE for the run (written as a temporary file beside it and
// renamed over FILE when closed); false when it cannot be created.
bool OpenKeylog(const std::string& path);
bool KeylogOpen();
// One change of the key line or the second line at a monotonic time. Never blocks: the
// line is written by the writer (or at once without it); with the writer far behind the
// change is counted as lost instead.
void RecordLineChange(int64_t monotonicMicros, bool key, bool aux);
// Writes what is left, syncs and renames the file into place. Harmless when none is open.
void CloseKeylog();

// The writer's thread: started with the tick, stopped after the last line change.
void StartLineWriter();
void StopLineWriter();
bool LineWriterRunning();
