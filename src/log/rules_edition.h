// The rules edition a contest is scored by, and the contest's .RUL file that remembers it.
//
// Two editions: the classic rules (OK/OM stations work stations outside OK/OM, 1 point in
// Europe and 3 elsewhere, WPX prefixes as multipliers) and the rules of the OK-OM DX CW
// contest in force since 2024 (everyone works everyone, 2/3/5 points, countries and OK/OM
// districts as multipliers). The edition is chosen when a contest is created and can be
// changed later by the RULES command.
//
// The .RUL file (contest name + ".RUL", beside the .PAR) is one text line ended by CR LF:
// "2024" or "CLASSIC". A contest without the file is classic: every contest created
// before the file existed stays as it was scored. The .PAR keeps its 21 lines.
#pragma once
#include <string>
#include <string_view>

enum class RulesEdition { classic, edition2024 };

extern RulesEdition rulesEdition;


// The word the .RUL file, the status panel and the menus give an edition.
std::string_view EditionWord(RulesEdition edition);
// What the menus say of an edition: "current rules" or "old rules".
std::string_view EditionNote(RulesEdition edition);
// contestName + ".RUL".
std::string RulesFileName();
// Reads the .RUL file into rulesEdition: classic when there is none. A file whose first
// line is neither word throws RunTimeError naming the file (it must not be scored by a
// guess).
void ReadRulesEdition();
// Replaces the .RUL file by the word of rulesEdition (temporary file, sync, rename).
void WriteRulesEdition();
