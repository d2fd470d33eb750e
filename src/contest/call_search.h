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
void ShowCallHistory(std::string_view call);
void FindInLog();
bool MatchesSearch(int qso, std::string_view searchText);
