// The station's equipment and the page length, asked for by PRINTLOG before the printed
// log is written, and the band-used flags that the printed log sets; the Cabrillo file
// reads both afterwards.
#pragma once
#include <cstdint>
#include <string>

#include "log/qso_log.h"

struct EquipmentForm {
    std::string rig;           // transmitter and receiver, up to 35
    uint16_t power = 0;        // watts, 1-9999
    std::string antenna;       // up to 35
    std::string operators;     // the operators' calls, up to 35
    std::string club;          // up to 35
    uint8_t linesPerPage = 0;  // contacts on one log page, 30-70
};

extern EquipmentForm equipment;
// One flag per BandIndex: a record from QSO 1 to the entry record holds that band.
extern bool bandUsed[bandCount + 1];

// Shows the form, fills `equipment` (the form starts empty; power and lines per page are
// asked again until they are in range, and there is no way out but answering), then
// writes the printed log. False when the printed log could not be written.
bool AskEquipment(const std::string& baseName);
