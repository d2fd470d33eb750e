// StationSetup: own call, district, operator, addresses, category, the keyer's port
// register, the twelve CW messages and the worked time; the contest's .PAR file.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int cwMessageCount = 12;

struct StationSetup {
    std::string stationCall;                    // up to 35 (the form edits 14)
    std::string categoryNote;                   // up to 3, only from the file
    std::string district;                       // up to 35 (the form edits 4)
    std::string operatorName;                   // up to 35
    std::string homeAddress;                    // up to 35
    std::string portableAddress;                // up to 35
    std::string category;                       // "SINGLE-OP", "MULTI-ONE" or "CHECKLOG"
    uint16_t portRegister = 0x2E8;              // the keyer's port register (line 8)
    std::string cwMessage[cwMessageCount + 1];  // 1..12, up to 35 each
};

extern StationSetup station;

// Worked time in clock ticks (about 18.2 a second): counted by the slow tick while
// `workedTimeCounting` is set, read whole by the foreground, saved on line 21 of the .PAR.
extern std::atomic<int32_t> workedTimeTicks;
extern std::atomic<bool> workedTimeCounting;

// Reads setupFileName into `station` and the worked time. Texts are cut
// to their fields; missing lines read as empty texts and 0. A number line that is not a
// number throws RunTimeError naming the file and the line. A register that is none of the
// offered lines becomes the first parallel line, else the first serial line (kept when
// the machine offers none).
void ReadStationSetup();
// The same from the file's contents (the reader that ReadStationSetup and the fuzz target use).
void ReadStationSetupText(std::string_view contents);
// Replaces setupFileName by the 21 lines of `station` and the worked time (temporary file,
// sync, rename).
void WriteStationSetup();
// The twelve default messages for the current call and district.
void SetDefaultMessages();
// The same with `sentExchange` keyed after the report where the district would be (the
// serial number's macro for a station that sends serials).
void SetDefaultMessages(std::string_view sentExchange);
