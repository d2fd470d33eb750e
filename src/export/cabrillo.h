// The Cabrillo log for the contest committee, the contest's .CBR file: the header of
// station, category, claimed score and equipment, one fixed-column line per contact, and
// the end line; Cabrillo 2.0 by the classic rules, 3.0 by the 2024 rules. Robots read it
// as ASCII, so it holds no byte above 7Fh.
#pragma once
#include <string>

// Writes baseName + ".CBR" from the log, the station setup, `equipment`, `bandUsed` (as
// the printed log just set them) and the score totals. False (the message bar on row 20
// tells why) when the file could not be written; the earlier file then stays as it was.
bool WriteCabrilloLog(const std::string& baseName);

// Cabrillo's CATEGORY-POWER (2.0 and 3.0 alike) of a transmitter power in watts: QRP up to 5, LOW up to
// 100, HIGH above.
std::string CabrilloPowerCategory(unsigned watts);
// The entry's power category: the class chosen for the entry (NAME.CAT), else that of the
// PRINTLOG form's watts.
std::string EntryPowerCategory();
// Cabrillo 3.0's CATEGORY-OPERATOR of the setup's category (MULTI-ONE and MULTI-TWO are
// MULTI-OP, SWL a single operator).
std::string Cabrillo3OperatorCategory(const std::string& setupCategory);
// Cabrillo 3.0's CATEGORY-TRANSMITTER of the setup's category: ONE, TWO, SWL; empty for a
// single operator or a check log, which name none.
std::string Cabrillo3Transmitter(const std::string& setupCategory);
