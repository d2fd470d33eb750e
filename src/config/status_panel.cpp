// The status panel at the top of the screen with the clock and help corners, and the
// full-screen help window that pages through the commands and keys.
#include "config/status_panel.h"

#include <cmath>
#include <mutex>

#include "contest/rules.h"
#include "keyer/keyer.h"
#include "log/contest_files.h"
#include "log/qso_frequency.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/rig.h"
#include "platform/tone.h"
#include "platform/version.h"
#include "platform/video.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

// Each line says what the program does: the tone command's two forms, only ports the
// machine has, Esc where Caps Lock (never read) stood, the district list where the mode keys
// (there is only CW) stood, and the wipe keys as the wipe of the fresh entry line they are.
const std::vector<std::string>& HelpText() {
    // The table is built on the first call and the same one is returned from then on, so
    // references to its lines stay valid. It holds 55 entries, and the paging relies on that
    // number through lastHelpTop. The two adjacent literals of the Ctr-P line join into one entry
    // because no comma stands between them; a comma there would make 56.
    static const std::vector<std::string> lines = {
    "Running program with param. :  varno <file_name> <UPD> will invoke",
    "log-check procedure. Multipliers, duplicates and score will be updated.",
    // On Linux the keying ports need the user in their groups, where DOS needed stacks.
    "IMPORTANT! - be sure that you are in groups dialout and lp (CW ports)",
    "",
    "  C O M M A N D S :            PAGE   1        ESC,PgUp,PgDn,\x18,\x19",
    " ================",
    "SOUND,SOUNDnnn   -  CW sidetone ON / OFF, SOUNDnnn: ON at nnn Hz",
    "COM1..4,LPT1..3  -  CW port (only a port this machine has)",
    "ABBREV           -  CW abbreviaton ON /OFF",
    "CQCQnn           -  CQ loop ON /OFF  nn = delay(sek).",
    "QRQnn            -  CW acceleration (nn = WPM)",
    "MEM              -  memory available",
    "MULT             -  multiplier list on current band",
    "TIME  (Alt-T)    -  adjust system time / date",
    "HELP (Alt-H)     -  this help screen",
    "PRINTLOG         -  postcontest log printing (ASCII files)",
    "LOG/RES          -  log convertion to .RES",
    "ADIF             -  log convertion to ADIF",
    "STAT             -  statistics",
    "QUIT (Alt-X)     -  save log and quit",
    "RULES / CATEGORY -  rules 2024/CLASSIC (re-scored) / entry band, power",
    "",
    "  K E Y S :                    PAGE   2           ESC,PgUp,PgDn,\x18,\x19",
    " ===========",
    "F1..F10,INS        -  send CW buffers (INS = F10)",
    "PgUp,PgDn          -  page up/down",
    "Ctr-PgUp,Ctr-PgDn  -  CW speed UP / DOWN by 10LPM",
    "Ctr-ArR,Ctr_ArL    -  CW speed UP / DOWN by 2 LPM",
    "Esc                -  stop sending CW",
    "Alt-F1,Alt-F2      -  band UP /DOWN",
    "DISTRICTS          -  OK / OM district list (a command, 2024 rules)",
    "Sft-F1..Sft-F10    -  CW buffers setup",
    "Alt-I              -  toggle INSERT/OVERWRITE write mode",
    "Alt-K              -  keyboard CW ON / OFF",
    "Alt-F              -  QSOs TIME / DATE edit",
    "Alt-P              -  partial call check",
    "Alt-F8,F11,Alt-W   -  wipe the new QSO's entry line",
    "Ctr-Home,Ctr-End   -  scroll to BEGINING /END of the log",
    "Home,End           -  jump to BEGINING / END of the field",
    "SPACJA             -  cursor jump CALL <-> NRR and back",
    "Alt-B,Alt-E        -  jump to BEGINING / END of the log",
    "Alt-1              -  jump to #QSO",
    "Ctr-F1..Ctr-F4     -  CW weight adjust",
    "Tab                -  back to previous field",
    "Alt-S              -  serch CALL and #QSO field",
    "Alt-M              -  screen saver",
    // Ctrl-J: the Ctrl-Enter that every terminal sends.
    "Alt-N              -  notebook, (Ctr-Ent/Ctr-J = copy record to log)",
    "Alt-Del            -  reset pkt=0,mult=0 for recorded QSO",
    "Ctr-P              -  change points for recorded QSO(keys \x18,\x19,"
    "ESC)",
    "Ctr-N              -  save note-book on disk",
    "Ctr-D              -  save default configuration",
    "Ctr-S              -  save operator related configuration",
    "Ctr-L              -  load operator configuration",
    "+ (end of line)    -  save QSO  + send F3",
        std::string("Newest program updates always on :  ") + projectHome,
    };
    return lines;
}

// The score board's last answer, drawn again with the panel.
static RigStatus scorePostLine;

// Columns and rows count from 1 at the corner of the current window, so the caller must have set
// the window first. The text takes whatever colours are set at that moment.
static void WriteAt(int x, int y, const std::string& text) {
    MoveCursor(x, y);
    WriteText(text);
}

static std::string Cut(std::string_view text, size_t length) {
    return std::string(text.substr(0, std::min(text.size(), length)));
}

// Uses the columns from 62 on, beside the panel's 1 to 61. It leaves the lower corner as the
// current window, so whatever is drawn next has to set its own.
static void DrawCorners() {
    SetBackground(3);
    SetTextColor(15);
    SetWindow(62, 1, 80, 1);
    ClearWindow();
    WriteText(" Time -");
    SetWindow(62, 24, 80, 25);
    ClearWindow();
    WriteText("   Alt-H   HELP");
    EndLine();
}

// Sets only the text colour: the window (1, 1)-(61, 8) and the background must already stand, as
// DrawStatusPanel leaves them. Port and configuration names are cut to 4 and 12 characters, which
// keeps them clear of the second column of settings at 33.
static void DrawSettingLines(std::string_view portName, std::string_view configName) {
    SetTextColor(15);
    WriteAt(5, 4, "F I L E   :   " + UpperText(contestName));
    WriteAt(5, 5, "C A L L   :   " + station.stationCall);
    WriteAt(5, 6, "PROV ABBR.:   " + station.district);
    WriteAt(5, 7, "PORT CW   :   " + Cut(portName, 4));
    WriteAt(5, 8, "CONFIG.   :   " + Cut(configName, 12) + "  ");

    // One reading serves all five lines, so they show the keyer at a single moment.
    const KeyerSettings settings = ReadKeyerSettings();
    WriteAt(33, 4, "CW QRQ    :  " + std::to_string(settings.qrq) + " WPM");
    WriteAt(33, 5, settings.sidetone ? "CW TONE   :  " + std::to_string(settings.toneHz) + " Hz"
                                     : std::string("CW TONE   :  OFF    "));
    WriteAt(33, 6, "CW SPEED  :  " + std::to_string(settings.speed) + " WPM  ");
    WriteAt(33, 7, std::string("CW ABBREV :  ") + (settings.abbreviations ? "ON " : "OFF"));
    WriteAt(33, 8, "F1 LOOP   :  " + CqLoopValue(settings.cqLoop, CqLoopHeld(), settings.cqLoopTicks));
}

// Ticks become whole seconds at 18 to the second, rounded to the nearest: 90 gives 5, and 100
// (5.56) gives 6. `held` counts only while the loop is on. "ON" is padded to the length of "HELD"
// so that the slash keeps its column, and the blanks after "OFF" wipe a longer value written there
// before.
std::string CqLoopValue(bool on, bool held, int32_t loopTicks) {
    if (!on) return "OFF           ";
    return std::string(held ? "HELD" : "ON  ") + " /" + std::to_string(std::lround(loopTicks / 18.0)) +
           " sec. ";
}

// What the loop's line shows, so that it is written again only when the loop changes.
static std::string shownCqLoop;

// Cheap to call repeatedly: it compares the finished text, so a change of delay too small to alter
// the rounded seconds draws nothing.
void ShowCqLoopState() {
    const KeyerSettings settings = ReadKeyerSettings();
    std::string value = CqLoopValue(settings.cqLoop, CqLoopHeld(), settings.cqLoopTicks);
    if (value == shownCqLoop) return;
    shownCqLoop = value;
    // The window, colours and cursor are borrowed for one write and handed back below; without
    // this, the next text of the caller would land in the panel.
    ConsoleState before = console;
    SetBackground(4);
    SetTextColor(15);
    SetWindow(1, 1, 61, 8);
    // Column 46 is where the value begins on the line DrawSettingLines writes: 33 plus the 13
    // characters of "F1 LOOP   :  ". Move one and the other must follow.
    WriteAt(46, 8, value);
    console = before;
}

void ShowRulesEdition() {
    SetBackground(4);
    SetTextColor(15);
    SetWindow(1, 1, 61, 8);
    std::string edge(CurrentRules().titleLabel);
    // The label lies on the title box's bottom edge. Filling up with the double-line character
    // redraws the edge behind a short label, so nothing of a longer earlier one remains; a label
    // over the room is cut.
    edge.resize(titleLabelRoom, '\xCD');
    WriteAt(7, 3, edge);
}

// Order matters here: clearing the window and drawing the box come first, since the lines after
// them are written over both. The radio and score lines are drawn last, from a new reading and
// from the remembered answer.
void DrawStatusPanel(std::string_view portName, std::string_view configName) {
    DrawCorners();
    SetBackground(4);
    SetWindow(1, 1, 61, 8);
    ClearWindow();
    DrawDoubleBox(5, 1, 54, 3, 15);
    WriteAt(8, 2, std::string("V A R N O (OK) ver ") + versionText);
    // Where the beeps and the sidetone sound: a machine without a speaker must not be
    // silent without a word. Inside the title box; with a radio in use its line takes that
    // room and the tone moves to the box's bottom edge.
    std::string tone = std::string("TONE: ") + CurrentToneBackend().label;
    // Both forms are set flush right against the box, whose right edge is column 54. A tone text
    // of 10 characters starts at column 43 and ends at 52 inside the box; on the bottom edge, with
    // a blank on either side, it fills 42 to 53.
    if (RigInUse())
        WriteAt(static_cast<int>(52 - tone.size()), 3, " " + tone + " ");
    else
        WriteAt(static_cast<int>(53 - tone.size()), 2, tone);
    // Must follow DrawDoubleBox, which would draw its plain edge over the label. It also leaves
    // the window and background that DrawSettingLines needs.
    ShowRulesEdition();
    DrawSettingLines(portName, configName);
    if (RigInUse()) ShowRigStatus(ReadRig());
    ShowScorePostLine(scorePostLine.text, scorePostLine.warning);
}

void ShowScorePostLine(std::string_view text, bool warning) {
    scorePostLine = {std::string(text), warning};
    std::string cells = text.empty() ? std::string() : " " + std::string(text) + " ";
    // Brings the text to exactly the width of the run below, cutting a long one. An empty text
    // becomes an unbroken double line, so the message disappears into the edge.
    cells.resize(scorePostWidth, '\xCD');
    // Background 4 with colour 14 for a warning and 15 otherwise; an empty text stays at 15 even
    // with `warning` set, so the bare line never changes colour.
    uint8_t attr = static_cast<uint8_t>(0x40 | (warning && !text.empty() ? 14 : 15));
    Cell run[scorePostWidth];
    for (size_t i = 0; i < scorePostWidth; ++i) run[i] = Cell{static_cast<uint8_t>(cells[i]), attr};
    WriteCellRun(scorePostColumn - 1, scorePostRow - 1, static_cast<int>(scorePostWidth), run);
}

// ---- The radio's line -----------------------------------------------------------------------

RigStatus RigStatusOf(const RigReading& reading) {
    // Without a connection the frequency and mode are not looked at, so old values in the reading
    // cannot show up as current ones.
    switch (reading.link) {
        case RigLink::connecting: return {"RIG CONNECTING", false};
        case RigLink::lost: return {"RIG LOST", true};
        case RigLink::connected: break;
    }
    // Hertz are shown as kilohertz with one decimal: 14025000 becomes 14025.0.
    std::string text = "RIG " + RealToText(static_cast<double>(reading.frequencyHz) / 1000.0, 7, 1) + " ";
    // Checked before the mode, so a radio on CW outside the bands still gets the warning.
    if (BandOfFrequency(reading.frequencyHz) == 0) return {text + "NO BAND", true};
    if (reading.mode == "CW" || reading.mode == "CWR") return {text + "CW", false};
    // Any mode but CW and CWR warns, with "!" after its name, cut to 6 characters; a radio that
    // gave no mode shows "MODE?!".
    std::string mode = reading.mode.empty() ? std::string("MODE?") : reading.mode.substr(0, 6);
    return {text + mode + "!", true};
}

void ShowRigStatus(const RigReading& reading) {
    RigStatus status = RigStatusOf(reading);
    std::string text = status.text.substr(0, rigStatusWidth);
    // Blanks up to the full width wipe what a longer status left behind, for example "RIG
    // CONNECTING" followed by "RIG LOST".
    text.resize(rigStatusWidth, ' ');
    uint8_t attr = static_cast<uint8_t>(0x40 | (status.warning ? 14 : 15));
    Cell cells[rigStatusWidth];
    for (size_t i = 0; i < rigStatusWidth; ++i) cells[i] = Cell{static_cast<uint8_t>(text[i]), attr};
    WriteCellRun(rigStatusColumn - 1, rigStatusRow - 1, static_cast<int>(rigStatusWidth), cells);
}

// Two rows, the heading and under it the message. Each row is written at full width, so an empty
// message blanks both and a long one is cut at the edge.
void ShowEnterSends(std::string_view message) {
    auto row = [](int screenRow, std::string_view text, uint8_t attr) {
        Cell cells[enterSendsWidth];
        for (size_t i = 0; i < enterSendsWidth; ++i)
            cells[i] = Cell{static_cast<uint8_t>(i < text.size() ? text[i] : ' '), attr};
        WriteCellRun(enterSendsColumn - 1, screenRow - 1, static_cast<int>(enterSendsWidth), cells);
    };
    row(enterSendsRow, message.empty() ? "" : "ENTER:", 0x4F);
    row(enterSendsRow + 1, message, 0x4E);
}

// The help window is 25 rows high and its frame takes two of them.
constexpr int helpPageRows = 23;
// Has to change with the number of entries in HelpText. At top 32 the last row reads index 32 + 23
// - 1 = 54, the last of 55; a larger value would read past the end of the table.
constexpr int lastHelpTop = 32;  // 55 lines - 23 rows

// `top` is the index from 0 of the first line shown and must lie in 0 to lastHelpTop, because the
// lines are fetched without a range check.
static void ShowHelpPage(int top) {
    ClearWindow();
    const std::vector<std::string>& lines = HelpText();
    uint8_t background = console.textAttr & 0x70;
    for (int row = 1; row <= helpPageRows; ++row) {
        const std::string& line = lines[static_cast<size_t>(top + row - 1)];
        // A leading blank in the help text selects colour 11, which sets off the headings and
        // their underlines; adding or removing one changes how a line looks.
        uint8_t colour = !line.empty() && line[0] == ' ' ? 11 : 14;
        PutText(4, row, line, static_cast<uint8_t>(background | colour));
    }
}

// The first line shown after an extended key.
static int NextHelpTop(int top, uint16_t key) {
    // Given a top within 0 to lastHelpTop, each case returns one within it too, which ShowHelpPage
    // depends on.
    switch (key) {
        case keyUp: return top > 0 ? top - 1 : top;
        case keyDown: return top < lastHelpTop ? top + 1 : top;
        // The limit 9 is lastHelpTop - helpPageRows: from 8 a page down gives 31, and from 9 on it
        // stops at 32. It must be adjusted when either constant changes.
        case keyPgDn: return top < 9 ? top + helpPageRows : lastHelpTop;
        // From 24 a page up gives 1; from 23 or less it goes to the first line, never below 0.
        case keyPgUp: return top > helpPageRows ? top - helpPageRows : 0;
        default: return top;
    }
}

void ShowHelp() {
    CursorHidden();
    SetBackground(1);
    OpenWindow(1, 1, 80, 25, " P O M O C ", 11, 12);
    ClearWindow();
    int top = 0;
    while (true) {
        ShowHelpPage(top);
        uint16_t key = ReadKeyCode();
        if (key == keyEsc) break;
        // Codes of 256 and above are the extended keys. Any other key but Esc leaves `top` alone,
        // and the same page is drawn again.
        if (key >= 256) top = NextHelpTop(top, key);
    }
    CloseWindow();
}
