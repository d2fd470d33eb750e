// The one rules edition of the run and its .RUL file.
#include "log/rules_edition.h"

#include <cstring>
#include <vector>

#include "log/contest_files.h"
#include "platform/files.h"
#include "platform/platform.h"

// Keeps the edition the log is scored by in a global and mirrors it in a small text file.
// ReadRulesEdition sets both globals from the file; ChangeRulesEdition moves them and the file
// together through a rescore and a log rewrite, and ClearRescorePending ends that change.
RulesEdition rulesEdition = RulesEdition::classic;
bool rulesRescorePending = false;

static constexpr std::string_view rescoreMark = "RESCORE";

std::string_view EditionWord(RulesEdition edition) {
    return edition == RulesEdition::edition2024 ? "2024" : "CLASSIC";
}

std::string_view EditionNote(RulesEdition edition) {
    return edition == RulesEdition::edition2024 ? "current rules" : "old rules";
}

std::string RulesFileName() { return contestName + ".RUL"; }

static std::string WithoutTrailingBlanks(std::string word) {
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    return word;
}

void ReadRulesEdition() {
    // Both globals are reset first, so a missing file, or one that throws below, leaves classic
    // with no rescore due.
    rulesEdition = RulesEdition::classic;
    rulesRescorePending = false;
    const std::string name = RulesFileName();
    if (!FileExists(name)) return;
    std::vector<std::string> lines = SplitLines(ReadWholeFile(name));
    // An empty file gives an empty word, which matches no edition and ends in the throw; only a
    // missing file means classic.
    std::string word = WithoutTrailingBlanks(lines.empty() ? std::string() : lines.front());
    for (RulesEdition edition : {RulesEdition::classic, RulesEdition::edition2024}) {
        if (word != EditionWord(edition)) continue;
        rulesEdition = edition;
        rulesRescorePending = lines.size() >= 2 && WithoutTrailingBlanks(lines[1]) == rescoreMark;
        return;
    }
    throw RunTimeError{"read", name, 0, "the rules edition \"" + word + "\" is neither 2024 nor CLASSIC"};
}

void WriteRulesEdition(bool rescorePending) {
    std::string text = std::string(EditionWord(rulesEdition)) + "\r\n";
    if (rescorePending) text += std::string(rescoreMark) + "\r\n";
    ReplaceFile(RulesFileName(), text);
}

void ClearRescorePending() {
    // With no mark pending nothing is written, so a contest without the file does not gain one
    // here.
    if (!rulesRescorePending) return;
    try {
        WriteRulesEdition();
        rulesRescorePending = false;
    } catch (const RunTimeError&) {
        // The mark stays on disk and in memory: the next start scores the log afresh.
    }
}

static std::string Why(const RunTimeError& error) {
    return error.file + ": " + (error.detail.empty() ? std::strerror(error.error) : error.detail);
}

bool ChangeRulesEdition(RulesEdition chosen, void (*rescore)(), void (*rewriteLog)(), std::string& problem) {
    RulesEdition previous = rulesEdition;
    // WriteRulesEdition takes its word from the global, so the global changes before the write and
    // is put back when the write throws.
    rulesEdition = chosen;
    try {
        WriteRulesEdition(true);
    } catch (const RunTimeError& error) {
        rulesEdition = previous;
        problem = "RULES NOT CHANGED - " + Why(error);
        return false;
    }
    // Set before the log is rewritten: if that fails, a later ClearRescorePending still finds work
    // to do.
    rulesRescorePending = true;
    rescore();
    try {
        rewriteLog();
    } catch (const RunTimeError& error) {
        problem = "RE-SCORED, NOT SAVED - " + Why(error);
        return false;
    }
    ClearRescorePending();
    return true;
}
