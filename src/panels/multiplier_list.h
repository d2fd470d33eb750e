// The MULT command: the current band's multipliers as the rules in force lay them out.
#pragma once

// Lists them below the log, a page at a time (a key turns it), with the count at the end.
void ShowMultiplierList();
