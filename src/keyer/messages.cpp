// The send buffer as the foreground fills it: appending, the message keys, the CQ loop's
// hold and release, and the end of the exchange flow at completion of a contact.
//
// Exchange flow:
//
//   idle --Ins--> exchange sent --call typed/Backspace--> call edited
//     ^               |                                        |
//     |               +------- "+" in the NRR: TU due <--------+
//     +---- FinishExchange (collectCorrections and correctionText stay) ----+
//
// The stored texts go into the buffer as they are; their macros are expanded when they
// reach the front of the buffer.
#include <algorithm>
#include <string>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "log/station_setup.h"
#include "screen/windows.h"

constexpr char cqMarker = '\xFF';
constexpr size_t correctionLimit = 4;
constexpr uint8_t scanF1 = 0x3B, scanF10 = 0x44, scanF12 = 0x86, scanIns = 0x52;

void AppendHeld(const std::string& text) {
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

// F1-F10, F12 and Ins. A CQ message still queued or being sent is aborted first, and any
// message key holds the CQ loop; F1 releases it again.
void SendMessage(uint8_t scanCode) {
    if (MessageOfKey(scanCode) == 0) return;
    WithKeyerLock([&] {
        int message = MessageOfKey(scanCode);
        keyer.sentEcho.clear();
        if (keyer.sendBuffer.empty()) keyer.startDelay = -1;
        if (!keyer.sendBuffer.empty() && keyer.sendBuffer.back() == cqMarker) StopSendingHeld();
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
        if (message == 5) keyer.correctionText.clear();
    });
}

// At completion: with "+" the TU message goes out, after the logged call when the call was
// corrected and the keyed text did not begin with it (what was still queued is dropped);
// every exchange-flow flag is cleared.
void FinishExchange(const std::string& call) {
    WithKeyerLock([&] {
        if (keyer.tuArmed) {
            const std::string& tu = station.cwMessage[3];
            if (keyer.callEdited && !keyer.sentEcho.starts_with(call)) {
                if (keyer.sendBuffer.empty()) keyer.startDelay = -1;
                keyer.sendBuffer.assign(call);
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

bool DupeFlag() {
    std::lock_guard lock(keyerLock);
    return keyer.isDupe;
}

void ArmTu() {
    WithKeyerLock([] { keyer.tuArmed = true; });
}

// The message editor and keyboard CW come with the full keyer; until then the keys say so
// on the message bar instead of doing nothing.
void EditMessage(uint8_t) { ShowMessageBar(19, "CW message editor not ready yet"); }
void KeyboardCw() { ShowMessageBar(19, "Keyboard CW not ready yet"); }
