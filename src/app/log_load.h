// Start-up's reading of the contest's log file into the record slots.
#pragma once
#include <string_view>

// Loads the existing file into the slots, scoring each record (re-scoring it when started
// with UPD) and showing the "QRX log checking" counter; at most `capacity` records are
// loaded, the rest counted in logRecordsNotLoaded.
void LoadLogFile();
// The same from the file's contents (the loader that LoadLogFile and the fuzz target use).
void LoadLogBytes(std::string_view contents);
