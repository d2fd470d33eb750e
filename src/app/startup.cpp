// Start-up and the ends of a run: the contest name (from the command line, or asked for
// beside the list of contest files), the start-up steps in their fixed order up to the
// entry cycle, the orderly end after a confirmed quit and the two early ends.
#include "app/startup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/band_map.h"
#include "app/entry_cycle.h"
#include "app/field_editor.h"
#include "app/log_load.h"
#include "app/rig_follow.h"
#include "app/setup_form.h"
#include "app/station_net.h"
#include "app/station_outputs.h"
#include "commands/commands.h"
#include "cluster/cluster_client.h"
#include "config/notebook.h"
#include "config/operator_config.h"
#include "config/status_panel.h"
#include "config/time_adjust.h"
#include "contest/call_history.h"
#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "contest/super_check.h"
#include "keyer/external_keyer.h"
#include "keyer/keyer.h"
#include "log/contest_period.h"
#include "log/entry_category.h"
#include "log/log_file.h"
#include "log/log_window.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "log/rules_edition.h"
#include "log/station_setup.h"
#include "panels/score_panels.h"
#include "panels/statistics.h"
#include "platform/clock.h"
#include "screen/layout.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "platform/tick.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"


constexpr size_t contestNameLimit = typedNameLimit;
constexpr int nameRefusedStatus = 2;

// ---------------------------------------------------------------------------------------
// The contest name

bool ContestNameFromParameter(std::string_view parameter, std::string& name, std::string& error) {
    // Every character counts: a name longer than eight is refused, not cut (two long names
    // must never share one file set), and a path or a shell character refuses it whole.
    bool kept = !parameter.empty() && parameter.size() <= contestNameLimit;
    for (char c : parameter) kept = kept && IsFileNameCharacter(c);
    std::string cut = UpperText(parameter.substr(0, std::min(parameter.size(), contestNameLimit)));
    if (!kept || !IsTypedFileName(cut)) {
        error = "contest name '" + std::string(parameter) +
                "' refused: it must be 1 to 8 letters (A-Z), digits, '-' or '_'";
        return false;
    }
    name = cut;
    return true;
}

// The contest file list: the setup files of the directory, five names a line without
// their extension, paged after twelve lines, and the free disk space below them. `rows`
// is the number of name lines the window was opened for (at most 11).
constexpr int listLeft = 5, listTop = 11, listRight = 73;
constexpr int namesPerLine = 5, linesPerPage = 12;
constexpr uint8_t nameAttr = 14, listTitleColour = 11, listFrameColour = 10;

static void UseListInterior(int rows) {
    SetWindow(listLeft + 1, listTop + 1, listRight - 1, listTop + rows + 1);
}

// A full page: the free-space note goes on the frame's bottom edge, then a key clears it.
static void PausePage(int rows) {
    std::string note = RealToText(static_cast<double>(FreeDiskBytes() / 1000), 8, 0) + " kB wojnych na dysku";
    SetWindow(1, 1, screenColumns, screenRows);
    PutText(listLeft + 2, listTop + rows + 2, note, listFrameColour + 2);
    ReadKeyCode();
    UseListInterior(rows);
    RedrawTopFrame(true);
    ClearWindow();
}

// Gives the number of name lines the window was opened for.
static int ShowContestFiles() {
    std::vector<std::string> names = ListFiles("*.PAR");
    int count = static_cast<int>(names.size());
    int rows = std::min(count / namesPerLine + (count % namesPerLine ? 1 : 0), 11);
    OpenWindow(listLeft, listTop, listRight, listTop + rows + 2, "CONTEST FILES ", listTitleColour,
               listFrameColour);
    ClearWindow();
    int column = 0, line = 1;
    std::vector<std::string> shown;
    for (const std::string& name : names)
        if (!name.empty() && name[0] != '.') shown.push_back(name.substr(0, name.find('.')));
    for (size_t i = 0; i < shown.size(); ++i) {
        PutText(3 + 14 * column, line, shown[i], nameAttr);
        bool lineEnds = ++column == namesPerLine;
        bool lastName = i + 1 == shown.size();
        // The twelfth line is also where the free space goes: a page that reaches it is
        // shown whole and waited for before it is cleared.
        if (line == linesPerPage && (lineEnds || lastName)) {
            PausePage(rows);
            column = 0;
            line = 1;
        } else if (lineEnds) {
            column = 0;
            ++line;
        }
    }
    std::string freeSpace = RealToText(static_cast<double>(FreeDiskBytes() / 1000), 8, 0) + " kB free ";
    PutText(2, rows + 1, freeSpace, listFrameColour + 2);
    return rows;
}

// Asks for the name until the name rule (IsTypedFileName) takes it; spaces are taken
// out, case is kept.
static std::string AskContestName() {
    EndLine();
    int rows = ShowContestFiles();
    SetWindow(1, 1, screenColumns, screenRows);
    std::string name;
    do {
        MoveCursor(5, 24);
        WriteText("Enter name of the file (max. 8 char) : ");
        int column = CursorColumn();
        WriteText(std::string(contestNameLimit, ' '));
        MoveCursor(column, 24);
        name = StripChar(ReadEchoLine(static_cast<int>(contestNameLimit)), ' ');
    } while (!IsTypedFileName(name));
    UseListInterior(rows);
    CloseWindow();
    return name;
}

// ---------------------------------------------------------------------------------------
// The ends of a run

[[noreturn]] static void EndEarly(const std::string& message, bool endLine, int status = 0) {
    WriteText(message);
    if (endLine) EndLine();
    throw ProgramEnd{status};
}

void EarlyEnd(const std::string& message) { EndEarly(message, false); }

// ---------------------------------------------------------------------------------------
// Start-up

// The screen, and the prefix table the whole run needs. The start values (the keyer's
// defaults and the cleared score among them) were set by ResetRunState; the port tables
// come from the platform, filled from the machine's keying lines (or by a test) before
// start-up runs; the PC's Caps Lock bit has no counterpart on a terminal.
static void PrepareRun() {
    InitWindows();  // the screen layer is the installed platform's; no window is open
    ResetConsole();
    ClearWindow();
    if (!FileExists("VARNOC.DAT"))
        EndEarly("File VARNOC.DAT missing - proram aborted...", true, prefixTableMissingStatus);
    // A table cut short or empty would make every call "prefix unknown" with 0 points.
    std::string table = ReadWholeFile("VARNOC.DAT");
    std::string problem = PrefixFileProblem(table);
    if (!problem.empty()) EndEarly("File VARNOC.DAT " + problem + " - program aborted...", true, prefixTableMissingStatus);
    LoadPrefixTableFrom(table);
    std::vector<std::string> lines = LoadSuperCheck(installedSuperCheckFiles);
    lines.insert(lines.begin(), LoadCallHistory());
    for (const std::string& line : lines) {
        WriteText(line);
        EndLine();
    }
}

std::vector<std::string> installedSuperCheckFiles;

// Notes of start-up for the message bars, shown once the screen stands.
static std::vector<std::string> startNotes;

// A file of settings the contest can go on without (the clock correction, the default
// operator configuration): when its contents are junk it is set aside for the operator
// and the run goes on with the defaults; a file that cannot be read is said and left.
static void LoadSettingsFile(const std::string& name, void (*load)()) {
    try {
        load();
    } catch (const RunTimeError& error) {
        if (error.error != 0) {
            startNotes.push_back(name + ": " + std::strerror(error.error));
            return;
        }
        try {
            std::string aside = SetFileAside(name);
            startNotes.push_back(name + " damaged, kept as " + aside.substr(std::min(name.size(), aside.size())));
        } catch (const RunTimeError&) {
            startNotes.push_back(name + " damaged: defaults used");
        }
    }
}

static void ShowStartNotes() {
    int row = messageBarRow;
    for (const std::string& note : startNotes) {
        ShowMessageBar(row, note);
        row = secondMessageBarRow;
    }
    startNotes.clear();
}

// Whether this run has said that the tick thread ended on a failing clock, and that the
// contest directory moved.
static bool tickFailureSaid = false;
static bool directoryMovedSaid = false;

void ResetRunState() {
    firstRun = false;
    recheckLog = false;
    contestFilesLoaded = false;
    contestName.clear();
    logFileName.clear();
    setupFileName.clear();
    station = StationSetup{};
    workedTimeTicks = 0;
    workedTimeCounting = true;
    FreeLog();
    qsoLog = QsoLog{};
    logRecordsNotLoaded = 0;
    unwrittenRecords.clear();
    logWriteProblem.clear();
    logFileBytes.reset();
    logNotOurs.clear();
    contestHeldElsewhere = false;
    frequencyWriteProblem.clear();
    frequencyProblemToSay = false;
    rulesRescorePending = false;
    tickFailureSaid = false;
    directoryMovedSaid = false;
    startNotes.clear();
    ClearQsoFrequencies();
    ResetRigFollowing();
    ResetBandMap();
    ClearScore();
    restartNeeded = false;
    SetClockOffsetMicros(0);
    prefixTable = PrefixTable{};
    prefixFound = false;
    outsidePeriodTold = false;
    entryCategory = EntryCategory{};
    callHistory = CallHistory{};
    superCheck = SuperCheck{};
    UseRulesEdition(RulesEdition::classic);
    CreateNotebook();
    ResetKeyer();
    insertMode = false;
    fieldCursor = 1;
    fieldEdited = false;
    ForgetHandedKey();
}

// The files of the contest whose temporary files a killed rewrite may have left.
static std::vector<std::string> OwnFileNames() {
    std::vector<std::string> names;
    for (const char* extension : {".LOG", ".PAR", ".NOT", ".RUL", ".FRQ", ".CBR", ".ADI", ".RES", ".FIL"})
        names.push_back(contestName + extension);
    return names;
}

// Before anything of the contest is read or asked for: the contest is locked; what a kill
// left of an earlier rewrite of its files goes (another contest's and the operator's own
// temporary files stay); the contest's files must be plain files, those that are written
// back (the log, the setup, the rules edition, the side file of frequencies) writable
// where they stand, and the directory must take a new block, so that a full or read-only
// disk is found before the first contact.
static void CheckContestFiles() {
    try {
        CheckDirectoryWritable();
    } catch (RunTimeError& error) {
        error.detail = std::string(std::strerror(error.error)) + ": no contact could be kept, so the contest is not started";
        throw;
    }
    LockContest();  // a second start is refused before it writes anything, naming the holder
    RememberDirectory();
    RemoveTemporaryFiles(OwnFileNames());
    struct ContestFile {
        std::string name;
        bool writtenBack;
    };
    for (const ContestFile& file : {ContestFile{contestName + ".LOG", true}, ContestFile{contestName + ".PAR", true},
                                    ContestFile{contestName + ".NOT", false}, ContestFile{contestName + ".RUL", true},
                                    ContestFile{contestName + ".FRQ", true}}) {
        WriteObstacle obstacle = ObstacleToWriting(file.name);
        if (obstacle == WriteObstacle::none || (obstacle == WriteObstacle::readOnly && !file.writtenBack)) continue;
        throw RunTimeError{"start with", file.name, 0, ObstacleText(obstacle) + ", so the contest is not started"};
    }
}

// A rules change that a fault interrupted (the .RUL carries the mark): the log is scored
// afresh while it loads, then written with those points and the mark taken away. A disk
// that refuses leaves the mark, and the quit's rewrite finishes it.
static void FinishRulesChange() {
    if (!rulesRescorePending) return;
    try {
        RewriteLogFile();
        ClearRescorePending();
    } catch (const RunTimeError&) {
    }
}

// The keyer of this run: the command line's, else the contest's .KEY file's (the key line
// without one). A file that names no keyer is said on the bar once the screen stands; the
// key line keys then.
static KeyerChoice runKeyer;
static bool runKeyerFileBad = false;

static void ChooseRunKeyer() {
    runKeyer = keyerChoice;
    std::string problem;
    runKeyerFileBad = runKeyer.kind == KeyerChoice::Kind::line && !ReadKeyerFile(runKeyer, problem);
}

// The contest's files: the notebook, the record slots, the setup (asked for by the form
// for a new contest), the log window, then the setup, the rules edition and the log read.
static void LoadContest() {
    CheckContestFiles();
    LoadSettingsFile("VARNO.CLK", LoadClockCorrection);
    CreateNotebook();
    if (FileExists(contestName + ".NOT")) LoadNotebook();
    AllocateLog();
    logFileName = contestName + ".LOG";
    setupFileName = contestName + ".PAR";
    if (!FileExists(setupFileName)) RunSetupForm();
    DrawLogWindow();
    if (FileExists(setupFileName)) ReadStationSetup();
    ReadRulesEdition();  // the rules the log is scored by (classic without a .RUL file)
    ChooseRunKeyer();
    UseRulesEdition(rulesEdition);
    ReadEntryCategory();
    if (rulesRescorePending) recheckLog = true;
    if (stationNetSettings.node != 0) {
        StartStationNet(contestName);  // the log the station's journal makes
        FillLogWindow();
    } else if (FileExists(logFileName)) {
        LoadLogFile();
        FillLogWindow();
    } else {
        logFileBytes = 0;
    }
    FinishRulesChange();
    contestFilesLoaded = true;
}

// A clock far from the contest weekend is said once, and the run goes on: the program is
// also used for practice, and the contacts then count nothing. Said last of the start-up
// lines, on the first bar unless the missing key line holds it.
static void WarnOfClockFarFromContest() {
    ClockTime now = ReadClock();
    if (!ClockFarFromContest(now)) return;
    ShowMessageBar(KeyerPortName().empty() ? secondMessageBarRow : messageBarRow,
                   "Contest " + NextContestText(now) + ": QSOs = 0");
    UseLogWindow();
}

// The nodes log in with the station's call as the setup holds it.
static void StartClusterClient() {
    ClusterSettings settings = clusterSettings;
    settings.loginCall = station.stationCall;
    while (!settings.loginCall.empty() && settings.loginCall.back() == ' ') settings.loginCall.pop_back();
    StartCluster(settings);
}

// What the foreground says when its wait wakes: the keyer's notices and the CQ loop's
// line, a contest directory that is no longer the one at its path (said once: the quit
// writes the whole contest there), and a tick thread that ended on a failing clock (said once; the key goes up and
// the keyer stays stopped, the logging goes on).
static void ShowForegroundNotices() {
    ShowKeyerNotices();
    ShowCqLoopState();  // the CQ loop's line follows the loop
    if (contestFilesLoaded && !directoryMovedSaid && DirectoryMoved()) {
        directoryMovedSaid = true;
        ShowLogWarning("DIRECTORY MOVED - Alt-X writes the whole log at its path");
    }
    int failure = TickFailure();
    if (failure == 0 || tickFailureSaid) return;
    tickFailureSaid = true;
    StopSending();
    SayOnMessageBar(std::string("KEYER STOPPED: ") + std::strerror(failure));
}

// The PC name of a stored port register (COM1-COM4, LPT1-LPT3), else the number itself.
static std::string StoredPortName(uint16_t portRegister) {
    for (int n = 0; n < maxSerialPorts; ++n)
        if (serialPortBases[n] + 4 == portRegister) return "COM" + std::to_string(n + 1);
    for (int n = 0; n < maxParallelPorts; ++n)
        if (parallelPortBases[n] + 2 == portRegister) return "LPT" + std::to_string(n + 1);
    return std::to_string(portRegister);
}

// The operator configuration, the key line, the panels, and for a new contest the help
// and the clock check. A setup whose port this machine lacks starts without a key line
// and the bar says so; the setup keeps its port for the machine it came from.
static void ShowScreen() {
    LoadSettingsFile("DEFAULT.SET", LoadDefaultConfig);
    ChooseKeyLine(station.portRegister);
    UseExternalKeyer(runKeyer);  // a WinKeyer, cwdaemon or the radio's keyer, when chosen
    if (runKeyerFileBad) SayKeyerNotice("Bad keyer file " + KeyerFileName() + " - key line");
    foregroundWakeHook = ShowForegroundNotices;  // a failing key line or tick is said on the bar
    StartRigFollowing();                    // the radio, when one is named
    StartClusterClient();                   // the cluster nodes, when any are named
    StartStationOutputs();                  // the broadcasts and the score posts, when named
    DrawStatusPanel(KeyerPortName(), "DEFAULT.SET");
    if (firstRun) RunCommand("HELP");
    ShowWorkedBefore(CheckDupe("", ""));  // the empty worked-before panel
    ShowStatistics(qsoLog.nextQso - 1);
    if (firstRun) CheckClock();
    if (KeyerPortName().empty())
        startNotes.insert(startNotes.begin(), "CW port " + StoredPortName(station.portRegister) + " absent - no key line");
    ShowStartNotes();
    UseLogWindow();
}

// The contest's data files that are not there, said once on the second message bar: the
// features they feed are off for this run, and nothing else is held up.
static void SayDataFilesOff() {
    std::string text;
    if (!callHistory.present && !superCheck.present)
        text = "No " + std::string(callHistoryFileName) + ", " + superCheckFileName + ": off";
    else if (!callHistory.present)
        text = "No " + std::string(callHistoryFileName) + ": call history off";
    else if (!superCheck.present)
        text = "No " + std::string(superCheckFileName) + ": Super Check off";
    if (text.empty()) return;
    ShowMessageBar(secondMessageBarRow, text);
    UseLogWindow();
}

void RunStartup(const StartupOptions& options) {
    ResetRunState();
    std::string name;
    if (!options.parameters.empty()) {
        std::string error;
        if (!ContestNameFromParameter(options.parameters[0], name, error)) {
            ResetConsole();
            WriteText(error);
            throw ProgramEnd{nameRefusedStatus};
        }
    }
    recheckLog = options.parameters.size() >= 2 && UpperText(options.parameters[1]) == "UPD";
    PrepareRun();
    contestName = options.parameters.empty() ? AskContestName() : name;
    LoadContest();
    ShowScreen();
    SayNotebookTail();
    SayDataFilesOff();
    WarnOfClockFarFromContest();
    InstallKeyer();  // the tick starts only now: every early end above leaves it untouched
    RunEntryCycle();
}
