// The ADIF export, the contest's .ADI file: the plain contact data (call, date, time, band,
// mode, both reports, and the frequency where the radio gave it) for general logbook
// programs; no points or multipliers. Under the 2024 rules it also names the contest and
// carries both exchanges.
#pragma once
#include <string>

// Writes baseName + ".ADI" from the logged contacts. False (the message bar on row 19
// tells why) when the file could not be written; the earlier file then stays as it was.
bool WriteAdifLog(const std::string& baseName);
