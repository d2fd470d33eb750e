// The setup form of a new contest (the station data asked for once).
#pragma once

// Fills the form into `station` (the chosen port's register in station.portRegister), writes
// the setup file with the default messages and sets `firstRun`; Esc ends the program
// ("Program aborted by user...") with nothing written.
void RunSetupForm();
