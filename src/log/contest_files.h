// The contest's file set: its name and the names of the files bound to it, and the flags
// that start-up hands to the parts that read and write those files.
#pragma once
#include <string>

extern std::string contestName;    // 1..8 characters
extern std::string logFileName;    // contestName + ".LOG"
extern std::string setupFileName;  // contestName + ".PAR"
extern bool firstRun;              // the setup form created the setup file in this run
extern bool recheckLog;            // started with UPD
// Set once the setup and the log are in memory: from then on the orderly end writes them
// back; before, it must not (it would replace good files with empty ones).
extern bool contestFilesLoaded;
