// The command interpreter: one table of commands typed into the call field, each row its
// keyword, how it is recognised and its action, tested in order; and the quit question.
// The keyer and port commands join the table with their own subsystem.
#include "commands/commands.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/status_panel.h"
#include "config/time_adjust.h"
#include "contest/call_history.h"
#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "contest/rules2024.h"
#include "export/adif.h"
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/export_file.h"
#include "export/result_file.h"
#include "keyer/keyer.h"
#include "log/contest_files.h"
#include "log/log_file.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "panels/multiplier_list.h"
#include "panels/statistics.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "screen/field_edit.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

enum class Recognised { exactly, byFirstCharacters };

struct Command {
    const char* keyword;
    Recognised recognised;
    // Gets the whole text (a prefix command reads its number from it).
    void (*action)(std::string_view text);
};

static void QuitCommand(std::string_view) { ConfirmQuit(); }

// The two charts; Esc after the first leaves out the second.
static void StatCommand(std::string_view) {
    CursorHidden();
    if (ShowHourChart() != 27) ShowBandMultChart();
    SetEditCursor();
}

// After an export: records whose control bytes were written as '?' are counted on the
// log window's edge (the log keeps them as they are).
static void SayCleanedRecords() {
    if (CleanedRecordCount() == 0) return;
    ShowLogWarning("EXPORT: " + std::to_string(CleanedRecordCount()) + " QSO had control bytes, written as ?");
}

// The plain contact data for logbook programs.
static void AdifCommand(std::string_view) {
    ForgetCleanedRecords();
    if (WriteAdifLog(contestName)) ShowMessageBar(messageBarRow, "Converted OK -> " + contestName + ".ADI !");
    SayCleanedRecords();
}

static void TimeCommand(std::string_view) { CheckClock(); }

static void MultCommand(std::string_view) { ShowMultiplierList(); }

// The districts an OK or OM station sends under the 2024 rules, both lists whole in one
// window, in the order of the rules; any key closes it.
static void DistrictsCommand(std::string_view) {
    OpenWindow(2, 5, 79, 21, " DISTRICTS ", 11, 12);
    ClearWindow();
    SetTextColor(15);
    int row = 1;
    for (const std::string& line : DistrictListLines(18)) {
        MoveCursor(2, row++);
        WriteText(line);
    }
    ++row;
    MoveCursor(2, row);
    WriteText("Any key: back to the log");
    CursorHidden();
    ReadKeyCode();
    CloseWindow();
    SetEditCursor();
    SetBackground(2);
    UseLogWindow();
}

// The free slots of the log, on row 25.
static void MemCommand(std::string_view) {
    SetWindow(3, 25, 38, 25);
    SetBackground(6);
    SetTextColor(15);
    ClearWindow();
    WriteText(" Memory available for " + std::to_string(qsoLog.capacity - qsoLog.nextQso + 1) +
              " QSO`s");
    SetBackground(2);
    UseLogWindow();
}

// ---- The keyer's commands: their values are rewritten in place on the status panel ----------

// The number in `count` characters of the text from position `from` (0-based): decimal
// digits only; none when there are no characters there or one is not a digit.
static std::optional<long> NumberAt(std::string_view text, size_t from, size_t count) {
    if (text.size() <= from) return std::nullopt;
    std::string_view digits = text.substr(from, count);
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A value of the status panel's right column (46) or left column (19) at its row, white on
// red; then the green background and the log window again.
static void PanelValue(int column, int row, const std::string& text) {
    PanelWindow(4, 15, 1, false);
    MoveCursor(column, row);
    WriteText(text);
    SetBackground(2);
    UseLogWindow();
}

// The notice on row 25, columns 3-37, white on brown.
static void RowNotice(const std::string& text) {
    SetWindow(3, 25, 37, 25);
    SetBackground(6);
    SetTextColor(15);
    ClearWindow();
    WriteText(text);
    SetBackground(2);
    UseLogWindow();
}

// CQCQnn: the number of seconds in characters 5-6, 18 slow ticks each; 37 without one.
static void CqLoopCommand(std::string_view text) {
    std::optional<long> seconds = NumberAt(text, 4, 2);
    int32_t ticks = seconds ? static_cast<int32_t>(*seconds * 18) : 0;
    if (ticks <= 0) ticks = 37;
    bool on = SwitchCqLoop(ticks);
    PanelValue(46, 8, CqLoopValue(on, false, ticks));
}

// COMn and LPTn: the current port's lines are released first; a number above the ports
// present is refused with the previous port kept, any other chooses the port (a number
// 1-4 its register, another character the register as it is). A bare COM or LPT says how
// the command is used and changes nothing.
static void PortCommand(std::string_view text, bool serial) {
    const char* kind = serial ? "COM" : "LPT";
    int count = serial ? portTables.serialCount : portTables.parallelCount;
    if (text.size() < 4) {
        RowNotice(count > 0 ? std::string("  Usage: ") + kind + "n, n from 1 to " + std::to_string(count)
                            : std::string("  No ") + kind + " port on this machine...");
        return;
    }
    char c = text[3];
    ReleaseForPortChange(serial);
    // A number beyond the count, or one no device took (below a pinned one), is no port here.
    if (c > '0' + count || (c >= '1' && !PortOnMachine(serial, c - '0'))) {
        RowNotice(std::string("  No ") + kind + c + "on this machine...");
        return;
    }
    uint16_t portRegister = KeyerPortRegister();
    if (c >= '1' && c <= '4') portRegister = serial ? SerialRegister(c - '0') : ParallelRegister(c - '0');
    if (serial)
        UseComPort(portRegister);
    else
        UseLptPort(portRegister);
    std::string name(text.substr(0, 4));
    SetPortName(name);
    PanelValue(19, 7, name);
}

static void ComCommand(std::string_view text) { PortCommand(text, true); }
static void LptCommand(std::string_view text) { PortCommand(text, false); }

static void AbbrevCommand(std::string_view) {
    PanelValue(46, 7, SwitchAbbreviations() ? "ON     " : "OFF    ");
}

// SOUNDnnn: the frequency in characters 6-8 when they are a number.
static void SoundCommand(std::string_view text) {
    std::optional<long> hz = NumberAt(text, 5, 3);
    SidetoneSetting tone = SwitchSidetone(hz ? std::optional<uint16_t>(static_cast<uint16_t>(*hz))
                                             : std::nullopt);
    PanelValue(46, 5, tone.on ? std::to_string(tone.hz) + " Hz  " : std::string("OFF   "));
}

// QRQnn: the acceleration in characters 4-5 when they are a number.
static void QrqCommand(std::string_view text) {
    std::optional<long> qrq = NumberAt(text, 3, 2);
    uint8_t value = SetAcceleration(qrq ? std::optional<uint8_t>(static_cast<uint8_t>(*qrq))
                                        : std::nullopt);
    PanelValue(46, 4, std::to_string(value) + " WPM  ");
}

static void HelpCommand(std::string_view) {
    ShowHelp();
    SetEditCursor();
    SetBackground(2);
}

// The printed log after the equipment form, then the Cabrillo file. A score reset with
// Alt-Del during this run leaves the totals unsure until a restart rebuilds them, so then
// nothing is written and the operator is offered the way out. A file that cannot be
// written is told on its own row and the other one is still written.
static void PrintLogCommand(std::string_view) {
    if (restartNeeded) {
        ShowMessageBar(messageBarRow, "ATTENTION! Restart program pse!  ");
        ConfirmQuit();
        return;
    }
    ForgetCleanedRecords();
    bool printed = AskEquipment(contestName);
    bool cabrillo = WriteCabrilloLog(contestName);
    if (printed) ShowMessageBar(messageBarRow, "CONTEST LOG  OK -> " + contestName + ".FIL !");
    if (cabrillo) ShowMessageBar(secondMessageBarRow, "CABRILLO LOG OK -> " + contestName + ".CBR !");
    SayCleanedRecords();
}

// The fixed-column result file.
static void ResultFileCommand(std::string_view) {
    ForgetCleanedRecords();
    if (WriteResultFile(contestName)) ShowMessageBar(messageBarRow, "Converted OK -> " + contestName + ".RES !");
    SayCleanedRecords();
}

std::optional<RulesEdition> AskRulesEdition(int left, int top, RulesEdition shown) {
    OpenWindow(left, top, left + 30, top + 3, " R U L E S ", 14, 15);
    ClearWindow();
    MoveCursor(4, 1);
    int row = 1;
    for (RulesEdition edition : {RulesEdition::edition2024, RulesEdition::classic}) {
        std::string word(EditionWord(edition));
        word.resize(std::string_view("CLASSIC").size(), ' ');
        MoveCursor(4, row);
        WriteText(std::to_string(row) + ". " + word + " - " + std::string(EditionNote(edition)));
        ++row;
    }
    int initial = shown == RulesEdition::classic ? 1 : 0;
    uint8_t pick = PickItem(2, 1, 28, 2, initial, 0x20, "12");
    CloseWindow();
    if (pick > 1) return std::nullopt;
    return pick == 0 ? RulesEdition::edition2024 : RulesEdition::classic;
}

// A menu of `items` in a window titled `title`; Esc keeps the first. Gives the item (from 0).
static int PickFromMenu(int left, int top, const char* title, const std::vector<std::string>& items) {
    const int count = static_cast<int>(items.size());
    OpenWindow(left, top, left + 21, top + count + 1, title, 14, 15);
    ClearWindow();
    std::string hotKeys;
    for (int item = 0; item < count; ++item) {
        MoveCursor(4, item + 1);
        WriteText(std::to_string(item + 1) + ". " + items[static_cast<size_t>(item)]);
        hotKeys += static_cast<char>('1' + item);
    }
    uint8_t pick = PickItemKeep(2, 1, 21, count, 0, 0x20, hotKeys);
    CloseWindow();
    return pick < count ? pick : 0;
}

EntryCategory AskBandAndPower(int left, int top) {
    std::vector<std::string> bands = {"ALL BANDS"};
    for (int band = 1; band <= bandCount; ++band) bands.push_back(BandWord(band) + " ONLY");
    std::vector<std::string> powers;
    for (size_t i = 0; i < std::size(powerClasses); ++i) {
        std::string item(powerClasses[i]);
        item.resize(6, ' ');
        std::string watts = std::to_string(powerLimits[i]) + " W";
        powers.push_back(item + std::string(8 - watts.size(), ' ') + watts);
    }
    EntryCategory chosen;
    chosen.chosen = true;
    chosen.band = PickFromMenu(left, top, " B A N D ", bands);
    chosen.power = std::string(powerClasses[static_cast<size_t>(PickFromMenu(left, top, " P O W E R ", powers))]);
    return chosen;
}

// The call history of the log: the exchanges of its contacts merged into CALLHIST.TXT
// (the newest exchange of a call wins), which the next contacts are offered from. A file
// there that cannot be read is left alone rather than written over without its rows.
static void HistoryCommand(std::string_view) {
    std::optional<std::string> text = ReadFileIfAny(callHistoryFileName);
    if (!text && FileExists(callHistoryFileName)) {
        ShowMessageBar(messageBarRow, std::string(callHistoryFileName) + " cannot be read");
        return;
    }
    CallHistory merged = MergeLogIntoHistory(text ? ParseCallHistory(*text) : CallHistory{});
    if (!SaveFileOrSay(callHistoryFileName, RenderCallHistory(merged), messageBarRow)) return;
    callHistory = std::move(merged);
    ShowMessageBar(messageBarRow,
                   std::string(callHistoryFileName) + " OK: " + std::to_string(callHistory.rows.size()) + " calls");
}

// The contacts above and below the entry line, shown again after a re-score.
static void RedrawLogLines() {
    for (int row = 1; row <= 8; ++row) {
        int n = qsoLog.currentQso - qsoLog.entryRow + row;
        if (row != qsoLog.entryRow && n >= 1 && n < qsoLog.nextQso) ShowLogLine(n, row);
    }
}

// The rules edition changed from the menu. The 2024 rules need an OK or OM call and a
// district of that country. The whole log is then scored again as UPD scores it at
// start-up and the .RUL and the log are written in the order that no fault can leave
// disagreeing (ChangeRulesEdition); a file the disk refuses is said on the bar and the
// run goes on with nothing in memory lost.
static void RulesCommand(std::string_view) {
    std::optional<RulesEdition> chosen = AskRulesEdition(19, 20, rulesEdition);
    UseLogWindow();
    if (!chosen || *chosen == rulesEdition) return;
    std::string problem = EditionProblem(*chosen, station.stationCall, station.district);
    if (!problem.empty()) {
        ShowMessageBar(messageBarRow, problem);
        return;
    }
    std::string problemOfWrite;
    bool written = ChangeRulesEdition(
        *chosen,
        [] {
            UseRulesEdition(rulesEdition);  // the edition just taken
            RescoreLog();
            restartNeeded = false;  // the tallies are rebuilt from the whole log
        },
        RewriteLogFile, problemOfWrite);
    ShowRulesEdition();
    UseLogWindow();
    RedrawLogLines();
    ShowStatistics(qsoLog.nextQso - 1);
    if (!written) {
        ShowLogWarning(problemOfWrite);
        return;
    }
    ShowMessageBar(messageBarRow, "Rules " + std::string(EditionWord(rulesEdition)) + " - log re-scored");
}

// The entry category chosen (again, or for the first time in a contest that had its
// category worked out by the exports): a single operator chooses the band and the power,
// every other class enters all bands. NAME.CAT is written at once; a disk that refuses it
// is said on the bar and the choice holds for this run.
static void CategoryCommand(std::string_view) {
    EntryCategory chosen = EntryCategory{true, 0, {}};
    if (station.category == operatorClasses[0]) chosen = AskBandAndPower(19, 5);
    UseLogWindow();
    entryCategory = chosen;
    const std::string words = CategoryWords(entryCategory);
    if (SaveFileOrSay(CategoryFileName(), words + "\r\n", messageBarRow))
        ShowMessageBar(messageBarRow, "Category " + station.category + " " + words);
}

// In this order; every row is tested, so a text that matched one row is still tested
// against the rows after it.
static const Command commands[] = {
    {"QUIT", Recognised::exactly, QuitCommand},
    {"STAT", Recognised::exactly, StatCommand},
    {"ADIF", Recognised::exactly, AdifCommand},
    {"TIME", Recognised::exactly, TimeCommand},
    {"MULT", Recognised::exactly, MultCommand},
    {"DISTRICTS", Recognised::exactly, DistrictsCommand},
    {"CQCQ", Recognised::byFirstCharacters, CqLoopCommand},
    {"COM", Recognised::byFirstCharacters, ComCommand},
    {"LPT", Recognised::byFirstCharacters, LptCommand},
    {"ABBREV", Recognised::exactly, AbbrevCommand},
    {"SOUND", Recognised::byFirstCharacters, SoundCommand},
    {"QRQ", Recognised::byFirstCharacters, QrqCommand},
    {"HELP", Recognised::exactly, HelpCommand},
    {"PRINTLOG", Recognised::exactly, PrintLogCommand},
    {"LOG/RES", Recognised::exactly, ResultFileCommand},
    {"MEM", Recognised::exactly, MemCommand},
    {"RULES", Recognised::exactly, RulesCommand},
    {"CATEGORY", Recognised::exactly, CategoryCommand},
    {"HISTORY", Recognised::exactly, HistoryCommand},
};

static bool Matches(const Command& command, std::string_view text) {
    std::string_view keyword = command.keyword;
    if (command.recognised == Recognised::exactly) return text == keyword;
    return text.substr(0, keyword.size()) == keyword;
}

bool RunCommand(std::string_view text) {
    bool handled = false;
    for (const Command& command : commands) {
        if (!Matches(command, text)) continue;
        command.action(text);
        handled = true;
    }
    return handled;
}

// The setup (with the port a COM or LPT command may have chosen) and the whole log written
// back; throws RunTimeError when the disk refuses either. A contest directory that is no
// longer the one at its path (deleted or moved, and made again) gets the whole contest
// written there: setup, log, side file and rules edition, under the contest's lock taken
// there. When another program holds the contest there, none of its files is written: the
// whole log of this run is left to the rescue file.
static void WriteContestFiles() {
    station.portRegister = KeyerPortRegister();
    if (contestHeldElsewhere) throw RunTimeError{"write", contestName, 0, logNotOurs};
    bool moved = DirectoryMoved();
    if (moved) {
        UseDirectoryAtPath();
        try {
            LockContest();
        } catch (const RunTimeError&) {
            logNotOurs = "contest held by another program";
            contestHeldElsewhere = true;
            // The records written before the move are in the old directory, which may be gone.
            for (int n = 1; n < qsoLog.nextQso; ++n) unwrittenRecords.insert(n);
            throw;
        }
        logFileBytes.reset();  // the file there is replaced whole below
    }
    WriteStationSetup();
    RewriteLogFile();
    if (moved) WriteRulesEdition();
    ClearRescorePending();
}

// Where the contacts the log would not take went at this run's end (empty: none).
static std::string endRescuePath;

// What the end of a run says about side files and rescued contacts, on the cleared screen
// (its last line is printed when the terminal is back).
static void SayEndNotes() {
    if (!logNotOurs.empty()) {
        WriteText(logFileName + ": " + logNotOurs + ", not written over");
        EndLine();
    }
    if (!frequencyWriteProblem.empty()) {
        WriteText("Frequencies not written: " + frequencyWriteProblem);
        EndLine();
    }
    if (!endRescuePath.empty()) {
        WriteText("Contacts the log would not take are in " + endRescuePath);
        EndLine();
    }
}

static std::string Why(const RunTimeError& error) {
    return error.detail.empty() ? std::strerror(error.error) : error.detail;
}

// The end's write failed: the contacts it could not write go to the rescue file, and the
// error goes on to end the run naming where they are (or, when the rescue file is refused
// too, that they could not be kept).
[[noreturn]] static void RescueAndFail(RunTimeError error) {
    size_t unsaved = RecordsToRescue();
    try {
        std::string path = RescueUnwrittenRecords();
        if (!path.empty())
            error.detail = Why(error) + " - " + std::to_string(unsaved) + " QSO saved in " + path;
    } catch (const RunTimeError& rescue) {
        error.detail = Why(error) + " - " + std::to_string(unsaved) + " QSO NOT SAVED (" + rescue.file + ": " +
                       Why(rescue) + ")";
    }
    contestFilesLoaded = false;  // the rescue was made here: the way out does not try again
    throw error;
}

void OrderlyEnd() {
    RemoveKeyer();
    SetTextColor(7);
    NormalVideo();
    SetWindow(1, 1, screenColumns, screenRows);
    ClearWindow();
    if (contestFilesLoaded) {
        try {
            WriteContestFiles();
        } catch (const RunTimeError& error) {
            RescueAndFail(error);
        }
    }
    SayEndNotes();
    endRescuePath.clear();
    contestFilesLoaded = false;
    FreeLog();
    throw ProgramEnd{0};
}

// A confirmed quit writes the setup and the log back while the run still stands: when the
// disk refuses either, the quit is refused with a bar that says why, so that no contact
// held only in memory is lost; the operator can make room and quit again. A log that is no
// longer this program's (it grew behind its back, or another program holds the contest
// at the directory's path) is never written over: the contacts it did not take go to the
// rescue file and the quit goes on. Once both are written the orderly end has nothing
// left to write.
static bool WriteBackForQuit() {
    if (!contestFilesLoaded) return true;
    try {
        WriteContestFiles();
    } catch (const RunTimeError& error) {
        if (logNotOurs.empty()) {
            ShowLogWarning("QUIT REFUSED - " + error.file + ": " + Why(error));
            return false;
        }
        try {
            endRescuePath = RescueUnwrittenRecords();
        } catch (const RunTimeError& rescue) {
            ShowLogWarning("QUIT REFUSED - " + rescue.file + ": " + Why(rescue));
            return false;
        }
    }
    contestFilesLoaded = false;
    return true;
}

void ConfirmQuit() {
    OpenWindow(18, 22, 45, 24, " QUIT ", 12, 14);
    ClearWindow();
    MoveCursor(2, 1);
    WriteText("  Are you sure ?  (Y/N) ");
    MoveCursor(21, 1);
    uint16_t key = ReadKeyCode();
    CloseWindow();
    if (key == 'Y' || key == 'y' || key == 13) {
        // The transmitter stops keying at once; the keyer itself goes with the orderly end,
        // after the files are safe, so that a refused quit leaves it working.
        StopSending();
        if (WriteBackForQuit()) OrderlyEnd();
    }
    // The entry line goes on showing what its record holds: the call stays where the
    // record keeps it (a QUIT typed as a command is emptied by the entry cycle after).
    UseLogWindow();
    std::string call = RecordAt(qsoLog.currentQso).call.Text();
    call.resize(14, ' ');
    MoveCursor(14, qsoLog.entryRow);
    WriteText(call);
    MoveCursor(14, qsoLog.entryRow);
}
