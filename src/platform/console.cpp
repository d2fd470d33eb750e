// Console layer: window, cursor and attribute over cell memory.
#include "platform/console.h"

#include "platform/platform.h"
#include "platform/video.h"

// Keeps one shared window, cursor and attribute and turns text output into writes, fills and
// scrolls of cell memory. Callers give 1-based positions, which are stored as absolute 0-based
// ones, so the output functions need no conversion. Output changes only the cells. The blocking
// key reads call present first to bring the screen up to date, and keys, waits, cursor shape and
// tone go through platformOps.
ConsoleState console;


void ResetConsole() { console = ConsoleState{}; }

void SetWindow(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x2 > screenColumns || y2 > screenRows || x1 > x2 || y1 > y2) return;
    console.windowLeft = x1 - 1;
    console.windowTop = y1 - 1;
    console.windowRight = x2 - 1;
    console.windowBottom = y2 - 1;
    console.cursorColumn = console.windowLeft;
    console.cursorRow = console.windowTop;
}

void MoveCursor(int x, int y) {
    int column = console.windowLeft + x - 1;
    int row = console.windowTop + y - 1;
    // Tested before either coordinate is stored, so a bad row does not leave the column moved.
    if (x < 1 || y < 1 || column > console.windowRight || row > console.windowBottom) return;
    console.cursorColumn = column;
    console.cursorRow = row;
}

int CursorColumn() { return console.cursorColumn - console.windowLeft + 1; }
int CursorRow() { return console.cursorRow - console.windowTop + 1; }

void SetTextColor(int colour) {
    // Keeps background bits 4 to 6 and replaces the rest, blink included: 17h with colour 14
    // becomes 1Eh.
    console.textAttr = static_cast<uint8_t>((console.textAttr & 0x70) | (colour & 0x8F));
}

void SetBackground(int colour) {
    // Only three bits of the colour count, so the blink bit cannot be set by accident: 1Eh with
    // background 4 becomes 4Eh.
    console.textAttr = static_cast<uint8_t>((console.textAttr & 0x8F) | ((colour & 0x07) << 4));
}

void NormalVideo() { console.textAttr = normalAttr; }

void ClearWindow() {
    FillCells(console.windowLeft, console.windowTop, console.windowRight, console.windowBottom,
              Cell{' ', console.textAttr});
    console.cursorColumn = console.windowLeft;
    console.cursorRow = console.windowTop;
}

static void LineFeed() {
    if (console.cursorRow < console.windowBottom) {
        ++console.cursorRow;
    } else {
        // On the bottom row the text moves up and the cursor stays. The column is kept, so a bare
        // LF does not return to the left edge.
        ScrollCellsUp(console.windowLeft, console.windowTop, console.windowRight,
                      console.windowBottom, Cell{' ', console.textAttr});
    }
}

void WriteText(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        switch (byte) {
            case 13: console.cursorColumn = console.windowLeft; break;
            case 10: LineFeed(); break;
            case 8:
                if (console.cursorColumn > console.windowLeft) --console.cursorColumn;
                break;
            case 7: break;
            default:
                WriteCell(console.cursorColumn, console.cursorRow, Cell{byte, console.textAttr});
                // The wrap comes right after the last column is filled, not before the next
                // character. A character in the bottom right cell therefore scrolls the window at
                // once.
                if (++console.cursorColumn > console.windowRight) {
                    console.cursorColumn = console.windowLeft;
                    LineFeed();
                }
        }
    }
}

void EndLine() {
    console.cursorColumn = console.windowLeft;
    LineFeed();
}

void ClearToLineEnd() {
    FillCells(console.cursorColumn, console.cursorRow, console.windowRight, console.cursorRow,
              Cell{' ', console.textAttr});
}

// The key test keeps the display fresh itself: a loop of such tests is drawn at a pace
// the terminal can take.
bool KeyPending() { return platformOps.pollKey(); }

uint8_t ReadKeyByte() {
    platformOps.present();
    return platformOps.readKeyByte();
}

bool WaitKeyOrNews() {
    platformOps.present();
    // Without a waitKeyOrNews operation the answer is true at once, and the waiting then falls to
    // ReadKeyByte.
    return platformOps.waitKeyOrNews ? platformOps.waitKeyOrNews() : true;
}

void SleepMs(uint32_t ms) { platformOps.sleepMs(ms); }
void SetPlatformCursor(uint8_t startLine, uint8_t endLine) {
    platformOps.setCursorShape(startLine, endLine);
}
void SetPlatformTone(uint16_t hz) { platformOps.setTone(hz); }
