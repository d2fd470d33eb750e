// The result file, the contest's .RES file: one fixed-column line per contact (date, time,
// number, band, mode, call, RST received), no header.
#pragma once
#include <string>

// Writes baseName + ".RES" from the logged contacts. False (the message bar on row 19
// tells why) when the file could not be written; the earlier file then stays as it was.
bool WriteResultFile(const std::string& baseName);
