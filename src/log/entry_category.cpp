// The chosen entry category and its .CAT file.
#include "log/entry_category.h"

#include <vector>

#include "log/contest_files.h"
#include "log/qso_log.h"
#include "platform/files.h"
#include "platform/platform.h"

// Keeps the chosen category in memory and turns it to and from one text line. CategoryWords builds
// the line for writing, and the reader finds its band by comparing with the same BandWord output,
// so both directions share one spelling. The file name is made from contestName at each call, so
// that must be set before reading or writing.
EntryCategory entryCategory;

std::string BandWord(int band) {
    if (band < 1 || band > bandCount) return "ALL";
    std::string text = BandText(band);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "M";
}

std::string CategoryWords(const EntryCategory& category) {
    if (!category.chosen) return {};
    return BandWord(category.band) + (category.power.empty() ? "" : " " + category.power);
}

std::string CategoryFileName() { return contestName + ".CAT"; }

static int BandOfWord(std::string_view word) {
    for (int band = 0; band <= bandCount; ++band)
        if (word == BandWord(band)) return band;
    return -1;
}

void ReadEntryCategory() {
    // Cleared first, so a missing file or a throw below leaves no earlier choice standing.
    entryCategory = EntryCategory{};
    const std::string name = CategoryFileName();
    if (!FileExists(name)) return;
    std::vector<std::string> lines = SplitLines(ReadWholeFile(name));
    std::string line = lines.empty() ? std::string() : lines.front();
    size_t space = line.find(' ');
    std::string bandWord = line.substr(0, space);
    // "20M LOW" splits at index 3 into "20M" and "LOW"; "ALL" has no space, so the whole line is
    // the band.
    std::string power = space == std::string::npos ? std::string() : line.substr(space + 1);
    while (!power.empty() && (power.back() == ' ' || power.back() == '\t')) power.pop_back();
    int band = BandOfWord(bandWord);
    bool powerKnown = power.empty();
    for (std::string_view word : powerClasses) powerKnown = powerKnown || power == word;
    if (band < 0 || !powerKnown)
        throw RunTimeError{"read", name, 0, "\"" + line + "\" is no band and power category"};
    entryCategory = {true, band, power};
}

void WriteEntryCategory() { ReplaceFile(CategoryFileName(), CategoryWords(entryCategory) + "\r\n"); }
