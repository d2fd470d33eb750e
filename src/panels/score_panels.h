// The panels that show what the rules found: the worked-before panel, the prefix-unknown
// bar, the entry line's multiplier cell, the bar of a full multiplier list, and the entry
// wipe that clears them; and the prefix table's load, which echoes the file's lines.
#pragma once
#include <string>
#include <string_view>

#include "contest/rules.h"

// The worked-before panel of a check (screen columns 1-61, rows 19-25): the bands with
// their needed marks, on each band's row the latest earlier contact there (a duplicate
// before any other), duplicates in light red; for a duplicate the entry line's call again
// in light red. Leaves the log window as the output area.
void ShowWorkedBefore(const DupeCheck& found);
// The prefix-unknown bar for a call as typed, on row 19 from column 14; the cursor and the
// log window come back after it.
void ShowPrefixUnknown(std::string_view call);
// The entry line's multiplier cell (column 52): the text, or blanks.
void ShowMultiplierCell(std::string_view text);
// "Multiplier list 20m full (400)" on the message bar for each band whose list has
// refused a multiplier and has not been told yet; the log window after.
void TellFullLists();
// The score recounted after contact editedQso was changed (RecountScore), a full list said,
// and the entry line's multiplier cell showing what the edited contact brings now.
void RecountAfterEdit(int editedQso);
// The fresh entry record emptied (the keyer's correction text too), the score recounted
// and the statistics panel drawn again.
void WipeEntry();
// Reads VARNOC.DAT from the contest directory, echoing its "#" lines and the count line;
// a table whose version is more than a year before `today` ("yyyy-mm-dd", empty: the
// clock's date) adds a line on how to refresh it.
void LoadPrefixTable(std::string today = {});
// The same over the file's contents, already read (start-up checks them first).
void LoadPrefixTableFrom(std::string_view contents, std::string today = {});
