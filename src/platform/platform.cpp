// The installed platform operations and the run-time error report.
#include "platform/platform.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

// Holds the installed operations, an eventfd that carries wakes from any thread to the foreground,
// and the text of a run-time error. The descriptor stays -1 until ForegroundWakeFd is first
// called, and a wake before that is dropped.
PlatformOps platformOps;
void (*foregroundWakeHook)() = nullptr;

static std::atomic<int> wakeFd{-1};

void WakeForeground() {
    int fd = wakeFd.load(std::memory_order_acquire);
    if (fd < 0) return;
    uint64_t one = 1;
    if (write(fd, &one, sizeof one) < 0) return;  // full or gone: a wake is pending anyway
}

int ForegroundWakeFd() {
    int fd = wakeFd.load(std::memory_order_acquire);
    if (fd >= 0) return fd;
    fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd.store(fd, std::memory_order_release);
    return fd;
}

void DrainForegroundWake() {
    int fd = wakeFd.load(std::memory_order_acquire);
    // One read takes the whole count and resets it to zero, so several wakes collapse into one;
    // with none pending the non-blocking read fails at once.
    uint64_t count = 0;
    if (fd >= 0 && read(fd, &count, sizeof count) < 0) return;
}

std::string RunTimeError::Report() const {
    std::string text = "Run-time error: " + operation;
    if (!file.empty()) text += " " + file;
    text += ": ";
    if (!detail.empty())
        text += detail;
    else
        text += std::strerror(error);
    return text;
}
