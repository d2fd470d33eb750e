// Speed, dash weight and gap ratio: the keys that change them, their displays, and
// SetSpeed, which turns them into the four step counts the Morse generator counts down.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "platform/console.h"
#include "screen/text_helpers.h"

void PanelWindow(int background, int foreground, int area, bool clear) {
    SetBackground(background);
    if (area == 1)
        SetWindow(1, 1, 61, 8);
    else
        SetWindow(1, 19, 60, 25);
    if (clear) ClearWindow();
    SetTextColor(foreground);
}

void SetSpeedHeld(uint8_t wpm) {
    if (wpm == 0) wpm = 1;  // a speed of 0 from a damaged configuration must not divide by zero
    // PARIS: a dot lasts 1200 / WPM ms; a dash dashWeight / 200 dots, the gap inside a
    // character spaceRatio dots, between characters 3 and between words 7; each the nearest
    // whole number of ticks, at least one.
    const double dotMs = 1200.0 / wpm;
    auto ticks = [](double ms) {
        long n = std::lround(ms * 1e6 / static_cast<double>(tickPeriodNanos));
        return static_cast<uint16_t>(std::clamp(n, 1L, 65535L));
    };
    keyer.dotTicks = ticks(dotMs);
    keyer.dashTicks = ticks(dotMs * keyer.dashWeight / 200.0);
    keyer.gapTicks = ticks(dotMs * keyer.spaceRatio);
    keyer.letterTicks = ticks(3 * dotMs);
    keyer.wordTicks = ticks(7 * dotMs);
}

void SetSpeed(uint8_t wpm) {
    WithKeyerLock([wpm] { SetSpeedHeld(wpm); });
    FlushKeys();
}

// The ratio boxes below the log window: two lines on brown or light grey, not framed.
static void ShowRatio(int top, int background, const char* label, double value) {
    SetBackground(background);
    SetWindow(35, top, 60, top + 1);
    SetTextColor(15);
    ClearWindow();
    char number[16];
    std::snprintf(number, sizeof number, "%4.2f", value);
    WriteText(label);
    EndLine();
    WriteText("          1 : ");
    WriteText(number);
}

// The gap ratio moves in tenths between 0.6 and 1.5. It is stepped as a count of tenths,
// so that binary fractions can neither stop it short of an end nor carry it past one.
static void StepRatio(int direction) {
    long tenths = std::lround(keyer.spaceRatio * 10.0);
    if (direction > 0 && tenths < 15) ++tenths;
    if (direction < 0 && tenths > 6) --tenths;
    keyer.spaceRatio = static_cast<double>(tenths) / 10.0;
}

// Applies one key to the fields; true when it was a speed key (the others are ratio keys).
static bool ChangeKeying(uint8_t scanCode) {
    bool speedKey = false;
    WithKeyerLock([&] {
        uint8_t& speed = keyer.speed;
        switch (scanCode) {
            case 0x74: if (speed < 44) speed = static_cast<uint8_t>(speed + 2); speedKey = true; break;
            case 0x73: if (speed > 10) speed = static_cast<uint8_t>(speed - 2); speedKey = true; break;
            case 0x84: speed = speed > 34 ? 44 : static_cast<uint8_t>(speed + 10); speedKey = true; break;
            case 0x76: speed = speed < 20 ? 10 : static_cast<uint8_t>(speed - 10); speedKey = true; break;
            case 0x5E: if (keyer.dashWeight < 1200) keyer.dashWeight += 25; break;
            case 0x5F: if (keyer.dashWeight > 400) keyer.dashWeight -= 25; break;
            case 0x60: StepRatio(+1); break;
            case 0x61: StepRatio(-1); break;
            default: break;
        }
    });
    return speedKey;
}

void AdjustKeying(uint8_t scanCode, bool display) {
    ConsoleState before = console;
    bool speedKey = ChangeKeying(scanCode);
    if (display) {
        if (speedKey) {
            PanelWindow(4, 15, 1, false);
            MoveCursor(46, 6);
            WriteText(std::to_string(keyer.speed) + " ");
        } else if (scanCode == 0x5E || scanCode == 0x5F) {
            ShowRatio(22, 6, " Dot/dash ratio:", keyer.dashWeight / 200.0);
        } else if (scanCode == 0x60 || scanCode == 0x61) {
            ShowRatio(24, 7, " Dot/dash/space ratio:", keyer.spaceRatio);
        }
        SetBackground(2);
        SetWindow(before.windowLeft + 1, before.windowTop + 1, before.windowRight + 1,
                  before.windowBottom + 1);
        console.cursorColumn = before.cursorColumn;
        console.cursorRow = before.cursorRow;
    }
    SetSpeed(keyer.speed);
}

void SpeedKey(uint8_t scanCode) { AdjustKeying(scanCode, true); }
