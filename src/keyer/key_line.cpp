// The key line and the sidetone: the serial and parallel line operations as
// read-modify-write of a register image per port, the device behind the chosen port, the
// recording line, the port choice, the keyer's stop, and the one path of the sidetone.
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
//
// An image reaches its device only when its value changes (the line writer, off the tick);
// the idle keyer's 182 IdleLines a second find the lines at rest and cost nothing. Every
// change of the key or second line is also handed to the recording line (--keylog); with
// no port chosen the two lines are kept as levels of their own for it.
//
// The sidetone: ToneOn and ToneOff, from the tick or the foreground, hand a changed tone
// to the platform's tone sink, which never blocks (the sound backend runs elsewhere).
#include <array>
#include <atomic>
#include <string>

#include "keyer/external_keyer.h"
#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line_device.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "screen/layout.h"
#include "screen/windows.h"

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
uint32_t currentDevice = 0;             // the line writer's number for its device, 0: none

// The two lines without a port, for the recording line.
bool plainKey = false, plainAux = false;
uint8_t recordedLevels = 0xFF;  // bit 0 key, bit 1 second line; 0xFF before the first
uint32_t lineChanges = 0;       // counts every change of a line level or image

std::atomic<uint16_t> soundingTone{0};  // the tone last handed to the platform
std::string portNotice;                 // a port that could not be opened (foreground)

}  // namespace

// The image of a register, taken on first use (with keyerLock held).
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

// The key and second line as the port's image or the plain levels give them.
static uint8_t LineLevels() {
    bool key = plainKey, aux = plainAux;
    if (currentImage && currentKind == PortKind::serial) {
        key = currentImage->value & dtrBit;
        aux = currentImage->value & rtsBit;
    } else if (currentImage && currentKind == PortKind::parallel) {
        key = !(currentImage->value & selectInBit);
        aux = !(currentImage->value & autoFeedBit);
    }
    return static_cast<uint8_t>((key ? 1 : 0) | (aux ? 2 : 0));
}

static void RecordLevels() {
    uint8_t levels = LineLevels();
    if (levels == recordedLevels) return;
    recordedLevels = levels;
    RecordLineChange(MonotonicMicros(), levels & 1, levels & 2);
}

static uint8_t ReadRegister() { return currentImage ? currentImage->value : 0; }

static void WriteRegister(uint8_t value) {
    if (!currentImage || currentImage->value == value) return;
    currentImage->value = value;
    ++lineChanges;
    WantLineValue(currentDevice, value);
    RecordLevels();
}

static void SetBits(uint8_t mask) { WriteRegister(static_cast<uint8_t>(ReadRegister() | mask)); }
static void ClearBits(uint8_t mask) { WriteRegister(static_cast<uint8_t>(ReadRegister() & ~mask)); }

static void SetPlainLevels(bool key, bool aux) {
    if (key == plainKey && aux == plainAux) return;
    plainKey = key;
    plainAux = aux;
    ++lineChanges;
    RecordLevels();
}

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
    currentDevice = 0;
    plainKey = plainAux = false;
    recordedLevels = 0xFF;
    soundingTone.store(0);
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

uint32_t LineChangeCount() { return lineChanges; }

void RecordCurrentLevels() {
    if (recordedLevels == 0xFF) RecordLevels();
}

// The device of the port with this register and kind in the port tables (empty: none).
static std::string DeviceOf(uint16_t portRegister, PortKind kind) {
    if (kind == PortKind::serial) {
        for (int n = 1; n <= portTables.serialCount && n <= maxSerialPorts; ++n)
            if (SerialRegister(n) == portRegister) return portTables.serialDevice[n];
    } else {
        for (int n = 1; n <= portTables.parallelCount && n <= maxParallelPorts; ++n)
            if (ParallelRegister(n) == portRegister) return portTables.parallelDevice[n];
    }
    return {};
}

// Outside keyerLock: the previous port's device is written out and closed, the new one
// opened (a serial one with DTR and RTS lowered at once). Gives the device's number and
// its register as it stands, or 0 when the port has no device or it cannot be opened.
static uint32_t ConnectDevice(uint16_t portRegister, PortKind kind, uint8_t& image) {
    DetachLineDevice();
    std::string path = DeviceOf(portRegister, kind);
    if (path.empty()) return 0;
    LineKind lineKind = kind == PortKind::serial ? LineKind::serial : LineKind::parallel;
    int fd = OpenLineDevice(path, lineKind, image);
    if (fd < 0) {
        portNotice = "CW port " + path.substr(path.rfind('/') + 1) + " not usable";
        return 0;
    }
    return AttachLineDevice(fd, lineKind, image, path);
}

// With keyerLock held: the register, its image, its device and its operations change
// together. A device's own state is the image's starting point (serial: DTR and RTS only).
static void InstallPort(uint16_t portRegister, PortKind kind, uint32_t device, uint8_t image) {
    keyer.portRegister = portRegister;
    currentImage = ImageOf(portRegister);
    currentKind = kind;
    currentDevice = device;
    if (device != 0)
        currentImage->value = kind == PortKind::serial
                                  ? static_cast<uint8_t>((currentImage->value & ~(dtrBit | rtsBit)) | image)
                                  : image;
    keyer.lineOps = kind == PortKind::serial ? serialOps : parallelOps;
    keyer.linesAtRest = false;
    ++lineChanges;
    RecordLevels();
}

// A serial port is first written by the next keyer step.
void UseComPort(uint16_t portRegister) {
    uint8_t image = 0;
    uint32_t device = ConnectDevice(portRegister, PortKind::serial, image);
    WithKeyerLock([&] { InstallPort(portRegister, PortKind::serial, device, image); });
    WakeTickThread();
}

// A parallel port gets its key line up at once (control bits 0 and 3 set).
void UseLptPort(uint16_t portRegister) {
    uint8_t image = 0;
    uint32_t device = ConnectDevice(portRegister, PortKind::parallel, image);
    WithKeyerLock([&] {
        InstallPort(portRegister, PortKind::parallel, device, image);
        SetBits(strobeBit | selectInBit);
    });
    WakeTickThread();
}

void SetPortName(const std::string& name) {
    WithKeyerLock([&] { keyer.portName = name.substr(0, 4); });
}

void ReleaseForPortChange(bool serialNext) {
    WithKeyerLock([&] {
        if (currentKind == PortKind::serial)
            ClearBits(serialNext ? (out2Bit | dtrBit) : (dtrBit | rtsBit));
        else if (currentKind == PortKind::parallel)
            SetBits(strobeBit | autoFeedBit | selectInBit);
    });
}

// The port of a stored register: serial base + 4 against the serial table first, then
// parallel base + 2; 0 when it matches none (a gap below a pinned number is no port).
static int MatchingPort(uint16_t storedRegister, PortKind& kind) {
    for (int n = 1; n <= portTables.serialCount && n <= maxSerialPorts; ++n)
        if (PortOnMachine(true, n) && SerialRegister(n) == storedRegister) {
            kind = PortKind::serial;
            return n;
        }
    for (int n = 1; n <= portTables.parallelCount && n <= maxParallelPorts; ++n)
        if (PortOnMachine(false, n) && ParallelRegister(n) == storedRegister) {
            kind = PortKind::parallel;
            return n;
        }
    return 0;
}

// Start-up: the stored register against the port tables. A register that matches no port
// present leaves the keyer without a key line and the port name empty; only the sidetone
// sounds then.
void ChooseKeyLine(uint16_t storedRegister) {
    PortKind kind = PortKind::none;
    int n = MatchingPort(storedRegister, kind);
    uint8_t image = 0;
    uint32_t device = n ? ConnectDevice(storedRegister, kind, image) : 0;
    WithKeyerLock([&] {
        keyer.portRegister = storedRegister;
        keyer.portName.clear();
        keyer.lineOps = LineOps{};
        currentImage = nullptr;
        currentKind = PortKind::none;
        currentDevice = 0;
        if (n == 0) return;
        InstallPort(storedRegister, kind, device, image);
        if (kind == PortKind::parallel) SetBits(strobeBit | selectInBit);
        keyer.portName = (kind == PortKind::serial ? "COM" : "LPT") + std::to_string(n);
        IdleLines();
        StopSendingHeld();
    });
}

// The line operations run from the tick, or from the foreground with keyerLock held.
void KeyDown() {
    if (keyer.lineOps.keyDown)
        keyer.lineOps.keyDown();
    else
        SetPlainLevels(true, plainAux);
}
void KeyUp() {
    if (keyer.lineOps.keyUp)
        keyer.lineOps.keyUp();
    else
        SetPlainLevels(false, plainAux);
}
void IdleLines() {
    if (keyer.lineOps.idleLines)
        keyer.lineOps.idleLines();
    else
        SetPlainLevels(plainKey, false);
}

void StopSendingHeld() {
    if (keyer.lineOps.stopSending) {
        keyer.lineOps.stopSending();
    } else {
        SetPlainLevels(false, plainAux);
        CommonStopSteps();
    }
    if (keyer.externalKeyer) ExternalAbortHeld();
}

// The keyer's abort: key up, tone off, the buffer emptied, the CQ loop held.
void StopSending() { WithKeyerLock(StopSendingHeld); }

void ReleasePort() {
    WithKeyerLock([] {
        if (keyer.lineOps.releasePort)
            keyer.lineOps.releasePort();
        else
            SetPlainLevels(false, false);
    });
}

void ReleaseKeyerHardware() {
    StopExternalKeyer();
    StopTickThread();
    ReleasePort();
    StopLineWriter();
    DetachLineDevice();
    WithKeyerLock([] { currentDevice = 0; });
    ToneOff();
    CloseKeylog();
}

// A device that failed or could not be opened, said once on the message bar; the
// current window, colours and cursor are put back as they were.
void ShowKeyerNotices() {
    std::string path;
    std::string notice;
    if (TakeLineFailure(path)) {
        WithKeyerLock([] { currentDevice = 0; });
        notice = "CW port " + path.substr(path.rfind('/') + 1) + " lost - no key line";
    } else if (!portNotice.empty()) {
        notice = portNotice;
    }
    portNotice.clear();
    ShowExternalKeyerNews();
    if (notice.empty()) return;
    SayOnMessageBar(notice);
}

static void SoundTone(uint16_t hz) {
    if (soundingTone.exchange(hz) == hz) return;
    if (platformOps.setTone) platformOps.setTone(hz);
}

void ToneOn(uint16_t hz) {
    if (hz <= 18) return;  // the speaker is left as it is
    SoundTone(hz);
}

void ToneOff() { SoundTone(0); }

uint16_t KeyerToneWanted() { return soundingTone.load(); }
