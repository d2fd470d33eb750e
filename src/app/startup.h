// Start-up and the orderly end: the program's entry after the options, the contest name,
// the files bound to it and the flags that start-up hands to the other parts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct StartupOptions {
    std::vector<std::string> parameters;  // NAME and UPD, as given on the command line
};

extern std::string contestName;    // 1..8 characters
extern std::string logFileName;    // contestName + ".LOG"
extern std::string setupFileName;  // contestName + ".PAR"
extern bool firstRun;              // the setup form created the setup file in this run
extern bool recheckLog;            // started with UPD

// The contest name from the first command-line parameter: upper-cased and cut to 8. A
// name that could leave the contest directory or that IsValidName refuses gives false
// and a message for the operator in `error`.
bool ContestNameFromParameter(std::string_view parameter, std::string& name, std::string& error);

// Runs start-up and the entry cycle. Returns only by throwing ProgramEnd (orderly end,
// early end) or another platform exception.
void RunStartup(const StartupOptions& options);
// The orderly end after a confirmed quit: keyer removed, screen cleared, setup and log
// written, records freed; throws ProgramEnd{0}.
[[noreturn]] void OrderlyEnd();
// Ends the run early with a message on the screen and exit status 0.
[[noreturn]] void EarlyEnd(const std::string& message);
// The exit status of a start without the prefix table VARNOC.DAT: a run that could not
// start is a failure, whatever the message on the screen says.
constexpr int prefixTableMissingStatus = 3;
