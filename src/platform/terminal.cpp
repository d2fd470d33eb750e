// The terminal platform: renderer, key input and waits on a real terminal through ncursesw.
// The renderer keeps a shadow of the cells it last put on the terminal and sends only the
// runs that differ, so that the clock ticking in row 1 costs a few bytes, not a screen.
// Every terminfo string goes out through tputs, so that padding ($<5> in vt100's entry)
// is applied, never printed. The display follows the locale: UTF-8 where the locale's
// character set is UTF-8, else the terminal's own line drawing and plain characters.
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/tone.h"
#include "platform/video.h"

// The foreground waits for keys without a time limit: the tick wakes it when it has
// written the clock (ForegroundWakeFd), and the key decoder's lone Esc sets a deadline.
constexpr int waitForever = -1;
// A loop that tests for a key at every step (the log scrolled to its end, a search) puts
// the screen on the terminal at most this often: every step would flood a slow link.
constexpr int64_t pollPresentMicros = 20'000;

// Asked of the terminal at start and taken back at every way out: distinct modified keys
// (xterm's modifyOtherKeys, which tmux with extended-keys, VTE and konsole take too; the
// answer comes as CSI 27 ; m ; k ~ or CSI k ; m u) and bracketed paste.
constexpr const char* modifiedKeysOn = "\x1b[>4;1m";
constexpr const char* modifiedKeysOff = "\x1b[>4m";
constexpr const char* bracketedPasteOn = "\x1b[?2004h";
constexpr const char* bracketedPasteOff = "\x1b[?2004l";

struct TerminalState {
    bool active = false;
    SCREEN* screen = nullptr;
    FILE* out = nullptr;
    FILE* in = nullptr;
    bool ownsStreams = false;  // opened on /dev/tty by StartTerminalPlatform
    int ttyFd = -1;            // the terminal, for its size and the crash restore
    int inputFd = -1;
    int colours = 0;
    bool cursorStyles = false;
    int rows = screenRows, columns = screenColumns;
    bool tooSmall = false;
    bool noticeShown = false;
    bool redrawAll = true;
    uint64_t lastGeneration = 0;
    int lastCursorColumn = -1, lastCursorRow = -1;
    uint8_t shapeStart = 0x06, shapeEnd = 0x07;
    // What the terminal shows now, as far as the renderer knows (-1: not known).
    uint8_t shownShapeStart = 0xFF, shownShapeEnd = 0xFF;
    CursorLook shownCursor{-1, -1};
    int shownVisibility = -1;
    int shownRow = -1, shownColumn = -1;
    CellLook shownLook;
    bool lookKnown = false;
    KeyDecoder decoder;
    std::string keyBytes;  // decoded PC key bytes not read yet
    int64_t lastPresent = 0;  // MonotonicMicros of the last present
    bool utf8 = true;         // the locale's character set is UTF-8
    bool lineDrawing = false; // some glyphs come from the terminal's line-drawing set
    bool lineDrawingShown = false, lineDrawingKnown = false;
};

static TerminalState terminal;
static CellGrid shadow;
// How each code page 437 byte is shown: its text, and whether it is a character of the
// terminal's line-drawing set (between smacs and rmacs).
struct Glyph {
    std::string text;
    bool lineDrawing = false;
};
static Glyph glyphs[256];
static CellLook looks[256];      // the look of each attribute with this terminal's colours

// ---- Mappings ------------------------------------------------------------------------

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, light grey) as curses colour.
static const short cursesOfPcColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                          COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

CellLook LookOfAttribute(uint8_t attr, int colours) {
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x07;
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    if (colours >= 16) {
        look.foreground = static_cast<short>(cursesOfPcColour[foreground & 7] + (foreground & 8));
        look.background = cursesOfPcColour[background];
    } else if (colours >= 8) {
        look.foreground = cursesOfPcColour[foreground & 7];
        look.background = cursesOfPcColour[background];
        look.bold = (foreground & 8) != 0;
    } else {
        look.reverse = background != 0;
        look.bold = (foreground & 8) != 0;
    }
    return look;
}

struct NamedShape {
    uint8_t start, end;
    CursorLook look;
};

// The five shapes the system names, with DECSCUSR styles where the terminal takes them.
static const NamedShape namedShapes[] = {
    {0x20, 0x20, {0, 0}},  // hidden
    {0x06, 0x07, {1, 3}},  // normal: blinking underline
    {0x00, 0x1F, {2, 2}},  // block
    {0x1E, 0x1F, {1, 4}},  // underline
    {0x03, 0x06, {2, 6}},  // half block: bar
};

CursorLook LookOfCursorShape(uint8_t startLine, uint8_t endLine) {
    for (const NamedShape& shape : namedShapes)
        if (shape.start == startLine && shape.end == endLine) return shape.look;
    // Other shapes as the PC showed them: bit 5 of the start line hides the cursor, a start
    // at the top is a block, a start low in the cell an underline, anything else a bar.
    if (startLine & 0x20) return {0, 0};
    if (startLine <= 1) return {2, 2};
    if (startLine >= 5 && endLine - startLine <= 2) return {1, 4};
    return {2, 6};
}

bool TermOffersCursorStyles(const char* term, bool hasStyleCapability) {
    if (hasStyleCapability) return true;
    if (!term) return false;
    static const char* const knownPrefixes[] = {"xterm", "tmux",  "vte",       "gnome",  "konsole",
                                                "foot",  "kitty", "alacritty", "wezterm"};
    for (const char* prefix : knownPrefixes)
        if (std::strncmp(term, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

std::string TooSmallNotice(int columns, int rows) {
    return "VARNO needs a terminal of at least 80 x 25; this one is " + std::to_string(columns) +
           "x" + std::to_string(rows) + ". Keys typed meanwhile are not taken.";
}

// ---- Rendering ----------------------------------------------------------------------------
//
// The renderer writes its own sequences from the terminal's terminfo entry rather than
// through ncurses' refresh: a refresh ends every update by putting the terminal back to
// plain attributes, which costs more than the clock's characters themselves. The renderer
// instead remembers what the terminal shows (cursor, attributes) and sends only changes.

static int64_t SteadyMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

// The terminfo strings the renderer uses, padding applied; empty where the terminal lacks
// one. cup, setaf and setab keep their parameters and are padded once filled in.
struct TermStrings {
    std::string cup, setaf, setab, sgr0, bold, blink, rev, clear, civis, cnorm, cvvis;
    std::string smkx, rmkx, smacs, rmacs, enacs, rmcup, bel;
};
static TermStrings termStrings;
static bool lastCellScrolls = false;  // writing the bottom-right cell would scroll

static std::string Capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

// From ncurses' term.h, whose macros (columns, lines) would clash with the names here.
extern "C" int tputs(const char* text, int affectedLines, int (*put)(int));

static std::string* paddedTarget = nullptr;
static int AppendPadded(int c) {
    paddedTarget->push_back(static_cast<char>(c));
    return c;
}

// A terminfo string as tputs sends it: delays ($<n>) as the entry and the line speed ask,
// as padding characters or not at all, never as text.
static std::string Padded(const std::string& text) {
    std::string out;
    if (text.empty()) return out;
    paddedTarget = &out;
    tputs(text.c_str(), 1, AppendPadded);
    paddedTarget = nullptr;
    return out;
}

static std::string PaddedCapability(const char* name) { return Padded(Capability(name)); }

static std::string WithParameters(const std::string& capability, int first, int second = 0) {
    if (capability.empty()) return {};
    char* text = tiparm(capability.c_str(), first, second);
    return text ? Padded(text) : std::string();
}

static void LoadTermStrings() {
    termStrings = {Capability("cup"),
                   Capability("setaf"),
                   Capability("setab"),
                   PaddedCapability("sgr0"),
                   PaddedCapability("bold"),
                   PaddedCapability("blink"),
                   PaddedCapability("rev"),
                   PaddedCapability("clear"),
                   PaddedCapability("civis"),
                   PaddedCapability("cnorm"),
                   PaddedCapability("cvvis"),
                   PaddedCapability("smkx"),
                   PaddedCapability("rmkx"),
                   PaddedCapability("smacs"),
                   PaddedCapability("rmacs"),
                   PaddedCapability("enacs"),
                   PaddedCapability("rmcup"),
                   PaddedCapability("bel")};
    if (termStrings.bel.empty()) termStrings.bel = "\a";
    if (termStrings.cvvis.empty()) termStrings.cvvis = termStrings.cnorm;
    lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
}

std::string Utf8OfCp437(std::string_view text) {
    std::string utf8;
    for (char c : text) {
        char32_t u = cp437ToUnicode[static_cast<uint8_t>(c)];
        if (u < 0x20 || u == 0x7F) u = U' ';  // no controls reach the terminal
        if (u < 0x80) {
            utf8 += static_cast<char>(u);
        } else if (u < 0x800) {
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (u >> 12));
            utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}

// Code page 437 from 80h up as plain ASCII, for a display without UTF-8: letters without
// their accents, Greek and signs by look, box pieces as + - | and blocks as #.
static constexpr char asciiOfCp437High[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/=o..Vn2# ";
static_assert(sizeof asciiOfCp437High == 128 + 1);

std::string AsciiOfCp437(std::string_view text) {
    std::string ascii;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        char shown = byte >= 0x80 ? asciiOfCp437High[byte - 0x80] : static_cast<char>(byte);
        ascii += byte < 0x20 || byte == 0x7F ? ' ' : shown;
    }
    return ascii;
}

// Unicode characters of the code page that the terminal's line-drawing set has, with the
// VT100 character that selects each (double lines become single ones).
struct LineDrawing {
    char32_t character;
    char vt100;
};
static constexpr LineDrawing lineDrawings[] = {
    {U'─', 'q'}, {U'│', 'x'}, {U'┌', 'l'}, {U'┐', 'k'}, {U'└', 'm'}, {U'┘', 'j'},
    {U'├', 't'}, {U'┤', 'u'}, {U'┬', 'w'}, {U'┴', 'v'}, {U'┼', 'n'},
    {U'═', 'q'}, {U'║', 'x'}, {U'╔', 'l'}, {U'╗', 'k'}, {U'╚', 'm'}, {U'╝', 'j'},
    {U'╠', 't'}, {U'╣', 'u'}, {U'╦', 'w'}, {U'╩', 'v'}, {U'╬', 'n'},
    {U'╒', 'l'}, {U'╓', 'l'}, {U'╕', 'k'}, {U'╖', 'k'}, {U'╘', 'm'}, {U'╙', 'm'},
    {U'╛', 'j'}, {U'╜', 'j'}, {U'╞', 't'}, {U'╟', 't'}, {U'╡', 'u'}, {U'╢', 'u'},
    {U'╤', 'w'}, {U'╥', 'w'}, {U'╧', 'v'}, {U'╨', 'v'}, {U'╪', 'n'}, {U'╫', 'n'},
    {U'█', '0'}, {U'░', 'a'}, {U'▒', 'a'}, {U'▓', 'a'}, {U'■', '0'},
    {U'►', '+'}, {U'◄', ','}, {U'↑', '-'}, {U'↓', '.'}, {U'→', '+'}, {U'←', ','},
    {U'▲', '-'}, {U'▼', '.'}, {U'°', 'f'}, {U'±', 'g'}, {U'≤', 'y'}, {U'≥', 'z'},
    {U'π', '{'}, {U'£', '}'}, {U'·', '~'}, {U'∙', '~'}, {U'♦', '`'},
};

// One byte without UTF-8: the terminal's line drawing where it has the piece, the
// locale's own character where the locale has it, else plain ASCII.
static Glyph LocaleGlyph(uint8_t byte) {
    const char32_t character = cp437ToUnicode[byte];
    if (byte >= 0x20 && byte < 0x7F) return {std::string(1, static_cast<char>(byte)), false};
    if (!termStrings.smacs.empty()) {
        for (const LineDrawing& piece : lineDrawings) {
            if (piece.character != character) continue;
            chtype acs = acs_map[static_cast<unsigned char>(piece.vt100)];
            if (acs & A_ALTCHARSET) return {std::string(1, static_cast<char>(acs & A_CHARTEXT)), true};
        }
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
    if (byte >= 0x80 && length != static_cast<size_t>(-1) && length > 0)
        return {std::string(bytes, length), false};
    return {AsciiOfCp437(std::string(1, static_cast<char>(byte))), false};
}

static void PrepareGlyphs() {
    terminal.lineDrawing = false;
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<uint8_t>(byte);
        glyphs[byte] = terminal.utf8 ? Glyph{Utf8OfCp437(std::string(1, static_cast<char>(c))), false}
                                     : LocaleGlyph(c);
        terminal.lineDrawing = terminal.lineDrawing || glyphs[byte].lineDrawing;
    }
}

static void ChooseColours() {
    terminal.colours = 0;
    if (termStrings.setaf.empty() || termStrings.setab.empty()) return;
    int colours = tigetnum("colors");
    if (colours >= 16)
        terminal.colours = 16;
    else if (colours >= 8)
        terminal.colours = 8;
}

// What the terminal shows after a reset of its attributes.
static const CellLook plainLook{};

static void MoveTo(std::string& out, int row, int column) {
    if (terminal.shownRow == row && terminal.shownColumn == column) return;
    out += WithParameters(termStrings.cup, row, column);
    terminal.shownRow = row;
    terminal.shownColumn = column;
}

static void UseLook(std::string& out, const CellLook& look) {
    CellLook& shown = terminal.shownLook;
    bool mustReset = !terminal.lookKnown || (shown.bold && !look.bold) ||
                     (shown.blink && !look.blink) || (shown.reverse && !look.reverse) ||
                     (look.foreground < 0 && shown.foreground >= 0) ||
                     (look.background < 0 && shown.background >= 0);
    if (!mustReset && look == shown) return;
    if (mustReset) {
        out += termStrings.sgr0;
        shown = plainLook;
        terminal.lookKnown = true;
        terminal.lineDrawingKnown = false;  // sgr0 may end the line-drawing set
    }
    if (look.bold && !shown.bold) out += termStrings.bold;
    if (look.blink && !shown.blink) out += termStrings.blink;
    if (look.reverse && !shown.reverse) out += termStrings.rev;
    if (look.foreground >= 0 && look.foreground != shown.foreground)
        out += WithParameters(termStrings.setaf, look.foreground);
    if (look.background >= 0 && look.background != shown.background)
        out += WithParameters(termStrings.setab, look.background);
    shown = look;
}

static void DrawRun(std::string& out, int row, int column, int count, const Cell* cells) {
    if (lastCellScrolls && row == terminal.rows - 1 && column + count >= terminal.columns)
        count = terminal.columns - 1 - column;  // never scroll the terminal
    if (count <= 0) return;
    MoveTo(out, row, column);
    for (int i = 0; i < count; ++i) {
        UseLook(out, looks[cells[i].attr]);
        const Glyph& glyph = glyphs[cells[i].ch];
        if (terminal.lineDrawing &&
            (!terminal.lineDrawingKnown || glyph.lineDrawing != terminal.lineDrawingShown)) {
            out += glyph.lineDrawing ? termStrings.smacs : termStrings.rmacs;
            terminal.lineDrawingShown = glyph.lineDrawing;
            terminal.lineDrawingKnown = true;
        }
        out += glyph.text;
    }
    terminal.shownColumn += count;
    // At the right margin the terminal's cursor position is not to be trusted.
    if (terminal.shownColumn >= terminal.columns) terminal.shownRow = terminal.shownColumn = -1;
}

// Unchanged cells this close together are sent again rather than moved over.
constexpr int smallestSkip = 4;

// The runs of one row's `columns` cells that differ from what the terminal shows (all of
// them while everything is redrawn), put at terminal column origin + their column.
static void DrawChangedRow(std::string& out, int row, int origin, int columns, const Cell* cells,
                           const Cell* shown) {
    int column = 0;
    while (column < columns) {
        if (!terminal.redrawAll && cells[column] == shown[column]) {
            ++column;
            continue;
        }
        int end = column + 1;
        int unchanged = 0;
        for (int next = end; next < columns && unchanged < smallestSkip; ++next) {
            if (terminal.redrawAll || !(cells[next] == shown[next])) {
                end = next + 1;
                unchanged = 0;
            } else {
                ++unchanged;
            }
        }
        DrawRun(out, row, origin + column, end - column, &cells[column]);
        column = end;
    }
}

static void DrawChangedCells(std::string& out, const CellGrid& cells) {
    for (int row = 0; row < screenRows; ++row)
        DrawChangedRow(out, row, 0, screenColumns, cells[row], shadow[row]);
}

// The side area from column 81 on, as far as the terminal reaches, once it is in use.
static SideGrid sideShadow;

static void DrawChangedSideCells(std::string& out) {
    const SideArea side = ShownSideArea();
    if (side.columns <= 0 || side.rows <= 0 || !SideAreaInUse()) return;
    static SideGrid cells;  // the foreground alone presents
    SnapshotSideCells(cells);
    for (int row = 0; row < side.rows; ++row)
        DrawChangedRow(out, row, screenColumns, side.columns, cells[row], sideShadow[row]);
    std::memcpy(sideShadow, cells, sizeof(SideGrid));
}

static void ShowCursor(std::string& out) {
    CursorLook look = LookOfCursorShape(terminal.shapeStart, terminal.shapeEnd);
    if (look != terminal.shownCursor) {
        // With styles the shape comes from the style; the visibility only shows or hides.
        int visibility = terminal.cursorStyles && look.visibility != 0 ? 1 : look.visibility;
        if (visibility != terminal.shownVisibility)
            out += visibility == 0 ? termStrings.civis
                                   : (visibility == 2 ? termStrings.cvvis : termStrings.cnorm);
        if (terminal.cursorStyles && look.style != 0 && look.style != terminal.shownCursor.style)
            out += "\x1b[" + std::to_string(look.style) + " q";
        terminal.shownCursor = look;
        terminal.shownVisibility = visibility;
    }
    MoveTo(out, console.cursorRow, console.cursorColumn);
}

static void Send(const std::string& out) {
    if (out.empty()) return;
    std::fwrite(out.data(), 1, out.size(), terminal.out);
    std::fflush(terminal.out);
    std::clearerr(terminal.out);  // a hung-up terminal: the end request follows from the input
}

// Clears the whole terminal (beyond 80 x 25 too) in plain attributes.
static void ClearTerminal(std::string& out) {
    out += termStrings.sgr0;
    out += termStrings.clear;
    terminal.shownLook = plainLook;
    terminal.lookKnown = true;
    terminal.lineDrawingKnown = false;
    terminal.shownRow = terminal.shownColumn = 0;
}

static void ShowNotice() {
    std::string out;
    ClearTerminal(out);
    out += TooSmallNotice(terminal.columns, terminal.rows);
    terminal.shownRow = terminal.shownColumn = -1;
    Send(out);
    terminal.noticeShown = true;
}

// ---- Modes, suspend and resume ------------------------------------------------------------

// What the program asks of the terminal on top of ncurses' full-screen mode: the keypad in
// application mode (tmux and others then send the keypad's Enter as ESC O M, Enter, not LF,
// which would read as Ctrl-Enter and accept a form), distinct modified keys, bracketed
// paste, and the line-drawing set where it is used.
static std::string ModesOnBytes() {
    std::string bytes = termStrings.smkx + modifiedKeysOn + bracketedPasteOn;
    if (terminal.lineDrawing) bytes += termStrings.enacs;
    return bytes;
}

// Everything ModesOnBytes and the renderer changed, taken back: plain attributes, the
// cursor shown in the terminal's own style.
static std::string ModesOffBytes() {
    std::string bytes = termStrings.rmkx + modifiedKeysOff + bracketedPasteOff;
    if (terminal.lineDrawing) bytes += termStrings.rmacs;
    bytes += termStrings.sgr0 + termStrings.cnorm;
    if (terminal.cursorStyles) bytes += "\x1b[0 q";
    return bytes;
}

// The bytes a crash writes to put the terminal back: the modes off, the normal screen
// back, a fresh line.
static std::string CrashRestoreBytes() { return ModesOffBytes() + termStrings.rmcup + "\r\n"; }

// The terminal shows nothing the renderer can trust: everything is sent again.
static void ForgetShownState() {
    terminal.redrawAll = true;
    terminal.noticeShown = false;
    terminal.shownRow = terminal.shownColumn = -1;
    terminal.shownCursor = CursorLook{-1, -1};
    terminal.shownVisibility = -1;
    terminal.shownShapeStart = terminal.shownShapeEnd = 0xFF;
    terminal.lookKnown = false;
    terminal.lineDrawingKnown = false;
}

static void TakeTerminalSize() {
    if (terminal.ttyFd < 0) return;
    winsize size{};
    if (ioctl(terminal.ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        ResizeTerminal(size.ws_row, size.ws_col);
}

// The terminal is handed back to the shell (kill -TSTP): modes off, ncurses' end, the
// tone silent and the key line released; once continued, the terminal is set up again
// and drawn whole from cell memory.
static void SuspendTerminal() {
    const uint16_t tone = WantedTone();
    PlayTone(0);
    Send(ModesOffBytes());
    endwin();
    StopForSuspend();
    TakeContinueNote();
    wnoutrefresh(stdscr);
    doupdate();  // ncurses back in its full-screen mode with the program's tty modes
    Send(ModesOnBytes());
    ForgetShownState();
    TakeTerminalSize();
    PlayTone(tone);
}

// Continued without a suspend of ours (SIGSTOP, then SIGCONT): whatever ran meanwhile may
// have changed the modes and the screen.
static void ResumeTerminal() {
    reset_prog_mode();
    Send(ModesOnBytes());
    ForgetShownState();
    TakeTerminalSize();
}

// Signals noted since the last look: a suspend, a continue, a resize.
static void TakeTerminalNotes() {
    if (TakeSuspendNote()) SuspendTerminal();
    if (TakeContinueNote()) ResumeTerminal();
    if (TakeResizeNote()) TakeTerminalSize();
}

// ---- Presenting ---------------------------------------------------------------------------

static void TerminalPresent() {
    if (!terminal.active) return;
    TakeTerminalNotes();
    terminal.lastPresent = MonotonicMicros();
    if (terminal.tooSmall) {
        if (!terminal.noticeShown) ShowNotice();
        return;
    }
    uint64_t generation = CellGeneration();
    bool cursorMoved = console.cursorColumn != terminal.lastCursorColumn ||
                       console.cursorRow != terminal.lastCursorRow;
    bool shapeChanged = terminal.shownShapeStart != terminal.shapeStart ||
                        terminal.shownShapeEnd != terminal.shapeEnd;
    if (!terminal.redrawAll && generation == terminal.lastGeneration && !cursorMoved &&
        !shapeChanged)
        return;
    terminal.lastGeneration = generation;  // read before the copy: a later write shows next time
    CellGrid cells;
    SnapshotCells(cells);
    std::string out;
    if (terminal.redrawAll) ClearTerminal(out);
    DrawChangedCells(out, cells);
    std::memcpy(shadow, cells, sizeof(CellGrid));
    DrawChangedSideCells(out);
    terminal.redrawAll = false;
    ShowCursor(out);
    terminal.lastCursorColumn = console.cursorColumn;
    terminal.lastCursorRow = console.cursorRow;
    terminal.shownShapeStart = terminal.shapeStart;
    terminal.shownShapeEnd = terminal.shapeEnd;
    Send(out);
}

void ResizeTerminal(int rows, int columns) {
    if (!terminal.active) return;
    terminal.rows = rows;
    terminal.columns = columns;
    resizeterm(rows, columns);  // ncurses' own idea of the size, for its end
    terminal.tooSmall = rows < screenRows || columns < screenColumns;
    terminal.noticeShown = false;
    terminal.redrawAll = true;
    terminal.shownRow = terminal.shownColumn = -1;
    // What the side area can show changed: its owner is told through the news flag.
    const bool sideShown = !terminal.tooSmall && columns > screenColumns;
    SideArea side{sideShown ? std::min(columns - screenColumns, sideColumnsMost) : 0,
                  sideShown ? std::min(rows, sideRowsMost) : 0};
    if (!(side == ShownSideArea())) {
        SetShownSideArea(side.columns, side.rows);
        PostNews();
    }
}

// ---- Keys and waits -------------------------------------------------------------------------

// Waits up to timeoutMs for terminal input and decodes what came; a terminal whose input
// has ended (hung up) asks for the end. While the screen is too small to be seen, keys are
// not taken: the operator would be typing blind. A wake-up (the tick's clock, a worker's
// news) ends the wait too.
static void GatherInput(int timeoutMs) {
    TakeTerminalNotes();
    pollfd watch[2] = {{terminal.inputFd, POLLIN, 0}, {ForegroundWakeFd(), POLLIN, 0}};
    if (poll(watch, watch[1].fd >= 0 ? 2 : 1, timeoutMs) > 0) {
        if (watch[1].revents & POLLIN) DrainForegroundWake();
        if (watch[0].revents & POLLIN) {
            char bytes[256];
            ssize_t count = read(terminal.inputFd, bytes, sizeof bytes);
            if (count > 0)
                FeedKeyBytes(terminal.decoder, std::string_view(bytes, static_cast<size_t>(count)),
                             SteadyMicros(), terminal.keyBytes);
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                NoteEndRequest();
        } else if (watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            NoteEndRequest();
        }
    }
    int64_t now = SteadyMicros();
    if (KeyDecoderWaitMicros(terminal.decoder, now) == 0)
        FlushKeyDecoder(terminal.decoder, now, terminal.keyBytes);
    if (terminal.tooSmall) terminal.keyBytes.clear();
    if (foregroundWakeHook) foregroundWakeHook();
}

// The next wait: up to limitMs (waitForever: no limit), or less when the decoder is waiting
// out a lone Esc.
static int WaitSliceMs(int limitMs) {
    int slice = limitMs;
    int64_t decoderWait = KeyDecoderWaitMicros(terminal.decoder, SteadyMicros());
    if (decoderWait >= 0) {
        int decoderMs = static_cast<int>((decoderWait + 999) / 1000);
        slice = slice == waitForever ? decoderMs : std::min(slice, decoderMs);
    }
    return slice == waitForever ? waitForever : std::max(slice, 0);
}

static bool TerminalPollKey() {
    ThrowIfEndRequested();
    if (!terminal.active) return false;
    if (MonotonicMicros() - terminal.lastPresent >= pollPresentMicros) TerminalPresent();
    if (terminal.keyBytes.empty() || terminal.tooSmall) GatherInput(0);
    return !terminal.keyBytes.empty();
}

static uint8_t TerminalReadKeyByte() {
    for (;;) {
        ThrowIfEndRequested();
        if (!terminal.active) throw EndRequested{};
        if (!terminal.keyBytes.empty() && !terminal.tooSmall) {
            auto byte = static_cast<uint8_t>(terminal.keyBytes.front());
            terminal.keyBytes.erase(0, 1);
            return byte;
        }
        TerminalPresent();
        GatherInput(WaitSliceMs(waitForever));
    }
}

static bool TerminalWaitKeyOrNews() {
    for (;;) {
        ThrowIfEndRequested();
        if (!terminal.active) throw EndRequested{};
        if (!terminal.keyBytes.empty() && !terminal.tooSmall) return true;
        if (NewsPosted()) return false;
        TerminalPresent();
        GatherInput(WaitSliceMs(waitForever));
    }
}

static void TerminalSleepMs(uint32_t ms) {
    int64_t deadline = SteadyMicros() + int64_t{ms} * 1000;
    for (;;) {
        ThrowIfEndRequested();
        TerminalPresent();
        int64_t remaining = deadline - SteadyMicros();
        if (remaining <= 0 || !terminal.active) return;
        GatherInput(WaitSliceMs(static_cast<int>((remaining + 999) / 1000)));
    }
}

static void TerminalSetCursorShape(uint8_t startLine, uint8_t endLine) {
    terminal.shapeStart = startLine;
    terminal.shapeEnd = endLine;
}

static void TerminalSetTone(uint16_t hz) { PlayTone(hz); }

// The bell for the beeps where no sound device is there.
static void RingTerminalBell() { Send(termStrings.bel); }

// ---- Start and stop -------------------------------------------------------------------------

static void InertPresent() {}
static bool InertPollKey() {
    ThrowIfEndRequested();
    return false;
}
static uint8_t InertReadKeyByte() { throw EndRequested{}; }
static void InertSleepMs(uint32_t) { ThrowIfEndRequested(); }
static void InertSetCursorShape(uint8_t, uint8_t) {}

static void InstallOps() {
    platformOps = {TerminalPresent, TerminalPollKey, TerminalReadKeyByte, TerminalSleepMs,
                   TerminalSetCursorShape, TerminalSetTone, true};
    platformOps.waitKeyOrNews = TerminalWaitKeyOrNews;
}

static void InstallInertOps() {
    platformOps = {InertPresent, InertPollKey, InertReadKeyByte, InertSleepMs,
                   InertSetCursorShape, TerminalSetTone, true};
}

// The display follows the locale's character set (numbers stay "C"): UTF-8 where it is
// UTF-8; anything else gets the terminal's line drawing and the locale's characters, and
// its key bytes from A0h up are Alt keys.
static bool LocaleIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

static void SetTerminalModes() {
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    if (terminal.ttyFd < 0) return;
    // Bytes as typed: no stripping of bit 8, no CR/LF translation (Ctrl-J is not Enter).
    termios modes{};
    if (tcgetattr(terminal.ttyFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        tcsetattr(terminal.ttyFd, TCSANOW, &modes);
        def_prog_mode();
    }
}

// The renderer's tables for this terminal and locale, and nothing shown yet.
static void PrepareRenderer(const char* term) {
    LoadTermStrings();
    ChooseColours();
    for (int attr = 0; attr < 256; ++attr)
        looks[attr] = LookOfAttribute(static_cast<uint8_t>(attr), terminal.colours);
    PrepareGlyphs();
    terminal.cursorStyles = TermOffersCursorStyles(term, !Capability("Ss").empty());
    ForgetShownState();
    terminal.decoder = KeyDecoder{};
    terminal.decoder.input = terminal.utf8 ? KeyInput::utf8 : KeyInput::eightBit;
    terminal.keyBytes.clear();
    terminal.lastCursorColumn = terminal.lastCursorRow = -1;
    terminal.lastPresent = MonotonicMicros() - pollPresentMicros;
}

bool StartTerminalPlatformOn(FILE* out, FILE* in, const char* term, int rows, int columns,
                             std::string& error) {
    if (terminal.active) StopTerminalPlatform();
    termios shellModes{};
    int outFd = fileno(out);
    bool outIsTty = isatty(outFd) && tcgetattr(outFd, &shellModes) == 0;
    if (terminal.ttyFd < 0 && outIsTty) terminal.ttyFd = outFd;
    // Before newterm: ncurses leaves alone the signals that already have a handler.
    InstallSignalHandlers();
    terminal.utf8 = LocaleIsUtf8();
    terminal.screen = newterm(term, out, in);
    if (!terminal.screen) {
        error = std::string("cannot drive a terminal of type '") + (term ? term : "") + "'";
        RemoveSignalHandlers();
        terminal.ttyFd = -1;
        return false;
    }
    set_term(terminal.screen);
    terminal.active = true;
    terminal.out = out;
    terminal.in = in;
    terminal.inputFd = fileno(in);
    SetTerminalModes();
    // One refresh of ncurses' own: it sends what newterm prepared (the full-screen mode).
    wnoutrefresh(stdscr);
    doupdate();
    PrepareRenderer(term);
    Send(ModesOnBytes());
    winsize size{};
    if (outIsTty && ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        ResizeTerminal(size.ws_row, size.ws_col);
    else
        ResizeTerminal(rows, columns);
    if (outIsTty) SetCrashTerminalRestore(outFd, shellModes, CrashRestoreBytes());
    SetBellRinger(RingTerminalBell);
    InstallOps();
    return true;
}

bool StartTerminalPlatform(std::string& error) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("no terminal to run on (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    FILE* out = fdopen(fd, "w");
    FILE* in = fdopen(dup(fd), "r");
    const char* term = std::getenv("TERM");
    if (!out || !in ||
        !StartTerminalPlatformOn(out, in, term && *term ? term : "linux", screenRows, screenColumns,
                                 error)) {
        if (error.empty()) error = "cannot open the terminal";
        if (out)
            fclose(out);
        else
            close(fd);
        if (in) fclose(in);
        return false;
    }
    terminal.ownsStreams = true;
    SelectToneBackend(toneChoice);
    return true;
}

void StopTerminalPlatform() {
    if (!terminal.active) return;
    // The last frame reaches the terminal first: on a terminal without an alternate screen
    // (the Linux console) it is what stays, and the orderly end has cleared it.
    TerminalPresent();
    ClearCrashTerminalRestore();
    CloseToneBackend();
    SetBellRinger(nullptr);
    Send(ModesOffBytes());
    endwin();
    delscreen(terminal.screen);
    terminal.screen = nullptr;
    terminal.active = false;
    SetShownSideArea(0, 0);
    if (terminal.ownsStreams) {
        fclose(terminal.out);
        fclose(terminal.in);
    } else {
        fflush(terminal.out);
    }
    terminal.ownsStreams = false;
    terminal.out = terminal.in = nullptr;
    terminal.ttyFd = terminal.inputFd = -1;
    RemoveSignalHandlers();
    InstallInertOps();
}

bool TerminalPlatformActive() { return terminal.active; }

std::string TerminalTextOfCp437(std::string_view text) {
    return terminal.utf8 ? Utf8OfCp437(text) : AsciiOfCp437(text);
}
