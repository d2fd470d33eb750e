// The program as main runs it. Options are parsed here; start-up and the entry cycle are
// app/startup.cpp; every way out comes back here to release what the run holds, put the
// terminal back and only then tell the operator how the run ended.
#include "app/program.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "commands/commands.h"
#include "keyer/keyer.h"
#include "platform/console.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/rig.h"
#include "platform/terminal.h"
#include "platform/tick.h"
#include "platform/tone.h"
#include "platform/version.h"
#include "platform/video.h"

static std::string endReport;

void ReleaseHardware() {
    StopTickThread();
    StopRig();
    ReleasePort();
    if (platformOps.setTone) platformOps.setTone(0);
}

const std::string& LastEndReport() { return endReport; }

// SIGTERM or SIGHUP: the orderly end without asking (it writes the setup and the log only
// once start-up has loaded them, so a request during start-up leaves the files alone).
static int EndOnRequest() {
    try {
        OrderlyEnd();
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const RunTimeError& error) {
        endReport = error.Report();
        return 1;
    } catch (const EndRequested&) {
        return 0;  // a second request while the orderly end waits: it is ending anyway
    } catch (const KeyScriptEnded&) {
        return scriptEndedStatus;
    }
    return 0;
}

int RunGuarded(const std::function<void()>& body) {
    endReport.clear();
    int status = 0;
    try {
        body();
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const KeyScriptEnded&) {
        status = scriptEndedStatus;
    } catch (const RunTimeError& error) {
        endReport = error.Report();
        status = 1;
    } catch (const EndRequested&) {
        status = EndOnRequest();
    }
    ReleaseHardware();
    if (!endReport.empty() && !TerminalPlatformActive())
        std::fprintf(stderr, "%s\n", endReport.c_str());
    return status;
}

int RunLogger(int argc, char** argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) options.parameters.emplace_back(argv[i]);
    return RunGuarded([&] { RunStartup(options); });
}

// ---- Options --------------------------------------------------------------------------------

// Options that take a value, as "--name VALUE" or "--name=VALUE".
static bool TakeValue(const std::string& arg, const char* name,
                      const std::vector<std::string>& args, size_t& i, std::string& value,
                      std::string& error) {
    std::string_view text = arg;
    size_t length = std::string_view(name).size();
    if (text.substr(0, length) != name) return false;
    if (text.size() > length && text[length] == '=') {
        value = arg.substr(length + 1);
    } else if (text.size() == length && i + 1 < args.size()) {
        value = args[++i];
    } else if (text.size() == length) {
        error = std::string("option '") + name + "' needs a value";
        value.clear();
    } else {
        return false;
    }
    if (value.empty() && error.empty()) error = std::string("option '") + name + "' needs a value";
    return true;
}

static bool AddPin(const std::string& value, bool serial, ProgramOptions& options,
                   std::string& error) {
    PortPin pin;
    if (!ParsePortPin(value, serial, pin, error)) return false;
    for (const PortPin& other : options.pins) {
        if (other.serial == serial && other.number == pin.number) {
            error = std::string(serial ? "COM" : "LPT") + std::to_string(pin.number) +
                    " is given twice";
            return false;
        }
    }
    options.pins.push_back(pin);
    return true;
}

// --rig VALUE or --rigctld [VALUE]: the one radio of the run. The value of --rigctld may be
// left out; given as a separate word it must hold a colon (which no contest name holds)
// and not start with "-".
static bool TakeRig(const std::vector<std::string>& args, size_t& i, ProgramOptions& options,
                    std::string& error) {
    constexpr std::string_view daemonOption = "--rigctld";
    const std::string& arg = args[i];
    const size_t length = daemonOption.size();
    bool daemon = arg.rfind(daemonOption, 0) == 0;
    std::string value;
    if (daemon && arg.size() > length && arg[length] == '=') {
        value = arg.substr(length + 1);
    } else if (daemon && arg.size() == length) {
        const bool nextIsValue = i + 1 < args.size() && args[i + 1].find(':') != std::string::npos &&
                                 args[i + 1].front() != '-';
        if (nextIsValue) value = args[++i];
    } else if (!daemon && !TakeValue(arg, "--rig", args, i, value, error)) {
        return false;
    }
    if (!error.empty()) return false;
    if (!RigSupportBuilt()) {
        error = arg.substr(0, arg.find('=')) + ": this program was built without radio support";
        return false;
    }
    if (options.rig.kind != RigTarget::Kind::none) {
        error = "one radio at a time: --rig or --rigctld, once";
        return false;
    }
    return daemon ? ParseRigctldValue(value, options.rig, error) : ParseRigValue(value, options.rig, error);
}

static bool IsRigOption(const std::string& arg) {
    for (const char* name : {"--rig", "--rigctld"}) {
        size_t length = std::string_view(name).size();
        if (arg.rfind(name, 0) == 0 && (arg.size() == length || arg[length] == '=')) return true;
    }
    return false;
}

// One option at args[i]; false with `error` set when it is not usable.
static bool ParseOption(const std::vector<std::string>& args, size_t& i, ProgramOptions& options,
                        std::string& error) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
        options.help = true;
    } else if (arg == "--version" || arg == "-V") {
        options.version = true;
    } else if (arg == "--list-ports") {
        options.listPorts = true;
    } else if (arg == "--list-rigs") {
        options.listRigs = true;
    } else if (IsRigOption(arg)) {
        return TakeRig(args, i, options, error);
    } else if (TakeValue(arg, "--com", args, i, value, error)) {
        return error.empty() && AddPin(value, true, options, error);
    } else if (TakeValue(arg, "--lpt", args, i, value, error)) {
        return error.empty() && AddPin(value, false, options, error);
    } else if (TakeValue(arg, "--tone", args, i, value, error)) {
        if (!error.empty()) return false;
        if (!IsToneChoice(value)) {
            error = "--tone wants auto, alsa, pcspkr or none, not '" + value + "'";
            return false;
        }
        options.tone = value;
    } else if (TakeValue(arg, "--keylog", args, i, value, error)) {
        if (!error.empty()) return false;
        options.keylog = value;
    } else {
        error = "unknown option '" + arg + "'";
        return false;
    }
    return true;
}

bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error) {
    options = ProgramOptions{};
    error.clear();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (!ParseOption(args, i, options, error)) return false;
        } else if (options.parameters.size() < 2) {
            options.parameters.push_back(arg);
        } else {
            error = "too many parameters ('" + arg + "'): the contest name and UPD at most";
            return false;
        }
    }
    return true;
}

// Where an installed copy of the prefix table lies: share/varno beside the bin directory
// that holds this program.
static std::string InstalledDataFile() {
    std::error_code failed;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    std::filesystem::path data = exe.parent_path().parent_path() / "share" / "varno" / "VARNOC.DAT";
    return std::filesystem::exists(data, failed) ? data.string() : std::string();
}

std::string UsageText() {
    std::string text =
        "Usage: varno [NAME [UPD]] [OPTIONS]\n"
        "\n"
        "VARNO, a contest logger for the OK/OM DX contest on CW.\n"
        "\n"
        "  NAME              the contest, 1 to 8 characters; without it the contests of the\n"
        "                    current directory are listed and a name is asked for\n"
        "  UPD               re-score the whole log while it is loaded\n"
        "\n"
        "Options:\n"
        "  --help            show this help and end\n"
        "  --version         show the version and end\n"
        "  --list-ports      list the serial and parallel keying ports and end\n"
        "  --com N=DEVICE    serial port COMN (N 1-4) is DEVICE, e.g. --com 1=/dev/ttyUSB0\n"
        "  --lpt N=DEVICE    parallel port LPTN (N 1-3) is DEVICE, e.g. --lpt 1=/dev/parport0\n"
        "  --tone MODE       sidetone: auto, pcspkr (the PC speaker), alsa (the sound card,\n"
        "                    not in this version: silent) or none (default auto)\n"
        "  --keylog FILE     write a line to FILE at every change of the key line\n"
        "                    (comes with the full keyer: accepted, nothing written yet)\n"
        "  --rig MODEL[:DEVICE[:BAUD]]\n"
        "                    the radio through Hamlib: model number MODEL (see --list-rigs)\n"
        "                    on DEVICE at BAUD, e.g. --rig 3073:/dev/ttyUSB0:19200; the\n"
        "                    band follows the radio and each contact keeps its frequency\n"
        "  --rigctld[=HOST][:PORT]\n"
        "                    the radio through a rigctld daemon (default localhost:4532)\n"
        "  --list-rigs       list the Hamlib radio models and end\n"
        "\n"
        "Files, all in the current directory:\n"
        "  NAME.LOG          the log\n"
        "  NAME.PAR          the station setup\n"
        "  NAME.NOT          the notebook\n"
        "  *.SET             operator configurations (DEFAULT.SET is read at start)\n"
        "  NAME.FRQ          each contact's frequency, when a radio gave it\n"
        "  NAME.CBR, NAME.ADI, NAME.RES, NAME.FIL   the exports\n"
        "  VARNOC.DAT        the prefix table, which must be present; an installed copy\n"
        "                    is PREFIX/share/varno/VARNOC.DAT (/usr/local/share/varno/...)\n";
    std::string installed = InstalledDataFile();
    if (!installed.empty()) text += "                    here: " + installed + "\n";
    text += "\nThe terminal must be at least 80 x 25.\n";
    return text;
}

// ---- The run --------------------------------------------------------------------------------

std::string LastScreenLine() {
    auto lineAt = [](int row) {
        std::string text;
        for (int column = console.windowLeft; column <= console.windowRight; ++column)
            text += static_cast<char>(ReadCell(column, row).ch);
        size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    };
    std::string line = lineAt(console.cursorRow);
    if (line.empty() && console.cursorRow > console.windowTop) line = lineAt(console.cursorRow - 1);
    size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

static int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "varno: %s\n", message.c_str());
    return status;
}

// Runs the logger on the terminal; whatever ends the run, the terminal is back to normal
// before anything is printed.
static int RunOnTerminal(const char* programName, const std::vector<std::string>& parameters) {
    std::string error;
    if (!StartTerminalPlatform(error)) return Fail(error, 1);
    std::vector<std::string> argStorage = {programName};
    argStorage.insert(argStorage.end(), parameters.begin(), parameters.end());
    std::vector<char*> args;
    for (std::string& arg : argStorage) args.push_back(arg.data());
    args.push_back(nullptr);
    int status = 1;
    std::string lastLine;
    try {
        status = RunLogger(static_cast<int>(argStorage.size()), args.data());
        if (endReport.empty()) lastLine = LastScreenLine();
    } catch (const std::exception& fault) {
        ReleaseHardware();
        StopTerminalPlatform();
        return Fail(std::string("ended by a fault: ") + fault.what(), 1);
    } catch (...) {
        ReleaseHardware();
        StopTerminalPlatform();
        return Fail("ended by an unexpected fault", 1);
    }
    StopTerminalPlatform();
    if (!endReport.empty()) std::fprintf(stderr, "%s\n", endReport.c_str());
    if (!lastLine.empty()) std::printf("%s\n", Utf8OfCp437(lastLine).c_str());
    return status;
}

int RunProgram(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(args, options, error)) {
        std::fprintf(stderr, "varno: %s\nTry 'varno --help' for more information.\n",
                     error.c_str());
        return usageErrorStatus;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("varno %s\n", versionPlain);
        return 0;
    }
    keylogFile = options.keylog;
    toneChoice = options.tone;
    portPins = options.pins;
    rigTarget = options.rig;
    if (options.listRigs) {
        if (!RigSupportBuilt()) return Fail("--list-rigs: this program was built without radio support", 1);
        std::fputs(RigModelList().c_str(), stdout);
        return 0;
    }
    if (!options.listPorts && !options.parameters.empty()) {
        std::string name;
        if (!ContestNameFromParameter(options.parameters[0], name, error))
            return Fail(error, usageErrorStatus);
    }
    FillPortTables(portPins);
    if (options.listPorts) {
        std::fputs(PortTableText(portTables).c_str(), stdout);
        return 0;
    }
    return RunOnTerminal(argc > 0 ? argv[0] : "varno", options.parameters);
}
