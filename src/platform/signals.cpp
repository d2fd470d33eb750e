// Signal handlers: end requests, resizes and the last words of a crash.
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/platform.h"

// Turns signals into lock-free flags that ordinary code collects later, so the handlers for
// ending, resizing, suspending and continuing do nothing but store true. The Take functions and
// ThrowIfEndRequested read and clear a flag in one exchange, so several signals arriving before a
// look count as one. Crash signals act at once inside the handler, using a terminal record and
// hooks that must be set beforehand. Installing saves the previous actions, and removing puts them
// back.
static_assert(std::atomic<bool>::is_always_lock_free, "flags are set from signal handlers");

static std::atomic<bool> endRequested{false};
static std::atomic<bool> resizeNoted{false};
static std::atomic<bool> suspendNoted{false};
static std::atomic<bool> continueNoted{false};

// The crash restore, kept in plain storage so that the handler needs no allocation.
struct CrashRestore {
    int fd = -1;
    termios modes{};
    char bytes[256] = {};
    size_t length = 0;
};
static CrashRestore crashRestore;
static std::atomic<bool> crashRestoreSet{false};
static std::atomic<void (*)()> crashReleaseHook{nullptr};
static std::atomic<void (*)()> crashCloseHook{nullptr};
static std::atomic<bool> crashing{false};

static const int endSignals[] = {SIGTERM, SIGHUP, SIGINT};
static const int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

struct SavedAction {
    int signal;
    struct sigaction action;
};
// Used as a stack with savedCount as its height; InstallSignalHandlers fills 12 of the 16 slots,
// and Catch does not check the bound.
static SavedAction savedActions[16];
static int savedCount = 0;

static void OnEndSignal(int) { endRequested.store(true); }
static void OnResizeSignal(int) { resizeNoted.store(true); }
static void OnSuspendSignal(int) { suspendNoted.store(true); }
static void OnContinueSignal(int) { continueNoted.store(true); }

static void OnCrashSignal(int signal) {
    // Only the first crash does the restore. A second crash signal raised during the write or a
    // hook finds the flag set and goes straight to the default action.
    if (!crashing.exchange(true)) {
        if (crashRestoreSet.load()) {
            ssize_t ignored = write(crashRestore.fd, crashRestore.bytes, crashRestore.length);
            (void)ignored;
            tcsetattr(crashRestore.fd, TCSANOW, &crashRestore.modes);
        }
        if (auto hook = crashReleaseHook.load()) hook();
        if (auto hook = crashCloseHook.load()) hook();
    }
    // The signal is blocked while this handler runs: it is delivered again, with the
    // default action, as soon as the handler returns.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

static void Catch(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    SavedAction& saved = savedActions[savedCount++];
    saved.signal = signal;
    sigaction(signal, &action, &saved.action);
}

void InstallSignalHandlers() {
    // A second installation would save this file's own handlers as the earlier actions, and
    // removal could no longer reach the real ones.
    if (savedCount > 0) return;
    // No SA_RESTART: a wait in poll() comes back at once and sees the request.
    for (int signal : endSignals) Catch(signal, OnEndSignal, 0);
    // An interrupted read carries on after a resize, though poll() on Linux still returns early.
    Catch(SIGWINCH, OnResizeSignal, SA_RESTART);
    Catch(SIGTSTP, OnSuspendSignal, 0);
    Catch(SIGCONT, OnContinueSignal, 0);
    for (int signal : crashSignals) Catch(signal, OnCrashSignal, 0);
}

void RemoveSignalHandlers() {
    while (savedCount > 0) {
        SavedAction& saved = savedActions[--savedCount];
        sigaction(saved.signal, &saved.action, nullptr);
    }
}

void ThrowIfEndRequested() {
    if (endRequested.exchange(false)) throw EndRequested{};
}

bool EndRequestPending() { return endRequested.load(); }
void NoteEndRequest() { endRequested.store(true); }
void ClearEndRequest() { endRequested.store(false); }

bool TakeResizeNote() { return resizeNoted.exchange(false); }
bool TakeSuspendNote() { return suspendNoted.exchange(false); }
bool TakeContinueNote() { return continueNoted.exchange(false); }

void StopForSuspend() {
    // Runs before the stop, since no code here runs while the process stands.
    if (auto hook = crashReleaseHook.load()) hook();
    struct sigaction stopping {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    struct sigaction ours {};
    // The default action must be in place for the raise, because OnSuspendSignal would only note
    // the signal and not stop the process.
    sigaction(SIGTSTP, &stopping, &ours);
    raise(SIGTSTP);  // the process stands here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}

void SetCrashTerminalRestore(int fd, const termios& modes, std::string_view bytes) {
    // Lowered while the record changes, so that a crash halfway skips the restore instead of using
    // mixed old and new fields. A text of 300 bytes is cut to 255.
    crashRestoreSet.store(false);
    crashRestore.fd = fd;
    crashRestore.modes = modes;
    crashRestore.length = std::min(bytes.size(), sizeof crashRestore.bytes - 1);
    std::memcpy(crashRestore.bytes, bytes.data(), crashRestore.length);
    crashRestoreSet.store(true);
}

void ClearCrashTerminalRestore() { crashRestoreSet.store(false); }

void SetCrashReleaseHook(void (*hook)()) { crashReleaseHook.store(hook); }
void SetCrashCloseHook(void (*hook)()) { crashCloseHook.store(hook); }
