// The band follows the radio: the poll thread's readings (platform/rig.h) reach the entry
// line here. The entry-line editors ask RigNews before every key wait and whenever news
// ends one; a changed reading is shown in the status panel at once, and a move of the
// radio to another contest band changes the band of new contacts the way Alt-F1 and
// Alt-F2 do, through the call field's key table (keyRigBand), with the same redraws.
//
// The band is taken from the radio only while the call field of the fresh record waits
// for a key: a move made while the RST or NRR of a contact is typed, or while an earlier
// contact is edited, waits until the entry line is back in the call field of the fresh
// record, so that neither the contact being finished nor an earlier one changes band
// under the operator. Outside the six bands the band stays as it is.
#pragma once
#include <cstdint>

#include "platform/keys.h"
#include "screen/field_edit.h"

// "The radio moved to another contest band" in the call field's key table; no keyboard
// gives it (no PC key has scan code FFh).
constexpr uint16_t keyRigBand = Extended(0xFF);

// Starts the poll thread when a radio is named on the command line.
void StartRigFollowing();
// Forgets the band last taken from the radio (start of a run).
void ResetRigFollowing();
// The entry-line editors' news hook (set only while a radio is in use): keyRigBand when
// the band is to follow the radio now, else 0.
uint16_t RigNews(const FieldEdit& edit);
// keyRigBand's action: the band of new contacts becomes the radio's.
void FollowRigBand();
// The frequency in Hz that a contact completed now on `band` keeps: the radio's, when the
// radio answers and stands on that band; else 0 (not known).
uint32_t RigFrequencyOnBand(int band);
