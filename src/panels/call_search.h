// Call searches: the live partial check, Alt-P history and the Alt-S log search.
#pragma once
#include <string_view>

// The live partial check under the log window; an earlier contact that the typed call
// would repeat (a duplicate on its band by CheckDupe) is listed in light red.
void ShowPartialMatches(std::string_view call);
// The typed call on the log window's bottom frame (screen row 18, from column 3): the
// country of its prefix-table entry and its points, and DUPE when it would be a duplicate
// on its band; the plain frame for an empty call or an unknown prefix. The cursor and the
// log window stay as they were; nothing is drawn while the log's warning stands there.
void ShowTypedCallCountry(std::string_view call);
// Alt-P: every earlier contact whose call holds the typed text, page by page below the
// log (a key turns the page, Esc stops); the keys typed ahead are dropped after.
void ShowCallHistory(std::string_view call);
// Alt-S: asks for a call or a contact number and moves the entry line back to each earlier
// contact that matches (a key searches on, Esc stays there); the log window is redrawn.
void FindInLog();
// Contact qso matches the search text: its number (blanks left out) is the text, or its
// call holds it (the text cut to its most).
bool MatchesSearch(int qso, std::string_view searchText);
