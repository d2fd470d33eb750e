// Operator configurations: the nine keyer fields of a .SET file. Start-up loads
// DEFAULT.SET when it is present; Ctrl-D saves it, Ctrl-S saves an operator's file and
// Ctrl-L picks one from the list of .SET files and loads it.
#include "config/operator_config.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/status_panel.h"
#include "keyer/keyer.h"
#include "log/number_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr const char* defaultConfigName = "DEFAULT.SET";

bool enterSendsMessage = false;

// The nine fields as a file gives them, before they reach the keyer (the start values
// are the keyer's own).
using OperatorConfig = KeyerSettings;

// ---------------------------------------------------------------------------------------
// The .SET file: these nine lines in this order, each ended by CR LF. An integer is written
// in decimal and read as a number line (log/number_line.h) of which the field keeps the low
// bits; a boolean is "TRUE" or "FALSE" and reads as true only when its first 14 characters
// are exactly "TRUE"; the real is written in exponent form (" 1.0000000000E+00"). A file of
// fewer lines, or a number line without a number, is refused whole.
struct LineValue {
    int64_t integer = 0;
    bool flag = false;
    double real = 0;
};

struct ConfigLine {
    enum Kind { integer, boolean, real } kind;
    void (*store)(OperatorConfig& config, const LineValue& value);  // the line into its field
    std::string (*text)(const OperatorConfig& config);              // the field as its line
};

static std::string Flag(bool value) { return value ? "TRUE" : "FALSE"; }

static std::string ExponentText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "% .10E", value);
    return text;
}

template <typename Field>
static Field LowBits(int64_t value) {
    return static_cast<Field>(static_cast<std::make_unsigned_t<Field>>(value));
}

using C = OperatorConfig;
using V = LineValue;
static const ConfigLine configLines[] = {
    // 1: speed, words per minute (8 bits)
    {ConfigLine::integer, [](C& c, const V& v) { c.speed = LowBits<uint8_t>(v.integer); },
     [](const C& c) { return std::to_string(c.speed); }},
    // 2: acceleration, words per minute (8 bits)
    {ConfigLine::integer, [](C& c, const V& v) { c.qrq = LowBits<uint8_t>(v.integer); },
     [](const C& c) { return std::to_string(c.qrq); }},
    // 3: cut numbers
    {ConfigLine::boolean, [](C& c, const V& v) { c.abbreviations = v.flag; },
     [](const C& c) { return Flag(c.abbreviations); }},
    // 4: sidetone on
    {ConfigLine::boolean, [](C& c, const V& v) { c.sidetone = v.flag; },
     [](const C& c) { return Flag(c.sidetone); }},
    // 5: sidetone frequency, Hz (16 bits)
    {ConfigLine::integer, [](C& c, const V& v) { c.toneHz = LowBits<uint16_t>(v.integer); },
     [](const C& c) { return std::to_string(c.toneHz); }},
    // 6: element-space ratio
    {ConfigLine::real, [](C& c, const V& v) { c.spaceRatio = v.real; },
     [](const C& c) { return ExponentText(c.spaceRatio); }},
    // 7: dash weight, two-hundredths of a dot (16 bits)
    {ConfigLine::integer, [](C& c, const V& v) { c.dashWeight = LowBits<uint16_t>(v.integer); },
     [](const C& c) { return std::to_string(c.dashWeight); }},
    // 8: the F1 loop on
    {ConfigLine::boolean, [](C& c, const V& v) { c.cqLoop = v.flag; },
     [](const C& c) { return Flag(c.cqLoop); }},
    // 9: the loop's delay, clock ticks (32 bits)
    {ConfigLine::integer, [](C& c, const V& v) { c.cqLoopTicks = LowBits<int32_t>(v.integer); },
     [](const C& c) { return std::to_string(c.cqLoopTicks); }},
};

[[noreturn]] static void BadLine(std::string_view file, size_t lineNumber, std::string_view why) {
    throw RunTimeError{"read", std::string(file), 0,
                       "line " + std::to_string(lineNumber) + " " + std::string(why)};
}

OperatorConfig ParseOperatorConfig(std::string_view contents, std::string_view file) {
    std::vector<std::string> lines = SplitLines(contents);
    if (lines.size() < std::size(configLines)) BadLine(file, lines.size() + 1, "is missing");
    OperatorConfig config{};
    for (size_t i = 0; i < std::size(configLines); ++i) {
        const ConfigLine& row = configLines[i];
        std::string_view line = lines[i];
        LineValue value;
        if (row.kind == ConfigLine::integer) {
            auto integer = IntegerOfLine(line, INT64_MIN, INT64_MAX);
            if (!integer) BadLine(file, i + 1, "is not a number");
            value.integer = *integer;
        } else if (row.kind == ConfigLine::real) {
            auto real = RealOfLine(line);
            if (!real) BadLine(file, i + 1, "is not a number");
            value.real = *real;
        }
        value.flag = line.substr(0, std::min<size_t>(line.size(), 14)) == "TRUE";
        row.store(config, value);
    }
    return config;
}

std::optional<bool> EsmOfOperatorConfig(std::string_view contents) {
    std::vector<std::string> lines = SplitLines(contents);
    if (lines.size() <= std::size(configLines)) return std::nullopt;
    std::string_view line = lines[std::size(configLines)];
    return line.substr(0, std::min<size_t>(line.size(), 14)) == "TRUE";
}

// Reads the lines whole before anything reaches the keyer, so that a bad file changes
// nothing; the loaded fields go to the keyer in one step (a loop loaded on waits for the
// next F1), a tenth line to ESM.
static void LoadOperatorConfigFile(std::string_view file) {
    std::string contents = ReadWholeFile(file);
    const OperatorConfig config = ParseOperatorConfig(contents, file);
    std::optional<bool> esm = EsmOfOperatorConfig(contents);
    ApplyKeyerSettings(config);
    if (esm) enterSendsMessage = *esm;
}

void LoadDefaultConfig() {
    if (!FileExists(defaultConfigName)) return;
    LoadOperatorConfigFile(defaultConfigName);
}

// The nine lines of a .SET file from the keyer as it stands.
static std::string OperatorConfigText() {
    const OperatorConfig config = ReadKeyerSettings();
    std::string text;
    for (const ConfigLine& row : configLines) text += row.text(config) + "\r\n";
    if (enterSendsMessage) text += "TRUE\r\n";  // ESM; a file without the line leaves it alone
    return text;
}

void SaveDefaultConfig() {
    ConsoleState before = console;
    // A file the disk refuses is said on the bar; the run and the keyer go on as they were.
    if (SaveFileOrSay(defaultConfigName, OperatorConfigText(), messageBarRow))
        ShowMessageBar(messageBarRow, " Default config.  -> DEFAULT.SET ");
    console.cursorColumn = before.cursorColumn;
    console.cursorRow = before.cursorRow;
}

void SaveOperatorConfig() {
    OpenWindow(45, 3, 72, 5, " SAVE SETUP ", 11, 11);
    ClearWindow();
    WriteText(" OPERATOR : ");
    std::string name = ReadEchoLine(8);
    CloseWindow();
    name = name.substr(0, std::min<size_t>(name.size(), typedNameLimit));
    if (!IsTypedFileName(name)) return;
    SaveFileOrSay(name + ".SET", OperatorConfigText(), messageBarRow);
}

void LoadOperatorConfig() {
    ConsoleState before = console;
    std::vector<std::string> files = ListFiles("*.SET");
    if (files.size() > 20) files.resize(20);
    if (files.empty()) return;
    int count = static_cast<int>(files.size());
    SetBackground(0);
    OpenWindow(57, 2, 78, count + 3, " CONFIGURATION ", 14, 12);
    ClearWindow();
    std::string hotKeys;
    for (int i = 0; i < count; ++i) {
        char letter = static_cast<char>('A' + i);
        hotKeys += letter;
        const std::string& file = files[static_cast<size_t>(i)];
        MoveCursor(6, i + 1);
        WriteText(std::string(1, letter) + ".  " + file.substr(0, file.find('.')));
    }
    uint8_t picked = PickItem(4, 1, 24, count, 0, 0x40, hotKeys);
    CloseWindow();
    if (picked != 255) {
        const std::string& file = files[picked];
        // A file that does not read whole leaves the keyer as it was and says so; the
        // program keeps running, since the key line and the tick belong to it now.
        try {
            LoadOperatorConfigFile(file);
            DrawStatusPanel(KeyerPortName(), file);
        } catch (const RunTimeError&) {
            ShowMessageBar(messageBarRow, "Bad configuration " + file);
        }
    }
    SetBackground(2);
    SetWindow(2, 10, 60, 17);
    console.cursorColumn = before.cursorColumn;
    console.cursorRow = before.cursorRow;
}
