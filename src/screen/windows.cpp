// The window stack and direct cell writes: framed windows that save what they cover and
// give it back when closed, frames in the active and inactive style, and writes into cell
// memory clipped to the current window that leave the cursor alone.
#include "screen/windows.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"

const char activeFrameChars[9] = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC";
const char inactiveFrameChars[9] = "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9";

constexpr size_t maxTitleLength = 63;

// The console layer's state just before a window opened.
struct ScreenState {
    int windowLeft = 0, windowTop = 0, windowRight = 79, windowBottom = 24;  // absolute, 0-based
    int cursorColumn = 1, cursorRow = 1;  // relative to that window, from 1
    uint8_t textAttr = normalAttr;
};

// One open window. The framed rectangle is kept with it so that closing and redrawing the
// frame always address the cells that were saved, even when a caller has narrowed the
// current window in between.
struct TextWindow {
    ScreenState saved;
    std::string title;
    uint8_t titleColour = 0;
    uint8_t frameColour = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // framed rectangle, absolute, 1-based
    std::vector<Cell> savedCells;
};

// The stack, bottom first; the last element is the top window.
static std::vector<TextWindow> windowStack;

static ScreenState CaptureState() {
    return {console.windowLeft, console.windowTop,  console.windowRight, console.windowBottom,
            CursorColumn(),     CursorRow(),        console.textAttr};
}

// Window and cursor back as captured; the attribute only when asked for.
static void RestoreState(const ScreenState& state, bool withAttr) {
    SetWindow(state.windowLeft + 1, state.windowTop + 1, state.windowRight + 1,
              state.windowBottom + 1);
    MoveCursor(state.cursorColumn, state.cursorRow);
    if (withAttr) console.textAttr = state.textAttr;
}

void InitWindows() {
    windowStack.clear();
    ForgetMessageBars();
}

int OpenWindowCount() { return static_cast<int>(windowStack.size()); }

void OpenWindow(int x1, int y1, int x2, int y2, std::string_view title, uint8_t titleColour,
                uint8_t frameColour) {
    title = title.substr(0, std::min(title.size(), maxTitleLength));
    TextWindow window;
    window.saved = CaptureState();
    if (!windowStack.empty()) RedrawTopFrame(false);
    window.title = std::string(title);
    window.titleColour = titleColour;
    window.frameColour = frameColour;
    SetWindow(x1, y1, x2, y2);
    // A rectangle the console refused leaves the window where it was; the record keeps the
    // rectangle really saved so that closing puts back exactly those cells.
    window.left = console.windowLeft + 1;
    window.top = console.windowTop + 1;
    window.right = console.windowRight + 1;
    window.bottom = console.windowBottom + 1;
    window.savedCells = SaveCells();
    DrawFrame(window.title, activeFrameChars, titleColour, frameColour);
    windowStack.push_back(std::move(window));
}

void CloseWindow() {
    if (windowStack.empty()) return;
    TextWindow window = std::move(windowStack.back());
    windowStack.pop_back();
    SetWindow(window.left, window.top, window.right, window.bottom);
    RestoreCells(window.savedCells);
    RestoreState(window.saved, true);
    if (!windowStack.empty()) RedrawTopFrame(true);
}

void RedrawTopFrame(bool active) {
    if (windowStack.empty()) return;
    const TextWindow& window = windowStack.back();
    ScreenState state = CaptureState();
    SetWindow(window.left, window.top, window.right, window.bottom);
    if (active) {
        DrawFrame(window.title, activeFrameChars, window.titleColour, window.frameColour);
    } else {
        DrawFrame(window.title, inactiveFrameChars, window.frameColour, window.frameColour);
    }
    RestoreState(state, false);
}

void DrawFrame(std::string_view title, const char* frameChars, uint8_t titleColour,
               uint8_t frameColour) {
    int width = console.windowRight - console.windowLeft + 1;
    int height = console.windowBottom - console.windowTop + 1;
    PutChars(1, 1, 1, frameChars[0], frameColour);
    PutChars(2, 1, width - 2, frameChars[1], frameColour);
    PutChars(width, 1, 1, frameChars[2], frameColour);
    size_t room = static_cast<size_t>(std::max(width - 2, 0));
    title = title.substr(0, std::min(title.size(), room));
    if (!title.empty())
        PutText((width - static_cast<int>(title.size())) / 2 + 1, 1, title, titleColour);
    for (int row = 2; row <= height - 1; ++row) {
        PutChars(1, row, 1, frameChars[3], frameColour);
        PutChars(width, row, 1, frameChars[4], frameColour);
    }
    PutChars(1, height, 1, frameChars[5], frameColour);
    PutChars(2, height, width - 2, frameChars[6], frameColour);
    PutChars(width, height, 1, frameChars[7], frameColour);
    SetWindow(console.windowLeft + 2, console.windowTop + 2, console.windowRight,
              console.windowBottom);
}

std::vector<Cell> SaveCells() {
    int width = console.windowRight - console.windowLeft + 1;
    int height = console.windowBottom - console.windowTop + 1;
    std::vector<Cell> buffer(static_cast<size_t>(width * height));
    for (int row = 0; row < height; ++row)
        ReadCellRun(console.windowLeft, console.windowTop + row, width,
                    buffer.data() + row * width);
    return buffer;
}

void RestoreCells(const std::vector<Cell>& buffer) {
    int width = console.windowRight - console.windowLeft + 1;
    int height = console.windowBottom - console.windowTop + 1;
    // A buffer taken from another rectangle is put back only as far as it reaches.
    int rows = std::min(height, static_cast<int>(buffer.size()) / width);
    for (int row = 0; row < rows; ++row)
        WriteCellRun(console.windowLeft, console.windowTop + row, width,
                     buffer.data() + row * width);
}

// The absolute start of a direct write and how many cells fit before the right edge;
// false when the start lies outside the current window.
static bool ClipToWindow(int x, int y, int& column, int& row, int& count) {
    column = console.windowLeft + x - 1;
    row = console.windowTop + y - 1;
    if (column < console.windowLeft || column > console.windowRight) return false;
    if (row < console.windowTop || row > console.windowBottom) return false;
    count = std::min(count, console.windowRight - column + 1);
    return count > 0;
}

void PutText(int x, int y, std::string_view text, uint8_t attr) {
    int column = 0, row = 0;
    int count = static_cast<int>(text.size());
    if (!ClipToWindow(x, y, column, row, count)) return;
    std::vector<Cell> cells(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) cells[i] = Cell{static_cast<uint8_t>(text[i]), attr};
    WriteCellRun(column, row, count, cells.data());
}

void PutTextCurrent(int x, int y, std::string_view text) { PutText(x, y, text, console.textAttr); }

void PutChars(int x, int y, int count, char ch, uint8_t attr) {
    int column = 0, row = 0;
    if (!ClipToWindow(x, y, column, row, count)) return;
    std::vector<Cell> cells(static_cast<size_t>(count), Cell{static_cast<uint8_t>(ch), attr});
    WriteCellRun(column, row, count, cells.data());
}

void BlankField(int x, int y, int count) {
    PutChars(x, y, count, '\xDB', static_cast<uint8_t>(console.textAttr >> 4));
}

// Cell by cell through the cursor, as the video BIOS did it: a cell past the right edge
// leaves the cursor on the edge cell, which is then inverted once more.
void InvertCells(int x, int y, int count, uint8_t mask) {
    for (int i = 0; i < count; ++i) {
        MoveCursor(x + i, y);
        Cell cell = ReadCell(console.cursorColumn, console.cursorRow);
        cell.attr = static_cast<uint8_t>(cell.attr ^ mask);
        WriteCell(console.cursorColumn, console.cursorRow, cell);
    }
}

bool SaveFileOrSay(const std::string& name, std::string_view contents, int row) {
    try {
        ReplaceFile(name, contents);
        return true;
    } catch (const RunTimeError& failure) {
        std::string reason = failure.detail.empty() ? std::strerror(failure.error) : failure.detail;
        ShowMessageBar(row, name + ": " + reason);
        return false;
    }
}
