// The rules edition a contest is scored by, and the contest's .RUL file that remembers it.
//
// Two editions: the classic rules (OK/OM stations work stations outside OK/OM, 1 point in
// Europe and 3 elsewhere, WPX prefixes as multipliers) and the rules of the OK-OM DX CW
// contest in force since 2024 (everyone works everyone: 2/3/5 points for an OK/OM
// station, 10/1/3/5 for every other, countries and OK/OM districts as multipliers, a
// contest period). The edition is chosen when a contest is created and can be changed
// later by the RULES command; the classic one only for an OK or OM call.
//
// The .RUL file (contest name + ".RUL", beside the .PAR) is one text line ended by CR LF:
// "2024" or "CLASSIC". A contest without the file is classic: every contest created
// before the file existed stays as it was scored. The .PAR keeps its 21 lines.
//
// A change of edition rewrites two files, and no fault between them may leave a log scored
// by one edition beside a .RUL naming the other. So the .RUL is written first with a
// second line "RESCORE": the edition is the new one and the log's points may still be the
// old one's. A start that reads the mark scores the log afresh (as UPD does) and writes
// both files clean; the quit's rewrite of the log takes the mark away too.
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
// Replaces the .RUL file by the word of rulesEdition (temporary file, sync, rename), with
// the mark "RESCORE" when `rescorePending`.
void WriteRulesEdition(bool rescorePending = false);
// Set by ReadRulesEdition when the .RUL carries the mark; cleared once the log is written
// with the edition's points and the .RUL without the mark.
extern bool rulesRescorePending;
// Takes the mark away once the log on disk holds the edition's points: the .RUL is written
// clean (a failure leaves the mark, which is safe: the next start scores afresh).
void ClearRescorePending();

// Changes the edition in the safe order: the .RUL with the mark, then `rescore` (the whole
// log in memory), then the log file (`rewriteLog`), then the .RUL clean. False with the
// operator's text in `problem` when a file refused: when the .RUL refused, nothing changed
// (the edition in memory stays the old one); when the log refused, the run goes on with
// the new edition in memory and the mark on disk, so that the next start or the quit
// finishes the change.
bool ChangeRulesEdition(RulesEdition chosen, void (*rescore)(), void (*rewriteLog)(), std::string& problem);
