// PC key codes in the ReadKeyCode form: ordinary keys as their code, extended keys as the
// scan code * 256 (0 then the scan code from the keyboard).
#pragma once
#include <cstdint>

// The shift is done in int, so even FFh fits: Extended(0x3B) gives 3B00h, which is keyF1.
constexpr uint16_t Extended(uint8_t scanCode) { return static_cast<uint16_t>(scanCode << 8); }

// An ordinary key has a zero high byte and an extended key a zero low byte, so the two cannot
// collide: keyCtrlP is 0010h, keyAltQ 1000h.
enum KeyCode : uint16_t {
    // Control codes are shared: Ctrl-H equals keyBackspace, Ctrl-I keyTab, Ctrl-J keyCtrlEnter.
    keyCtrlD = 0x04, keyCtrlG = 0x07, keyBackspace = 0x08, keyTab = 0x09, keyCtrlEnter = 0x0A, keyCtrlL = 0x0C,
    keyEnter = 0x0D, keyCtrlN = 0x0E, keyCtrlP = 0x10, keyCtrlS = 0x13, keyEsc = 0x1B,

    keyF1 = 0x3B00, keyF2 = 0x3C00, keyF3 = 0x3D00, keyF4 = 0x3E00, keyF5 = 0x3F00,
    keyF6 = 0x4000, keyF7 = 0x4100, keyF8 = 0x4200, keyF9 = 0x4300, keyF10 = 0x4400,
    // Not keyF10 + 100h: stepping by 100h holds from F1 to F10 only.
    keyF11 = 0x8500, keyF12 = 0x8600,
    keyShiftF1 = 0x5400, keyShiftF10 = 0x5D00, keyShiftF11 = 0x8700, keyShiftF12 = 0x8800,
    keyCtrlF1 = 0x5E00, keyCtrlF2 = 0x5F00, keyCtrlF3 = 0x6000, keyCtrlF4 = 0x6100,
    keyCtrlF10 = 0x6700,
    keyAltF1 = 0x6800, keyAltF2 = 0x6900, keyAltF3 = 0x6A00, keyAltF4 = 0x6B00, keyAltF8 = 0x6F00,
    keyAltF10 = 0x7100,
    keyHome = 0x4700, keyUp = 0x4800, keyPgUp = 0x4900, keyLeft = 0x4B00, keyRight = 0x4D00,
    keyEnd = 0x4F00, keyDown = 0x5000, keyPgDn = 0x5100, keyIns = 0x5200, keyDel = 0x5300,
    keyCtrlLeft = 0x7300, keyCtrlRight = 0x7400, keyCtrlEnd = 0x7500, keyCtrlPgDn = 0x7600,
    keyCtrlHome = 0x7700, keyCtrlPgUp = 0x8400,
    // Alt-0 follows Alt-9, so digit 1 to 9 is keyAlt1 + (digit - 1) * 100h.
    keyAlt1 = 0x7800, keyAlt0 = 0x8100,
    // Letters follow the keyboard rows, not the alphabet, so no arithmetic on the letter gives its
    // code.
    keyAltQ = 0x1000, keyAltW = 0x1100, keyAltE = 0x1200, keyAltR = 0x1300, keyAltT = 0x1400,
    keyAltY = 0x1500, keyAltU = 0x1600, keyAltI = 0x1700, keyAltO = 0x1800, keyAltP = 0x1900,
    keyAltA = 0x1E00, keyAltS = 0x1F00, keyAltD = 0x2000, keyAltF = 0x2100, keyAltG = 0x2200,
    keyAltH = 0x2300, keyAltJ = 0x2400, keyAltK = 0x2500, keyAltL = 0x2600,
    keyAltZ = 0x2C00, keyAltX = 0x2D00, keyAltC = 0x2E00, keyAltV = 0x2F00, keyAltB = 0x3000,
    keyAltN = 0x3100, keyAltM = 0x3200,
    keyAltDel = 0xA300,
};
