// The whole program as main runs it: options, platform, start-up, and the one place
// where every way out (orderly end, early end, error, signal) releases the tick, the key
// line and the tone and restores the terminal.
#pragma once

// Parses the options and runs the logger; returns the exit status.
int RunProgram(int argc, char** argv);
// Runs the logger on the platform already installed (the headless one in tests): parses
// the parameters, runs start-up and gives back the exit status. A used-up key script
// gives `scriptEndedStatus`.
constexpr int scriptEndedStatus = 99;
int RunLogger(int argc, char** argv);
// Releases the tick, the key line and the tone (every way out calls it).
void ReleaseHardware();
