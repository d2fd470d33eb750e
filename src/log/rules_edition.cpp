// The one rules edition of the run and its .RUL file.
#include "log/rules_edition.h"

#include <vector>

#include "log/contest_files.h"
#include "platform/files.h"
#include "platform/platform.h"

RulesEdition rulesEdition = RulesEdition::classic;

std::string_view EditionWord(RulesEdition edition) {
    return edition == RulesEdition::edition2024 ? "2024" : "CLASSIC";
}

std::string_view EditionNote(RulesEdition edition) {
    return edition == RulesEdition::edition2024 ? "current rules" : "old rules";
}

std::string RulesFileName() { return contestName + ".RUL"; }

void ReadRulesEdition() {
    rulesEdition = RulesEdition::classic;
    const std::string name = RulesFileName();
    if (!FileExists(name)) return;
    std::vector<std::string> lines = SplitLines(ReadWholeFile(name));
    std::string word = lines.empty() ? std::string() : lines.front();
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    for (RulesEdition edition : {RulesEdition::classic, RulesEdition::edition2024}) {
        if (word != EditionWord(edition)) continue;
        rulesEdition = edition;
        return;
    }
    throw RunTimeError{"read", name, 0, "the rules edition \"" + word + "\" is neither 2024 nor CLASSIC"};
}

void WriteRulesEdition() { ReplaceFile(RulesFileName(), std::string(EditionWord(rulesEdition)) + "\r\n"); }
