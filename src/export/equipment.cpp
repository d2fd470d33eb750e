// The equipment form of PRINTLOG: rig, power, antenna, operators, club and lines per page,
// beside the operator's declaration, read with the console's line input.
#include "export/equipment.h"

#include <string_view>

#include "export/printed_log.h"
#include "platform/console.h"
#include "screen/layout.h"
#include "screen/windows.h"

EquipmentForm equipment;
bool bandUsed[bandCount + 1] = {};

constexpr int textLength = 35, numberLength = 4;

// True for a text of digits only whose value lies in low..high.
static bool WholeNumber(std::string_view text, long low, long high, long& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

static std::string AskText(int x, int y) {
    MoveCursor(x, y);
    return ReadEchoLine(textLength);
}

// Blanks `blanks` cells at (x, y) and reads up to 4 characters there until they are a
// number in low..high.
static long AskNumber(int x, int y, int blanks, long low, long high) {
    for (;;) {
        MoveCursor(x, y);
        WriteText(std::string(static_cast<size_t>(blanks), ' '));
        MoveCursor(x, y);
        long value = 0;
        if (WholeNumber(ReadEchoLine(numberLength), low, high, value)) return value;
    }
}

static void WriteLabel(int x, int y, std::string_view text) {
    MoveCursor(x, y);
    WriteText(text);
}

static void DrawForm() {
    ClearWindow();
    SetTextColor(colourWhite);
    WriteLabel(5, 2, "EQUIPMENT");
    EndLine();
    WriteLabel(5, 3, "TX/RX :");
    WriteLabel(31, 3, "POWER:       W");
    WriteLabel(5, 4, "A N T :");
    WriteLabel(5, 5, "OPERATOR\xEFs  :");
    WriteLabel(5, 6, "CLUB :");
    SetTextColor(colourBlue);
    MoveCursor(1, 10);
    for (const char* line : {" This is to certify that in the contest I have",
                             " have operated my station in accordance to the",
                             " license resolution, contest rules and", " ham-spirit principle`s."}) {
        WriteText(line);
        EndLine();
    }
}

bool AskEquipment(const std::string& baseName) {
    equipment = EquipmentForm{};
    OpenWindow(15, 7, 65, 24, " C O N T E S T  L O G  P R I N T  ", colourLightGreen, colourLightCyan);
    DrawForm();
    equipment.rig = AskText(15, 3);
    equipment.power = static_cast<uint16_t>(AskNumber(39, 3, 3, 1, 9999));
    equipment.antenna = AskText(15, 4);
    equipment.operators = AskText(19, 5);
    equipment.club = AskText(12, 6);
    SetTextColor(colourWhite);
    WriteLabel(5, 15, "Lines / page   :       (range 30 - 70)");
    equipment.linesPerPage = static_cast<uint8_t>(AskNumber(23, 15, 4, 30, 70));
    CloseWindow();
    return WritePrintedLog(baseName);
}
