// The Morse character generator: KeyerStep turns the first character of the send buffer
// into timed key-down and key-up periods and obeys the control characters and macros met
// between characters. Runs on the tick with keyerLock held and allocates nothing (the texts
// keep their capacity; macro texts fit the short-string room).
//
// Periods of a character with k elements (elementIndex; 0 is the character boundary):
//
//   1      2      3      4     ...  2k-1     2k
//   e1 -> gap -> e2 -> gap -> ... -> ek -> letter gap -> FinishCharacter
//
// The space has one period, the rest of the word gap after the letter gap before it.
// Lengths are in ticks of the tick thread (every tick counts, the slow tick too), so that a
// dot lasts 1200 / WPM ms to the nearest tick: D dotTicks, A dashTicks, E gapTicks, L
// letterTicks, W wordTicks. A period ends at the first keyer step at or after its length;
// one that fell due on the slow tick ends a tick late and the next period starts from the
// tick it was due (elementTick carries the tick over), so no lateness adds up. The control
// characters and macros between two characters take no time of their own.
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

// Period `index` (from 1) of a character: key down, and its length in ticks.
struct Period {
    bool down;
    uint16_t ticks;
};

static Period PeriodOf(const char* pattern, int index) {
    if (!pattern) return {false, static_cast<uint16_t>(keyer.wordTicks > keyer.letterTicks
                                                           ? keyer.wordTicks - keyer.letterTicks
                                                           : 1)};
    const int k = static_cast<int>(std::string_view(pattern).size());
    if (index == 2 * k) return {false, keyer.letterTicks};
    if (index % 2 == 0) return {false, keyer.gapTicks};
    return {true, pattern[(index - 1) / 2] == '.' ? keyer.dotTicks : keyer.dashTicks};
}

// The number of periods of a character: two per element, one for the space.
static int PeriodCount(const char* pattern) {
    return pattern ? 2 * static_cast<int>(std::string_view(pattern).size()) : 1;
}

// The key line and the sidetone as a period wants them.
static void KeyFor(const Period& period) {
    if (period.down) {
        KeyDown();
        if (keyer.sidetone) ToneOn(keyer.toneHz);
    } else {
        KeyUp();
        ToneOff();
    }
}

static const char* PatternOfFront(bool& morse) {
    char c = Upper(keyer.sendBuffer.front());
    if (c == ' ') {
        morse = true;
        return nullptr;
    }
    const char* pattern = MorsePattern(c);
    morse = pattern != nullptr;
    return pattern;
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

// At a character boundary: the control characters in front act, then the next Morse
// character or space starts its first period `carried` ticks into it. A buffer of nothing
// but control characters (a call holding "%1" would expand for ever) takes several steps.
static void StartCharacter(uint16_t carried) {
    constexpr int controlsPerStep = 32;
    for (int n = 0; n < controlsPerStep && !keyer.sendBuffer.empty(); ++n) {
        bool morse = false;
        const char* pattern = PatternOfFront(morse);
        if (morse) {
            keyer.elementIndex = 1;
            keyer.elementTick = carried;
            KeyFor(PeriodOf(pattern, 1));
            return;
        }
        ControlStep(Upper(keyer.sendBuffer.front()));
    }
    if (keyer.sendBuffer.empty()) {
        KeyUp();
        ToneOff();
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
    if (keyer.elementIndex == 0) {
        StartCharacter(0);
        return;
    }
    bool morse = false;
    const char* pattern = PatternOfFront(morse);
    if (!morse) {  // the buffer was replaced under the character: start afresh
        StartCharacter(0);
        return;
    }
    if (keyer.elementIndex > PeriodCount(pattern))
        keyer.elementIndex = static_cast<uint8_t>(PeriodCount(pattern));
    ++keyer.elementTick;
    Period period = PeriodOf(pattern, keyer.elementIndex);
    if (keyer.elementTick < period.ticks) {
        if (period.down) KeyFor(period);  // the line and the tone are set again while down
        return;
    }
    // A tick late at most (the slow tick); a speed changed in the middle of a period ends
    // it now without shortening the next.
    uint16_t carried = keyer.elementTick > period.ticks ? 1 : 0;
    if (keyer.elementIndex < PeriodCount(pattern)) {
        ++keyer.elementIndex;
        keyer.elementTick = carried;
        KeyFor(PeriodOf(pattern, keyer.elementIndex));
        return;
    }
    FinishCharacter();
    StartCharacter(carried);
}

// The slow tick is a tick of the period under way, though no step runs in it.
void CountSlowTickInPeriod() {
    if (keyer.elementIndex > 0 && !keyer.sendBuffer.empty() && keyer.startDelay > 0)
        ++keyer.elementTick;
}

bool KeyerStepIsIdle() {
    if (keyer.sendBuffer.empty()) return keyer.linesAtRest;
    return keyer.startDelay <= 0;
}

int KeyerTicksToNextChange() {
    if (keyer.sendBuffer.empty() || keyer.startDelay <= 0 || keyer.elementIndex == 0) return 0;
    bool morse = false;
    const char* pattern = PatternOfFront(morse);
    if (!morse) return 0;
    Period period = PeriodOf(pattern, keyer.elementIndex);
    return period.ticks > keyer.elementTick ? period.ticks - keyer.elementTick : 0;
}
