// The full-screen form that creates the station setup of a new contest: the five text
// fields, the category, the keying port and the rules edition, accepted with Ctrl-Enter.
#include "app/setup_form.h"

#include <string_view>
#include <utility>

#include "app/startup.h"
#include "commands/commands.h"
#include "contest/rules.h"
#include "keyer/external_keyer.h"
#include "log/contest_files.h"
#include "log/entry_category.h"
#include "log/rules_edition.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "platform/version.h"
#include "screen/field_edit.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr size_t categoryLimit = 9;

constexpr uint8_t frameAttr = 0x01;  // blue on black

static void DrawFormFrame() {
    std::string edge(77, '\xCD');
    PutText(1, 1, "\xC9" + edge + "\xBB", frameAttr);
    PutText(1, 3, "\xCC" + edge + "\xB9", frameAttr);
    PutText(1, 21, "\xC8" + edge + "\xBC", frameAttr);
    for (int row = 2; row <= 20; ++row) {
        if (row == 3) continue;
        PutText(1, row, "\xBA", frameAttr);
        PutText(79, row, "\xBA", frameAttr);
    }
}

static void WriteFormText(int column, int row, std::string_view text) {
    MoveCursor(column, row);
    WriteText(text);
}

static void DrawForm() {
    SetWindow(1, 1, screenColumns, screenRows);
    ClearWindow();
    DrawFormFrame();
    SetBackground(0);
    SetTextColor(11);
    WriteFormText(12, 2, std::string("V  A  R  N  O    L  O  G  ver. ") + versionText);
    SetTextColor(15);
    static constexpr std::pair<int, const char*> labels[] = {
        {5, "C  A  L  L      :"},  {7, "DISTRICT ABBREV.:"},  {9, "OPERATOR        :"},
        {10, "(name,2nd-name.)"},  {11, "HOME ADRESS     :"}, {13, "PORTABLE ADRESS :"},
        {15, "CATEGORY        :"},  {17, "RULES           :"},
    };
    for (auto [row, label] : labels) WriteFormText(5, row, label);
    SetTextColor(12);
    WriteFormText(5, 19,
                  "FILE NAME :   " + logFileName + "  &  " + setupFileName + "     " + "\x18\x19\x1A\x1B" +
                      "TAB,ESC - to quit...");
    SetTextColor(7);
}

// Ends the run from the form: nothing has been written and the timer is not touched.
[[noreturn]] static void AbortForm() {
    ClearWindow();
    SetTextColor(7);
    EarlyEnd("Program aborted by user...");
}

struct FormField {
    std::string StationSetup::*field;
    int row;
    int width;
};

static constexpr FormField formFields[] = {
    {&StationSetup::stationCall, 5, 14},      {&StationSetup::district, 7, 4},
    {&StationSetup::operatorName, 9, 35},     {&StationSetup::homeAddress, 11, 35},
    {&StationSetup::portableAddress, 13, 35},
};
constexpr int formFieldCount = static_cast<int>(std::size(formFields));

// The five text fields, from the call field down to the portable address and out.
static void EditFormFields() {
    int index = 0;
    while (index < formFieldCount) {
        const FormField& field = formFields[index];
        uint8_t result = EditFormField(26, field.row, field.width, station.*field.field);
        if (result == formEsc) AbortForm();
        if (index == 0) {
            // The call field is left only with a call in it.
            bool leaves = result == formEnter || result == formTab || result == formDown;
            if (leaves && !StripChar(station.stationCall, ' ').empty()) index = 1;
            continue;
        }
        if (result == formEnter || result == formDown) ++index;
        if (result == formUp) --index;
    }
}

// The operator class and, once known, the band and power words after it on row 15;
// padded so that a shorter category chosen again leaves nothing of a longer one.
static void ShowCategory() {
    std::string shown = station.category;
    if (entryCategory.chosen) shown += " " + CategoryWords(entryCategory);
    shown.resize(categoryLimit + 9, ' ');
    WriteFormText(26, 15, shown);
}

// The operator class: the three of the classic form, then a second transmitter and the
// listener of the current rules.
static void ChooseCategory() {
    constexpr int count = static_cast<int>(std::size(operatorClasses));
    SetBackground(0);
    OpenWindow(55, 5, 76, 6 + count, " C L A S S ", 14, 15);
    ClearWindow();
    std::string hotKeys;
    for (int item = 0; item < count; ++item) {
        MoveCursor(4, item + 1);
        WriteText(std::to_string(item + 1) + ". " + std::string(operatorClasses[item]));
        hotKeys += static_cast<char>('1' + item);
    }
    uint8_t pick = PickItemKeep(2, 1, 21, count, 0, 0x20, hotKeys);
    station.category = operatorClasses[pick < count ? pick : 0];
    CloseWindow();
    entryCategory = EntryCategory{};
    ShowCategory();
}

// Under the current rules the category is the operator's: a single operator chooses the
// band and the power class; the other classes enter all bands, their power by the watts of
// the equipment form. The classic rules keep the category worked out by the exports.
static void ChooseBandAndPower() {
    if (rulesEdition != RulesEdition::edition2024) return;
    if (station.category == operatorClasses[0]) {
        SetBackground(0);
        entryCategory = AskBandAndPower(55, 5);
        SetTextColor(7);
    } else {
        entryCategory = EntryCategory{true, 0, {}};
    }
    ShowCategory();
}

// The register of port item k (from 1): the serial ports first, then the parallel ones.
static uint16_t RegisterOfItem(int item) {
    if (item <= portTables.serialCount) return SerialRegister(item);
    return ParallelRegister(item - portTables.serialCount);
}

// The keyers of the operator's own, offered below the machine's ports.
static constexpr struct {
    const char* name;
    KeyerChoice::Kind kind;
} keyerItems[] = {
    {"WINKEYER", KeyerChoice::Kind::winkeyer},
    {"CWDAEMON", KeyerChoice::Kind::cwdaemon},
    {"RADIO", KeyerChoice::Kind::rig},
};
constexpr int keyerItemCount = static_cast<int>(std::size(keyerItems));

// The keyer the form chose, for the .KEY file at the accept.
static KeyerChoice formKeyer;

// A device path or an address, typed as it is (a form field upper-cases what it takes,
// and a device's name is not to be changed): `text` is offered, a first printable key
// types it anew, `problem` (when given) stands below. False for Esc or an empty line.
static bool AskKeyerAddress(std::string_view title, std::string& text, std::string_view problem) {
    constexpr int width = 40;
    SetBackground(0);
    OpenWindow(20, 13, 63, 16, title, 14, 15);
    ClearWindow();
    PutText(2, 2, problem.substr(0, width), 0x0C);
    std::string typed = ReadLine(2, 1, width, text);
    CloseWindow();
    if (typed.empty()) return false;
    text = typed;
    return true;
}

// The keyer an external item stands for, its device or address asked for; false when
// the operator left the question with Esc (the menu is asked again).
static bool ChooseExternalKeyer(KeyerChoice::Kind kind) {
    KeyerChoice chosen;
    chosen.kind = kind;
    if (kind == KeyerChoice::Kind::winkeyer) {
        std::string device = formKeyer.kind == kind ? formKeyer.device : "/dev/ttyUSB0";
        if (!AskKeyerAddress(" WINKEYER DEVICE ", device, "")) return false;
        chosen.device = device;
    }
    if (kind == KeyerChoice::Kind::cwdaemon) {
        std::string address =
            formKeyer.kind == kind ? formKeyer.host + ":" + std::to_string(formKeyer.port) : "localhost:6789";
        std::string problem;
        for (;;) {
            if (!AskKeyerAddress(" CWDAEMON HOST:PORT ", address, problem)) return false;
            if (ParseCwdaemonValue(address, chosen, problem)) break;
            problem = "not HOST:PORT";
        }
    }
    formKeyer = chosen;
    return true;
}

// The machine's ports, then the keyers of the operator's own. A port keys the key line
// from the tick; Esc keeps the port offered (on a machine without ports, the register
// as it is).
static void ChoosePort() {
    int serial = portTables.serialCount;
    int ports = serial + portTables.parallelCount;
    int items = ports + keyerItemCount;
    for (;;) {
        SetBackground(0);
        OpenWindow(57, 10, 73, 11 + items, " CW PORT ", 14, 15);
        ClearWindow();
        std::string hotKeys;
        for (int item = 1; item <= items; ++item) {
            MoveCursor(4, item);
            if (item <= ports) {
                bool isSerial = item <= serial;
                int number = isSerial ? item : item - serial;
                WriteText(std::to_string(item) + (isSerial ? ". COM" : ". LPT") + std::to_string(number));
            } else {
                WriteText(std::to_string(item) + ". " + keyerItems[item - ports - 1].name);
            }
            if (item <= 4) hotKeys += static_cast<char>('0' + item);
        }
        // The menu opens on its second row; a single port opens on its only row.
        int initial = ports >= 2 ? 1 : 0;
        uint8_t pick = PickItem(2, 1, 21, items, initial, 0x20, hotKeys);
        CloseWindow();
        if (pick >= items) {  // Esc
            formKeyer = KeyerChoice{};
            if (ports > 0) station.portRegister = RegisterOfItem(initial + 1);
            return;
        }
        if (pick < ports) {
            formKeyer = KeyerChoice{};
            station.portRegister = RegisterOfItem(pick + 1);
            return;
        }
        if (ChooseExternalKeyer(keyerItems[pick - ports].kind)) return;
    }
}

// The rules edition, on row 17. Both are offered (2024 first, Enter takes it) when the
// station may be scored by either: an OK or OM call with a district of that country's
// list. A station of any other country is scored by the 2024 rules alone (the classic ones
// score the OK/OM side), and an OK/OM call without a district of its list by the classic
// ones: the one edition is taken and the row says why the other is not; the district can
// be put right from the accept prompt (Down goes back to the fields). Gives whether the
// edition was chosen (and is to be written) rather than left classic by default.
static bool ChooseEdition() {
    const std::string call = StripChar(station.stationCall, ' ');
    std::string problem2024 = EditionProblem(RulesEdition::edition2024, call, station.district);
    std::string problemClassic = EditionProblem(RulesEdition::classic, call, station.district);
    std::string shown;
    bool chosen = true;
    if (problem2024.empty() && problemClassic.empty()) {
        SetBackground(0);
        // Esc keeps the first, as in the category menu.
        rulesEdition = AskRulesEdition(46, 15, RulesEdition::edition2024).value_or(RulesEdition::edition2024);
        SetTextColor(7);
        std::string word(EditionWord(rulesEdition));
        word.resize(std::string_view("CLASSIC").size(), ' ');
        shown = word + " - " + std::string(EditionNote(rulesEdition));
    } else if (problem2024.empty()) {
        rulesEdition = RulesEdition::edition2024;
        shown = "2024    - " + std::string(EditionNote(rulesEdition)) + "; classic: OK/OM only";
    } else {
        rulesEdition = RulesEdition::classic;
        chosen = false;
        shown = "CLASSIC (" + problem2024 + ")";
    }
    UseRulesEdition(rulesEdition);
    shown.resize(52, ' ');
    WriteFormText(26, 17, shown);
    return chosen;
}

enum class FormStep { fields, category, accept };

void RunSetupForm() {
    formKeyer = KeyerChoice{};
    DrawForm();
    FormStep step = FormStep::fields;
    bool editionChosen = false;
    for (;;) {
        if (step == FormStep::fields) {
            EditFormFields();
            step = FormStep::category;
        }
        if (step == FormStep::category) {
            ChooseCategory();
            ChoosePort();
            editionChosen = ChooseEdition();
            ChooseBandAndPower();
            step = FormStep::accept;
        }
        // Ctrl/J is named too: most terminals send Enter for Ctrl/Enter.
        WriteFormText(15, 23, "Ctrl/Enter or Ctrl/J to accept above...\x19 to top!");
        uint16_t key = ReadKeyCode();
        while (key != keyCtrlEnter && key != keyUp && key != keyDown && key != keyEsc) key = ReadKeyCode();
        if (key == keyEsc) AbortForm();
        if (key == keyUp) step = FormStep::category;
        if (key == keyDown) step = FormStep::fields;
        if (key == keyCtrlEnter) break;
    }
    SetDefaultMessages(CurrentRules().sentExchangeText(station.district));
    // The edition first: a setup file without it would be read as a classic contest.
    if (editionChosen) WriteRulesEdition();
    WriteKeyerFile(formKeyer);
    if (entryCategory.chosen) WriteEntryCategory();
    WriteStationSetup();
    firstRun = true;
}
