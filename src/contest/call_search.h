// Call searches: the live partial check, Alt-P history and the Alt-S log search.
#pragma once
#include <string_view>

void ShowPartialMatches(std::string_view call);
void ShowCallHistory(std::string_view call);
void FindInLog();
bool MatchesSearch(int qso, std::string_view searchText);
