// The widgets built on the window toolkit: the highlight-bar menus, the one-line input
// field, the double-line box, the named cursor shapes and the message bar.
#include <algorithm>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

// The highlight bar: the mask exclusive-ored over the row's cells.
static void ToggleBar(int x1, int y1, int barWidth, int selection, uint8_t mask) {
    InvertCells(x1, y1 + selection, barWidth, mask);
}

// Runs the bar over rows y1..y2 until Enter or Esc; gives the selection and whether the
// run ended with Esc. Hot keys and arrows move the bar; only Enter confirms.
static int RunPick(int x1, int y1, int x2, int y2, int initial, uint8_t mask,
                   std::string_view hotKeys, bool& escaped) {
    CursorHidden();
    int barWidth = x2 - x1;
    int lastIndex = std::max(y2 - y1, 0);
    int selection = std::clamp(initial, 0, lastIndex);
    ToggleBar(x1, y1, barWidth, selection, mask);
    uint16_t key = 0;
    do {
        key = ReadKeyCode();
        if (key < 256) {
            int position = CharPos(hotKeys, static_cast<char>(key));
            if (position > 0 && position - 1 <= lastIndex) {
                ToggleBar(x1, y1, barWidth, selection, mask);
                selection = position - 1;
                ToggleBar(x1, y1, barWidth, selection, mask);
            }
        } else {
            ToggleBar(x1, y1, barWidth, selection, mask);
            if (key == keyUp && selection > 0) --selection;
            if (key == keyDown && selection < lastIndex) ++selection;
            ToggleBar(x1, y1, barWidth, selection, mask);
        }
    } while (key != keyEsc && key != keyEnter);
    ToggleBar(x1, y1, barWidth, selection, mask);
    CursorNormal();
    escaped = key == keyEsc;
    return selection;
}

uint8_t PickItem(int x1, int y1, int x2, int y2, int initial, uint8_t mask,
                 std::string_view hotKeys) {
    bool escaped = false;
    int selection = RunPick(x1, y1, x2, y2, initial, mask, hotKeys, escaped);
    return escaped ? uint8_t{255} : static_cast<uint8_t>(selection);
}

uint8_t PickItemKeep(int x1, int y1, int x2, int y2, int initial, uint8_t mask,
                     std::string_view hotKeys) {
    bool escaped = false;
    int selection = RunPick(x1, y1, x2, y2, initial, mask, hotKeys, escaped);
    // A negative initial index counts as 0 here too, never as a byte from its sign.
    return static_cast<uint8_t>(escaped ? std::max(initial, 0) : selection);
}

// One key byte for the input field; an extended key is dropped with everything pending.
static uint8_t ReadFieldKey() {
    uint8_t key = ReadKeyByte();
    if (key == 0) FlushKeys();
    return key;
}

static void ShowField(int x, int y, int width, const std::string& text, bool withMark) {
    BlankField(x, y, width + 1);
    PutTextCurrent(x, y, withMark ? text + "_" : text);
}

std::string ReadLine(int x, int y, int width, std::string_view initial) {
    std::string text(initial);
    ShowField(x, y, width, text, true);
    uint8_t key = ReadFieldKey();
    // A printable first key replaces the initial text; a first Backspace edits it; other
    // control keys leave it.
    if (key == 8 && !text.empty()) text.pop_back();
    if (key >= 32) text = std::string(1, static_cast<char>(key));
    while (key != 13) {
        if (key == 27) {
            text.clear();
            break;
        }
        ShowField(x, y, width, text, true);
        key = ReadFieldKey();
        if (key == 8) {
            if (!text.empty()) text.pop_back();
        } else if (key >= 32) {
            text += static_cast<char>(key);
            if (static_cast<int>(text.size()) >= width + 1) text.erase(0, 1);
        }
    }
    ShowField(x, y, width, text, false);
    return text;
}

std::string ReadEchoLine(int maxLength) {
    std::string text;
    while (true) {
        uint8_t key = ReadKeyByte();
        if (key == 0) {
            ReadKeyByte();  // the scan code
        } else if (key == 13) {
            return text;
        } else if (key == 8 || key == 27) {
            size_t erase = key == 8 ? std::min<size_t>(text.size(), 1) : text.size();
            for (size_t i = 0; i < erase; ++i) WriteText("\b \b");
            text.resize(text.size() - erase);
        } else if (key >= 32 && static_cast<int>(text.size()) < maxLength) {
            text += static_cast<char>(key);
            WriteText(std::string(1, static_cast<char>(key)));
        }
    }
}

void DrawDoubleBox(int x1, int y1, int x2, int y2, uint8_t colour) {
    SetTextColor(colour);
    std::string edge(static_cast<size_t>(std::max(x2 - x1 - 1, 0)), '\xCD');
    MoveCursor(x1, y1);
    WriteText("\xC9" + edge + "\xBB");
    for (int row = y1 + 1; row <= y2 - 1; ++row) {
        MoveCursor(x2, row);
        WriteText("\xBA");
    }
    MoveCursor(x2, y2);
    WriteText("\xBC");
    MoveCursor(x1, y2);
    WriteText("\xC8" + edge);
    for (int row = y1 + 1; row <= y2 - 1; ++row) {
        MoveCursor(x1, row);
        WriteText("\xBA");
    }
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) { SetPlatformCursor(startLine, endLine); }
void CursorHidden() { SetCursorShape(0x20, 0x20); }
void CursorNormal() { SetCursorShape(0x06, 0x07); }
void CursorBlock() { SetCursorShape(0x00, 0x1F); }
void CursorUnderline() { SetCursorShape(0x1E, 0x1F); }
void CursorHalfBlock() { SetCursorShape(0x03, 0x06); }

// What the message bar last shown on each row covers, so that a shorter bar after a
// longer one does not leave the longer one's tail: the cells it wrote and the cells that
// were there before it.
constexpr int barColumn = 13;  // 0-based: the bar starts at column 14
constexpr int longestBar = 37;
struct BarMemory {
    int width = 0;
    Cell shown[longestBar];
    Cell under[longestBar];
};
static BarMemory barMemory[screenRows];

void ForgetMessageBars() {
    for (BarMemory& memory : barMemory) memory.width = 0;
}

void ShowMessageBar(int row, std::string_view message) {
    message = message.substr(0, std::min<size_t>(message.size(), 35));
    int length = static_cast<int>(message.size());
    BarMemory* memory = row >= 1 && row <= screenRows ? &barMemory[row - 1] : nullptr;
    Cell under[longestBar];
    for (int i = 0; memory && i < length + 2; ++i) {
        Cell now = ReadCell(barColumn + i, row - 1);
        under[i] = i < memory->width && now == memory->shown[i] ? memory->under[i] : now;
    }
    // The old bar's tail, where nothing else has been drawn over it since.
    for (int i = length + 2; memory && i < memory->width; ++i) {
        if (ReadCell(barColumn + i, row - 1) == memory->shown[i])
            WriteCell(barColumn + i, row - 1, memory->under[i]);
    }
    SetWindow(14, row, length + 15, row);
    SetBackground(5);
    SetTextColor(15);
    ClearWindow();
    WriteText(" " + UpperText(message));
    SetBackground(2);
    SetWindow(2, 10, 60, 17);
    if (!memory) return;
    memory->width = length + 2;
    ReadCellRun(barColumn, row - 1, memory->width, memory->shown);
    std::copy(under, under + memory->width, memory->under);
}

void SayOnMessageBar(std::string_view message) {
    ConsoleState before = console;
    ShowMessageBar(messageBarRow, message);
    console = before;
}
