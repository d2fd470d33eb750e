// The station setup: the one StationSetup, the worked-time counter, the .PAR file of 21
// lines (read with the port register checked against the ports this machine offers) and
// the default CW messages.
#include "log/station_setup.h"

#include <string_view>

#include "log/contest_files.h"
#include "log/number_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "platform/version.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

StationSetup station;
std::atomic<int32_t> workedTimeTicks{0};
std::atomic<bool> workedTimeCounting{true};

constexpr size_t textLimit = 35;

// ---------------------------------------------------------------------------------------
// The .PAR file: these 21 lines in this order, each ended by CR LF. A text is written as it
// is held and cut to its field when read; a number is written in decimal without leading
// zeros and read as a number line (log/number_line.h). Lines missing at the end read as
// empty texts and 0; a number line that holds no number in its range ends the run.
struct SetupLine {
    int count = 1;                              // lines of the row (the messages share one)
    size_t limit = 0;                           // a text line: the most characters kept
    std::string& (*text)(int k) = nullptr;      // a text line's field, k = 1..count
    int64_t lowest = 0, highest = 0;            // a number line's range
    int64_t (*number)() = nullptr;              // a number line's value as held
    void (*setNumber)(int64_t value) = nullptr;
};

using TextField = std::string& (*)(int k);
static constexpr SetupLine Text(size_t limit, TextField field, int count = 1) {
    return SetupLine{.count = count, .limit = limit, .text = field};
}

static const SetupLine setupLines[] = {
    Text(textLimit, [](int) -> std::string& { return station.stationCall; }),      // 1
    Text(3, [](int) -> std::string& { return station.categoryNote; }),             // 2
    Text(textLimit, [](int) -> std::string& { return station.district; }),         // 3
    Text(textLimit, [](int) -> std::string& { return station.operatorName; }),     // 4
    Text(textLimit, [](int) -> std::string& { return station.homeAddress; }),      // 5
    Text(textLimit, [](int) -> std::string& { return station.portableAddress; }),  // 6
    Text(9, [](int) -> std::string& { return station.category; }),                 // 7
    // 8: the keyer's port register, checked against the offered lines once read
    {.lowest = 0, .highest = UINT16_MAX, .number = [] { return int64_t{station.portRegister}; },
     .setNumber = [](int64_t value) { station.portRegister = static_cast<uint16_t>(value); }},
    // 9-20: CW messages 1-12
    Text(textLimit, [](int k) -> std::string& { return station.cwMessage[k]; }, cwMessageCount),
    // 21: the worked time in clock ticks
    {.lowest = INT32_MIN, .highest = INT32_MAX, .number = [] { return int64_t{workedTimeTicks.load()}; },
     .setNumber = [](int64_t value) { workedTimeTicks.store(static_cast<int32_t>(value)); }},
};

static std::string Cut(std::string_view text, size_t limit) {
    return std::string(text.substr(0, std::min(text.size(), limit)));
}

// ---------------------------------------------------------------------------------------
// The default messages

void SetDefaultMessages() { SetDefaultMessages(station.district); }

void SetDefaultMessages(std::string_view sentExchange) {
    const std::string& call = station.stationCall;
    const std::string district(sentExchange);
    const std::string defaults[cwMessageCount + 1] = {
        "",
        "+CQ TEST -" + call + " " + call,
        "%2 " + district,  // the report, a space, the district: 5NN PRA
        "+TU -" + call,
        call,
        "%1",
        "QRZ ? " + call,
        "RST?",
        "CL?",
        "SRI QSO B4 ",
        "-%1####+%4 %2 - " + district,
        "",
        "",
    };
    for (int n = 1; n <= cwMessageCount; ++n) station.cwMessage[n] = Cut(defaults[n], textLimit);
}

// ---------------------------------------------------------------------------------------
// The .PAR file

void WriteStationSetup() {
    std::string contents;
    for (const SetupLine& row : setupLines) {
        for (int k = 1; k <= row.count; ++k) {
            contents += row.text ? Cut(row.text(k), row.limit) : std::to_string(row.number());
            contents += "\r\n";
        }
    }
    ReplaceFile(setupFileName, contents);
}

void ReadStationSetupText(std::string_view contents) {
    std::vector<std::string> lines = SplitLines(contents);
    size_t next = 0;  // index of the next line to read
    for (const SetupLine& row : setupLines) {
        for (int k = 1; k <= row.count; ++k, ++next) {
            std::string_view line = next < lines.size() ? std::string_view(lines[next]) : std::string_view{};
            if (row.text) {
                row.text(k) = Cut(line, row.limit);
                continue;
            }
            std::optional<int64_t> value = next < lines.size()
                                               ? IntegerOfLine(line, row.lowest, row.highest)
                                               : std::optional<int64_t>{0};
            if (!value)
                throw RunTimeError{"read", setupFileName, 0,
                                   "line " + std::to_string(next + 1) + " is not a number: \"" +
                                       std::string(line) + "\""};
            row.setNumber(*value);
        }
    }
    // A register of a port this machine lacks is kept as it stands: start-up runs without
    // a key line and says so, and the quit writes the operator's choice back unchanged.
}

void ReadStationSetup() { ReadStationSetupText(ReadWholeFile(setupFileName)); }
