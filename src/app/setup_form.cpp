// The full-screen form that creates the station setup of a new contest: the five text
// fields, the category, the keying port and the rules edition, accepted with Ctrl-Enter.
#include "app/setup_form.h"

#include <string_view>
#include <utility>

#include "app/startup.h"
#include "commands/commands.h"
#include "contest/rules.h"
#include "log/contest_files.h"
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

static constexpr const char* categories[] = {"SINGLE-OP", "MULTI-ONE", "CHECKLOG"};

static void ChooseCategory() {
    SetBackground(0);
    OpenWindow(55, 5, 76, 9, " C L A S S ", 14, 15);
    ClearWindow();
    for (int item = 0; item < 3; ++item) {
        MoveCursor(4, item + 1);
        WriteText(std::to_string(item + 1) + ". " + categories[item]);
    }
    uint8_t pick = PickItemKeep(2, 1, 21, 3, 0, 0x20, "123");
    station.category = categories[pick < 3 ? pick : 0];
    CloseWindow();
    // Padded so that a shorter category chosen again leaves nothing of the longer one.
    std::string shown = station.category;
    shown.resize(categoryLimit, ' ');
    WriteFormText(26, 15, shown);
}

// The register of port item k (from 1): the serial ports first, then the parallel ones.
static uint16_t RegisterOfItem(int item) {
    if (item <= portTables.serialCount) return SerialRegister(item);
    return ParallelRegister(item - portTables.serialCount);
}

static void ChoosePort() {
    int serial = portTables.serialCount;
    int items = serial + portTables.parallelCount;
    SetBackground(0);
    OpenWindow(57, 10, 73, 11 + items, " CW PORT ", 14, 15);
    if (items == 0) {
        // No keying line on this machine: the window is its frame alone (it has no rows to
        // clear), it is left with Enter or Esc and the register stays as it is.
        uint16_t key = 0;
        while (key != keyEnter && key != keyEsc) key = ReadKeyCode();
        CloseWindow();
        return;
    }
    ClearWindow();
    std::string hotKeys;
    for (int item = 1; item <= items; ++item) {
        bool isSerial = item <= serial;
        int number = isSerial ? item : item - serial;
        MoveCursor(4, item);
        WriteText(std::to_string(item) + (isSerial ? ". COM" : ". LPT") + std::to_string(number));
        if (item <= 4) hotKeys += static_cast<char>('0' + item);
    }
    // The menu opens on its second row; a single port opens on its only row.
    int initial = items >= 2 ? 1 : 0;
    uint8_t pick = PickItemKeep(2, 1, 21, items, initial, 0x20, hotKeys);
    int item = pick < items ? pick + 1 : initial + 1;
    station.portRegister = RegisterOfItem(item);
    CloseWindow();
}

// The rules edition, on row 17. Offered (2024 first, Enter takes it) when the station can
// be scored by the 2024 rules: an OK or OM call and a district of that country's list.
// Otherwise the contest is classic and the row says why; the district can be put right
// from the accept prompt (Down goes back to the fields). Gives whether it was offered.
static bool ChooseEdition() {
    std::string problem =
        EditionProblem(RulesEdition::edition2024, StripChar(station.stationCall, ' '), station.district);
    bool offered = problem.empty();
    rulesEdition = RulesEdition::classic;
    if (offered) {
        SetBackground(0);
        // Esc keeps the first, as in the category menu.
        rulesEdition = AskRulesEdition(46, 15, RulesEdition::edition2024).value_or(RulesEdition::edition2024);
        SetTextColor(7);
    }
    UseRulesEdition(rulesEdition);
    std::string word(EditionWord(rulesEdition));
    word.resize(std::string_view("CLASSIC").size(), ' ');
    std::string shown = offered ? word + " - " + std::string(EditionNote(rulesEdition)) : "CLASSIC (" + problem + ")";
    shown.resize(52, ' ');
    WriteFormText(26, 17, shown);
    return offered;
}

enum class FormStep { fields, category, accept };

void RunSetupForm() {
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
    SetDefaultMessages();
    // The edition first: a setup file without it would be read as a classic contest.
    if (editionChosen) WriteRulesEdition();
    WriteStationSetup();
    firstRun = true;
}
