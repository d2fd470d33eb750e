// The line writer: the device of the chosen port, the value the keyer wants on it, and the
// recording line's file. One thread applies both, so that the tick only stores a value.
//
//   tick / foreground (keyerLock)        line writer thread
//   WantLineValue(v) --wanted, wake-->   ioctl on the device when v differs from the last
//   RecordLineChange --ring, wake---->   the ring's lines into the keylog file
//
// The device is guarded by deviceMutex, taken by the writer for each write and by the
// foreground to attach or detach a device; never by the tick.
#include "platform/line_device.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <thread>

static int RealOpen(const char* path, int flags) { return open(path, flags); }
static int RealIoctl(int fd, unsigned long request, void* argument) {
    return ioctl(fd, request, argument);
}
static int RealClose(int fd) { return close(fd); }

const LineSyscalls realLineSyscalls{RealOpen, RealIoctl, RealClose};
LineSyscalls lineSyscalls = realLineSyscalls;

namespace {

struct Device {
    uint32_t number = 0;
    int fd = -1;
    LineKind kind = LineKind::serial;
    uint8_t applied = 0;  // the value on the device
    std::string path;
};

std::mutex deviceMutex;
Device device;
// The wanted value: the device number above bit 8, bits 0-7 the register value.
std::atomic<uint64_t> wanted{0};
uint32_t lastDeviceNumber = 0;  // under deviceMutex
std::atomic<bool> failed{false};
std::string failedPath;  // under deviceMutex

// The recording line: changes in a ring of fixed size (no allocation on the tick).
struct Change {
    int64_t micros;
    uint8_t levels;  // bit 0 key, bit 1 second line
};
std::array<Change, 8192> ring;
std::atomic<uint32_t> ringHead{0}, ringTail{0};  // written by the producer, the writer
std::atomic<uint32_t> lostChanges{0};
std::mutex keylogMutex;  // the file, for the writer and the foreground's close
FILE* keylog = nullptr;
std::string keylogPath, keylogTemp;
std::atomic<bool> keylogOpen{false};

std::thread writerThread;
std::atomic<bool> writerRunning{false};
std::atomic<uint32_t> wakeWord{0};

}  // namespace

int OpenLineDevice(const std::string& path, LineKind kind, uint8_t& image) {
    int fd = lineSyscalls.open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (kind == LineKind::serial) {
        // The open has just raised DTR and RTS: down with both before anything else.
        int lines = TIOCM_DTR | TIOCM_RTS;
        int status = 0;
        if (lineSyscalls.ioctl(fd, TIOCMBIC, &lines) != 0 ||
            lineSyscalls.ioctl(fd, TIOCMGET, &status) != 0) {
            lineSyscalls.close(fd);
            return -1;
        }
        image = static_cast<uint8_t>(((status & TIOCM_DTR) ? serialDtrBit : 0) |
                                     ((status & TIOCM_RTS) ? serialRtsBit : 0));
        return fd;
    }
    unsigned char control = 0;
    if (lineSyscalls.ioctl(fd, PPCLAIM, nullptr) != 0) {
        lineSyscalls.close(fd);
        return -1;
    }
    if (lineSyscalls.ioctl(fd, PPRCONTROL, &control) != 0) {
        lineSyscalls.ioctl(fd, PPRELEASE, nullptr);
        lineSyscalls.close(fd);
        return -1;
    }
    image = control;
    return fd;
}

// Puts `value` on the device, with deviceMutex held; a failing device is closed and noted.
static void WriteDevice(uint8_t value) {
    if (device.fd < 0 || value == device.applied) return;
    int result = 0;
    if (device.kind == LineKind::serial) {
        uint8_t raised = static_cast<uint8_t>(value & ~device.applied);
        uint8_t lowered = static_cast<uint8_t>(device.applied & ~value);
        auto modemBits = [](uint8_t bits) {
            return ((bits & serialDtrBit) ? TIOCM_DTR : 0) | ((bits & serialRtsBit) ? TIOCM_RTS : 0);
        };
        int up = modemBits(raised), down = modemBits(lowered);
        if (down) result = lineSyscalls.ioctl(device.fd, TIOCMBIC, &down);
        if (result == 0 && up) result = lineSyscalls.ioctl(device.fd, TIOCMBIS, &up);
    } else {
        unsigned char control = value;
        result = lineSyscalls.ioctl(device.fd, PPWCONTROL, &control);
    }
    if (result == 0) {
        device.applied = value;
        return;
    }
    lineSyscalls.close(device.fd);
    device.fd = -1;
    failedPath = device.path;
    failed.store(true);
}

// The serial bits that reach a device are DTR and RTS (OUT2 belongs to the driver).
static uint8_t DeviceBits(LineKind kind, uint8_t value) {
    return kind == LineKind::serial ? static_cast<uint8_t>(value & (serialDtrBit | serialRtsBit))
                                    : value;
}

static uint64_t Packed(uint32_t deviceNumber, uint8_t value) {
    return (uint64_t{deviceNumber} << 8) | value;
}

static void ApplyWanted() {
    uint64_t value = wanted.load(std::memory_order_acquire);
    if (device.number == 0 || (value >> 8) != device.number) return;
    WriteDevice(DeviceBits(device.kind, static_cast<uint8_t>(value & 0xFF)));
}

static void Wake() {
    wakeWord.fetch_add(1, std::memory_order_release);
    wakeWord.notify_one();
}

uint32_t AttachLineDevice(int fd, LineKind kind, uint8_t image, const std::string& path) {
    std::lock_guard lock(deviceMutex);
    if (++lastDeviceNumber == 0) lastDeviceNumber = 1;
    device = Device{lastDeviceNumber, fd, kind, DeviceBits(kind, image), path};
    return device.number;
}

void DetachLineDevice() {
    std::lock_guard lock(deviceMutex);
    if (device.fd >= 0) ApplyWanted();
    if (device.fd >= 0) {
        if (device.kind == LineKind::parallel) lineSyscalls.ioctl(device.fd, PPRELEASE, nullptr);
        lineSyscalls.close(device.fd);
    }
    device = Device{};
}

void WantLineValue(uint32_t deviceNumber, uint8_t value) {
    if (deviceNumber == 0) return;
    uint64_t next = Packed(deviceNumber, value);
    if (wanted.exchange(next, std::memory_order_acq_rel) == next) return;
    if (writerRunning.load(std::memory_order_acquire)) {
        Wake();
        return;
    }
    std::lock_guard lock(deviceMutex);
    ApplyWanted();
}

bool TakeLineFailure(std::string& path) {
    if (!failed.exchange(false)) return false;
    std::lock_guard lock(deviceMutex);
    path = failedPath;
    return true;
}

// ---- The recording line ---------------------------------------------------------------------

bool OpenKeylog(const std::string& path) {
    std::lock_guard lock(keylogMutex);
    if (keylog) return true;
    keylogPath = path;
    // Not the suffix of the contest's own temporary files, which start-up clears away: a
    // recording made in the contest directory is open while that happens.
    keylogTemp = path + ".part~";
    keylog = std::fopen(keylogTemp.c_str(), "w");
    if (!keylog) return false;
    std::setvbuf(keylog, nullptr, _IOFBF, 1 << 16);
    ringHead.store(0);
    ringTail.store(0);
    lostChanges.store(0);
    keylogOpen.store(true);
    return true;
}

bool KeylogOpen() { return keylogOpen.load(); }

// The ring's changes into the file, with keylogMutex held; true when there were any.
static bool DrainKeylog() {
    uint32_t tail = ringTail.load(std::memory_order_relaxed);
    uint32_t head = ringHead.load(std::memory_order_acquire);
    if (tail == head) return false;
    for (; tail != head; ++tail) {
        const Change& change = ring[tail % ring.size()];
        if (keylog)
            std::fprintf(keylog, "%" PRId64 ".%06" PRId64 " %d %d\n", change.micros / 1'000'000,
                         change.micros % 1'000'000, change.levels & 1, (change.levels >> 1) & 1);
    }
    ringTail.store(tail, std::memory_order_release);
    return true;
}

void RecordLineChange(int64_t monotonicMicros, bool key, bool aux) {
    if (!keylogOpen.load(std::memory_order_acquire)) return;
    uint32_t head = ringHead.load(std::memory_order_relaxed);
    if (head - ringTail.load(std::memory_order_acquire) >= ring.size()) {
        lostChanges.fetch_add(1);
        return;
    }
    ring[head % ring.size()] = Change{monotonicMicros, static_cast<uint8_t>((key ? 1 : 0) | (aux ? 2 : 0))};
    ringHead.store(head + 1, std::memory_order_release);
    if (writerRunning.load(std::memory_order_acquire)) {
        Wake();
        return;
    }
    std::lock_guard lock(keylogMutex);
    DrainKeylog();
}

void CloseKeylog() {
    std::lock_guard lock(keylogMutex);
    if (!keylog) return;
    DrainKeylog();
    if (uint32_t lost = lostChanges.load())
        std::fprintf(keylog, "# %u changes lost: the writer fell behind\n", lost);
    keylogOpen.store(false);
    std::fflush(keylog);
    fsync(fileno(keylog));
    std::fclose(keylog);
    keylog = nullptr;
    std::rename(keylogTemp.c_str(), keylogPath.c_str());
}

// ---- The writer's thread --------------------------------------------------------------------

static void WriterLoop() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals go to the foreground
    bool unflushed = false;
    for (;;) {
        uint32_t seen = wakeWord.load(std::memory_order_acquire);
        {
            std::lock_guard lock(deviceMutex);
            ApplyWanted();
        }
        bool wrote;
        {
            std::lock_guard lock(keylogMutex);
            wrote = DrainKeylog();
            unflushed |= wrote;
            // The file is written out once the changes pause, not for each of them.
            if (!wrote && unflushed && keylog) {
                std::fflush(keylog);
                unflushed = false;
            }
        }
        if (wrote) continue;
        if (!writerRunning.load(std::memory_order_acquire)) return;
        wakeWord.wait(seen, std::memory_order_acquire);
    }
}

void StartLineWriter() {
    if (writerRunning.exchange(true)) return;
    writerThread = std::thread(WriterLoop);
}

void StopLineWriter() {
    if (!writerRunning.exchange(false)) return;
    Wake();
    if (writerThread.joinable()) writerThread.join();
}

bool LineWriterRunning() { return writerRunning.load(); }
