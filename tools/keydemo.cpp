// keydemo: two stacked framed windows on the real terminal; the top one shows the PC code
// of every key received ("KEY 00 3B" for F1, "KEY 0A" for Ctrl-J) until Alt-X or Esc twice.
// The terminal tests drive it in tmux to see the renderer and the key decoder at work.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/windows.h"

constexpr uint8_t altXScanCode = 0x2D;

// "KEY 00 3B" or "KEY 1B", numbered so that repeated keys stay apart on the screen.
static std::string KeyLine(int count, uint8_t first, int second) {
    char line[32];
    if (second < 0)
        std::snprintf(line, sizeof line, "%3d: KEY %02X", count, first);
    else
        std::snprintf(line, sizeof line, "%3d: KEY %02X %02X", count, first, second);
    return line;
}

static void DrawScreen() {
    ResetConsole();
    ResetCells();
    InitWindows();
    SetBackground(0);
    SetTextColor(7);
    ClearWindow();
    OpenWindow(3, 2, 78, 24, " KEY DEMO ", 14, 11);
    SetBackground(2);
    SetTextColor(15);
    ClearWindow();
    PutText(3, 18, "Press keys: each one shows its PC code in the window above.", 0x2F);
    PutText(3, 19, "Alt-X or Esc twice ends.", 0x2E);
    PutText(3, 20,
            "\xC4\xC4 code page 437: \xDA\xC4\xBF \xC9\xCD\xBB \xB0\xB1\xB2\xDB \xE1 \x10\x11",
            0x2F);
    OpenWindow(10, 4, 70, 17, " KEYS ", 11, 14);
    SetBackground(1);
    SetTextColor(15);
    ClearWindow();
}

static void ShowKeys() {
    DrawScreen();
    int count = 0;
    bool escapeBefore = false;
    for (;;) {
        uint8_t first = ReadKeyByte();
        int second = first == 0 ? ReadKeyByte() : -1;
        WriteText(KeyLine(++count, first, second));
        EndLine();
        if (first == 0 && second == altXScanCode) return;
        if (first == 27 && escapeBefore) return;
        escapeBefore = first == 27;
    }
}

int main() {
    std::string error;
    if (!StartTerminalPlatform(error)) {
        std::fprintf(stderr, "keydemo: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    try {
        ShowKeys();
    } catch (const EndRequested&) {
        status = 0;
    } catch (...) {
        status = 1;
    }
    StopTerminalPlatform();
    return status;
}
