// The key line and the sidetone: the serial and parallel line operations as
// read-modify-write of a register image per port, the port choice, the keyer's stop, and
// the wanted tone that the foreground hands to the platform.
//
// Register bits (serial: modem control register at base + 4; parallel: control register at
// base + 2). The parallel port inverts control bits 0, 1 and 3 at the connector, so on both
// kinds the key line is asserted while the key is down and the second line stays negated.
//
//   operation     serial (MCR)              parallel (control)
//   KeyDown       set 0 (DTR)               clear 3 (Select-In)
//   KeyUp         clear 0                   set 3
//   IdleLines     clear 1 (RTS)             set 1 (Auto-Feed)
//   StopSending   KeyUp, common steps       set 3, set 0 (Strobe), common steps
//   ReleasePort   clear 3 (OUT2), 0, 1      set 0, 1, 3
#include <array>
#include <atomic>
#include <string>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t dtrBit = 0x01, rtsBit = 0x02, out2Bit = 0x08;         // serial MCR
constexpr uint8_t strobeBit = 0x01, autoFeedBit = 0x02, selectInBit = 0x08;  // parallel control

struct RegisterImage {
    uint16_t portRegister = 0;
    uint8_t value = 0;
    bool used = false;
};

enum class PortKind { none, serial, parallel };

// One image per register address ever chosen: the port tables hold at most seven, and a
// COM or LPT command may keep the current register under the other kind's operations.
std::array<RegisterImage, 12> images;
RegisterImage* currentImage = nullptr;  // the installed port's image
PortKind currentKind = PortKind::none;

// How a tone change reaches the platform on this thread.
enum class ToneRoute { direct, deferred, tickOnly };
thread_local ToneRoute toneRoute = ToneRoute::direct;
thread_local bool tonePending = false;
std::atomic<uint16_t> wantedTone{0};

}  // namespace

// The image of a register, taken on first use (the foreground only, with keyerLock held).
static RegisterImage* ImageOf(uint16_t portRegister) {
    for (RegisterImage& image : images)
        if (image.used && image.portRegister == portRegister) return &image;
    for (RegisterImage& image : images)
        if (!image.used) {
            image = RegisterImage{portRegister, 0, true};
            return &image;
        }
    // Full (only with invented registers): the last slot is taken over.
    images.back() = RegisterImage{portRegister, 0, true};
    return &images.back();
}

static uint8_t ReadRegister() { return currentImage ? currentImage->value : 0; }

static void WriteRegister(uint8_t value) {
    if (!currentImage) return;
    currentImage->value = value;
    // The device write belongs here: TIOCMBIS/TIOCMBIC with DTR and RTS for a serial line,
    // PPWCONTROL for a parallel port. Until the devices are driven the image is the port.
}

static void SetBits(uint8_t mask) { WriteRegister(static_cast<uint8_t>(ReadRegister() | mask)); }
static void ClearBits(uint8_t mask) { WriteRegister(static_cast<uint8_t>(ReadRegister() & ~mask)); }

// ToneOff and the return to a character boundary, shared by both port kinds.
static void CommonStopSteps() {
    ToneOff();
    keyer.elementTick = 0;
    keyer.elementIndex = 0;
    keyer.sendBuffer.clear();
    keyer.cqTimer = 0;
    keyer.cqPaused = true;
}

static void SerialKeyDown() { SetBits(dtrBit); }
static void SerialKeyUp() { ClearBits(dtrBit); }
static void SerialIdleLines() { ClearBits(rtsBit); }
static void SerialStopSending() {
    SerialKeyUp();
    CommonStopSteps();
}
static void SerialReleasePort() { ClearBits(out2Bit | dtrBit | rtsBit); }

static void ParallelKeyDown() { ClearBits(selectInBit); }
static void ParallelKeyUp() { SetBits(selectInBit); }
static void ParallelIdleLines() { SetBits(autoFeedBit); }
static void ParallelStopSending() {
    SetBits(selectInBit);
    SetBits(strobeBit);
    CommonStopSteps();
}
static void ParallelReleasePort() { SetBits(strobeBit | autoFeedBit | selectInBit); }

static const LineOps serialOps{SerialKeyDown, SerialKeyUp, SerialIdleLines, SerialStopSending,
                               SerialReleasePort};
static const LineOps parallelOps{ParallelKeyDown, ParallelKeyUp, ParallelIdleLines,
                                 ParallelStopSending, ParallelReleasePort};

void ForgetPortImages() {
    images = {};
    currentImage = nullptr;
    currentKind = PortKind::none;
}

uint8_t PortRegisterImage(uint16_t portRegister) {
    std::lock_guard lock(keyerLock);
    for (const RegisterImage& image : images)
        if (image.used && image.portRegister == portRegister) return image.value;
    return 0;
}

void SeedPortRegisterImage(uint16_t portRegister, uint8_t value) {
    std::lock_guard lock(keyerLock);
    ImageOf(portRegister)->value = value;
}

// With keyerLock held: the register and its operations change together.
static void InstallPort(uint16_t portRegister, PortKind kind) {
    keyer.portRegister = portRegister;
    currentImage = ImageOf(portRegister);
    currentKind = kind;
    keyer.lineOps = kind == PortKind::serial ? serialOps : parallelOps;
}

// A serial port is first written by the next keyer step.
void UseComPort(uint16_t portRegister) {
    WithKeyerLock([&] { InstallPort(portRegister, PortKind::serial); });
}

// A parallel port gets its key line up at once (control bits 0 and 3 set).
void UseLptPort(uint16_t portRegister) {
    WithKeyerLock([&] {
        InstallPort(portRegister, PortKind::parallel);
        SetBits(strobeBit | selectInBit);
    });
}

void ReleaseForPortChange(bool serialNext) {
    WithKeyerLock([&] {
        if (currentKind == PortKind::serial)
            ClearBits(serialNext ? (out2Bit | dtrBit) : (dtrBit | rtsBit));
        else if (currentKind == PortKind::parallel)
            SetBits(strobeBit | autoFeedBit | selectInBit);
    });
}

// Start-up: the stored register against the port tables, serial base + 4 and parallel
// base + 2. A register that matches no port present leaves the keyer without a key line
// and the port name empty; only the sidetone sounds then.
void ChooseKeyLine(uint16_t storedRegister) {
    WithKeyerLock([storedRegister] {
        uint16_t wanted = storedRegister;
        keyer.portRegister = storedRegister;
        keyer.portName.clear();
        keyer.lineOps = LineOps{};
        currentImage = nullptr;
        currentKind = PortKind::none;
        for (int n = 1; n <= portTables.serialCount && n <= maxSerialPorts; ++n) {
            if (portTables.serialBase[n] == 0 || SerialRegister(n) != wanted) continue;
            InstallPort(wanted, PortKind::serial);
            keyer.portName = "COM" + std::to_string(n);
            break;
        }
        for (int n = 1; keyer.portName.empty() && n <= portTables.parallelCount &&
                        n <= maxParallelPorts; ++n) {
            if (portTables.parallelBase[n] == 0 || ParallelRegister(n) != wanted)
                continue;
            InstallPort(wanted, PortKind::parallel);
            SetBits(strobeBit | selectInBit);
            keyer.portName = "LPT" + std::to_string(n);
        }
        if (keyer.portName.empty()) return;
        IdleLines();
        StopSendingHeld();
    });
}

// The line operations run from the tick, or from the foreground with keyerLock held.
void KeyDown() {
    if (keyer.lineOps.keyDown) keyer.lineOps.keyDown();
}
void KeyUp() {
    if (keyer.lineOps.keyUp) keyer.lineOps.keyUp();
}
void IdleLines() {
    if (keyer.lineOps.idleLines) keyer.lineOps.idleLines();
}

void StopSendingHeld() {
    if (keyer.lineOps.stopSending)
        keyer.lineOps.stopSending();
    else
        CommonStopSteps();
}

// The keyer's abort: key up, tone off, the buffer emptied, the CQ loop held.
void StopSending() { WithKeyerLock(StopSendingHeld); }

void ReleasePort() {
    WithKeyerLock([] {
        if (keyer.lineOps.releasePort) keyer.lineOps.releasePort();
    });
}

// The platform's tone routine, reached only from the foreground without keyerLock.
static void DeliverTone() {
    switch (toneRoute) {
        case ToneRoute::tickOnly: return;
        case ToneRoute::deferred: tonePending = true; return;
        case ToneRoute::direct:
            if (platformOps.setTone) SetPlatformTone(wantedTone.load());
            return;
    }
}

void ToneOn(uint16_t hz) {
    if (hz <= 18) return;  // the speaker is left as it is
    wantedTone.store(hz);
    DeliverTone();
}

void ToneOff() {
    wantedTone.store(0);
    DeliverTone();
}

uint16_t KeyerToneWanted() { return wantedTone.load(); }

void DeferToneChanges(bool deferred) {
    if (toneRoute == ToneRoute::tickOnly) return;
    toneRoute = deferred ? ToneRoute::deferred : ToneRoute::direct;
}

void ApplyDeferredTone() {
    if (!tonePending) return;
    tonePending = false;
    DeliverTone();
}

void MarkTickContext(bool inside) { toneRoute = inside ? ToneRoute::tickOnly : ToneRoute::direct; }
