// The Morse character generator: KeyerStep turns the first character of the send buffer
// into timed key-down and key-up steps, one step per call, and obeys the control
// characters and macros met between characters. Runs on the tick with keyerLock held and
// allocates nothing (the texts keep their capacity; macro texts fit the short-string room).
//
// Element sequence of a character with k elements (elementIndex):
//
//   0      1      2      3     ...  2k-2     2k-1            2k
//   e1 -> gap -> e2 -> gap -> ... -> ek -> letter gap -> FinishCharacter
//
// The space: 0 is a gap, 1 FinishCharacter. In keyer steps, with D dotTicks, A dashTicks
// (= letterTicks) and E gapTicks: a dot is down D, a dash A, the gap inside a character is
// up E + 2, between characters A + 3, a word space A + E + 5; each control character met
// between characters adds one step up.
#include <string>
#include <string_view>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "platform/clock.h"

// International Morse Code (ITU-R M.1677) for A-Z, 0-9, "?", "=" and "/".
static const char* MorsePattern(char c) {
    static const char* const letters[26] = {
        ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
        ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
        "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
    static const char* const digits[10] = {"-----", ".----", "..---", "...--", "....-",
                                           ".....", "-....", "--...", "---..", "----."};
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
        case '?': return "..--..";
        case '=': return "-...-";
        case '/': return "-..-.";
        default: return nullptr;
    }
}

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string CutNumbers(std::string_view text, bool abbreviations) {
    std::string cut(text.substr(0, 4));
    if (!abbreviations) return cut;
    for (char& c : cut) {
        if (c == '9') c = 'N';
        if (c == '0') c = 'T';
    }
    return cut;
}

std::string CutZeros(std::string_view text) {
    std::string cut(text.substr(0, 4));
    for (size_t i = 1; i <= 2 && i < cut.size(); ++i)
        if (cut[i] == ' ') cut[i] = 'T';
    return cut;
}

std::string GreetingText(int hour, int minute) {
    int t = 60 * hour + minute;
    if (t >= 1 && t <= 719) return "GM";
    if (t >= 720 && t <= 1139) return "GA";
    return "GE";
}

// Inserts text at the front of the buffer; the buffer's end is lost beyond 255.
static void InsertFront(std::string_view text) {
    keyer.sendBuffer.insert(0, text.data(), text.size());
    if (keyer.sendBuffer.size() > sendBufferLimit) keyer.sendBuffer.resize(sendBufferLimit);
}

static void FinishCharacter() {
    char c = keyer.sendBuffer.front();
    bool echoed = c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (echoed && keyer.sentEcho.size() < sendBufferLimit) keyer.sentEcho += c;
    keyer.sendBuffer.erase(0, 1);
    keyer.elementIndex = 0;
    keyer.elementTick = 0;
}

// A dot or a dash of `ticks` steps: down from the first step, up in the last.
static void ElementStep(uint16_t ticks) {
    KeyDown();
    if (keyer.sidetone) ToneOn(keyer.toneHz);
    if (keyer.elementTick < ticks) {
        ++keyer.elementTick;
        return;
    }
    keyer.elementTick = 0;
    ++keyer.elementIndex;
    KeyUp();
    ToneOff();
}

static void DotStep() { ElementStep(keyer.dotTicks); }
static void DashStep() { ElementStep(keyer.dashTicks); }

static void PauseStep(uint16_t ticks) {
    if (keyer.elementTick < ticks) {
        ++keyer.elementTick;
        return;
    }
    keyer.elementTick = 0;
    ++keyer.elementIndex;
}

static void GapStep() { PauseStep(keyer.gapTicks); }
static void LetterGapStep() { PauseStep(keyer.letterTicks); }

// One step of a Morse character (pattern) or of the word space (no pattern).
static void CharacterStep(const char* pattern) {
    const int index = keyer.elementIndex;
    if (!pattern) {
        if (index == 0)
            GapStep();
        else
            FinishCharacter();
        return;
    }
    const int k = static_cast<int>(std::string_view(pattern).size());
    if (index >= 2 * k) {
        FinishCharacter();
    } else if (index == 2 * k - 1) {
        LetterGapStep();
    } else if (index % 2 == 1) {
        GapStep();
    } else if (pattern[index / 2] == '.') {
        DotStep();
    } else {
        DashStep();
    }
}

// "%" at the front: the macro and its digit leave the buffer, the contact's text goes in.
static void ExpandMacro() {
    char d = keyer.sendBuffer.size() > 1 ? keyer.sendBuffer[1] : '\0';
    keyer.sendBuffer.erase(0, keyer.sendBuffer.size() > 1 ? 2 : 1);
    switch (d) {
        case '1': InsertFront(keyer.contactCall); break;
        case '2': InsertFront(CutNumbers(keyer.contactRstSent, keyer.abbreviations)); break;
        case '3':
            InsertFront(CutNumbers(CutZeros(keyer.contactNumber), keyer.abbreviations));
            break;
        case '4': {
            ClockTime now = ReadClock();
            InsertFront(GreetingText(now.hour, now.minute));
            break;
        }
        default: break;
    }
}

// "#" at the front: the call characters typed since the last "#" go out next.
static void InsertCorrections() {
    keyer.sendBuffer.erase(0, 1);
    InsertFront(keyer.correctionText);
    keyer.correctionText.clear();
}

// A character that is not Morse: the control characters act, any other is dropped.
static void ControlStep(char c) {
    switch (c) {
        case '+':
            SetSpeedHeld(static_cast<uint8_t>(keyer.speed + keyer.qrq));
            FinishCharacter();
            break;
        case '-':
            SetSpeedHeld(keyer.speed);
            FinishCharacter();
            break;
        case '%': ExpandMacro(); break;
        case '#': InsertCorrections(); break;
        case cqMarker:
            keyer.cqTimer = 0;
            FinishCharacter();
            break;
        default: FinishCharacter(); break;
    }
}

bool ExpandFrontHeld() {
    if (keyer.sendBuffer.empty()) return false;
    if (keyer.sendBuffer.front() == '%') {
        ExpandMacro();
    } else if (keyer.sendBuffer.front() == '#') {
        InsertCorrections();
    } else {
        return false;
    }
    return true;
}

void KeyerStep() {
    if (keyer.externalKeyer) return HandOverStep();
    if (keyer.sendBuffer.empty()) {
        uint32_t before = LineChangeCount();
        IdleLines();
        keyer.linesAtRest = LineChangeCount() == before;
        return;
    }
    keyer.linesAtRest = false;
    if (keyer.startDelay <= 0) return;
    char c = Upper(keyer.sendBuffer.front());
    if (c == ' ') {
        CharacterStep(nullptr);
    } else if (const char* pattern = MorsePattern(c)) {
        CharacterStep(pattern);
    } else {
        ControlStep(c);
    }
}

bool KeyerStepIsIdle() {
    if (keyer.sendBuffer.empty()) return keyer.linesAtRest;
    return keyer.startDelay <= 0;
}
