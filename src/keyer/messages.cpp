// The send buffer as the foreground fills it: appending, the message keys, the CQ loop's
// hold and release, the end of the exchange flow at completion of a contact, the message
// editor with its macro help, and keyboard CW.
//
// Exchange flow:
//
//   idle --Ins--> exchange sent --call typed/Backspace--> call edited
//     ^               |                                        |
//     |               +------- "+" in the NRR: TU due <--------+
//     +---- FinishExchange (collectCorrections and correctionText stay) ----+
//
// CQ loop:
//
//   off --CQCQnn--> running --message key, Ins, Esc--> held --F1--> running
//    ^                 |                                  |
//    +-----CQCQnn------+------------CQCQnn----------------+
//
// The stored texts go into the buffer as they are; their macros are expanded when they
// reach the front of the buffer.
#include <algorithm>
#include <string>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "screen/field_edit.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr size_t correctionLimit = 4;
constexpr size_t messageLimit = 35;
constexpr uint8_t scanF1 = 0x3B, scanF10 = 0x44, scanF12 = 0x86, scanIns = 0x52;
constexpr uint8_t scanShiftF1 = 0x54, scanShiftF10 = 0x5D, scanShiftF12 = 0x88;

void AppendHeld(std::string_view text) {
    if (keyer.sendBuffer.empty()) keyer.startDelay = -1;
    size_t room = sendBufferLimit - std::min(keyer.sendBuffer.size(), sendBufferLimit);
    keyer.sendBuffer.append(text, 0, std::min(text.size(), room));
}

void AppendToSendBuffer(const std::string& text) {
    WithKeyerLock([&] { AppendHeld(text); });
}

bool KeyerIdle() {
    std::lock_guard lock(keyerLock);
    return keyer.sendBuffer.empty();
}

bool SendDupeMessage(const std::string& message9) {
    bool sending = false;
    WithKeyerLock([&] {
        sending = !keyer.sendBuffer.empty();
        if (!sending) return;
        StopSendingHeld();
        keyer.sendBuffer = "  " + message9;
        if (keyer.sendBuffer.size() > sendBufferLimit) keyer.sendBuffer.resize(sendBufferLimit);
    });
    return sending;
}

void ClearCorrectionText() {
    WithKeyerLock([] { keyer.correctionText.clear(); });
}

// The message number of a message key, 0 for any other key.
static int MessageOfKey(uint8_t scanCode) {
    if (scanCode >= scanF1 && scanCode <= scanF10) return scanCode - scanF1 + 1;
    if (scanCode == scanF12) return 12;
    if (scanCode == scanIns) return keyer.isDupe ? 9 : 10;
    return 0;
}

// The text a message key appends: F2 and F1 without a blank, F3-F10 and F12 with one,
// Ins (message 9 or 10) without; F1 ends with the CQ marker while the loop is on.
static std::string MessageText(uint8_t scanCode, int message) {
    std::string text = station.cwMessage[message];
    if (scanCode == scanF1) {
        if (keyer.cqLoop) text += cqMarker;
    } else if (scanCode != scanIns && message >= 3) {
        text += ' ';
    }
    return text;
}

bool MessageKeysSerial(uint8_t scanCode) {
    std::lock_guard lock(keyerLock);
    int message = MessageOfKey(scanCode);
    return message != 0 && station.cwMessage[message].find("%3") != std::string::npos;
}

// F1-F10, F12 and Ins. A CQ message still queued or being sent is aborted first, and any
// message key holds the CQ loop; F1 releases it again.
void SendMessage(uint8_t scanCode) {
    if (MessageOfKey(scanCode) == 0) return;
    WithKeyerLock([&] {
        int message = MessageOfKey(scanCode);
        keyer.sentEcho.clear();
        if (keyer.sendBuffer.empty()) keyer.startDelay = -1;
        // A CQ under way is cut off; the keyer is running, so the new message starts at
        // the next step instead of waiting out a start delay.
        bool cutCq = !keyer.sendBuffer.empty() && keyer.sendBuffer.back() == cqMarker;
        bool running = cutCq && keyer.startDelay > 0;
        if (cutCq) StopSendingHeld();
        if (keyer.cqLoop) keyer.cqPaused = true;
        if (scanCode == scanF1 && keyer.cqPaused) {
            keyer.cqPaused = false;
            keyer.cqTimer = keyer.cqLoopTicks - 5;
        }
        if (scanCode == scanIns) {
            keyer.correctionText.clear();
            keyer.exchangeSent = true;
            keyer.collectCorrections = true;
        }
        AppendHeld(MessageText(scanCode, message));
        if (running && !keyer.sendBuffer.empty()) keyer.startDelay = 1;
        if (message == 5) keyer.correctionText.clear();
    });
}

// At completion: with "+" the TU message goes out, after the logged call when the call was
// corrected and the keyed text did not begin with it (what was still queued is dropped);
// every exchange-flow flag is cleared.
void FinishExchange(const std::string& call) {
    WithKeyerLock([&] {
        if (keyer.tuArmed) {
            const std::string& tu = station.cwMessage[3];  // the foreground's own text
            if (keyer.callEdited && !keyer.sentEcho.starts_with(call)) {
                if (keyer.sendBuffer.empty()) keyer.startDelay = -1;
                // The character being keyed is finished first: the call starts at a
                // character boundary.
                if (keyer.elementIndex > 0 && !keyer.sendBuffer.empty())
                    keyer.sendBuffer.erase(1);
                else
                    keyer.sendBuffer.clear();
                keyer.sendBuffer.append(call);
                keyer.sendBuffer.append(tu);
                if (keyer.sendBuffer.size() > sendBufferLimit)
                    keyer.sendBuffer.resize(sendBufferLimit);
            } else {
                AppendHeld(tu);
            }
        }
        keyer.exchangeSent = false;
        keyer.callEdited = false;
        keyer.isDupe = false;
        keyer.tuArmed = false;
        keyer.sentEcho.clear();
    });
}

void NoteCallCharacter(char typed) {
    WithKeyerLock([typed] {
        if (keyer.cqLoop) keyer.cqPaused = true;  // a call being typed: no more CQs
        if (keyer.collectCorrections && keyer.correctionText.size() < correctionLimit)
            keyer.correctionText += typed;
        if (keyer.exchangeSent) keyer.callEdited = true;
    });
}

void NoteCallBackspace() {
    WithKeyerLock([] {
        if (!keyer.correctionText.empty()) keyer.correctionText.pop_back();
        keyer.collectCorrections = false;
        if (keyer.exchangeSent) keyer.callEdited = true;
    });
}

void DropCorrections() {
    WithKeyerLock([] {
        keyer.correctionText.clear();
        keyer.collectCorrections = false;
    });
}

void SetDupeFlag(bool dupe) {
    WithKeyerLock([dupe] { keyer.isDupe = dupe; });
}

bool CqLoopHeld() {
    std::lock_guard lock(keyerLock);
    return keyer.cqLoop && keyer.cqPaused;
}

bool DupeFlag() {
    std::lock_guard lock(keyerLock);
    return keyer.isDupe;
}

void ArmTu() {
    WithKeyerLock([] { keyer.tuArmed = true; });
}

void DisarmTu() {
    WithKeyerLock([] { keyer.tuArmed = false; });
}

void NoteContact(std::string_view call, std::string_view rstSent, std::string_view number) {
    WithKeyerLock([&] {
        keyer.contactCall.assign(call.substr(0, 14));
        keyer.contactRstSent.assign(rstSent.substr(0, 3));
        keyer.contactNumber.assign(number.substr(0, 4));
    });
}

void NoteContactCall(std::string_view call) {
    WithKeyerLock([&] { keyer.contactCall.assign(call.substr(0, 14)); });
}

void NoteContactRstSent(std::string_view rstSent) {
    WithKeyerLock([&] { keyer.contactRstSent.assign(rstSent.substr(0, 3)); });
}

void NoteContactNumber(std::string_view number) {
    WithKeyerLock([&] { keyer.contactNumber.assign(number.substr(0, 4)); });
}

// ---- The message editor ---------------------------------------------------------------------

void MacroHelp() {
    static const char* const lines[] = {
        " %1#### =  HIS CALL", " %2     =  RST_SEND",   " %3     =  SERIAL_NR",
        " %4     =  GM/GA/GE", " --------------------", "  +   =  accel  ON",
        "  -   =  accel OFF",
    };
    OpenWindow(53, 12, 78, 20, " MACRO HELP ", 10, 12);
    ClearWindow();
    for (const char* line : lines) {
        if (line != lines[0]) EndLine();  // no line end after the last: the box would scroll
        WriteText(line);
    }
}

// The exchange message keeps its correction slots: every "#" typed is dropped and "####"
// goes right after the first "%1" (after the first character without one).
static std::string WithCorrectionSlots(std::string_view text) {
    std::string stripped = StripChar(text, '#');
    size_t call = stripped.find("%1");
    size_t at = call == std::string::npos ? std::min<size_t>(1, stripped.size()) : call + 2;
    stripped.insert(at, "####");
    if (stripped.size() > messageLimit) stripped.resize(messageLimit);
    return stripped;
}

static int MessageOfEditKey(uint8_t scanCode) {
    if (scanCode >= scanShiftF1 && scanCode <= scanShiftF10) return scanCode - scanShiftF1 + 1;
    if (scanCode == scanShiftF12) return 12;
    return 0;
}

void EditMessage(uint8_t scanCode) {
    int n = MessageOfEditKey(scanCode);
    if (n == 0) return;
    const std::string number = std::to_string(n);
    const std::string old = station.cwMessage[n];
    MacroHelp();
    OpenWindow(9, 21, 69, 24, " CW BUFFER F" + number + " ", 10, 12);
    ClearWindow();
    WriteText(" Present F" + number + " text - " + old);
    EndLine();
    WriteText(" New F" + number + " text -");
    CursorHidden();
    std::string text = ReadLine(21, 2, 35, "");
    CursorNormal();
    text = UpperText(text).substr(0, std::min(text.size(), messageLimit));
    if (!text.empty()) {
        if (n == 10) text = WithCorrectionSlots(text);
        // Message 1 is the CQ loop's: the tick reads it, so it changes under the lock.
        WithKeyerLock([&] { station.cwMessage[n] = text; });
    }
    CloseWindow();
    CloseWindow();
}

// ---- Keyboard CW ----------------------------------------------------------------------------

// What one key in the keyboard CW window appends (empty: nothing); the district and the
// call are the station's and the contact's as they stand.
static std::string KeyboardText(uint16_t key, const std::string& call) {
    const std::string& district = station.district;
    switch (key) {
        case keyF1: return station.cwMessage[1];
        case keyF3: return station.cwMessage[3];
        case keyF4: return station.cwMessage[4];
        case keyF6: return station.cwMessage[6];
        case keyF7: return station.cwMessage[7];
        case keyF8: return station.cwMessage[8];
        case keyF9: return station.cwMessage[9];
        case keyF2: return "5NN " + district + " ";
        case keyF5: return StripChar(call, ' ');
        case keyIns: return "+" + call + " 5NN -" + district + " ";
        default: break;
    }
    bool sendable = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == '/' ||
                    key == '?' || key == '=' || key == ' ';
    return sendable ? std::string(1, static_cast<char>(key)) : std::string();
}

static bool IsKeyingKey(uint16_t key) {
    uint8_t scan = static_cast<uint8_t>(key >> 8);
    return (key & 0xFF) == 0 && (scan == 0x73 || scan == 0x74 || (scan >= 0x76 && scan <= 0x84));
}

void KeyboardCw() {
    CursorHidden();
    StopSending();
    const std::string label = "CW = KEYBOARD";
    const int w = std::min(static_cast<int>((label.size() + 1) / 2) + 2, 39);
    OpenWindow(32 - w, 20, 32 + w, 22, "", 0x4F, 0x4E);
    SetBackground(0);
    SetTextColor(0x8B);
    ClearWindow();
    PutText(3, 1, label, 0x8B);
    for (;;) {
        uint16_t key = ReadKeyCode();
        if (key < 256) key = static_cast<uint16_t>(UpperText(std::string(1, static_cast<char>(key)))[0] & 0xFF);
        if (key == keyEsc) {
            if (KeyerIdle()) break;
            StopSending();
        } else if (key == keyAltK || key == keyAltX) {
            break;
        } else if (IsKeyingKey(key)) {
            AdjustKeying(static_cast<uint8_t>(key >> 8), false);
        } else {
            std::string call;
            WithKeyerLock([&] { call = keyer.contactCall; });
            std::string text = KeyboardText(key, call);
            if (!text.empty()) AppendToSendBuffer(text);
        }
    }
    CloseWindow();
    SetTextColor(15);
    SetEditCursor();
}
