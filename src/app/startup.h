// Start-up and the orderly end: the program's entry after the options, the contest name,
// the files bound to it and the flags that start-up hands to the other parts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "log/contest_files.h"

struct StartupOptions {
    std::vector<std::string> parameters;  // NAME and UPD, as given on the command line
};


// The contest name from the first command-line parameter: upper-cased and cut to 8. A
// parameter with any character that the name rule (IsTypedFileName) does not take, even
// past the eighth, gives false and a message for the operator in `error`.
bool ContestNameFromParameter(std::string_view parameter, std::string& name, std::string& error);

// Every value of the run back to its start: the station setup, the worked time, the
// contest's names and flags, the log (records freed), the score, the prefix table, the
// notebook, the keyer and the field editors' state. Start-up begins with it, and every
// test fixture uses it so that tests pass in any order. Draws nothing.
void ResetRunState();

// Runs start-up and the entry cycle. Returns only by throwing ProgramEnd (orderly end,
// early end) or another platform exception.
void RunStartup(const StartupOptions& options);
// Ends the run early with a message on the screen and exit status 0.
[[noreturn]] void EarlyEnd(const std::string& message);
// The exit status of a start without the prefix table VARNOC.DAT: a run that could not
// start is a failure, whatever the message on the screen says.
constexpr int prefixTableMissingStatus = 3;
// The installed MASTER.SCP files (full paths) tried in turn when the contest directory has
// none: the program sets them (beside its prefix table, then Debian's hamradio-files);
// empty unless set, as in tests.
extern std::vector<std::string> installedSuperCheckFiles;
