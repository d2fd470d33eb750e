// The station setup: the one StationSetup, the worked-time counter, the .PAR file of 21
// lines (read with the port register checked against the ports this machine offers) and
// the default CW messages.
#include "log/station_setup.h"

#include <charconv>
#include <string_view>

#include "log/contest_files.h"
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
constexpr size_t categoryNoteLimit = 3;
constexpr size_t categoryLimit = 9;
constexpr int setupLineCount = 21;
constexpr int portRegisterLine = 8;
constexpr int workedTimeLine = 21;

// The text fields of lines 1-7, in file order, with the most each one holds.
struct SetupTextLine {
    std::string StationSetup::*field;
    size_t limit;
};

static constexpr SetupTextLine setupTextLines[] = {
    {&StationSetup::stationCall, textLimit},  {&StationSetup::categoryNote, categoryNoteLimit},
    {&StationSetup::district, textLimit},     {&StationSetup::operatorName, textLimit},
    {&StationSetup::homeAddress, textLimit},  {&StationSetup::portableAddress, textLimit},
    {&StationSetup::category, categoryLimit},
};

static std::string Cut(std::string_view text, size_t limit) {
    return std::string(text.substr(0, std::min(text.size(), limit)));
}

// ---------------------------------------------------------------------------------------
// The default messages

void SetDefaultMessages() {
    const std::string& call = station.stationCall;
    const std::string& district = station.district;
    const std::string defaults[cwMessageCount + 1] = {
        "",
        "+CQ TEST -" + call + " " + call,
        "%2" + district,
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
    auto line = [&contents](std::string_view text) {
        contents += text;
        contents += "\r\n";
    };
    for (const SetupTextLine& text : setupTextLines) line(Cut(station.*text.field, text.limit));
    line(std::to_string(station.portRegister));
    for (int n = 1; n <= cwMessageCount; ++n) line(Cut(station.cwMessage[n], textLimit));
    line(std::to_string(workedTimeTicks.load()));
    ReplaceFile(setupFileName, contents);
}

// A number line: blanks, an optional sign and digits, then a blank or the end; whatever
// follows is skipped. Anything else is a fault in the file that ends the run.
template <typename Number>
static Number ReadNumberLine(const std::vector<std::string>& lines, int lineNumber) {
    if (lineNumber > static_cast<int>(lines.size())) return 0;  // a missing line reads as 0
    std::string_view text = lines[static_cast<size_t>(lineNumber - 1)];
    size_t start = text.find_first_not_of(" \t");
    std::string_view rest = start == std::string_view::npos ? std::string_view{} : text.substr(start);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    Number value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    bool endsWell = end == rest.data() + rest.size() || *end == ' ' || *end == '\t';
    if (rest.empty() || error != std::errc{} || !endsWell)
        throw RunTimeError{
            "read", setupFileName, 0,
            "line " + std::to_string(lineNumber) + " is not a number: \"" + std::string(text) + "\""};
    return value;
}

// The register stays when it is one of the offered lines; otherwise the first parallel
// line, else the first serial line. With no line at all it is kept for the machine it
// came from.
static uint16_t CheckedPortRegister(uint16_t candidate) {
    for (int n = 1; n <= portTables.serialCount; ++n)
        if (candidate == SerialRegister(n)) return candidate;
    for (int n = 1; n <= portTables.parallelCount; ++n)
        if (candidate == ParallelRegister(n)) return candidate;
    if (portTables.parallelCount >= 1) return ParallelRegister(1);
    if (portTables.serialCount >= 1) return SerialRegister(1);
    return candidate;
}

void ReadStationSetup() {
    std::vector<std::string> lines = SplitLines(ReadWholeFile(setupFileName));
    auto textLine = [&lines](int lineNumber, size_t limit) {
        if (lineNumber > static_cast<int>(lines.size())) return std::string();
        return Cut(lines[static_cast<size_t>(lineNumber - 1)], limit);
    };
    int lineNumber = 1;
    for (const SetupTextLine& text : setupTextLines) station.*text.field = textLine(lineNumber++, text.limit);
    auto candidate = ReadNumberLine<uint16_t>(lines, portRegisterLine);
    for (int n = 1; n <= cwMessageCount; ++n)
        station.cwMessage[n] = textLine(portRegisterLine + n, textLimit);
    workedTimeTicks.store(ReadNumberLine<int32_t>(lines, workedTimeLine));
    station.portRegister = CheckedPortRegister(candidate);
}

