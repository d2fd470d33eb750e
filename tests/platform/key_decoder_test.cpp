// Key decoder: what real terminals send for every key the program reads, and the rules of
// Esc, Alt, split reads, unknown sequences and UTF-8 around it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace {

using namespace std::string_view_literals;

// Keys as ReadKeyCode gives them, turned into the bytes the PC keyboard delivered.
std::string PcBytes(std::initializer_list<uint16_t> codes) {
    // A code below 256 is one byte. Anything else becomes a 0 followed by its high byte, so 0F00h
    // gives 00 0F. The low byte of such a code is not looked at.
    std::string bytes;
    for (uint16_t code : codes) {
        if (code < 256) {
            bytes += static_cast<char>(code);
        } else {
            bytes += '\0';
            bytes += static_cast<char>(code >> 8);
        }
    }
    return bytes;
}

// Feeds one read at time 0; nothing is flushed.
std::string FeedOnce(std::string_view input, KeyDecoder& decoder) {
    // The decoder belongs to the caller, so a test can ask afterwards what is still pending or
    // feed it a second read.
    std::string out;
    FeedKeyBytes(decoder, input, 0, out);
    return out;
}

// Feeds one read and resolves whatever is left once the wait has passed.
std::string DecodeAndFlush(std::string_view input) {
    // Starts with a fresh decoder and flushes exactly at the end of the wait, the first moment at
    // which an Esc received at time 0 counts as a key of its own.
    KeyDecoder decoder;
    std::string out;
    FeedKeyBytes(decoder, input, 0, out);
    FlushKeyDecoder(decoder, escapeWaitMicros, out);
    return out;
}

// The input is only a view. A row built from a temporary string is valid until the end of the full
// expression that made it, so rows kept in a local array need strings that outlive them. An input
// containing a 0 byte needs the sv suffix, as a plain literal would end there.
struct KeyRow {
    const char* what;
    std::string_view input;
    std::vector<uint16_t> keys;  // empty: the input is dropped
};

std::string Expected(const KeyRow& row) {
    // Built as bytes, not codes, because the decoder delivers the PC's byte stream: two keys may
    // come to three bytes when one of them is extended.
    std::string bytes;
    for (uint16_t code : row.keys) bytes += PcBytes({code});
    return bytes;
}

// A complete key decodes at once, with nothing left waiting.
void ExpectDecodedAtOnce(const std::vector<KeyRow>& rows) {
    for (const KeyRow& row : rows) {
        // A new decoder for each row keeps a half-read sequence of one row from changing the next.
        // The wait of -1 means that nothing is pending; a key that is right but leaves bytes
        // behind fails here.
        KeyDecoder decoder;
        EXPECT_EQ(FeedOnce(row.input, decoder), Expected(row)) << row.what;
        EXPECT_EQ(KeyDecoderWaitMicros(decoder, 0), -1) << row.what << ": bytes left pending";
    }
}

// CR and LF are kept apart, as they are two different keys to the program, while DEL and BS both
// mean Backspace. A typed 0 becomes a blank, because in the byte stream a 0 announces an extended
// key and would swallow the byte after it.
TEST(KeyDecoder, OrdinaryKeysAreTheirPcCodes) {
    ExpectDecodedAtOnce({
        {"letter", "a", {'a'}},
        {"capital", "Z", {'Z'}},
        {"digit", "5", {'5'}},
        {"space", " ", {' '}},
        {"call signs", "OK1ABC/P", {'O', 'K', '1', 'A', 'B', 'C', '/', 'P'}},
        {"plus ends the NRR", "+", {'+'}},
        {"Enter is CR", "\r", {keyEnter}},
        {"Ctrl-J is Ctrl-Enter", "\n", {keyCtrlEnter}},
        {"Tab", "\t", {keyTab}},
        {"Backspace as DEL", "\x7f", {keyBackspace}},
        {"Backspace as BS", "\x08", {keyBackspace}},
        {"Ctrl-A", "\x01", {0x01}},
        {"Ctrl-D", "\x04", {keyCtrlD}},
        {"Ctrl-L", "\x0c", {keyCtrlL}},
        {"Ctrl-N", "\x0e", {keyCtrlN}},
        {"Ctrl-P", "\x10", {keyCtrlP}},
        {"Ctrl-S", "\x13", {keyCtrlS}},
        {"Ctrl-Z", "\x1a", {0x1A}},
        {"Ctrl-backslash", "\x1c", {0x1C}},
        {"Ctrl-Space never gives a bare 0", "\0"sv, {' '}},
    });
}

// Three shapes occur: ESC [ and a letter, ESC O and a letter, and ESC [ number ~. The numbers have
// gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23, so they can't be computed by adding to
// F5. The keypad letters after ESC O are the character plus 40h: k is 6Bh and gives 2Bh, the plus,
// and M is 4Dh and gives 0Dh, Enter.
TEST(KeyDecoder, XtermVteAndKonsoleSequences) {
    ExpectDecodedAtOnce({
        {"Up", "\x1b[A", {keyUp}},
        {"Down", "\x1b[B", {keyDown}},
        {"Right", "\x1b[C", {keyRight}},
        {"Left", "\x1b[D", {keyLeft}},
        {"Up, cursor keys in application mode", "\x1bOA", {keyUp}},
        {"Down, application mode", "\x1bOB", {keyDown}},
        {"Right, application mode", "\x1bOC", {keyRight}},
        {"Left, application mode", "\x1bOD", {keyLeft}},
        {"Home", "\x1b[H", {keyHome}},
        {"End", "\x1b[F", {keyEnd}},
        {"Home, application mode", "\x1bOH", {keyHome}},
        {"End, application mode", "\x1bOF", {keyEnd}},
        {"Ins", "\x1b[2~", {keyIns}},
        {"Del", "\x1b[3~", {keyDel}},
        {"PgUp", "\x1b[5~", {keyPgUp}},
        {"PgDn", "\x1b[6~", {keyPgDn}},
        {"F1", "\x1bOP", {keyF1}},
        {"F2", "\x1bOQ", {keyF2}},
        {"F3", "\x1bOR", {keyF3}},
        {"F4", "\x1bOS", {keyF4}},
        {"F5", "\x1b[15~", {keyF5}},
        {"F6", "\x1b[17~", {keyF6}},
        {"F7", "\x1b[18~", {keyF7}},
        {"F8", "\x1b[19~", {keyF8}},
        {"F9", "\x1b[20~", {keyF9}},
        {"F10", "\x1b[21~", {keyF10}},
        {"F11", "\x1b[23~", {keyF11}},
        {"F12", "\x1b[24~", {keyF12}},
        {"Shift-Tab", "\x1b[Z", {Extended(0x0F)}},
        {"keypad Enter, application keypad", "\x1bOM", {keyEnter}},
        {"keypad plus, application keypad", "\x1bOk", {'+'}},
        {"keypad minus", "\x1bOm", {'-'}},
        {"keypad slash", "\x1bOo", {'/'}},
        {"keypad 1", "\x1bOq", {'1'}},
        {"keypad 0", "\x1bOp", {'0'}},
        {"Ctrl-Backspace (VTE sends BS)", "\x08", {keyBackspace}},
    });
}

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5 is Ctrl, 6
// is Ctrl with Shift, and 9 is Meta, taken as Alt. Ctrl and Alt each win over Shift, but both
// together (7) give no key at all. Shift on a cursor key is dropped, whereas on a function key it
// selects another code. In the form 27;5;13~ the modifier comes second and the character code
// third, here Ctrl with CR.
TEST(KeyDecoder, ModifierParameters) {
    ExpectDecodedAtOnce({
        {"Shift-F1", "\x1b[1;2P", {keyShiftF1}},
        {"Shift-F2", "\x1b[1;2Q", {Extended(0x55)}},
        {"Shift-F3", "\x1b[1;2R", {Extended(0x56)}},
        {"Shift-F4", "\x1b[1;2S", {Extended(0x57)}},
        {"Shift-F5", "\x1b[15;2~", {Extended(0x58)}},
        {"Shift-F9", "\x1b[20;2~", {Extended(0x5C)}},
        {"Shift-F10", "\x1b[21;2~", {keyShiftF10}},
        {"Shift-F11", "\x1b[23;2~", {keyShiftF11}},
        {"Shift-F12", "\x1b[24;2~", {keyShiftF12}},
        {"Ctrl-F1", "\x1b[1;5P", {keyCtrlF1}},
        {"Ctrl-F2", "\x1b[1;5Q", {keyCtrlF2}},
        {"Ctrl-F3", "\x1b[1;5R", {keyCtrlF3}},
        {"Ctrl-F4", "\x1b[1;5S", {keyCtrlF4}},
        {"Ctrl-F10", "\x1b[21;5~", {keyCtrlF10}},
        {"Alt-F1", "\x1b[1;3P", {keyAltF1}},
        {"Alt-F2", "\x1b[1;3Q", {keyAltF2}},
        {"Alt-F3", "\x1b[1;3R", {keyAltF3}},
        {"Alt-F4", "\x1b[1;3S", {keyAltF4}},
        {"Alt-F8", "\x1b[19;3~", {keyAltF8}},
        {"Alt-F10", "\x1b[21;3~", {keyAltF10}},
        {"Ctrl-Left", "\x1b[1;5D", {keyCtrlLeft}},
        {"Ctrl-Right", "\x1b[1;5C", {keyCtrlRight}},
        {"Ctrl-Home", "\x1b[1;5H", {keyCtrlHome}},
        {"Ctrl-End", "\x1b[1;5F", {keyCtrlEnd}},
        {"Ctrl-PgUp", "\x1b[5;5~", {keyCtrlPgUp}},
        {"Ctrl-PgDn", "\x1b[6;5~", {keyCtrlPgDn}},
        {"Ctrl-Up", "\x1b[1;5A", {Extended(0x8D)}},
        {"Ctrl-Down", "\x1b[1;5B", {Extended(0x91)}},
        {"Ctrl-Ins", "\x1b[2;5~", {Extended(0x92)}},
        {"Ctrl-Del", "\x1b[3;5~", {Extended(0x93)}},
        {"Alt-Up", "\x1b[1;3A", {Extended(0x98)}},
        {"Alt-Down", "\x1b[1;3B", {Extended(0xA0)}},
        {"Alt-Left", "\x1b[1;3D", {Extended(0x9B)}},
        {"Alt-Right", "\x1b[1;3C", {Extended(0x9D)}},
        {"Alt-Home", "\x1b[1;3H", {Extended(0x97)}},
        {"Alt-End", "\x1b[1;3F", {Extended(0x9F)}},
        {"Alt-PgUp", "\x1b[5;3~", {Extended(0x99)}},
        {"Alt-PgDn", "\x1b[6;3~", {Extended(0xA1)}},
        {"Alt-Ins", "\x1b[2;3~", {Extended(0xA2)}},
        {"Alt-Del", "\x1b[3;3~", {keyAltDel}},
        {"Shift-Up is Up, as on the PC", "\x1b[1;2A", {keyUp}},
        {"Shift-Home is Home", "\x1b[1;2H", {keyHome}},
        {"Shift-Del is Del", "\x1b[3;2~", {keyDel}},
        {"Ctrl-Shift-Left: Ctrl wins over Shift", "\x1b[1;6D", {keyCtrlLeft}},
        {"Ctrl-Shift-F1", "\x1b[1;6P", {keyCtrlF1}},
        {"Shift-Alt-Del: Alt wins", "\x1b[3;4~", {keyAltDel}},
        {"Meta-F1 counts as Alt", "\x1b[1;9P", {keyAltF1}},
        {"Ctrl-Alt-Del has no PC key", "\x1b[3;7~", {}},
        {"Ctrl-Alt-Left has no PC key", "\x1b[1;7D", {}},
        {"Shift-F1, older xterm and konsole", "\x1bO2P", {keyShiftF1}},
        {"Shift-F3, older xterm and konsole", "\x1bO2R", {Extended(0x56)}},
        {"Ctrl-F1, older konsole", "\x1bO5P", {keyCtrlF1}},
        {"Alt-F2, older konsole", "\x1bO3Q", {keyAltF2}},
        {"Ctrl-Left, modifier on ESC O", "\x1bO5D", {keyCtrlLeft}},
        {"Ctrl-Home, ESC [ 1 ; 5 ~ form", "\x1b[1;5~", {keyCtrlHome}},
        {"Ctrl-Enter, xterm modifyOtherKeys", "\x1b[27;5;13~", {keyCtrlEnter}},
        {"Alt-X, xterm modifyOtherKeys", "\x1b[27;3;120~", {keyAltX}},
        {"Shift-Tab, xterm modifyOtherKeys", "\x1b[27;2;9~", {Extended(0x0F)}},
    });
}

TEST(KeyDecoder, TmuxAndScreenSequences) {
    // As tmux 3.3 and screen 4.9 pass them to the program (TERM=tmux-256color / screen).
    ExpectDecodedAtOnce({
        {"Home", "\x1b[1~", {keyHome}},
        {"End", "\x1b[4~", {keyEnd}},
        {"F1", "\x1bOP", {keyF1}},
        {"F4", "\x1bOS", {keyF4}},
        {"F5", "\x1b[15~", {keyF5}},
        {"Shift-F1", "\x1b[1;2P", {keyShiftF1}},
        {"Shift-F12", "\x1b[24;2~", {keyShiftF12}},
        {"Ctrl-F1", "\x1b[1;5P", {keyCtrlF1}},
        {"Alt-F1", "\x1b[1;3P", {keyAltF1}},
        {"Ctrl-Left", "\x1b[1;5D", {keyCtrlLeft}},
        {"Ctrl-Home", "\x1b[1;5H", {keyCtrlHome}},
        {"Ctrl-End", "\x1b[1;5F", {keyCtrlEnd}},
        {"Ctrl-PgUp", "\x1b[5;5~", {keyCtrlPgUp}},
        {"Alt-Del", "\x1b[3;3~", {keyAltDel}},
        {"Alt-x", "\x1bx", {keyAltX}},
        {"Alt-1", "\x1b" "1", {keyAlt1}},
        {"Back tab", "\x1b[Z", {Extended(0x0F)}},
        {"F1 in VT220 numbering (screen in rxvt)", "\x1b[11~", {keyF1}},
        {"Ctrl-Enter, tmux extended keys", "\x1b[13;5u", {keyCtrlEnter}},
        {"Shift-Tab, tmux extended keys", "\x1b[9;2u", {Extended(0x0F)}},
        {"Alt-x, CSI u", "\x1b[120;3u", {keyAltX}},
        {"Shift-a, CSI u", "\x1b[97;2u", {'A'}},
        {"Ctrl-a, CSI u", "\x1b[97;5u", {0x01}},
        {"Ctrl-1 has no PC key", "\x1b[49;5u", {}},
        {"keypad Enter outside keypad mode (tmux)", "\n", {keyCtrlEnter}},
    });
}

// F1 to F5 come as ESC [ [ and a letter, so the second bracket must not be taken as the end of the
// sequence. The shifted function keys have numbers of their own from 25 on, again with gaps (27
// and 30 are not used here). Number 25 already means Shift-F3; with the modifier 5 added, Ctrl
// wins and it becomes Ctrl-F3. ESC followed by a tab is the back tab, not Alt-Tab.
TEST(KeyDecoder, LinuxConsoleSequences) {
    ExpectDecodedAtOnce({
        {"F1", "\x1b[[A", {keyF1}},
        {"F2", "\x1b[[B", {keyF2}},
        {"F3", "\x1b[[C", {keyF3}},
        {"F4", "\x1b[[D", {keyF4}},
        {"F5", "\x1b[[E", {keyF5}},
        {"F6", "\x1b[17~", {keyF6}},
        {"F10", "\x1b[21~", {keyF10}},
        {"F11", "\x1b[23~", {keyF11}},
        {"F12", "\x1b[24~", {keyF12}},
        {"Home", "\x1b[1~", {keyHome}},
        {"End", "\x1b[4~", {keyEnd}},
        {"Shift-F3", "\x1b[25~", {Extended(0x56)}},
        {"Shift-F4", "\x1b[26~", {Extended(0x57)}},
        {"Shift-F5", "\x1b[28~", {Extended(0x58)}},
        {"Shift-F6", "\x1b[29~", {Extended(0x59)}},
        {"Shift-F7", "\x1b[31~", {Extended(0x5A)}},
        {"Shift-F8", "\x1b[32~", {Extended(0x5B)}},
        {"Shift-F9", "\x1b[33~", {Extended(0x5C)}},
        {"Shift-F10", "\x1b[34~", {keyShiftF10}},
        {"Ctrl-Shift-F3 in the VT220 numbering", "\x1b[25;5~", {keyCtrlF3}},
        {"back tab", "\x1b\t", {Extended(0x0F)}},
        {"Alt-x", "\x1bx", {keyAltX}},
    });
}

// Here the last byte carries the modifier: ~ for none, $ for Shift, ^ for Ctrl and @ for both. The
// $ therefore has to end a sequence with a number, although in standard control sequences it is no
// final byte. Small letters mark modified arrows, after ESC O with Ctrl and after ESC [ with
// Shift, and the latter fall back to the plain arrow. An extra ESC in front means Alt.
TEST(KeyDecoder, RxvtSequences) {
    ExpectDecodedAtOnce({
        {"Home", "\x1b[7~", {keyHome}},
        {"End", "\x1b[8~", {keyEnd}},
        {"F1", "\x1b[11~", {keyF1}},
        {"F2", "\x1b[12~", {keyF2}},
        {"F3", "\x1b[13~", {keyF3}},
        {"F4", "\x1b[14~", {keyF4}},
        {"Shift-F3", "\x1b[25~", {Extended(0x56)}},
        {"Shift-F11", "\x1b[23$", {keyShiftF11}},
        {"Shift-F12", "\x1b[24$", {keyShiftF12}},
        {"Ctrl-F1", "\x1b[11^", {keyCtrlF1}},
        {"Ctrl-F4", "\x1b[14^", {keyCtrlF4}},
        {"Ctrl-F10", "\x1b[21^", {keyCtrlF10}},
        {"Ctrl-Home", "\x1b[7^", {keyCtrlHome}},
        {"Ctrl-End", "\x1b[8^", {keyCtrlEnd}},
        {"Ctrl-PgUp", "\x1b[5^", {keyCtrlPgUp}},
        {"Ctrl-PgDn", "\x1b[6^", {keyCtrlPgDn}},
        {"Ctrl-Del", "\x1b[3^", {Extended(0x93)}},
        {"Ctrl-Shift-F1 is taken as Ctrl-F1", "\x1b[11@", {keyCtrlF1}},
        {"Ctrl-Left", "\x1bOd", {keyCtrlLeft}},
        {"Ctrl-Right", "\x1bOc", {keyCtrlRight}},
        {"Ctrl-Up", "\x1bOa", {Extended(0x8D)}},
        {"Ctrl-Down", "\x1bOb", {Extended(0x91)}},
        {"Shift-Left", "\x1b[d", {keyLeft}},
        {"Shift-Up", "\x1b[a", {keyUp}},
        {"Shift-Home", "\x1b[7$", {keyHome}},
        {"Alt-F1", "\x1b\x1b[11~", {keyAltF1}},
        {"Alt-F2", "\x1b\x1b[12~", {keyAltF2}},
        {"Alt-Del", "\x1b\x1b[3~", {keyAltDel}},
        {"Alt-Up", "\x1b\x1b[A", {Extended(0x98)}},
    });
}

// Where the next character is a hex digit the literal is split, as in "\x1b" "e", because \x takes
// in every hex digit that follows. On a Czech keyboard the digit row types other characters
// unshifted, so after ESC the plus means Alt-1 and e acute means Alt-0. After ESC such a character
// stands for its key and not for its own code, while a umlaut, which has no such key, is dropped
// together with its ESC.
TEST(KeyDecoder, AltAsAnEscPrefix) {
    ExpectDecodedAtOnce({
        {"Alt-Q", "\x1bq", {keyAltQ}}, {"Alt-W", "\x1bw", {keyAltW}},
        {"Alt-E", "\x1b" "e", {keyAltE}}, {"Alt-R", "\x1br", {keyAltR}},
        {"Alt-T", "\x1bt", {keyAltT}}, {"Alt-Y", "\x1by", {keyAltY}},
        {"Alt-U", "\x1bu", {keyAltU}}, {"Alt-I", "\x1bi", {keyAltI}},
        {"Alt-O", "\x1bo", {keyAltO}}, {"Alt-P", "\x1bp", {keyAltP}},
        {"Alt-A", "\x1b" "a", {keyAltA}}, {"Alt-S", "\x1bs", {keyAltS}},
        {"Alt-D", "\x1b" "d", {keyAltD}}, {"Alt-F", "\x1b" "f", {keyAltF}},
        {"Alt-G", "\x1bg", {keyAltG}}, {"Alt-H", "\x1bh", {keyAltH}},
        {"Alt-J", "\x1bj", {keyAltJ}}, {"Alt-K", "\x1bk", {keyAltK}},
        {"Alt-L", "\x1bl", {keyAltL}}, {"Alt-Z", "\x1bz", {keyAltZ}},
        {"Alt-X", "\x1bx", {keyAltX}}, {"Alt-C", "\x1b" "c", {keyAltC}},
        {"Alt-V", "\x1bv", {keyAltV}}, {"Alt-B", "\x1b" "b", {keyAltB}},
        {"Alt-N", "\x1bn", {keyAltN}}, {"Alt-M", "\x1bm", {keyAltM}},
        {"Alt-1", "\x1b" "1", {keyAlt1}},
        {"Alt-5", "\x1b" "5", {Extended(0x7C)}},
        {"Alt-0", "\x1b" "0", {keyAlt0}},
        {"Alt-1 on a Czech or Slovak keyboard", "\x1b+", {keyAlt1}},
        {"Alt-2 on a Czech keyboard", "\x1b\xc4\x9b", {Extended(0x79)}},
        {"Alt-0 on a Czech keyboard", "\x1b\xc3\xa9", {keyAlt0}},
        {"Alt-minus", "\x1b-", {Extended(0x82)}},
        {"Alt-Enter", "\x1b\r", {Extended(0x1C)}},
        {"Alt-Backspace", "\x1b\x7f", {Extended(0x0E)}},
        {"Alt with a whole sequence: Alt-Del", "\x1b\x1b[3~", {keyAltDel}},
        {"Alt with ESC O: Alt-F1", "\x1b\x1bOP", {keyAltF1}},
        {"Alt with Ctrl-Left: no PC key", "\x1b\x1b[1;5D", {}},
        {"Ctrl-Alt-X: no PC key", "\x1b\x18", {}},
        {"Alt with a letter the PC lacks", "\x1b\xc3\xa4", {}},
    });
}

// A character outside the code page is dropped whole, so none of its bytes turns into a key. The
// smiley does have a byte in the table, 01h, but it is dropped too, since that byte would act as
// Ctrl-A. Overlong forms and surrogates give nothing: C0 80 would otherwise decode to a bare 0.
// After a broken lead byte the next ordinary character must survive, as in C3h followed by A.
TEST(KeyDecoder, Utf8LettersBecomeCodePage437) {
    ExpectDecodedAtOnce({
        {"a umlaut", "\xc3\xa4", {0x84}},
        {"o umlaut", "\xc3\xb6", {0x94}},
        {"u umlaut", "\xc3\xbc", {0x81}},
        {"A umlaut", "\xc3\x84", {0x8E}},
        {"O umlaut", "\xc3\x96", {0x99}},
        {"U umlaut", "\xc3\x9c", {0x9A}},
        {"sharp s", "\xc3\x9f", {0xE1}},
        {"e acute", "\xc3\xa9", {0x82}},
        {"a acute", "\xc3\xa1", {0xA0}},
        {"n tilde", "\xc3\xb1", {0xA4}},
        {"pound", "\xc2\xa3", {0x9C}},
        {"degree", "\xc2\xb0", {0xF8}},
        {"a word", "F\xc3\xbcr", {'F', 0x81, 'r'}},
        {"euro: not in the code page", "\xe2\x82\xac", {}},
        {"e caron: not in the code page", "\xc4\x9b", {}},
        {"CJK: not in the code page", "\xe6\x97\xa5", {}},
        {"smiley would be Ctrl-A", "\xe2\x98\xba", {}},
        {"a four-byte character", "\xf0\x9f\x93\xbb", {}},
        {"stray continuation byte", "\x80", {}},
        {"invalid byte inside a run", "\xff" "a", {'a'}},
        {"eighth-bit bytes inside a run", "\xf8\xf8" "a", {'a'}},
        {"overlong NUL", "\xc0\x80", {}},
        {"overlong slash", "\xe0\x80\xaf", {}},
        {"surrogate half", "\xed\xa0\x80", {}},
        {"broken lead byte keeps the next key", "\xc3" "A", {'A'}},
    });
}

// An ESC inside an unfinished sequence drops the old one and starts afresh, and a CR inside one is
// still delivered as Enter, so a damaged sequence doesn't cost the key after it. The paste markers
// give no keys themselves.
TEST(KeyDecoder, SeveralKeysInOneRead) {
    ExpectDecodedAtOnce({
        {"typing and Enter", "ok1abc\r", {'o', 'k', '1', 'a', 'b', 'c', keyEnter}},
        {"sequences back to back", "\x1bOP\x1b[1;5D\x1b[[E" "A", {keyF1, keyCtrlLeft, keyF5, 'A'}},
        {"key repeat", "\x1b[B\x1b[B\x1b[B", {keyDown, keyDown, keyDown}},
        {"a sequence cut off by the next", "\x1b[1;\x1b[A", {keyUp}},
        {"a sequence cut off by Enter", "\x1b[1;5\r", {keyEnter}},
        {"bracketed paste markers", "\x1b[200~OK1ABC\x1b[201~", {'O', 'K', '1', 'A', 'B', 'C'}},
    });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const std::string_view unknown[] = {
        "\x1b[99~",     "\x1b[?1;2c",   "\x1b[I",       "\x1b[O",       "\x1b[E",
        "\x1bOE",       "\x1b[G",       "\x1b[1;99A",   "\x1b[24;80R",  "\x1b[1;2;3;4;5~",
        "\x1b[<0;5;7M", "\x1b[[Z",      "\x1b[2;5u",    "\x1b[57399u",  "\x1bO$",
    };
    for (std::string_view input : unknown) {
        KeyDecoder decoder;
        std::string bytes(input);
        // The extra letter checks the length of what is dropped. If too little were consumed, the
        // tail of the sequence would be typed before it; if too much, the letter itself would be
        // missing.
        bytes += "a";
        // The message leaves out the leading ESC, so that a failure report doesn't send the
        // sequence to the terminal it is printed on.
        EXPECT_EQ(FeedOnce(bytes, decoder), "a") << bytes.substr(1);
        EXPECT_EQ(KeyDecoderWaitMicros(decoder, 0), -1);
    }
}

TEST(KeyDecoder, RunawaySequenceIsDroppedWithoutPiling) {
    KeyDecoder decoder;
    // One hundred digits are far more than a real key sends. The sequence is given up but still
    // swallowed up to its final ~, so only the x is typed. The same decoder goes on below, which
    // shows that it has recovered.
    EXPECT_EQ(FeedOnce("\x1b[" + std::string(100, '1') + "~x", decoder), "x");
    // Ends without a final byte, so the decoder has to remember between reads that it is still
    // dropping.
    EXPECT_EQ(FeedOnce("\x1b[" + std::string(40, ';'), decoder), "");
    // Its rest in the next read is no typing either, up to its final byte.
    EXPECT_EQ(FeedOnce("12;34~x", decoder), "x");
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 0), -1);
}

TEST(KeyDecoder, EscAloneIsReportedAfterTheWait) {
    KeyDecoder decoder;
    std::string out;
    FeedKeyBytes(decoder, "\x1b", 1'000, out);
    EXPECT_EQ(out, "");
    // The wait is told as the time left, not as a point in time: the full wait at the moment of
    // the key press, 10,000 less after 10,000 microseconds, and 0 rather than a negative number
    // once it is over. Asking changes nothing; the Esc is still pending for the flushes below,
    // even after the question for 90,000.
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 1'000), escapeWaitMicros);
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 11'000), escapeWaitMicros - 10'000);
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 90'000), 0);
    // One microsecond before the end of the wait the flush must do nothing, and at the exact end
    // it must deliver. This fixes the limit as inclusive.
    FlushKeyDecoder(decoder, 1'000 + escapeWaitMicros - 1, out);
    EXPECT_EQ(out, "");
    FlushKeyDecoder(decoder, 1'000 + escapeWaitMicros, out);
    EXPECT_EQ(out, PcBytes({keyEsc}));
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 30'000), -1);
    // A further flush finds nothing pending, so the Esc is not delivered twice.
    FlushKeyDecoder(decoder, 90'000, out);
    EXPECT_EQ(out, PcBytes({keyEsc}));
}

TEST(KeyDecoder, NothingPendingAfterCompleteKeys) {
    KeyDecoder decoder;
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 0), -1);
    FeedOnce("x\x1b[A", decoder);
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 0), -1);
}

TEST(KeyDecoder, UnfinishedInputResolvedByTheFlush) {
    // Each input is also the beginning of something longer, so only the pause can decide. ESC [ is
    // Alt-[ if nothing follows, and ESC P, X, ], ^ and _ open strings but are Alt keys on their
    // own. A sequence that already has parameters can't be a key press and gives nothing. A lone
    // byte from 80h up is read as Alt with its top bit removed: F8h less 80h is 78h, the letter x,
    // and FFh gives 7Fh, Backspace.
    const KeyRow rows[] = {
        {"two Esc presses in one read", "\x1b\x1b", {keyEsc, keyEsc}},
        {"text then Esc", "ab\x1b", {'a', 'b', keyEsc}},
        {"Alt-[", "\x1b[", {Extended(0x1A)}},
        {"Alt-Shift-O", "\x1bO", {keyAltO}},
        {"unfinished sequence", "\x1b[1;5", {}},
        {"unfinished Linux console key", "\x1b[[", {}},
        {"unfinished Alt sequence", "\x1b\x1b[3", {}},
        {"unfinished UTF-8", "\xe2\x82", {}},
        {"Alt-Shift-X is Alt-X", "\x1bX", {keyAltX}},
        {"Alt-Shift-P is Alt-P", "\x1bP", {keyAltP}},
        {"Alt-]", "\x1b]", {Extended(0x1B)}},
        {"Alt-_ is Alt-minus", "\x1b_", {Extended(0x82)}},
        {"Alt-^ is Alt-6", "\x1b^", {Extended(0x7D)}},
        {"eighth-bit Alt-x (F8h)", "\xf8", {keyAltX}},
        {"eighth-bit Alt-a (E1h, a UTF-8 lead byte alone)", "\xe1", {keyAltA}},
        {"eighth-bit Alt-c (C3h alone)", "\xc3", {keyAltC}},
        {"eighth-bit Alt-1 (B1h)", "\xb1", {keyAlt1}},
        {"eighth-bit Alt-Backspace (FFh)", "\xff", {Extended(0x0E)}},
        {"8-bit CSI alone", "\x9b", {}},
    };
    for (const KeyRow& row : rows) {
        KeyDecoder decoder;
        const std::string early = FeedOnce(row.input, decoder);
        // Something must still be waiting, or the decoder would have decided too early and a slow
        // second read would be misread.
        EXPECT_NE(KeyDecoderWaitMicros(decoder, 0), -1) << row.what << ": nothing left waiting";
        // Whatever came out before the flush must be the start of the full answer: for "ab" and an
        // ESC the two letters arrive at once and only the Esc is held back.
        EXPECT_EQ(early, Expected(row).substr(0, early.size())) << row.what;
        // Runs the input again through a decoder of its own, so the read above has no influence on
        // this result.
        EXPECT_EQ(DecodeAndFlush(row.input), Expected(row)) << row.what;
    }
}

TEST(KeyDecoder, EscThenKeyWithinTheWaitIsAlt) {
    KeyDecoder decoder;
    std::string out;
    FeedKeyBytes(decoder, "\x1b", 0, out);
    // The last microsecond at which the two bytes still belong together. The test below uses the
    // next one, where they are two keys.
    FeedKeyBytes(decoder, "x", escapeWaitMicros - 1, out);
    EXPECT_EQ(out, PcBytes({keyAltX}));
}

TEST(KeyDecoder, EscThenKeyAfterTheWaitAreTwoKeysEvenUnflushed) {
    KeyDecoder decoder;
    std::string out;
    FeedKeyBytes(decoder, "\x1b", 0, out);
    // No flush is called here. The feed itself has to settle an overdue Esc before it looks at the
    // new bytes, or a late reader would turn Esc and x into Alt-X.
    FeedKeyBytes(decoder, "x", escapeWaitMicros, out);
    EXPECT_EQ(out, PcBytes({keyEsc, 'x'}));
    out.clear();
    FeedKeyBytes(decoder, "\x1b", 100'000, out);
    // ESC ESC [ A in one go would be Alt-Up. With 100,000 microseconds between them the first ESC
    // is a key of its own and the rest a plain Up.
    FeedKeyBytes(decoder, "\x1b[A", 200'000, out);
    EXPECT_EQ(out, PcBytes({keyEsc, keyUp}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
    const KeyRow rows[] = {
        {"Ctrl-Left", "\x1b[1;5D", {keyCtrlLeft}},
        {"Shift-F5", "\x1b[15;2~", {Extended(0x58)}},
        {"rxvt Alt-Del", "\x1b\x1b[3~", {keyAltDel}},
        {"Linux console F1", "\x1b[[A", {keyF1}},
        {"konsole Shift-F1", "\x1bO2P", {keyShiftF1}},
        {"CSI u Ctrl-Enter", "\x1b[13;5u", {keyCtrlEnter}},
        {"Alt-X", "\x1bx", {keyAltX}},
        {"sharp s", "\xc3\x9f", {0xE1}},
        {"euro sign, dropped", "\xe2\x82\xac", {}},
    };
    for (const KeyRow& row : rows) {
        // Tries each place between two bytes: the six bytes of Ctrl-Left are cut after 1, 2, 3, 4
        // and 5. That includes cuts where the first part would be a key if nothing followed, such
        // as ESC [ or the lone C3h of sharp s.
        for (size_t cut = 1; cut < row.input.size(); ++cut) {
            KeyDecoder decoder;
            std::string out;
            FeedKeyBytes(decoder, row.input.substr(0, cut), 0, out);
            // Arrives just before the wait ends, the latest moment at which the two parts must
            // still be joined. Nothing is flushed, so the key has to come out of this feed.
            FeedKeyBytes(decoder, row.input.substr(cut), escapeWaitMicros - 1, out);
            EXPECT_EQ(out, Expected(row)) << row.what << " cut after " << cut;
            EXPECT_EQ(KeyDecoderWaitMicros(decoder, escapeWaitMicros), -1) << row.what;
        }
    }
}

TEST(KeyDecoder, WaitCountsFromTheFirstByteOfTheSequence) {
    KeyDecoder decoder;
    std::string out;
    FeedKeyBytes(decoder, "\x1b[1", 0, out);
    FeedKeyBytes(decoder, ";5", 20'000, out);
    // The second part does not start the wait again: of the time counted from 0, 20,000
    // microseconds are gone. The strings and pastes further down count differently, from the
    // latest input.
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 20'000), escapeWaitMicros - 20'000);
    // A new sequence after a finished one waits from its own start.
    FeedKeyBytes(decoder, "D\x1b", 22'000, out);
    EXPECT_EQ(out, PcBytes({keyCtrlLeft}));
    EXPECT_EQ(KeyDecoderWaitMicros(decoder, 22'000), escapeWaitMicros);
}

// Strings and reports that are not keys: each is consumed whole and the key after it
// (an "a") is the only key that arrives.
TEST(KeyDecoder, StringsAndReportsAreConsumedWhole) {
    // An OSC string ends at BEL or at ST (ESC \, or 9Ch), the other kinds of string only at ST,
    // and a CR inside is no Enter. 9Ch counts as ST only where it isn't part of a UTF-8 character:
    // the capital U umlaut is C3 9C and must not end a title. The old mouse report is ESC [ M and
    // three more bytes of any value, so letters in it are no typing. The trailing "a" again shows
    // that neither too much nor too little was consumed.
    ExpectDecodedAtOnce({
        {"OSC ended by BEL", "\x1b]0;title\x07" "a", {'a'}},
        {"OSC ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\a", {'a'}},
        {"DCS", "\x1bP1$r0m\x1b\\a", {'a'}},
        {"DCS is not ended by BEL", "\x1bPab\x07" "cd\r\x1b\\a", {'a'}},
        {"APC", "\x1b_Gi=1;OK\x1b\\a", {'a'}},
        {"PM", "\x1b^private OK1ABC\r\x1b\\a", {'a'}},
        {"SOS", "\x1bXOK1ABC 599 001\r\x1b\\a", {'a'}},
        {"UTF-8 text with a 9Ch byte stays inside the string", "\x1b]2;\xc3\x9c" "ber\x07" "a", {'a'}},
        {"another ESC cancels the string", "\x1b]0;ti\x1b[A" "a", {keyUp, 'a'}},
        {"8-bit OSC", "\x9d" "0;title\x07" "a", {'a'}},
        {"8-bit DCS ended by the 8-bit ST", "\x90" "q#0\r\x9c" "a", {'a'}},
        {"8-bit APC ended by ESC \\", "\x9f" "Gi=1\x1b\\a", {'a'}},
        {"X10 mouse report", "\x1b[M !!a", {'a'}},
        {"X10 mouse report of letters", "\x1b[MOK1a", {'a'}},
        {"X10 mouse report with raw bytes from 80h up", "\x1b[M\xc7\x96\xd0" "a", {'a'}},
        {"an X10 report cut short leaves the next string whole", "\x1b[M\x9b\xd4\x8b\x1b_\r+\r\x1b\\a", {'a'}},
        {"SGR mouse report", "\x1b[<0;5;7Ma", {'a'}},
        {"urxvt mouse report", "\x1b[32;10;5Ma", {'a'}},
        {"focus in", "\x1b[Ia", {'a'}},
        {"cursor position report", "\x1b[24;80Ra", {'a'}},
        {"device attributes", "\x1b[?64;1;2c" "a", {'a'}},
        {"a stray end of paste", "\x1b[201~a", {'a'}},
        {"stray 8-bit ST", "\x9c" "a", {'a'}},
        {"8-bit CSI Up", "\x9b" "A", {keyUp}},
        {"8-bit CSI Ctrl-Left", "\x9b" "1;5D", {keyCtrlLeft}},
        {"8-bit CSI F5", "\x9b" "15~", {keyF5}},
        {"8-bit SS3 F1", "\x8f" "P", {keyF1}},
        {"8-bit CSI report", "\x9b" "24;80R" "a", {'a'}},
        // Typed nothing but reports: no call, no number, three Enters for an empty field.
        {"escape-only input that once logged OK1ABC/123",
         "\x1b[MOK1 \x1b[MABC \x1bOM \x1bOM \x1bOM \x1b]123\x07 \x1bOM",
         {' ', ' ', keyEnter, ' ', keyEnter, ' ', keyEnter, ' ', ' ', keyEnter}},
    });
}

// A bracketed paste types at most its first word and never a control or a "+".
TEST(KeyDecoder, APasteTypesItsFirstWordOnly) {
    const std::string prose = "CQ CQ de OK1ABC\r\nOK1ABC 599 001\r\n";
    // A text far longer than a word: 152 copies of 33 bytes make 5,016 characters, of which only
    // the first two, up to the first blank, may come through.
    std::string longProse;
    while (longProse.size() < 5000) longProse += prose;
    // Blanks, line ends and other controls before the word are skipped, and the first one after it
    // ends the word. That is why ESC O M types the letters O and M, with the next ESC closing the
    // word before the arrow's letters. A plus or a character missing from the code page is left
    // out without ending the word. A word with no end is cut at pasteWordLimit. The joined strings
    // are temporaries that live until this call returns, long enough for the views in the rows.
    ExpectDecodedAtOnce({
        {"a call", "\x1b[200~OK1ABC\x1b[201~", {'O', 'K', '1', 'A', 'B', 'C'}},
        {"a contact's line", "\x1b[200~OK1ABC 599 001\r\x1b[201~", {'O', 'K', '1', 'A', 'B', 'C'}},
        {"blanks and line ends before the word", "\x1b[200~\r\n\t OK1ABC\r\x1b[201~",
         {'O', 'K', '1', 'A', 'B', 'C'}},
        {"5 KB of prose", "\x1b[200~" + longProse + "\x1b[201~", {'C', 'Q'}},
        {"5,000 characters without a blank", "\x1b[200~" + std::string(5000, 'x') + "\x1b[201~",
         std::vector<uint16_t>(pasteWordLimit, 'x')},
        {"letters of the code page", "\x1b[200~Gr\xc3\xbc\xc3\x9f" "e aus\x1b[201~",
         {'G', 'r', 0x81, 0xE1, 'e'}},
        {"a letter the code page lacks is left out", "\x1b[200~D\xc4\x9bkuji\x1b[201~",
         {'D', 'k', 'u', 'j', 'i'}},
        {"a no-break space ends the word", "\x1b[200~OK1\xc2\xa0" "ABC\x1b[201~", {'O', 'K', '1'}},
        {"an escape inside is no key", "\x1b[200~\x1bOM\x1b[A\x1b[201~", {'O', 'M'}},
        {"only blanks", "\x1b[200~ \r\n \x1b[201~", {}},
        {"a \"+\" (which completes in the number field) is no key", "\x1b[200~+5+\r+ 001\x1b[201~", {'5'}},
        {"keys again after the paste", "\x1b[200~AB CD\x1b[201~\r", {'A', 'B', keyEnter}},
        {"a second paste has its own first word", "\x1b[200~AB CD\x1b[201~\x1b[200~EF\x1b[201~",
         {'A', 'B', 'E', 'F'}},
    });
}

// Strings, reports and pastes cut anywhere between two reads within the wait.
TEST(KeyDecoder, SwallowedInputSplitAcrossReads) {
    // Has a name because the row below holds only a view of it; a temporary would be gone before
    // the loop runs. Its 40 digits are too many for a key, so some cuts fall before the decoder
    // gives the sequence up and others after.
    const std::string runaway = "\x1b[" + std::string(40, '1') + "~a";
    const KeyRow rows[] = {
        {"OSC", "\x1b]0;title\x07" "a", {'a'}},
        {"DCS ended by ST", "\x1bPq#0;2\x1b\\a", {'a'}},
        {"8-bit OSC", "\x9d" "0;t\x07" "a", {'a'}},
        {"X10 mouse report", "\x1b[M \xc2\x80" "a", {'a'}},
        {"paste", "\x1b[200~OK1 \xc3\xbc\r\x1b[201~\r", {'O', 'K', '1', keyEnter}},
        {"runaway sequence", runaway, {'a'}},
    };
    for (const KeyRow& row : rows) {
        for (size_t cut = 1; cut < row.input.size(); ++cut) {
            KeyDecoder decoder;
            std::string out;
            FeedKeyBytes(decoder, row.input.substr(0, cut), 0, out);
            FeedKeyBytes(decoder, row.input.substr(cut), escapeWaitMicros - 1, out);
            // The second read comes at one microsecond before the wait ends, so even something
            // that began in it is due one microsecond before this flush. An escape or lead byte
            // wrongly left over would come out as an extra key and fail the comparison.
            FlushKeyDecoder(decoder, 2 * escapeWaitMicros, out);
            EXPECT_EQ(out, Expected(row)) << row.what << " cut after " << cut;
        }
    }
}

// A string or paste whose terminator never comes ends once the input has paused for its
// wait; until then the wait is told to the reader.
TEST(KeyDecoder, AnUnterminatedStringOrPasteEndsAfterAPause) {
    // Each case names the wait that applies to it, since strings and pastes have separate limits.
    // The paste already has a complete first word, AB, and is in its second.
    const struct {
        const char* what;
        std::string_view start;
        int64_t wait;
    } cases[] = {
        {"OSC", "\x1b]0;title", stringWaitMicros},
        {"DCS", "\x1bPq#0;2", stringWaitMicros},
        {"paste", "\x1b[200~AB CD", pasteWaitMicros},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        std::string out;
        FeedKeyBytes(decoder, c.start, 0, out);
        // More input at 10,000 puts the end off: the check below expects the whole wait again, not
        // the wait less 10,000. A long paste arriving in many reads is thus not cut off while it
        // keeps coming.
        FeedKeyBytes(decoder, ";OK1\r", 10'000, out);
        EXPECT_EQ(KeyDecoderWaitMicros(decoder, 10'000), c.wait) << c.what;
        // Comes one microsecond before the end and so moves it to 10,000 + 2 * wait - 1. The two
        // flushes below lie on either side of that moment: the first must leave the string open,
        // the second must close it.
        FeedKeyBytes(decoder, "x\r", 10'000 + c.wait - 1, out);  // still inside
        FlushKeyDecoder(decoder, 10'000 + 2 * c.wait - 2, out);
        EXPECT_NE(KeyDecoderWaitMicros(decoder, 10'000 + 2 * c.wait - 2), -1) << c.what;
        FlushKeyDecoder(decoder, 10'000 + 2 * c.wait - 1, out);
        EXPECT_EQ(KeyDecoderWaitMicros(decoder, 10'000 + 2 * c.wait - 1), -1) << c.what;
        // Now an ordinary key again. Had the string or paste stayed open, this letter would be
        // lost with the rest.
        FeedKeyBytes(decoder, "a", 10'000 + 2 * c.wait, out);
        // The paste has already typed its first word, AB. The CD, the call and the CR that
        // followed belong to the swallowed rest and must not appear.
        std::string expected = std::string_view(c.what) == "paste" ? "AB" : "";
        EXPECT_EQ(out, expected + "a") << c.what;
    }
}

// A locale that is not UTF-8: every byte from A0h up is Alt with its low seven bits, at once.
TEST(KeyDecoder, EightBitAltOutsideUtf8) {
    // The two bytes C3 A4, one letter in UTF-8, are here two keys: C3h less 80h is 43h, C, and A4h
    // less 80h is 24h, the dollar sign on the 4 key, hence Alt-4. Bytes from 80h to 9Fh stay
    // controls, so 8Dh gives nothing and 9Bh opens a sequence.
    const KeyRow rows[] = {
        {"Alt-x", "\xf8", {keyAltX}},
        {"Alt-a", "\xe1", {keyAltA}},
        {"Alt-X with Shift", "\xd8", {keyAltX}},
        {"Alt-1", "\xb1", {keyAlt1}},
        {"Alt-Enter", "\x8d", {}},  // 8Dh is an 8-bit control, not Alt
        {"UTF-8 bytes are two Alt keys", "\xc3\xa4", {keyAltC, Extended(0x7B)}},
        {"8-bit CSI", "\x9b" "A", {keyUp}},
        {"typing around it", "ok\xf8", {'o', 'k', keyAltX}},
        {"paste bytes from 80h up are left out", "\x1b[200~A\xe4" "B C\x1b[201~", {'A', 'B'}},
    };
    for (const KeyRow& row : rows) {
        KeyDecoder decoder;
        // Has to be set before the first byte is fed. The other tests leave the decoder's default,
        // under which a lone byte such as C3h would be held back as the possible start of a UTF-8
        // character.
        decoder.input = KeyInput::eightBit;
        std::string out;
        FeedKeyBytes(decoder, row.input, 0, out);
        EXPECT_EQ(out, Expected(row)) << row.what;
        // With no multi-byte characters to complete, a high byte is settled at once and leaves
        // nothing waiting.
        EXPECT_EQ(KeyDecoderWaitMicros(decoder, 0), -1) << row.what;
    }
}

// Fragments of every kind of sequence, strung together at random (fixed seed) and cut at a
// random point: the two reads within the wait must give exactly the keys of one read, and
// every 0 must carry a scan code after it.
TEST(KeyDecoder, CutAnywhereGivesTheKeysOfOneRead) {
    // Mostly pieces of sequences rather than whole keys, so that random strings often break off,
    // nest or run into each other. The 0 byte needs its sv suffix, or the piece would be empty.
    const std::string_view pieces[] = {
        "\x1b", "[", "O", "1", ";", "5", "~", "A", "P", "$", "^", "2", "\xc3", "\xa4",
        "\xe2", "\x82", "x", "\r", "\n", "u", "27", "13", "\t", "\x7f", "\0"sv,
        "]", "\x07", "\\", "M", "200", "201", "\x9b", "\x9c", "\x9d", "\xf8",
    };
    // The standard fixes the numbers this generator gives for a seed, and they are used directly
    // with %, so the round number in a failure message leads to the same input again.
    std::mt19937 random(437);
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        // One to eight pieces a round.
        const unsigned count = random() % 8 + 1;
        for (unsigned i = 0; i < count; ++i) input += pieces[random() % std::size(pieces)];
        // The input given in one read and then flushed is the yardstick; no expected keys are
        // written down for random input.
        const std::string whole = DecodeAndFlush(input);
        // Walks the bytes key by key. At a 0 the next byte must exist and not be 0, and it is then
        // skipped as part of the same key: in 00 0F 61 the walk goes from the 0 straight to 61h.
        for (size_t i = 0; i < whole.size(); ++i) {
            if (whole[i] != '\0') continue;
            ASSERT_TRUE(i + 1 < whole.size() && whole[i + 1] != '\0') << "bare 0 for round " << round;
            ++i;
        }
        // The cut may also fall at 0 or at the very end, so one of the two reads can be empty, and
        // that must change nothing.
        const size_t cut = random() % (input.size() + 1);
        KeyDecoder decoder;
        std::string split;
        FeedKeyBytes(decoder, std::string_view(input).substr(0, cut), 0, split);
        FeedKeyBytes(decoder, std::string_view(input).substr(cut), escapeWaitMicros - 1, split);
        // Late enough for an escape that arrived in the second read to be due as well, just as it
        // is in the single read that is flushed at the end of its wait.
        FlushKeyDecoder(decoder, 2 * escapeWaitMicros, split);
        ASSERT_EQ(split, whole) << "round " << round << " cut " << cut;
    }
}

}  // namespace
