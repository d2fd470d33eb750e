// Start-up's reading of the contest's log file into the record slots.
#pragma once

// Loads the existing file into the slots, scoring each record (re-scoring it when started
// with UPD) and showing the "QRX log checking" counter; at most `capacity` records are
// loaded, the rest counted in logRecordsNotLoaded.
void LoadLogFile();
