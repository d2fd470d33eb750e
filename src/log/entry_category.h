// The entry category the operator chose beyond the setup's operator class (.PAR line 7:
// SINGLE-OP, MULTI-ONE, MULTI-TWO, SWL or CHECKLOG): the band of a single-band entry and the
// power class, kept in the contest's .CAT file. A contest without the file (created before
// the choice existed, or by the classic rules' form) has its band worked out from the bands
// used and its power from the equipment form's watts, as the exports always did.
//
// The .CAT file (contest name + ".CAT") is one text line ended by CR LF: the band word
// ("ALL", "160M", "80M" ... "10M") and, where chosen, the power word ("HIGH", "LOW",
// "QRP"), separated by a space.
#pragma once
#include <string>
#include <string_view>

struct EntryCategory {
    bool chosen = false;  // read from the .CAT file or chosen this run
    int band = 0;         // 0: all bands; 1..6: the one band entered
    std::string power;    // "HIGH", "LOW", "QRP"; empty: by the equipment form's watts
};

extern EntryCategory entryCategory;

// The operator classes of the setup, as line 7 of the .PAR holds them, in menu order.
inline constexpr std::string_view operatorClasses[] = {"SINGLE-OP", "MULTI-ONE", "CHECKLOG", "MULTI-TWO", "SWL"};
// The power classes of the current rules and their limits, in menu order.
inline constexpr std::string_view powerClasses[] = {"HIGH", "LOW", "QRP"};
inline constexpr int powerLimits[] = {1500, 100, 5};

// "ALL" for 0, else the band as Cabrillo names it ("160M", "80M").
std::string BandWord(int band);
// The words of a chosen category ("20M LOW", "ALL"); empty when none is chosen.
std::string CategoryWords(const EntryCategory& category);
// contestName + ".CAT".
std::string CategoryFileName();
// Reads the .CAT file into entryCategory (not chosen without the file). A file whose words
// are not a band and a power throws RunTimeError naming the file.
void ReadEntryCategory();
// Replaces the .CAT file by entryCategory's words (temporary file, sync, rename).
void WriteEntryCategory();
