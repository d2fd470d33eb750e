// Operator configurations: the nine keyer fields of a .SET file. Start-up loads
// DEFAULT.SET when it is present; Ctrl-D saves it, Ctrl-S saves an operator's file and
// Ctrl-L picks one from the list of .SET files and loads it.
#include "config/operator_config.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/status_panel.h"
#include "keyer/keyer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr const char* defaultConfigName = "DEFAULT.SET";
constexpr int configLineCount = 9;

// The nine fields as a file gives them, before they reach the keyer (the start values
// are the keyer's own).
using OperatorConfig = KeyerSettings;

[[noreturn]] static void BadLine(std::string_view file, int lineNumber, std::string_view why) {
    throw RunTimeError{"read", std::string(file), 0,
                       "line " + std::to_string(lineNumber) + " " + std::string(why)};
}

// The text after leading blanks; the value must be followed by a blank or the line end.
static std::string_view AfterBlanks(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

static bool EndsWell(const char* end, std::string_view text) {
    return end == text.data() + text.size() || *end == ' ' || *end == '\t';
}

// An integer line; the caller keeps the low bits its field holds.
static int64_t IntegerLine(std::string_view file, const std::vector<std::string>& lines, int lineNumber) {
    std::string_view text = AfterBlanks(lines[static_cast<size_t>(lineNumber - 1)]);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || !EndsWell(end, text))
        BadLine(file, lineNumber, "is not a number");
    return value;
}

static double RealLine(std::string_view file, const std::vector<std::string>& lines, int lineNumber) {
    std::string_view text = AfterBlanks(lines[static_cast<size_t>(lineNumber - 1)]);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || !EndsWell(end, text) || !std::isfinite(value))
        BadLine(file, lineNumber, "is not a number");
    return value;
}

// A boolean line is true only as exactly "TRUE" (its first 14 characters are read).
static bool BooleanLine(const std::vector<std::string>& lines, int lineNumber) {
    std::string_view text = lines[static_cast<size_t>(lineNumber - 1)];
    return text.substr(0, std::min<size_t>(text.size(), 14)) == "TRUE";
}

// Reads the nine lines whole before anything reaches the keyer, so that a bad file
// changes nothing.
static OperatorConfig ReadOperatorConfig(std::string_view file) {
    std::vector<std::string> lines = SplitLines(ReadWholeFile(file));
    if (lines.size() < configLineCount) BadLine(file, static_cast<int>(lines.size()) + 1, "is missing");
    OperatorConfig config{};
    config.speed = static_cast<uint8_t>(IntegerLine(file, lines, 1) & 0xFF);
    config.qrq = static_cast<uint8_t>(IntegerLine(file, lines, 2) & 0xFF);
    config.abbreviations = BooleanLine(lines, 3);
    config.sidetone = BooleanLine(lines, 4);
    config.toneHz = static_cast<uint16_t>(IntegerLine(file, lines, 5) & 0xFFFF);
    config.spaceRatio = RealLine(file, lines, 6);
    config.dashWeight = static_cast<uint16_t>(IntegerLine(file, lines, 7) & 0xFFFF);
    config.cqLoop = BooleanLine(lines, 8);
    config.cqLoopTicks =
        static_cast<int32_t>(static_cast<uint32_t>(IntegerLine(file, lines, 9) & 0xFFFFFFFF));
    return config;
}

// The loaded fields go to the keyer in one step; a loop loaded on waits for the next F1.
static void ApplyOperatorConfig(const OperatorConfig& config) { ApplyKeyerSettings(config); }

void LoadDefaultConfig() {
    if (!FileExists(defaultConfigName)) return;
    ApplyOperatorConfig(ReadOperatorConfig(defaultConfigName));
}

// The nine lines of a .SET file from the keyer as it stands: numbers in decimal, booleans
// as TRUE/FALSE, the ratio in exponent form (" 1.0000000000E+00").
static std::string OperatorConfigText() {
    const OperatorConfig config = ReadKeyerSettings();
    auto line = [](const std::string& text) { return text + "\r\n"; };
    auto flag = [](bool value) { return std::string(value ? "TRUE" : "FALSE"); };
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "% .10E", config.spaceRatio);
    return line(std::to_string(config.speed)) + line(std::to_string(config.qrq)) +
           line(flag(config.abbreviations)) + line(flag(config.sidetone)) +
           line(std::to_string(config.toneHz)) + line(ratio) +
           line(std::to_string(config.dashWeight)) + line(flag(config.cqLoop)) +
           line(std::to_string(config.cqLoopTicks));
}

void SaveDefaultConfig() {
    ConsoleState before = console;
    ReplaceFile(defaultConfigName, OperatorConfigText());
    ShowMessageBar(19, " Default config.  -> DEFAULT.SET ");
    console.cursorColumn = before.cursorColumn;
    console.cursorRow = before.cursorRow;
}

void SaveOperatorConfig() {
    OpenWindow(45, 3, 72, 5, " SAVE SETUP ", 11, 11);
    ClearWindow();
    WriteText(" OPERATOR : ");
    std::string name = ReadEchoLine(8);
    CloseWindow();
    name = name.substr(0, std::min<size_t>(name.size(), 8));
    if (!IsValidName(name)) return;
    ReplaceFile(name + ".SET", OperatorConfigText());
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
            ApplyOperatorConfig(ReadOperatorConfig(file));
            DrawStatusPanel(KeyerPortName(), file);
        } catch (const RunTimeError&) {
            ShowMessageBar(19, "Bad configuration " + file);
        }
    }
    SetBackground(2);
    SetWindow(2, 10, 60, 17);
    console.cursorColumn = before.cursorColumn;
    console.cursorRow = before.cursorRow;
}
