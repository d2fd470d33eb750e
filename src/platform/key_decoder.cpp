// The key decoder: turns the bytes a terminal sends into keys as the PC's keyboard gave them.
//
// Every terminal style is decoded into one key event (a named key or a character, plus
// Shift, Alt and Ctrl), and one table per named key gives the PC code of each modifier,
// as the BIOS chose it: Alt before Ctrl before Shift. Sequences are looked up in tables:
//
//   ESC [ params final      xterm, VTE, konsole, tmux, screen, the Linux console, rxvt
//   ESC O [digits] final    xterm and konsole cursor/function keys, application keypad
//   ESC [ [ A..E            the Linux console's F1-F5
//   ESC <key>               Alt held (ESC before a whole sequence too: ESC ESC [ 3 ~)
//   9Bh, 8Fh                the 8-bit forms of ESC [ and ESC O
//
// A byte that may begin a longer sequence stays pending; the caller waits until
// KeyDecoderWaitMicros has run out and then calls FlushKeyDecoder, which reads what is
// pending as complete (a lone ESC is the Esc key). Bytes from 80h up are UTF-8 in a UTF-8
// locale, characters the code page lacks are dropped, and a lone byte that begins no
// character is Alt with its low seven bits; in other locales every such byte is Alt.
//
// Input that is not a key is swallowed across reads, so that none of it becomes typing:
//
//   ESC ] ... BEL or ESC \        OSC (also 9Dh), ESC P DCS (90h), ESC _ APC (9Fh),
//   ESC ^ PM (9Eh), ESC X SOS (98h): up to the terminator; another ESC cancels the string
//   ESC [ M b x y                 an X10 mouse report: three raw bytes after the M
//   ESC [ 200 ~ ... ESC [ 201 ~   a bracketed paste: only its first word is typed
//   ESC [ 1111...                 a runaway sequence: up to its final byte
//
// ESC ], ESC P, ESC _, ESC ^ and ESC X alone are Alt keys (Alt-Shift-P, Alt-X with Caps
// Lock): a string introducer is one only when more bytes follow within the Esc wait. A
// string or paste that loses its terminator ends once the input has paused for its wait.
#include "platform/key_decoder.h"

#include <algorithm>
#include <iterator>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

constexpr char escByte = '\x1b';
// Longest sequence that is still read as one; a runaway one is dropped whole.
constexpr size_t maxSequenceBytes = 32;

enum Modifier : unsigned { modShift = 1, modAlt = 2, modCtrl = 4 };

// Keys with their own PC codes; values above the Unicode range so that one int holds
// either a character or a named key.
enum NamedKey : int {
    namedF1 = 0x110000, namedF2, namedF3, namedF4, namedF5, namedF6, namedF7, namedF8,
    namedF9, namedF10, namedF11, namedF12,
    namedHome, namedUp, namedPgUp, namedLeft, namedRight, namedEnd, namedDown, namedPgDn,
    namedIns, namedDel, namedEnter, namedTab, namedBackspace, namedEsc,
    namedCount,
};

struct PcCodes {
    uint16_t plain, shift, ctrl, alt;  // 0 where the PC keyboard has no such key
};

// Indexed by NamedKey - namedF1. Shifted cursor keys give the plain code, as on the PC.
constexpr PcCodes namedKeyCodes[] = {
    {keyF1, 0x5400, 0x5E00, 0x6800},  {keyF2, 0x5500, 0x5F00, 0x6900},
    {keyF3, 0x5600, 0x6000, 0x6A00},  {keyF4, 0x5700, 0x6100, 0x6B00},
    {keyF5, 0x5800, 0x6200, 0x6C00},  {keyF6, 0x5900, 0x6300, 0x6D00},
    {keyF7, 0x5A00, 0x6400, 0x6E00},  {keyF8, 0x5B00, 0x6500, 0x6F00},
    {keyF9, 0x5C00, 0x6600, 0x7000},  {keyF10, 0x5D00, 0x6700, 0x7100},
    {keyF11, 0x8700, 0x8900, 0x8B00}, {keyF12, 0x8800, 0x8A00, 0x8C00},
    {keyHome, keyHome, keyCtrlHome, 0x9700},
    {keyUp, keyUp, 0x8D00, 0x9800},
    {keyPgUp, keyPgUp, keyCtrlPgUp, 0x9900},
    {keyLeft, keyLeft, keyCtrlLeft, 0x9B00},
    {keyRight, keyRight, keyCtrlRight, 0x9D00},
    {keyEnd, keyEnd, keyCtrlEnd, 0x9F00},
    {keyDown, keyDown, 0x9100, 0xA000},
    {keyPgDn, keyPgDn, keyCtrlPgDn, 0xA100},
    {keyIns, keyIns, 0x9200, 0xA200},
    {keyDel, keyDel, 0x9300, keyAltDel},
    {keyEnter, keyEnter, keyCtrlEnter, 0x1C00},
    {keyTab, 0x0F00, 0x9400, 0xA500},
    {keyBackspace, keyBackspace, 0x7F, 0x0E00},
    {keyEsc, keyEsc, keyEsc, 0x0100},
};
static_assert(std::size(namedKeyCodes) == namedCount - namedF1);

// Alt-letter scan codes, a to z.
constexpr uint8_t altLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

struct CharScan {
    char32_t character;
    uint8_t scan;
};

// Alt with a character other than a letter: the PC key that carries it. Shifted signs
// count as their key (the BIOS ignores Shift while Alt is down). The Czech and Slovak
// layouts carry + and accented letters on the digit row, so Alt there means Alt-1..Alt-0;
// US Alt-+ (Alt-= on the PC) is not a key the program reads.
constexpr CharScan altCharScan[] = {
    {U'1', 0x78}, {U'2', 0x79}, {U'3', 0x7A}, {U'4', 0x7B}, {U'5', 0x7C},
    {U'6', 0x7D}, {U'7', 0x7E}, {U'8', 0x7F}, {U'9', 0x80}, {U'0', 0x81},
    {U'!', 0x78}, {U'@', 0x79}, {U'#', 0x7A}, {U'$', 0x7B}, {U'%', 0x7C},
    {U'^', 0x7D}, {U'&', 0x7E}, {U'*', 0x7F}, {U'(', 0x80}, {U')', 0x81},
    {U'-', 0x82}, {U'_', 0x82}, {U'=', 0x83}, {U'[', 0x1A}, {U'{', 0x1A},
    {U']', 0x1B}, {U'}', 0x1B}, {U';', 0x27}, {U':', 0x27}, {U'\'', 0x28},
    {U'"', 0x28}, {U'`', 0x29}, {U'~', 0x29}, {U'\\', 0x2B}, {U'|', 0x2B},
    {U',', 0x33}, {U'<', 0x33}, {U'.', 0x34}, {U'>', 0x34}, {U'/', 0x35},
    {U'?', 0x35},
    {U'+', 0x78}, {U'ě', 0x79}, {U'ľ', 0x79}, {U'š', 0x7A}, {U'č', 0x7B},
    {U'ř', 0x7C}, {U'ť', 0x7C}, {U'ž', 0x7D}, {U'ý', 0x7E}, {U'á', 0x7F},
    {U'í', 0x80}, {U'é', 0x81},
};

// Ctrl with a sign: the control codes the PC gives (Ctrl-2 and Ctrl-@ as 0 then 03h).
struct CharCode {
    char32_t character;
    uint16_t code;
};
constexpr CharCode ctrlCharCodes[] = {
    {U'@', 0x0300}, {U'2', 0x0300}, {U' ', 0x20}, {U'[', 0x1B}, {U'\\', 0x1C},
    {U']', 0x1D},   {U'^', 0x1E},   {U'6', 0x1E}, {U'_', 0x1F}, {U'-', 0x1F},
};

struct KeyEvent {
    int key = 0;  // a Unicode character, or a NamedKey
    unsigned mods = 0;
};

// A decoded stretch of input: how many bytes it took (0: more bytes are needed) and the
// key it stands for, if it is one.
struct Decoded {
    size_t length = 0;
    bool known = false;
    KeyEvent event;
    Swallow begins = Swallow::none;  // what the bytes after it are
    bool belEnds = false, c1Ends = false;
};

Decoded Known(size_t length, int key, unsigned mods = 0) { return {length, true, {key, mods}}; }
Decoded Unknown(size_t length) { return {length, false, {}}; }
Decoded Begins(size_t length, Swallow what, bool belEnds = false, bool c1Ends = false) {
    return {length, false, {}, what, belEnds, c1Ends};
}

// Final letters shared by ESC [ and ESC O: cursor keys, Home/End, F1-F4.
struct FinalKey {
    char final;
    int key;
    unsigned mods;
};
constexpr FinalKey letterFinals[] = {
    {'A', namedUp, 0},   {'B', namedDown, 0}, {'C', namedRight, 0}, {'D', namedLeft, 0},
    {'H', namedHome, 0}, {'F', namedEnd, 0},  {'P', namedF1, 0},    {'Q', namedF2, 0},
    {'R', namedF3, 0},   {'S', namedF4, 0},
};
// ESC O only: rxvt's Ctrl-cursor keys and the application keypad.
constexpr FinalKey ss3OnlyFinals[] = {
    {'a', namedUp, modCtrl}, {'b', namedDown, modCtrl}, {'c', namedRight, modCtrl},
    {'d', namedLeft, modCtrl}, {'M', namedEnter, 0},
    {'j', U'*', 0}, {'k', U'+', 0}, {'l', U',', 0}, {'m', U'-', 0}, {'n', U'.', 0},
    {'o', U'/', 0}, {'p', U'0', 0}, {'q', U'1', 0}, {'r', U'2', 0}, {'s', U'3', 0},
    {'t', U'4', 0}, {'u', U'5', 0}, {'v', U'6', 0}, {'w', U'7', 0}, {'x', U'8', 0},
    {'y', U'9', 0}, {'X', U'=', 0},
};
// ESC [ only: Shift-Tab and rxvt's Shift-cursor keys.
constexpr FinalKey csiOnlyFinals[] = {
    {'Z', namedTab, modShift},   {'a', namedUp, modShift}, {'b', namedDown, modShift},
    {'c', namedRight, modShift}, {'d', namedLeft, modShift},
};
// The Linux console's ESC [ [ A .. ESC [ [ E.
constexpr FinalKey linuxConsoleFinals[] = {
    {'A', namedF1, 0}, {'B', namedF2, 0}, {'C', namedF3, 0}, {'D', namedF4, 0}, {'E', namedF5, 0},
};

// ESC [ n ~ (and rxvt's ESC [ n $ ^ @): VT220 numbering. 1/4 are the VT220 Find/Select
// keys that Linux terminals send for Home/End, 7/8 rxvt's. 25-34 are F13-F20, sent for
// Shift-F3..Shift-F10 by VT220-style keyboards (there Shift-F1/F2 are F11/F12 themselves).
struct TildeKey {
    int number;
    int key;
    unsigned mods;
};
constexpr TildeKey tildeKeys[] = {
    {1, namedHome, 0},  {2, namedIns, 0},   {3, namedDel, 0},    {4, namedEnd, 0},
    {5, namedPgUp, 0},  {6, namedPgDn, 0},  {7, namedHome, 0},   {8, namedEnd, 0},
    {11, namedF1, 0},   {12, namedF2, 0},   {13, namedF3, 0},    {14, namedF4, 0},
    {15, namedF5, 0},   {17, namedF6, 0},   {18, namedF7, 0},    {19, namedF8, 0},
    {20, namedF9, 0},   {21, namedF10, 0},  {23, namedF11, 0},   {24, namedF12, 0},
    {25, namedF3, modShift}, {26, namedF4, modShift}, {28, namedF5, modShift},
    {29, namedF6, modShift}, {31, namedF7, modShift}, {32, namedF8, modShift},
    {33, namedF9, modShift}, {34, namedF10, modShift},
};

template <typename Row, size_t n, typename Key>
const Row* FindRow(const Row (&table)[n], Key Row::*field, Key value) {
    for (const Row& row : table) {
        if (row.*field == value) return &row;
    }
    return nullptr;
}

// The xterm modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8 (Meta read as Alt).
// Returns false for a value no keyboard sends.
bool ModifierParameter(int value, unsigned& mods) {
    if (value <= 1) return true;
    if (value > 16) return false;
    unsigned bits = static_cast<unsigned>(value - 1);
    if (bits & 1u) mods |= modShift;
    if (bits & 2u) mods |= modAlt;
    if (bits & 4u) mods |= modCtrl;
    if (bits & 8u) mods |= modAlt;
    return true;
}

uint16_t NamedKeyCode(int key, unsigned mods) {
    const PcCodes& codes = namedKeyCodes[key - namedF1];
    if ((mods & modAlt) && (mods & modCtrl)) return 0;
    if (mods & modAlt) return codes.alt;
    if (mods & modCtrl) return codes.ctrl;
    if (mods & modShift) return codes.shift;
    return codes.plain;
}

uint16_t CharacterCode(char32_t character, unsigned mods) {
    const bool alt = mods & modAlt, ctrl = mods & modCtrl;
    if (alt && ctrl) return 0;
    const bool capital = character >= U'A' && character <= U'Z';
    if (capital || (character >= U'a' && character <= U'z')) {
        const char32_t lower = capital ? character + 32 : character;
        if (alt) return Extended(altLetterScan[lower - U'a']);
        if (ctrl) return static_cast<uint16_t>(lower - U'a' + 1);
        return static_cast<uint16_t>(capital || (mods & modShift) ? lower - 32 : lower);
    }
    if (alt) {
        const CharScan* row = FindRow(altCharScan, &CharScan::character, character);
        return row ? Extended(row->scan) : uint16_t{0};
    }
    if (ctrl) {
        const CharCode* row = FindRow(ctrlCharCodes, &CharCode::character, character);
        return row ? row->code : uint16_t{0};
    }
    if (character >= 0x20 && character < 0x7F) return static_cast<uint16_t>(character);
    int byte = UnicodeToCp437(character);
    // Code page characters below 20h and 7Fh would arrive as control keys: not typed text.
    if (character < 0x80 || byte < 0x20 || byte == 0x7F) return 0;
    return static_cast<uint16_t>(byte);
}

uint16_t PcCode(const KeyEvent& event) {
    if (event.key >= namedF1) return NamedKeyCode(event.key, event.mods);
    return CharacterCode(static_cast<char32_t>(event.key), event.mods);
}

void Emit(uint16_t code, std::string& out) {
    if (code == 0) return;
    if (code < 256) {
        out += static_cast<char>(code);
    } else {
        out += '\0';
        out += static_cast<char>(code >> 8);
    }
}

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// One UTF-8 character; malformed bytes are dropped one at a time so that whatever follows
// them is read afresh.
Decoded DecodeUtf8(std::string_view s, bool final) {
    const uint8_t lead = Byte(s, 0);
    size_t length = 0;
    char32_t value = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07u, least = 0x10000;
    else return Unknown(1);
    for (size_t i = 1; i < length; ++i) {
        if (i >= s.size()) return final ? Unknown(s.size()) : Unknown(0);
        const uint8_t next = Byte(s, i);
        if ((next & 0xC0u) != 0x80u) return Unknown(i);
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return Unknown(length);
    }
    return Known(length, static_cast<int>(value));
}

Decoded DecodeOrdinary(std::string_view s, bool final, KeyInput input);

// Alt with the low seven bits of a byte whose eighth bit the terminal set for Alt.
Decoded EightBitAlt(uint8_t byte) {
    const char low = static_cast<char>(byte & 0x7F);
    Decoded decoded = DecodeOrdinary(std::string_view(&low, 1), true, KeyInput::utf8);
    decoded.event.mods |= modAlt;
    return decoded;
}

// A UTF-8 key. A byte that begins no character (or an unfinished one) is Alt with its low
// bits when it stands alone, since a terminal whose Alt sets the eighth bit sends it so;
// inside a longer run it is broken text and dropped.
Decoded DecodeUtf8Key(std::string_view s, bool final) {
    const Decoded decoded = DecodeUtf8(s, final);
    const bool lone = decoded.length == s.size() && s.size() == 1;
    if (decoded.known || !(lone || (decoded.length == 0 && s.size() == 1))) return decoded;
    if (!final) return Unknown(0);
    return EightBitAlt(Byte(s, 0));
}

Decoded DecodeSequence(std::string_view s, bool final);

// The 8-bit CSI or SS3, read as its 7-bit form ESC [ or ESC O.
Decoded Via7Bit(std::string_view s, bool final, char second) {
    if (s.size() == 1) return final ? Unknown(1) : Unknown(0);
    // A window of the sequence is enough: it is decided within maxSequenceBytes.
    const std::string_view rest = s.substr(1, 62);
    std::string seven = {escByte, second};
    seven += rest;
    Decoded decoded = DecodeSequence(seven, final || rest.size() < s.size() - 1);
    if (decoded.length > 0) --decoded.length;
    return decoded;
}

// The 8-bit controls: CSI and SS3 as their 7-bit forms, the string introducers, and the
// rest dropped.
Decoded DecodeC1(std::string_view s, bool final) {
    switch (Byte(s, 0)) {
    case 0x9B: return Via7Bit(s, final, '[');
    case 0x8F: return Via7Bit(s, final, 'O');
    case 0x9D: return Begins(1, Swallow::string, true, true);               // OSC
    case 0x90: case 0x98: case 0x9E: case 0x9F: return Begins(1, Swallow::string, false, true);
    default: return Unknown(1);
    }
}

// One key that is not an escape sequence: a control byte, a printable byte, a UTF-8 letter,
// an 8-bit control or an eighth-bit Alt key.
Decoded DecodeOrdinary(std::string_view s, bool final, KeyInput input) {
    const uint8_t byte = Byte(s, 0);
    switch (byte) {
    case 0x0D: return Known(1, namedEnter);
    case 0x0A: return Known(1, namedEnter, modCtrl);  // Ctrl-J: the only Ctrl-Enter most terminals send
    case 0x09: return Known(1, namedTab);
    case 0x08:
    case 0x7F: return Known(1, namedBackspace);
    case 0x00: return Known(1, U' ', modCtrl);  // Ctrl-Space (also Ctrl-@)
    default: break;
    }
    if (byte >= 0x01 && byte <= 0x1A) return Known(1, U'a' + byte - 1, modCtrl);
    if (byte >= 0x1C && byte <= 0x1F) return Known(1, U'\\' + byte - 0x1C, modCtrl);
    if (byte < 0x80) return Known(1, byte);
    if (byte < 0xA0) return DecodeC1(s, final);
    if (input == KeyInput::eightBit) return EightBitAlt(byte);
    return DecodeUtf8Key(s, final);
}

// CSI parameters "1;5" (sub-parameters after ':' ignored, empty ones 0). False for a
// private marker or more than four parameters: no key is sent that way.
bool ParseParameters(std::string_view text, int (&params)[4], int& count) {
    count = 0;
    if (!text.empty() && text[0] >= '<' && text[0] <= '?') return false;
    bool inSub = false;
    params[0] = 0;
    for (char c : text) {
        if (c == ';') {
            if (++count >= 4) return false;
            params[count] = 0;
            inSub = false;
        } else if (c == ':') {
            inSub = true;
        } else if (c >= '0' && c <= '9') {
            if (!inSub) params[count] = std::min(params[count] * 10 + (c - '0'), 99999);
        } else {
            return false;
        }
    }
    if (!text.empty()) ++count;
    return true;
}

// A character key reported by number (CSI u, and xterm's ESC [ 27 ; mods ; code ~).
Decoded NumberedKey(size_t length, int code, int modParam) {
    unsigned mods = 0;
    if (!ModifierParameter(modParam, mods)) return Unknown(length);
    switch (code) {
    case 13: return Known(length, namedEnter, mods);
    case 9: return Known(length, namedTab, mods);
    case 27: return Known(length, namedEsc, mods);
    case 8:
    case 127: return Known(length, namedBackspace, mods);
    default: break;
    }
    if (code < 0x20 || code > 0x10FFFF || (code >= 0xE000 && code <= 0xF8FF)) return Unknown(length);
    return Known(length, code, mods);
}

Decoded TildeSequence(size_t length, char final, const int (&params)[4], int count) {
    if (final == '~' && count == 3 && params[0] == 27) return NumberedKey(length, params[2], params[1]);
    const TildeKey* row = FindRow(tildeKeys, &TildeKey::number, count > 0 ? params[0] : -1);
    if (row == nullptr) return Unknown(length);
    unsigned mods = row->mods;
    if (final == '~') {
        if (count > 2 || (count == 2 && !ModifierParameter(params[1], mods))) return Unknown(length);
    } else {
        if (count != 1) return Unknown(length);
        mods |= final == '$' ? modShift : final == '^' ? modCtrl : modCtrl | modShift;
    }
    return Known(length, row->key, mods);
}

// A letter-final sequence with its parameters: none, "m" (older xterm) or "1;m".
Decoded LetterSequence(size_t length, const FinalKey& row, const int (&params)[4], int count) {
    unsigned mods = row.mods;
    int modParam = 1;
    if (count == 1) modParam = params[0];
    else if (count == 2 && params[0] <= 1) modParam = params[1];
    else if (count != 0) return Unknown(length);
    if (!ModifierParameter(modParam, mods)) return Unknown(length);
    return Known(length, row.key, mods);
}

bool IsParameterByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F && byte != '$'; }
// '$' ends rxvt's Shift sequences (ESC [ 2 3 $), so it is taken as a final byte.
bool IsFinalByte(uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || byte == '$'; }

// The parameter bytes of a sequence from offset 2 on: sets `end` to the final byte's
// offset. Returns the stretch to drop when the sequence cannot be a key (runaway or broken),
// 0 when it is well formed, or npos when more bytes are needed.
size_t ScanParameters(std::string_view s, bool final, size_t& end) {
    size_t i = 2;
    while (i < s.size() && IsParameterByte(Byte(s, i))) ++i;
    end = i;
    if (i >= maxSequenceBytes) return i < s.size() && IsFinalByte(Byte(s, i)) ? i + 1 : i;
    if (i == s.size()) return final ? i : std::string_view::npos;
    return IsFinalByte(Byte(s, i)) ? 0 : i;
}

// An X10 mouse report: ESC [ M and three raw bytes, as a terminal sends them by default
// (this program asks for no mouse mode, so a report is a stray one; reading its bytes as
// UTF-8 would let a lead byte take the next sequence's first byte). Every field is 32 or
// more: a control byte (the ESC of what follows) ends a report cut short and is read afresh.
Decoded MouseReport(std::string_view s, bool final) {
    size_t i = 3;
    for (int field = 0; field < 3; ++field, ++i) {
        if (i >= s.size()) return final ? Unknown(s.size()) : Unknown(0);
        if (Byte(s, i) < 0x20) break;
    }
    return Unknown(i);
}

Decoded DecodeCsi(std::string_view s, bool final) {
    if (s.size() == 2) return final ? Known(2, U'[', modAlt) : Unknown(0);
    if (s[2] == '[') {
        if (s.size() == 3) return final ? Unknown(3) : Unknown(0);
        const FinalKey* row = FindRow(linuxConsoleFinals, &FinalKey::final, s[3]);
        return row ? Known(4, row->key) : Unknown(IsFinalByte(Byte(s, 3)) ? 4 : 3);
    }
    if (s[2] == 'M') return MouseReport(s, final);
    size_t end = 0;
    const size_t drop = ScanParameters(s, final, end);
    if (drop == std::string_view::npos) return Unknown(0);
    // A runaway sequence that goes on past this read is swallowed up to its final byte.
    if (drop > 0) return end == s.size() && end >= maxSequenceBytes ? Begins(drop, Swallow::sequence) : Unknown(drop);
    const char last = s[end];
    const size_t length = end + 1;
    int params[4] = {};
    int count = 0;
    if (!ParseParameters(s.substr(2, end - 2), params, count)) return Unknown(length);
    if (last == '~' && count == 1 && params[0] == 200) return Begins(length, Swallow::paste);
    if (last == '~' || last == '$' || last == '^' || last == '@') {
        return TildeSequence(length, last, params, count);
    }
    if (last == 'u') {
        if (count < 1 || count > 2) return Unknown(length);
        return NumberedKey(length, params[0], count == 2 ? params[1] : 1);
    }
    if (const FinalKey* row = FindRow(letterFinals, &FinalKey::final, last)) {
        return LetterSequence(length, *row, params, count);
    }
    if (const FinalKey* row = FindRow(csiOnlyFinals, &FinalKey::final, last)) {
        return LetterSequence(length, *row, params, count);
    }
    return Unknown(length);
}

Decoded DecodeSs3(std::string_view s, bool final) {
    if (s.size() == 2) return final ? Known(2, U'O', modAlt) : Unknown(0);
    size_t end = 0;
    const size_t drop = ScanParameters(s, final, end);
    if (drop == std::string_view::npos) return Unknown(0);
    if (drop > 0 || s[end] == '$') return Unknown(drop > 0 ? drop : end + 1);
    const char last = s[end];
    const size_t length = end + 1;
    int params[4] = {};
    int count = 0;
    if (!ParseParameters(s.substr(2, end - 2), params, count)) return Unknown(length);
    if (const FinalKey* row = FindRow(letterFinals, &FinalKey::final, last)) {
        return LetterSequence(length, *row, params, count);
    }
    // Keypad keys: modifiers are not told apart, the key is the sign on it.
    if (const FinalKey* row = FindRow(ss3OnlyFinals, &FinalKey::final, last)) {
        return Known(length, row->key, row->mods);
    }
    return Unknown(length);
}

// ESC [ or ESC O and what follows.
Decoded DecodeSequence(std::string_view s, bool final) {
    return s[1] == 'O' ? DecodeSs3(s, final) : DecodeCsi(s, final);
}

Decoded WithAlt(Decoded decoded, size_t prefix) {
    if (decoded.length == 0) return decoded;
    decoded.length += prefix;
    decoded.event.mods |= modAlt;
    return decoded;
}

// The second bytes of ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS).
constexpr std::string_view stringIntroducers = "]P_^X";

// Input that starts with ESC: a sequence, a string, Alt with a key, Alt with a sequence, or Esc.
Decoded DecodeEscape(std::string_view s, bool final, KeyInput input) {
    if (s.size() == 1) return final ? Known(1, namedEsc) : Unknown(0);
    const char next = s[1];
    if (next == '[' || next == 'O') return DecodeSequence(s, final);
    if (next == '\t') return Known(2, namedTab, modShift);  // the Linux console's back tab
    if (next == escByte) {
        if (s.size() == 2) return final ? Known(1, namedEsc) : Unknown(0);
        if (s[2] != '[' && s[2] != 'O') return Known(1, namedEsc);  // Esc, then ESC and its key
        return WithAlt(DecodeSequence(s.substr(1), final), 1);
    }
    if (stringIntroducers.find(next) != std::string_view::npos) {
        if (s.size() == 2 && !final) return Unknown(0);  // a string, or Alt with the key
        // In a UTF-8 locale 9Ch inside the string is a part of its text, not ST.
        if (s.size() > 2) return Begins(2, Swallow::string, next == ']', input == KeyInput::eightBit);
    }
    return WithAlt(DecodeOrdinary(s.substr(1), final, input), 1);
}

// ---- Swallowing ---------------------------------------------------------------------------

// String bytes up to and with the terminator (BEL for OSC, ESC \, 9Ch where it counts);
// another ESC cancels the string and is read afresh. Gives the bytes used.
size_t SwallowString(KeyDecoder& decoder, std::string_view s, bool final) {
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t byte = Byte(s, i);
        if ((byte == 0x07 && decoder.belEnds) || (byte == 0x9C && decoder.c1Ends)) {
            decoder.swallow = Swallow::none;
            return i + 1;
        }
        if (byte != 0x1B) continue;
        if (i + 1 == s.size()) return final ? s.size() : i;  // ESC \ may be on its way
        decoder.swallow = Swallow::none;
        return s[i + 1] == '\\' ? i + 2 : i;
    }
    return s.size();
}

// The rest of a runaway sequence: parameter and intermediate bytes, then its final byte.
size_t SwallowSequence(KeyDecoder& decoder, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t byte = Byte(s, i);
        if (byte >= 0x20 && byte <= 0x3F) continue;
        decoder.swallow = Swallow::none;
        return byte >= 0x40 && byte <= 0x7E ? i + 1 : i;
    }
    return s.size();
}

constexpr std::string_view pasteEnd = "\x1b[201~";

// One character of a paste: its code page 437 byte (0 for a character the code page lacks,
// which is dropped) and whether it separates words.
struct PasteCharacter {
    size_t length = 0;  // 0: more bytes are needed
    uint8_t code = 0;
    bool separates = false;
};

PasteCharacter ReadPasteCharacter(std::string_view s, bool final, KeyInput input) {
    const uint8_t byte = Byte(s, 0);
    if (byte < 0x80) return {1, byte, byte <= 0x20 || byte == 0x7F};
    if (input == KeyInput::eightBit || byte < 0xC2) return {1, 0, false};
    const Decoded decoded = DecodeUtf8(s, final);
    if (!decoded.known) return {decoded.length, 0, false};
    const int code = UnicodeToCp437(static_cast<char32_t>(decoded.event.key));
    if (code == 0xFF) return {decoded.length, 0, true};  // no-break space
    return {decoded.length, static_cast<uint8_t>(code >= 0x80 ? code : 0), false};
}

// Paste bytes up to and with the end marker. The first word (leading blanks skipped) is
// typed, at most pasteWordLimit characters of it; no control ever is, nor "+" (which
// completes a contact in the number field), so a paste cannot complete a contact.
size_t SwallowPaste(KeyDecoder& decoder, std::string_view s, bool final, std::string& out) {
    size_t i = 0;
    while (i < s.size()) {
        const std::string_view rest = s.substr(i);
        if (rest[0] == escByte) {
            if (rest.starts_with(pasteEnd)) {
                decoder.swallow = Swallow::none;
                return i + pasteEnd.size();
            }
            if (!final && rest.size() < pasteEnd.size() && pasteEnd.starts_with(rest)) return i;
        }
        const PasteCharacter character = ReadPasteCharacter(rest, final, decoder.input);
        if (character.length == 0) return i;
        i += character.length;
        if (character.separates) {
            if (decoder.pasteWord > 0) decoder.pasteWordDone = true;
        } else if (character.code != 0 && character.code != '+' && !decoder.pasteWordDone &&
                   decoder.pasteWord < pasteWordLimit) {
            out += static_cast<char>(character.code);
            ++decoder.pasteWord;
        }
    }
    return i;
}

size_t SwallowBytes(KeyDecoder& decoder, std::string_view s, bool final, std::string& out) {
    switch (decoder.swallow) {
    case Swallow::string: return SwallowString(decoder, s, final);
    case Swallow::sequence: return SwallowSequence(decoder, s);
    case Swallow::paste: return SwallowPaste(decoder, s, final, out);
    case Swallow::none: break;
    }
    return 0;
}

void BeginSwallow(KeyDecoder& decoder, const Decoded& decoded) {
    decoder.swallow = decoded.begins;
    decoder.belEnds = decoded.belEnds;
    decoder.c1Ends = decoded.c1Ends;
    decoder.pasteWord = 0;
    decoder.pasteWordDone = false;
}

int64_t SwallowWaitMicros(Swallow swallow) {
    return swallow == Swallow::paste ? pasteWaitMicros : stringWaitMicros;
}

// Decodes keys from the front of `s`; returns the bytes used. Without `final` it stops at
// an unfinished sequence; with it everything is used.
size_t DecodeKeys(KeyDecoder& decoder, std::string_view s, bool final, std::string& out) {
    size_t used = 0;
    while (used < s.size()) {
        const std::string_view rest = s.substr(used);
        if (decoder.swallow != Swallow::none) {
            const Swallow before = decoder.swallow;
            const size_t length = SwallowBytes(decoder, rest, final, out);
            if (length == 0 && decoder.swallow == before) break;
            used += length;
            continue;
        }
        const Decoded decoded = rest[0] == escByte ? DecodeEscape(rest, final, decoder.input)
                                                   : DecodeOrdinary(rest, final, decoder.input);
        if (decoded.length == 0) break;
        if (decoded.known) Emit(PcCode(decoded.event), out);
        if (decoded.begins != Swallow::none) BeginSwallow(decoder, decoded);
        used += decoded.length;
    }
    return used;
}

}  // namespace

void FeedKeyBytes(KeyDecoder& decoder, std::string_view input, int64_t nowMicros, std::string& out) {
    // Bytes left pending past the wait belong to an earlier key: an Esc pressed long before
    // an x is Esc and x, not Alt-X, even when nobody flushed in between.
    FlushKeyDecoder(decoder, nowMicros, out);
    const bool continues = !decoder.pending.empty();
    decoder.pending.append(input);
    const size_t used = DecodeKeys(decoder, decoder.pending, false, out);
    decoder.pending.erase(0, used);
    if (!decoder.pending.empty() && (!continues || used > 0)) decoder.pendingSince = nowMicros;
    decoder.lastInput = nowMicros;
}

void FlushKeyDecoder(KeyDecoder& decoder, int64_t nowMicros, std::string& out) {
    if (!decoder.pending.empty() && nowMicros - decoder.pendingSince >= escapeWaitMicros) {
        DecodeKeys(decoder, decoder.pending, true, out);
        decoder.pending.clear();
    }
    if (decoder.swallow != Swallow::none && decoder.pending.empty() &&
        nowMicros - decoder.lastInput >= SwallowWaitMicros(decoder.swallow))
        decoder.swallow = Swallow::none;
}

int64_t KeyDecoderWaitMicros(const KeyDecoder& decoder, int64_t nowMicros) {
    if (!decoder.pending.empty())
        return std::max<int64_t>(0, decoder.pendingSince + escapeWaitMicros - nowMicros);
    if (decoder.swallow == Swallow::none) return -1;
    return std::max<int64_t>(0, decoder.lastInput + SwallowWaitMicros(decoder.swallow) - nowMicros);
}
