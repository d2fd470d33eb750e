// Call searches: the live partial check, Alt-P history and the Alt-S log search.
#pragma once
#include <string_view>

// The live partial check under the log window; an earlier contact that the typed call
// would repeat (a duplicate on its band by CheckDupe) is listed in light red. From the
// third character, with Super Check Partial loaded, the SCP calls that hold the typed text
// ("?" one unknown character; light cyan) and the N+1 calls (light green; up to a column
// of them kept however many others there are) follow, those of them worked on the band in
// light red; "UNIQUE" (light magenta) when neither the log, the SCP nor the call history
// knows the typed text. At most 28 calls, in that order.
constexpr int scpNearColour = 10, scpPartialColour = 11;
void ShowPartialMatches(std::string_view call);
// The typed call on the log window's bottom frame (screen row 18, from column 3): the
// country of its prefix-table entry and its points, and DUPE when it would be a duplicate
// on its band; the plain frame for an empty call or an unknown prefix. The cursor and the
// log window stay as they were; nothing is drawn while the log's warning stands there.
void ShowTypedCallCountry(std::string_view call);
// Alt-P: every earlier contact whose call holds the typed text, page by page below the
// log (a key turns the page, Esc stops); the keys typed ahead are dropped after.
void ShowCallHistory(std::string_view call);
// Alt-S: asks for a call or a contact number and moves the entry line back to the earlier
// contact that matches; the bar says that Alt-S searches on from there. Esc stays on it,
// and any other key is handed to its call field (HandKeyToNextEdit); the log window is
// redrawn and the bar says which contact the keys now edit.
void FindInLog();
// Contact qso matches the search text: its number (blanks left out) is the text, or its
// call holds it (the text cut to its most).
bool MatchesSearch(int qso, std::string_view searchText);
