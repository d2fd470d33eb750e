// The command interpreter: one table of commands typed into the call field, each row its
// keyword, how it is recognised and its action, tested in order; and the quit question.
// The keyer and port commands join the table with their own subsystem.
#include "commands/commands.h"

#include <cstring>
#include <string>

#include "config/status_panel.h"
#include "config/time_adjust.h"
#include "contest/multiplier_list.h"
#include "contest/score.h"
#include "contest/statistics.h"
#include "export/adif.h"
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/result_file.h"
#include "keyer/keyer.h"
#include "log/contest_files.h"
#include "log/log_file.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "screen/field_edit.h"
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

// The plain contact data for logbook programs.
static void AdifCommand(std::string_view) {
    if (WriteAdifLog(contestName)) ShowMessageBar(19, "Converted OK -> " + contestName + ".ADI !");
}

static void TimeCommand(std::string_view) { CheckClock(); }

static void MultCommand(std::string_view) { ShowMultiplierList(); }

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
        ShowMessageBar(19, "ATTENTION! Restart program pse!  ");
        ConfirmQuit();
        return;
    }
    bool printed = AskEquipment(contestName);
    bool cabrillo = WriteCabrilloLog(contestName);
    if (printed) ShowMessageBar(19, "CONTEST LOG  OK -> " + contestName + ".FIL !");
    if (cabrillo) ShowMessageBar(20, "CABRILLO LOG OK -> " + contestName + ".CBR !");
}

// The fixed-column result file.
static void ResultFileCommand(std::string_view) {
    if (WriteResultFile(contestName)) ShowMessageBar(19, "Converted OK -> " + contestName + ".RES !");
}

// In this order; every row is tested, so a text that matched one row is still tested
// against the rows after it.
static const Command commands[] = {
    {"QUIT", Recognised::exactly, QuitCommand},
    {"STAT", Recognised::exactly, StatCommand},
    {"ADIF", Recognised::exactly, AdifCommand},
    {"TIME", Recognised::exactly, TimeCommand},
    {"MULT", Recognised::exactly, MultCommand},
    {"HELP", Recognised::exactly, HelpCommand},
    {"PRINTLOG", Recognised::exactly, PrintLogCommand},
    {"LOG/RES", Recognised::exactly, ResultFileCommand},
    {"MEM", Recognised::exactly, MemCommand},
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

void OrderlyEnd() {
    RemoveKeyer();
    SetTextColor(7);
    NormalVideo();
    SetWindow(1, 1, screenColumns, screenRows);
    ClearWindow();
    if (contestFilesLoaded) {
        station.portRegister = KeyerPortRegister();  // a COM or LPT command may have changed it
        WriteStationSetup();
        RewriteLogFile();
    }
    contestFilesLoaded = false;
    FreeLog();
    throw ProgramEnd{0};
}

// A confirmed quit writes the setup and the log back while the run still stands: when the
// disk refuses either, the quit is refused with a bar that says why, so that no contact
// held only in memory is lost; the operator can make room and quit again. Once both are
// written the orderly end has nothing left to write.
static bool WriteBackForQuit() {
    if (!contestFilesLoaded) return true;
    try {
        station.portRegister = KeyerPortRegister();  // a COM or LPT command may have changed it
        WriteStationSetup();
        RewriteLogFile();
    } catch (const RunTimeError& error) {
        std::string why = error.detail.empty() ? std::strerror(error.error) : error.detail;
        ShowLogWarning("QUIT REFUSED - " + error.file + ": " + why);
        return false;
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
    if ((key == 'Y' || key == 'y' || key == 13) && WriteBackForQuit()) OrderlyEnd();
    UseLogWindow();
    MoveCursor(14, qsoLog.entryRow);
    WriteText(std::string(14, ' '));
    MoveCursor(14, qsoLog.entryRow);
}
