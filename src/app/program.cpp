// The program as main runs it. Options are parsed here; start-up and the entry cycle are
// app/startup.cpp; every way out comes back here to release what the run holds, put the
// terminal back and only then tell the operator how the run ended.
#include "app/program.h"

#include <syslog.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/station_outputs.h"
#include "cluster/cluster_client.h"
#include "commands/commands.h"
#include "config/operator_config.h"
#include "contest/country_file.h"
#include "contest/rules2024.h"
#include "export/n1mm_broadcast.h"
#include "export/score_post.h"
#include "keyer/keyer.h"
#include "log/contest_files.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/http_post.h"
#include "platform/line_device.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/rig.h"
#include "platform/terminal.h"
#include "platform/tick.h"
#include "platform/tone.h"
#include "platform/version.h"
#include "platform/video.h"
#include "screen/text_helpers.h"

// How a failed run is told: RunGuarded empties it, then fills it from a RunTimeError and from the
// rescue of unwritten contacts. Empty means there is nothing to report, and RunOnTerminal then
// shows the last screen line instead.
static std::string endReport;

// Called by RunGuarded at the end of a run, and by RunOnTerminal's handlers when an exception got
// past RunGuarded. The keyer is released before the radio, which --rig-keyer keys through.
void ReleaseHardware() {
    StopStationNet();
    ReleaseKeyerHardware();
    StopStationOutputs();
    StopRig();
    StopCluster();
    // The platform may leave this hook unset, hence the test before the call.
    if (platformOps.setTone) platformOps.setTone(0);
}

// The reference is to the one shared string, which the next RunGuarded clears; a caller that needs
// the text longer must copy it.
const std::string& LastEndReport() { return endReport; }

// SIGTERM or SIGHUP: the orderly end without asking (it writes the setup and the log only
// once start-up has loaded them, so a request during start-up leaves the files alone).
static int EndOnRequest() {
    // OrderlyEnd can finish by throwing ProgramEnd, whose status becomes the run's, or by
    // returning, which counts as 0. It needs this try block of its own: RunGuarded calls from
    // inside a catch handler, and what is thrown there is not caught by the handlers beside it.
    try {
        OrderlyEnd();
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const RunTimeError& error) {
        // A failed file operation ends the orderly end early; RunGuarded still goes on to the
        // rescue with this report and status 1.
        endReport = error.Report();
        return 1;
    } catch (const EndRequested&) {
        return 0;  // a second request while the orderly end waits: it is ending anyway
    } catch (const KeyScriptEnded&) {
        return scriptEndedStatus;
    }
    return 0;
}

// Turns the four exceptions that end a run into an exit status, then rescues contacts, logs the
// report, releases the hardware and prints, in that order. An exception of another type passes
// through with none of that done, so the caller has to release the hardware itself, as
// RunOnTerminal does.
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
        // The request is carried out here, after the stack of the interrupted body has been
        // unwound.
        status = EndOnRequest();
    }
    // Any other way out with contacts the disk did not take (the orderly end rescues its
    // own): once more in place, else the rescue file. A used-up key script stands for a
    // run stopped where it stands and leaves the files as they are.
    if (status != scriptEndedStatus && contestFilesLoaded && RecordsToRescue() > 0) {
        // Counted before the rescue, which works on these same records, so that both messages
        // below give the number that was waiting when it began.
        size_t unsaved = unwrittenRecords.size();
        try {
            std::string path = RescueUnwrittenRecords();
            if (!path.empty()) endReport += "\n" + std::to_string(unsaved) + " QSO the log would not take are in " + path;
        } catch (const RunTimeError& error) {
            endReport += "\n" + std::to_string(unsaved) + " QSO NOT SAVED: " + error.Report();
        }
    }
    // The report is passed as an argument and not as the format, because it can hold file names
    // and a percent sign in one would be read as a directive.
    if (!endReport.empty()) syslog(LOG_ERR, "%s", endReport.c_str());  // the terminal may be gone (SIGHUP)
    // Comes after the rescue and the system log entry, so both are done even if a device is slow
    // to let go.
    ReleaseHardware();
    // While the terminal platform is active the text would land on the screen in use;
    // RunOnTerminal prints it once the terminal is restored.
    if (!endReport.empty() && !TerminalPlatformActive())
        std::fprintf(stderr, "%s\n", endReport.c_str());
    return status;
}

// Takes the program name and the plain parameters only, since RunProgram has dealt with the
// options by then. The lambda may refer to the local options because RunGuarded runs it before
// returning.
int RunLogger(int argc, char** argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) options.parameters.emplace_back(argv[i]);
    return RunGuarded([&] { RunStartup(options); });
}

// ---- Options --------------------------------------------------------------------------------
//
// One table of options: the parser reads it, and --help and the manual page (varno.1, kept
// the same by a test) describe what it holds.

static bool AddPin(const std::string& value, bool serial, ProgramOptions& options,
                   std::string& error) {
    PortPin pin;
    if (!ParsePortPin(value, serial, pin, error)) return false;
    // A number may be used once for each kind of port: --com 1=... and --lpt 1=... go together,
    // but a second --com 1=... is refused. The pin is added only after this loop, so a refused one
    // leaves the list as it was.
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

// Has the parameters of a table row's action and stands in the table directly. Given twice, the
// later choice replaces the earlier one.
static bool ChooseTone(const std::string& value, ProgramOptions& options, std::string& error) {
    if (!IsToneChoice(value)) {
        error = "--tone wants auto, alsa, pcspkr, bell or none, not '" + value + "'";
        return false;
    }
    options.tone = value;
    return true;
}

// --rig VALUE or --rigctld [VALUE]: the one radio of the run.
static bool TakeRig(const std::string& value, bool daemon, ProgramOptions& options,
                    std::string& error) {
    // Both options share this function, so the messages must name the one that was typed.
    const char* name = daemon ? "--rigctld" : "--rig";
    if (!RigSupportBuilt()) {
        error = std::string(name) + ": this program was built without radio support";
        return false;
    }
    // An empty answer means the library is usable. This is asked before the value is parsed, so a
    // library that will not load is reported ahead of a mistake in the value.
    if (std::string problem = RigLibraryProblem(); !problem.empty()) {
        error = std::string(name) + ": the radio library could not be loaded: " + problem;
        return false;
    }
    // The kind serves as the mark that a radio was already named: while it is none, none has been.
    // It therefore also refuses --rig together with --rigctld.
    if (options.rig.kind != RigTarget::Kind::none) {
        error = "one radio at a time: --rig or --rigctld, once";
        return false;
    }
    return daemon ? ParseRigctldValue(value, options.rig, error) : ParseRigValue(value, options.rig, error);
}

// Serves --node and --net-primary: the name is for the message only, and the letter goes into the
// field the caller passes. Small letters are accepted and stored as capitals, so "b" gives 'B'.
static bool TakeNodeLetter(const std::string& value, const char* name, char& node,
                           std::string& error) {
    // The length is tested first, so value[0] is there to look at and "AB" is refused. The cast to
    // unsigned char is needed because toupper is undefined for negative character values.
    if (value.size() != 1 || !IsNodeLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))))) {
        error = std::string(name) + " wants one letter A to H, not '" + value + "'";
        return false;
    }
    node = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    return true;
}

static bool TakeNetPort(const std::string& value, ProgramOptions& options, std::string& error) {
    char* end = nullptr;
    long port = std::strtol(value.c_str(), &end, 10);
    // A character left over after the number, as in "7373x", is refused here. A number too large
    // for long comes back from strtol as the largest long and fails the upper limit, and the range
    // makes the cast to 16 bits below lossless.
    if (value.empty() || *end != 0 || port < 1 || port > 65535) {
        error = "--net-port wants a port number 1 to 65535, not '" + value + "'";
        return false;
    }
    options.net.port = static_cast<uint16_t>(port);
    return true;
}

// The node's password comes from a file only its owner may read: on the command line it
// would stand in every user's process list. The first line, without its blanks.
static bool ReadClusterPassword(const std::string& file, std::string& password, std::string& error) {
    // Stays negative when the file could not be read at all. With no contents, a mode of 0 or more
    // means the file is there but its permissions were refused; the two cases get different
    // messages.
    int mode = -1;
    std::optional<std::string> contents = ReadPrivateFile(file, mode);
    if (!contents) {
        char text[16];
        // Four octal digits as chmod takes them, so a file others may read shows for example as
        // 0644. The 0 put in for a negative mode is never shown, as the other message is chosen
        // then.
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode < 0 ? 0 : mode));
        error = mode < 0 ? "--cluster-password: cannot read '" + file + "'"
                         : "--cluster-password: '" + file + "' may be read by others (mode " + text +
                               "): the password is not used until 'chmod 600 " + file + "'";
        return false;
    }
    // An empty file may give no lines at all, so the list is tested before its first line is
    // taken. Later lines are ignored.
    std::vector<std::string> lines = SplitLines(*contents);
    password = lines.empty() ? std::string() : TrimmedText(lines[0]);
    if (password.empty()) {
        error = "--cluster-password: '" + file + "' holds no password on its first line";
        return false;
    }
    return true;
}

// May be given again: nodes are kept in the order of the command line. Parsing goes into a local
// node, so a refused value adds nothing.
static bool AddClusterNode(const std::string& value, ProgramOptions& options, std::string& error) {
    ClusterNode node;
    if (!ParseClusterValue(value, node, error)) return false;
    options.cluster.nodes.push_back(node);
    return true;
}

// --spot-ages SKIMMER[:HUMAN], in minutes.
static bool TakeSpotAges(const std::string& value, ProgramOptions& options, std::string& error) {
    // Starts from the ages in force, so a missing second part keeps the human age: with the
    // default 20:60, "30" gives 30:60.
    int ages[2] = {options.cluster.skimmerMaxAgeMinutes, options.cluster.humanMaxAgeMinutes};
    size_t colon = value.find(':');
    // Without a colon the first part is the whole value. Only the first colon divides, so
    // "20:60:5" leaves "60:5" as the second part, which the digit test refuses.
    std::string parts[2] = {value.substr(0, colon), colon == std::string::npos ? "" : value.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        // A second part that was left out is fine, but "20:" has its colon and an empty second
        // part, which is refused below.
        if (i == 1 && colon == std::string::npos) break;
        // Four digits at most, all of them 0 to 9, keep std::stoi from throwing: it is called only
        // when this test holds, because the || below stops at the first true operand.
        bool digits = !parts[i].empty() && parts[i].size() <= 4;
        for (char c : parts[i]) digits = digits && c >= '0' && c <= '9';
        if (!digits || std::stoi(parts[i]) < 1 || std::stoi(parts[i]) > 1440) {
            error = "--spot-ages wants minutes 1-1440 as SKIMMER[:HUMAN], e.g. 20:60, not '" + value + "'";
            return false;
        }
        ages[i] = std::stoi(parts[i]);
    }
    // Set only when both parts have passed, so a bad human age does not leave a changed skimmer
    // age behind.
    options.cluster.skimmerMaxAgeMinutes = ages[0];
    options.cluster.humanMaxAgeMinutes = ages[1];
    return true;
}

// --winkeyer, --cwdaemon, --rig-keyer: the one keyer of the run beside the key line.
static bool TakeKeyer(KeyerChoice::Kind kind, const std::string& value, ProgramOptions& options,
                      std::string& error) {
    // The kind line is the default and also means that no keyer option was given yet, so a second
    // keyer option is refused, even the same one again.
    if (options.keyer.kind != KeyerChoice::Kind::line) {
        error = "one keyer at a time: --winkeyer, --cwdaemon or --rig-keyer, once";
        return false;
    }
    if (kind == KeyerChoice::Kind::cwdaemon) return ParseCwdaemonValue(value, options.keyer, error);
    // For --rig-keyer the value, and so the device, is empty. Whether a radio was named is tested
    // at the end of ParseProgramOptions, because --rig may follow on the command line.
    options.keyer.kind = kind;
    options.keyer.device = value;
    return true;
}

static bool AddBroadcast(const std::string& value, ProgramOptions& options, std::string& error) {
    DatagramTarget target;
    if (!ParseDatagramTarget(value, broadcastDefaultPort, target, error)) {
        // The parser's message names no option, so the option is put in front of it.
        error = "--broadcast " + error;
        return false;
    }
    options.broadcasts.push_back(target);
    return true;
}

static bool TakeScorePost(const std::string& value, ProgramOptions& options, std::string& error) {
    if (!HttpPostBuilt()) {
        error = "--score-post: this program was built without libcurl";
        return false;
    }
    // Besides refusing other schemes, this guarantees that the "//" looked for below is found. The
    // scheme must be in small letters.
    if (!value.starts_with("http://") && !value.starts_with("https://")) {
        error = "--score-post wants an http:// or https:// address, not '" + value + "'";
        return false;
    }
    // The account is kept in SCORE.PWD only: a user or password in the address would put
    // it on the command line, where others may read it.
    std::string_view rest = std::string_view(value).substr(value.find("//") + 2);
    if (rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos) {
        error = "--score-post: no user or password in the address; they belong in SCORE.PWD (mode 0600)";
        return false;
    }
    options.scorePostUrl = value;
    return true;
}

// A row holds the long name, the short name or null, the value's name or null, the help text, the
// action, and true when the value may be left out. A null value name makes it a plain switch,
// whose action gets an empty string. An action returning false stops the parse with its error
// text. The help shows the rows in this order.
const ProgramOption programOptions[] = {
    {"--help", "-h", nullptr, "show this help and end",
     [](const std::string&, ProgramOptions& o, std::string&) {
         o.help = true;
         return true;
     }},
    {"--version", "-V", nullptr, "show the version and end",
     [](const std::string&, ProgramOptions& o, std::string&) {
         o.version = true;
         return true;
     }},
    {"--list-ports", nullptr, nullptr, "list the serial and parallel keying ports and end",
     [](const std::string&, ProgramOptions& o, std::string&) {
         o.listPorts = true;
         return true;
     }},
    {"--list-districts", nullptr, nullptr,
     "list the OK and OM districts of the 2024 rules (the district\n"
     "the setup form asks for) and end",
     [](const std::string&, ProgramOptions& o, std::string&) {
         o.listDistricts = true;
         return true;
     }},
    {"--com", nullptr, "N=DEVICE",
     "serial port COMN (N 1-4) is DEVICE, e.g. 1=/dev/ttyUSB0",
     [](const std::string& v, ProgramOptions& o, std::string& e) { return AddPin(v, true, o, e); }},
    {"--lpt", nullptr, "N=DEVICE",
     "parallel port LPTN (N 1-3) is DEVICE, e.g. 1=/dev/parport0",
     [](const std::string& v, ProgramOptions& o, std::string& e) { return AddPin(v, false, o, e); }},
    {"--tone", nullptr, "MODE",
     "sidetone and beeps: auto (the default: the PC speaker, else\n"
     "the sound card, else the terminal's bell), pcspkr, alsa (the\n"
     "sound card), bell (beeps only, no sidetone) or none; a missing\n"
     "device falls back to the terminal's bell",
     ChooseTone},
    {"--keylog", nullptr, "FILE",
     "write a line 'SECONDS KEY AUX' to FILE at every change of the\n"
     "key line or the second line (monotonic time), with or without\n"
     "a port; FILE is in place when the program ends",
     [](const std::string& v, ProgramOptions& o, std::string&) {
         // Only the name is kept; RunProgram opens the file after its other checks.
         o.keylog = v;
         return true;
     }},
    {"--rig", nullptr, "MODEL[:DEVICE[:BAUD]]",
     "the radio through Hamlib: model number MODEL (see --list-rigs)\n"
     "on DEVICE at BAUD, e.g. --rig 3073:/dev/ttyUSB0:19200; the band\n"
     "follows the radio and each contact keeps its frequency",
     [](const std::string& v, ProgramOptions& o, std::string& e) { return TakeRig(v, false, o, e); }},
    {"--rigctld", nullptr, "[=HOST][:PORT]",
     "the radio through a rigctld daemon (default localhost:4532)",
     [](const std::string& v, ProgramOptions& o, std::string& e) { return TakeRig(v, true, o, e); },
     true},
    {"--cluster", nullptr, "HOST[:PORT]",
     "a DX cluster or RBN node over telnet (port 7373 unless given,\n"
     "an IPv6 address in brackets: [::1]:7300); may be given several\n"
     "times; logs in with the station's call, and its spots fill the\n"
     "band map (Alt-D) and the cluster window (Alt-C)",
     AddClusterNode},
    {"--cluster-password", nullptr, "FILE",
     "the password sent when a node asks for one, read from FILE's\n"
     "first line (mode 0600: a file others may read is refused)",
     [](const std::string& v, ProgramOptions& o, std::string&) {
         // Just the file's name: RunProgram reads the file later, so --help or --version works
         // even when it cannot be read.
         o.clusterPasswordFile = v;
         return true;
     }},
    {"--cluster-send", nullptr, "COMMAND",
     "a command sent to each node after login, e.g. 'set/skimmer cw'\n"
     "or a filter; may be given several times, sent in order",
     [](const std::string& v, ProgramOptions& o, std::string&) {
         // Appended and not replaced, which keeps the sending order the help promises.
         o.cluster.commands.push_back(v);
         return true;
     }},
    {"--spot-ages", nullptr, "SKIMMER[:HUMAN]",
     "minutes a skimmer's and a human's spot stay on the band map\n"
     "(default 20:60)",
     TakeSpotAges},
    {"--winkeyer", nullptr, "DEVICE",
     "key through a K1EL WinKeyer (WK2/WK3) on serial DEVICE, e.g.\n"
     "/dev/ttyUSB0; its speed pot sets the speed",
     [](const std::string& v, ProgramOptions& o, std::string& e) {
         return TakeKeyer(KeyerChoice::Kind::winkeyer, v, o, e);
     }},
    {"--cwdaemon", nullptr, "[=HOST][:PORT]",
     "key through the cwdaemon daemon (default localhost:6789)",
     [](const std::string& v, ProgramOptions& o, std::string& e) {
         return TakeKeyer(KeyerChoice::Kind::cwdaemon, v, o, e);
     },
     true},
    {"--rig-keyer", nullptr, nullptr,
     "key through the radio's own keyer (Hamlib; needs --rig or\n"
     "--rigctld)",
     [](const std::string& v, ProgramOptions& o, std::string& e) {
         return TakeKeyer(KeyerChoice::Kind::rig, v, o, e);
     }},
    {"--esm", nullptr, nullptr,
     "Enter Sends Message: Enter sends CQ, the exchange, TU as the\n"
     "contact goes on (also a .SET file's tenth line TRUE)",
     [](const std::string&, ProgramOptions& o, std::string&) {
         o.esm = true;
         return true;
     }},
    {"--broadcast", nullptr, "HOST[:PORT]",
     "send each contact logged, edited or emptied and the radio's\n"
     "frequency as N1MM-style UDP datagrams to HOST (port 12060 by\n"
     "default; a .255 address broadcasts); may be given again",
     AddBroadcast},
    {"--score-post", nullptr, "URL",
     "post the running score to the score board at URL every two\n"
     "minutes while it changes; the account is in SCORE.PWD (mode 0600)",
     TakeScorePost},
    {"--list-rigs", nullptr, nullptr, "list the Hamlib radio models and end",
     [](const std::string&, ProgramOptions& o, std::string&) {
         o.listRigs = true;
         return true;
     }},
    {"--node", nullptr, "ID",
     "this computer is node ID (one letter A-H) of a station whose\n"
     "computers share one log over the LAN (NAME.NET holds it);\n"
     "needs --net-key",
     [](const std::string& v, ProgramOptions& o, std::string& e) {
         // The letter alone is judged here. What the network options need of each other is left to
         // CheckStationNetSettings, once all of them are known.
         return TakeNodeLetter(v, "--node", o.net.node, e);
     }},
    {"--net-key", nullptr, "FILE",
     "the station's shared key (16 bytes or more), which signs every\n"
     "packet; refused when others than its owner may read it",
     [](const std::string& v, ProgramOptions& o, std::string&) {
         o.net.keyFile = v;
         return true;
     }},
    {"--net-port", nullptr, "PORT", "the UDP port of the station network (default 7373)", TakeNetPort},
    {"--net-primary", nullptr, "ID",
     "the node that hands out serial numbers (needed when the station sends them)\n"
     "and whose clock the status line's offsets are taken from",
     [](const std::string& v, ProgramOptions& o, std::string& e) {
         return TakeNodeLetter(v, "--net-primary", o.net.primary, e);
     }},
    {"--net-broadcast", nullptr, "ADDRESS",
     "the LAN's broadcast address (default 255.255.255.255)",
     [](const std::string& v, ProgramOptions& o, std::string&) {
         o.net.broadcast = v;
         return true;
     }},
    {"--import-cty", nullptr, "FILE",
     "rebuild VARNOC.DAT in the current directory from the country\n"
     "file FILE (cty.dat or wl_cty.dat, e.g. the newest from\n"
     "country-files.com, or /usr/share/hamradio-files/cty.dat) and\n"
     "end; a damaged or cut-short FILE leaves the old table",
     [](const std::string& v, ProgramOptions& o, std::string&) {
         o.importCty = v;
         return true;
     }},
};
// Worked out from the table, so a new row needs no change here.
const size_t programOptionCount = std::size(programOptions);

// The row whose long or short name `arg` is, with "=VALUE" after a long name allowed.
static const ProgramOption* FindOption(std::string_view arg, std::string_view& inlineValue) {
    // The inline value is set only on a match with "=VALUE"; in the other cases the caller's view
    // stays as it was.
    for (const ProgramOption& row : programOptions) {
        std::string_view name = row.name;
        if (row.shortName && arg == row.shortName) return &row;
        if (arg == name) return &row;
        // The "=" must follow the name at once, so "--rigctld=host" is not taken for --rig: after
        // those five characters comes a "c". A switch has no value name, so "--help=x" matches no
        // row and is reported as unknown.
        if (row.valueName && arg.size() > name.size() && arg.starts_with(name) &&
            arg[name.size()] == '=') {
            // The view points into the argument's own text, so the argument must outlive it. For
            // "--keylog=" it is empty but its data pointer is not null, which is how ParseOption
            // tells it from no "=" at all.
            inlineValue = arg.substr(name.size() + 1);
            return &row;
        }
    }
    return nullptr;
}

// One option at args[i] (its value may be the next argument); false with `error` set when
// it is not usable.
static bool ParseOption(const std::vector<std::string>& args, size_t& i, ProgramOptions& options,
                        std::string& error) {
    std::string_view inlineValue;
    const ProgramOption* row = FindOption(args[i], inlineValue);
    if (!row) {
        error = "unknown option '" + args[i] + "'";
        return false;
    }
    std::string value;
    if (row->valueName && row->valueOptional) {
        // An optional value is taken from the next argument only if it looks like one. In
        // "--rigctld shack:4532" it is the value; in "--rigctld MYTEST" the word stays the contest
        // name, so a host without a port must be written "=shack". The find comes first, so
        // front() is not called on an empty argument.
        const bool nextIsValue = i + 1 < args.size() && args[i + 1].find(':') != std::string::npos &&
                                 args[i + 1].front() != '-';
        if (inlineValue.data())
            value = inlineValue;
        else if (nextIsValue)
            value = args[++i];
    } else if (row->valueName) {
        // A required value is the next argument whatever it begins with. Moving i, which belongs
        // to the loop in ParseProgramOptions, keeps the value from being read again as an option
        // or parameter.
        if (inlineValue.data())
            value = inlineValue;
        else if (i + 1 < args.size())
            value = args[++i];
        // Catches an option at the end of the line, one written "--com=", and one followed by an
        // empty argument.
        if (value.empty()) {
            error = std::string("option '") + row->name + "' needs a value";
            return false;
        }
    }
    return row->apply(value, options, error);
}

// Fills the options from the defaults and the arguments alone, so nothing of an earlier call
// remains. After false they may be partly filled and only the error is of use. The contest name
// itself is not judged here but in RunProgram.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error) {
    options = ProgramOptions{};
    error.clear();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is dropped: after it, each argument is a parameter, even one
        // beginning with "-". A lone "-" is too short to be an option and is always a parameter.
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
    // Tested after the loop because the two options may come in either order.
    if (options.keyer.kind == KeyerChoice::Kind::rig && options.rig.kind == RigTarget::Kind::none) {
        error = "--rig-keyer keys through the radio: name it with --rig or --rigctld";
        return false;
    }
    return true;
}

// The last place tried for this file: RunProgram lists it after the installed copy, and the help
// names it.
constexpr char debianSuperCheckFile[] = "/usr/share/hamradio-files/MASTER.SCP";

// Where an installed copy of the prefix table lies: share/varno beside the bin directory
// that holds this program.
std::string InstalledDataFile() {
    // With the program at /usr/local/bin/varno, the two parent steps give /usr/local and the
    // result is /usr/local/share/varno/VARNOC.DAT. The calls that take an error code do not throw;
    // an unreadable link and a missing file both give an empty string.
    std::error_code failed;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    std::filesystem::path data = exe.parent_path().parent_path() / "share" / "varno" / "VARNOC.DAT";
    return std::filesystem::exists(data, failed) ? data.string() : std::string();
}

// "  --com N=DEVICE    text", the text's further lines under its first.
static std::string OptionHelp(const ProgramOption& row) {
    // An optional value's name brings its own "=", so no blank is put before it:
    // "--rigctld[=HOST][:PORT]" but "--com N=DEVICE".
    std::string head = std::string("  ") + (row.shortName ? std::string(row.shortName) + ", " : "") +
                       row.name + (row.valueName ? (row.valueOptional ? "" : " ") + std::string(row.valueName) : "");
    std::string text;
    // The text starts at column 20 and needs a blank before it. "  --com N=DEVICE" has 16
    // characters and is padded; "  --rig MODEL[:DEVICE[:BAUD]]" has 29 and gets its own line, with
    // 20 blanks in front of the text below it.
    if (head.size() >= 20) {  // a long head stands on a line of its own
        text = head + "\n";
        head.clear();
    }
    head.resize(20, ' ');
    std::string_view help = row.help;
    // Ends once start passes the text's size: the last line sets end to the size and start to one
    // more. A text ending in a newline would therefore add a blank line.
    for (size_t start = 0; start <= help.size();) {
        size_t end = help.find('\n', start);
        if (end == std::string_view::npos) end = help.size();
        text += (start == 0 ? head : std::string(20, ' ')) + std::string(help.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return text;
}

std::string UsageText() {
    std::string text =
        "Usage: varno [NAME [UPD]] [OPTIONS]\n"
        "\n"
        "VARNO, a contest logger for the OK/OM DX contest on CW.\n"
        "\n"
        "  NAME              the contest, 1 to 8 letters (A-Z), digits, - or _; without it\n"
        "                    the contests of the current directory are listed and a name\n"
        "                    is asked for\n"
        "  UPD               re-score the whole log while it is loaded\n"
        "\n"
        "Options:\n";
    for (const ProgramOption& row : programOptions) text += OptionHelp(row);
    // Added by hand, as ParseProgramOptions handles "--" itself and the table has no row for it.
    text += "  --                the options end: a NAME may begin with -\n";
    text +=
        "\n"
        "Files, all in the current directory:\n"
        "  NAME.LOG          the log\n"
        "  NAME.PAR          the station setup\n"
        "  NAME.NOT          the notebook\n"
        "  NAME.RUL          the rules edition: 2024 or CLASSIC (none: classic)\n"
        "  *.SET             operator configurations (DEFAULT.SET is read at start)\n"
        "  NAME.FRQ          each contact's frequency, when a radio gave it\n"
        "  NAME.NET          the station network's journal, with --node\n"
        "  NAME.SER          the serial numbers this computer used or handed out, with --node\n"
        "  NAME.KEY          the keyer the setup form chose (none: the key line)\n"
        "  NAME.CAT          the entry's band and power chosen on the setup form\n"
        "  NAME.LCK          the contest's lock: one program holds a contest at a time\n"
        "  NAME.RESCUE       contacts the disk would not take at the end (else in $HOME)\n"
        "  SCORE.PWD         the score board account for --score-post (mode 0600)\n"
        "  VARNO.CLK         the clock correction set in the GMT OK? window (Alt-T)\n"
        "  NAME.CBR, NAME.ADI, NAME.RES, NAME.FIL   the exports\n"
        "  CALLHIST.TXT      the call history (N1MM format), offered in the NRR field\n"
        "  MASTER.SCP        the Super Check Partial calls; without one, the installed\n"
        "                    PREFIX/share/varno/MASTER.SCP, then\n"
        "                    " + std::string(debianSuperCheckFile) + "\n"
        "  VARNOC.DAT        the prefix table, which must be present; an installed copy\n"
        "                    is PREFIX/share/varno/VARNOC.DAT, PREFIX /usr/local\n";
    // The line with the actual path is left out when no installed copy was found.
    std::string installed = InstalledDataFile();
    if (!installed.empty()) text += "                    here: " + installed + "\n";
    text +=
        "\n"
        "Keys: Alt-H in the program shows them all. Ctrl-J works as Ctrl-Enter on every\n"
        "terminal (accepting the setup form, copying a notebook entry).\n"
        "\n"
        "Exit status: 0 after the orderly end (Alt-X) or an end by the operator; 1 after\n"
        "an error (a file operation that failed, no usable terminal); 2 for a command\n"
        "line that cannot be used; 3 when VARNOC.DAT is missing, empty or cut short.\n"
        "\n"
        "The terminal must be at least 80 x 25. See also varno(1).\n";
    return text;
}

// ---- The run --------------------------------------------------------------------------------

std::string LastScreenLine() {
    // The text is in the screen's own character set, so RunOnTerminal converts it before printing.
    // A row of blanks counts as empty.
    auto lineAt = [](int row) {
        std::string text;
        for (int column = console.windowLeft; column <= console.windowRight; ++column)
            text += static_cast<char>(ReadCell(column, row).ch);
        size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    };
    std::string line = lineAt(console.cursorRow);
    // After a message that ended its line the cursor stands on an empty row, so the row above is
    // tried, once and not beyond the top of the window.
    if (line.empty() && console.cursorRow > console.windowTop) line = lineAt(console.cursorRow - 1);
    size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Takes InstalledDataFile's answer, where an empty string means that there is no copy to point to.
std::string MissingPrefixTableNote(const std::string& installed) {
    std::string note = "varno: the prefix table VARNOC.DAT must be in the contest directory; ";
    if (!installed.empty()) return note + "copy it here from " + installed;
    return note + "'make install' puts a copy in PREFIX/share/varno, and the source tree "
                  "holds data/VARNOC.DAT";
}

// Hands the status back so that a caller can print and return in one statement. It writes straight
// to stderr, so it belongs before the terminal is taken or after it is given back.
static int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "varno: %s\n", message.c_str());
    return status;
}

// Runs the logger on the terminal; whatever ends the run, the terminal is back to normal
// before anything is printed.
static int RunOnTerminal(const char* programName, const std::vector<std::string>& parameters) {
    std::string error;
    if (!StartTerminalPlatform(error)) return Fail(error, 1);
    // RunLogger wants an argv, so the strings are stored here and pointed to. The storage must be
    // complete before the first pointer is taken, as growing it could move the texts. For a name
    // and UPD this gives a count of 3 and four pointers, the last one null and not counted.
    std::vector<std::string> argStorage = {programName};
    argStorage.insert(argStorage.end(), parameters.begin(), parameters.end());
    std::vector<char*> args;
    for (std::string& arg : argStorage) args.push_back(arg.data());
    args.push_back(nullptr);
    int status = 1;
    std::string lastLine;
    try {
        status = RunLogger(static_cast<int>(argStorage.size()), args.data());
        // Read while the terminal platform still runs, and only when no report will be printed in
        // its place.
        if (endReport.empty()) lastLine = LastScreenLine();
    } catch (const std::exception& fault) {
        // What arrives here got past RunGuarded, perhaps before it released the hardware, so that
        // is done now. The terminal follows, and the message comes last so that it appears on the
        // normal screen.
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
    if (!lastLine.empty()) std::printf("%s\n", TerminalTextOfCp437(lastLine).c_str());
    if (std::string note = OutputsEndNote(); !note.empty()) std::fprintf(stderr, "varno: %s\n", note.c_str());
    // The status alone tells that the prefix table was the trouble; the note adds where a copy can
    // be had.
    if (status == prefixTableMissingStatus)
        std::fprintf(stderr, "%s\n", MissingPrefixTableNote(InstalledDataFile()).c_str());
    return status;
}

// Works in a fixed order: options that only print or import are answered early, then the settings
// are stored and what can be checked is checked, and the terminal is taken last. A command line
// that cannot be used thus ends with a plain message on the untouched terminal.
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
    // Runs before the network, radio and name checks, so a table can be rebuilt without a usable
    // contest setup. Success reports to stdout, failure to stderr with status 1.
    if (!options.importCty.empty()) {
        std::string report;
        bool written = ImportCountryFile(options.importCty, report);
        std::fprintf(written ? stdout : stderr, "varno: %s\n", report.c_str());
        return written ? 0 : 1;
    }
    if (options.listDistricts) {
        for (const std::string& line : DistrictListLines(15)) std::printf("%s\n", line.c_str());
        return 0;
    }
    error = CheckStationNetSettings(options.net);
    if (!error.empty()) return Fail(error, usageErrorStatus);
    // RunOnTerminal is handed only the parameters, so the other choices reach the run through
    // these program-wide variables and must be stored before it is called.
    stationNetSettings = options.net;
    keylogFile = options.keylog;
    toneChoice = options.tone;
    // Emptied first so that the order is fixed: the MASTER.SCP beside the installed VARNOC.DAT,
    // then the system's copy. The first is listed whenever that table exists; whether MASTER.SCP
    // itself does is not tested here.
    installedSuperCheckFiles.clear();
    if (std::string table = InstalledDataFile(); !table.empty())
        installedSuperCheckFiles.push_back(std::filesystem::path(table).replace_filename("MASTER.SCP").string());
    installedSuperCheckFiles.push_back(debianSuperCheckFile);
    portPins = options.pins;
    rigTarget = options.rig;
    clusterSettings = options.cluster;
    // The password goes into the stored settings and not into the options, so this must come after
    // they are copied or the copy would overwrite it.
    if (!options.clusterPasswordFile.empty() &&
        !ReadClusterPassword(options.clusterPasswordFile, clusterSettings.password, error))
        return Fail(error, usageErrorStatus);
    keyerChoice = options.keyer;
    enterSendsMessage = options.esm;
    broadcastTargets = options.broadcasts;
    scorePostUrl = options.scorePostUrl;
    if (options.listRigs) {
        if (!RigSupportBuilt()) return Fail("--list-rigs: this program was built without radio support", 1);
        if (std::string problem = RigLibraryProblem(); !problem.empty())
            return Fail("--list-rigs: the radio library could not be loaded: " + problem, 1);
        std::fputs(RigModelList().c_str(), stdout);
        return 0;
    }
    // A trial only: the resulting name is dropped and the parameter goes on as typed, so that a
    // bad name is refused before the terminal is taken. Listing the ports opens no contest, so no
    // name is judged then.
    if (!options.listPorts && !options.parameters.empty()) {
        std::string name;
        if (!ContestNameFromParameter(options.parameters[0], name, error))
            return Fail(error, usageErrorStatus);
    }
    // Done before the listing, so --list-ports shows the ports with the --com and --lpt choices
    // applied.
    FillPortTables(portPins);
    if (options.listPorts) {
        std::fputs(PortTableText(portTables).c_str(), stdout);
        return 0;
    }
    if (!scorePostUrl.empty()) {
        ScoreAccount account;  // checked before the terminal is taken; read again at start-up
        if (!ReadScoreAccount(scoreAccountFile, account, error)) return Fail(error, usageErrorStatus);
    }
    // Opened after the other checks, so a command line refused above does not touch the file.
    // Failure gives 1, as for other file errors, and not the status of a bad command line.
    if (!keylogFile.empty() && !OpenKeylog(keylogFile))
        return Fail("cannot write the keylog file '" + keylogFile + "'", 1);
    // A program can be started with no arguments at all, not even its name, hence the fallback.
    return RunOnTerminal(argc > 0 ? argv[0] : "varno", options.parameters);
}
