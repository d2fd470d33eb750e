// The one instance of the contest's file names and start-up flags.
#include "log/contest_files.h"

std::string contestName;
std::string logFileName;
std::string setupFileName;
bool firstRun = false;
bool recheckLog = false;
bool contestFilesLoaded = false;
