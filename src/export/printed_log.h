// The printed log, the contest's .FIL file ready for a printer: a cover page with the
// station and the declaration, a page of the multipliers worked on each band with the
// claimed score, then the contacts, a fixed number to a page with the page's totals.
#pragma once
#include <string>
#include <string_view>

// Writes baseName + ".FIL" from the log, the station setup, `equipment` and the score
// totals, and sets `bandUsed` on the way. False (the message bar tells why) when the file
// could not be written; the earlier file then stays as it was.
bool WritePrintedLog(const std::string& baseName);
// A record's DDMMYY date as DD-MM-YY.
std::string DashedDate(std::string_view date);
