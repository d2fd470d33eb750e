// The terminal platform: renderer, key input and waits on a real terminal through ncursesw.
// The renderer keeps a shadow of the cells it last put on the terminal and sends only the
// runs that differ, so that the clock ticking in row 1 costs a few bytes, not a screen.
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
#include <clocale>
#include <cstring>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/tone.h"
#include "platform/video.h"

// Longest wait between two presents while the foreground waits: the clock must tick.
constexpr int refreshSliceMs = 50;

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
};

static TerminalState terminal;
static CellGrid shadow;
static std::string glyphs[256];  // UTF-8 of each code page 437 byte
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
           "x" + std::to_string(rows) + ".";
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

// The terminfo strings the renderer uses; empty where the terminal lacks one.
struct TermStrings {
    std::string cup, setaf, setab, sgr0, bold, blink, rev, clear, civis, cnorm, cvvis;
};
static TermStrings termStrings;
static bool lastCellScrolls = false;  // writing the bottom-right cell would scroll

static std::string Capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

static std::string WithParameters(const std::string& capability, int first, int second = 0) {
    if (capability.empty()) return {};
    char* text = tiparm(capability.c_str(), first, second);
    return text ? std::string(text) : std::string();
}

static void LoadTermStrings() {
    termStrings = {Capability("cup"),   Capability("setaf"), Capability("setab"),
                   Capability("sgr0"),  Capability("bold"),  Capability("blink"),
                   Capability("rev"),   Capability("clear"), Capability("civis"),
                   Capability("cnorm"), Capability("cvvis")};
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

static void PrepareGlyphs() {
    for (int byte = 0; byte < 256; ++byte)
        glyphs[byte] = Utf8OfCp437(std::string(1, static_cast<char>(byte)));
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
        out += glyphs[cells[i].ch];
    }
    terminal.shownColumn += count;
    // At the right margin the terminal's cursor position is not to be trusted.
    if (terminal.shownColumn >= terminal.columns) terminal.shownRow = terminal.shownColumn = -1;
}

// Unchanged cells this close together are sent again rather than moved over.
constexpr int smallestSkip = 4;

static void DrawChangedCells(std::string& out, const CellGrid& cells) {
    for (int row = 0; row < screenRows; ++row) {
        int column = 0;
        while (column < screenColumns) {
            if (!terminal.redrawAll && cells[row][column] == shadow[row][column]) {
                ++column;
                continue;
            }
            int end = column + 1;
            int unchanged = 0;
            for (int next = end; next < screenColumns && unchanged < smallestSkip; ++next) {
                if (terminal.redrawAll || !(cells[row][next] == shadow[row][next])) {
                    end = next + 1;
                    unchanged = 0;
                } else {
                    ++unchanged;
                }
            }
            DrawRun(out, row, column, end - column, &cells[row][column]);
            column = end;
        }
    }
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

static void TerminalPresent() {
    if (!terminal.active) return;
    if (TakeResizeNote() && terminal.ttyFd >= 0) {
        winsize size{};
        if (ioctl(terminal.ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            ResizeTerminal(size.ws_row, size.ws_col);
    }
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
}

// ---- Keys and waits -------------------------------------------------------------------------

// Waits up to timeoutMs for terminal input and decodes what came; a terminal whose input
// has ended (hung up) asks for the end. With `watchNews` the wait also ends when a worker
// posts news (platform/news.h).
static void GatherInput(int timeoutMs, bool watchNews = false) {
    pollfd watches[2] = {{terminal.inputFd, POLLIN, 0}, {watchNews ? NewsFd() : -1, POLLIN, 0}};
    pollfd& watch = watches[0];
    if (poll(watches, 2, timeoutMs) > 0) {
        if (watches[1].revents & POLLIN) QuietNewsFd();
        if (watch.revents & POLLIN) {
            char bytes[256];
            ssize_t count = read(terminal.inputFd, bytes, sizeof bytes);
            if (count > 0)
                FeedKeyBytes(terminal.decoder, std::string_view(bytes, static_cast<size_t>(count)),
                             SteadyMicros(), terminal.keyBytes);
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                NoteEndRequest();
        } else if (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            NoteEndRequest();
        }
    }
    int64_t now = SteadyMicros();
    if (KeyDecoderWaitMicros(terminal.decoder, now) == 0)
        FlushKeyDecoder(terminal.decoder, now, terminal.keyBytes);
}

// The next wait: the refresh slice, or less when the decoder is waiting out a lone Esc.
static int WaitSliceMs(int limitMs) {
    int slice = std::min(limitMs, refreshSliceMs);
    int64_t decoderWait = KeyDecoderWaitMicros(terminal.decoder, SteadyMicros());
    if (decoderWait >= 0)
        slice = static_cast<int>(std::min<int64_t>(slice, (decoderWait + 999) / 1000));
    return std::max(slice, 0);
}

static bool TerminalPollKey() {
    ThrowIfEndRequested();
    if (!terminal.active) return false;
    if (terminal.keyBytes.empty()) GatherInput(0);
    return !terminal.keyBytes.empty();
}

static uint8_t TerminalReadKeyByte() {
    for (;;) {
        ThrowIfEndRequested();
        if (!terminal.active) throw EndRequested{};
        if (!terminal.keyBytes.empty()) {
            auto byte = static_cast<uint8_t>(terminal.keyBytes.front());
            terminal.keyBytes.erase(0, 1);
            return byte;
        }
        TerminalPresent();
        GatherInput(WaitSliceMs(refreshSliceMs));
    }
}

static bool TerminalWaitKeyOrNews() {
    for (;;) {
        ThrowIfEndRequested();
        if (!terminal.active) throw EndRequested{};
        if (!terminal.keyBytes.empty()) return true;
        if (NewsPosted()) return false;
        TerminalPresent();
        GatherInput(WaitSliceMs(refreshSliceMs), true);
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

// The bytes a crash writes to put the terminal back: attributes off, cursor shown in the
// terminal's own style, the normal screen back, a fresh line.
static std::string CrashRestoreBytes() {
    std::string bytes = Capability("rmkx") + Capability("sgr0") + Capability("cnorm");
    if (terminal.cursorStyles) bytes += "\x1b[0 q";
    bytes += Capability("rmcup");
    bytes += "\r\n";
    return bytes;
}

// Display and key bytes UTF-8 whatever the locale says about the rest (numbers stay "C").
static void ChooseCharacterLocale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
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

bool StartTerminalPlatformOn(FILE* out, FILE* in, const char* term, int rows, int columns,
                             std::string& error) {
    if (terminal.active) StopTerminalPlatform();
    termios shellModes{};
    int outFd = fileno(out);
    bool outIsTty = isatty(outFd) && tcgetattr(outFd, &shellModes) == 0;
    if (terminal.ttyFd < 0 && outIsTty) terminal.ttyFd = outFd;
    // Before newterm: ncurses leaves alone the signals that already have a handler.
    InstallSignalHandlers();
    ChooseCharacterLocale();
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
    // Keypad in application mode: tmux and others then send the keypad's Enter as ESC O M
    // (Enter) instead of LF, which would read as Ctrl-Enter and accept a form.
    Send(Capability("smkx"));
    LoadTermStrings();
    ChooseColours();
    for (int attr = 0; attr < 256; ++attr)
        looks[attr] = LookOfAttribute(static_cast<uint8_t>(attr), terminal.colours);
    PrepareGlyphs();
    terminal.cursorStyles = TermOffersCursorStyles(term, !Capability("Ss").empty());
    terminal.shownCursor = CursorLook{-1, -1};
    terminal.shownVisibility = -1;
    terminal.shownShapeStart = terminal.shownShapeEnd = 0xFF;
    terminal.lookKnown = false;
    terminal.decoder = KeyDecoder{};
    terminal.keyBytes.clear();
    terminal.lastCursorColumn = terminal.lastCursorRow = -1;
    winsize size{};
    if (outIsTty && ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        ResizeTerminal(size.ws_row, size.ws_col);
    else
        ResizeTerminal(rows, columns);
    if (outIsTty) SetCrashTerminalRestore(outFd, shellModes, CrashRestoreBytes());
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
    ClearCrashTerminalRestore();
    CloseToneBackend();
    // Plain attributes, the cursor shown in the terminal's own style, then ncurses' end.
    Send(Capability("rmkx") + termStrings.sgr0 + termStrings.cnorm +
         (terminal.cursorStyles ? "\x1b[0 q" : ""));
    endwin();
    delscreen(terminal.screen);
    terminal.screen = nullptr;
    terminal.active = false;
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
