// Signals on the real platform. SIGTERM, SIGHUP (the terminal closed) and SIGINT ask for
// the orderly end: the handler only notes it, and the terminal's key read and wait throw
// EndRequested at the next chance, so the run unwinds to RunLogger. SIGWINCH notes a
// resize for the renderer. SIGTSTP notes a suspend, which the terminal carries out at its
// next chance (terminal put back, then StopForSuspend), and SIGCONT notes that the
// process goes on, so that the terminal is set up and drawn again. A crash signal puts
// the terminal back as it was and releases the key line (both with async-signal-safe
// calls only), then dies of the signal.
#pragma once
#include <termios.h>

#include <string_view>

void InstallSignalHandlers();
// Puts back the actions that were there before InstallSignalHandlers.
void RemoveSignalHandlers();

// Throws EndRequested when an end has been asked for since the last throw.
void ThrowIfEndRequested();
bool EndRequestPending();
// Asks for the end as the signals do (the terminal's input ended: a hang-up).
void NoteEndRequest();
void ClearEndRequest();

// True once after each resize signal.
bool TakeResizeNote();
// True once after each suspend request (SIGTSTP).
bool TakeSuspendNote();
// True once after each SIGCONT.
bool TakeContinueNote();
// Stops the process as SIGTSTP's own action does and returns once it is continued (at
// once where the process group may not stop: one that no shell controls). The release
// hook runs first, so that the key line is not held down while the process stands.
void StopForSuspend();

// What a crash writes to the terminal before dying: `bytes` (reset sequences) to `fd`,
// then the terminal modes `modes` put back on it. At most 255 bytes are kept.
void SetCrashTerminalRestore(int fd, const termios& modes, std::string_view bytes);
void ClearCrashTerminalRestore();
// Called by a crash after the terminal is restored, and before a suspend: must itself be
// async-signal-safe (an ioctl that drops the key line, no allocation, no locks). Null
// for none.
void SetCrashReleaseHook(void (*hook)());
// Called by a crash only, after the release hook: an external keyer told that the program
// is gone (async-signal-safe, like the release hook). Null for none.
void SetCrashCloseHook(void (*hook)());
