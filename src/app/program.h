// The whole program as main runs it: options, platform, start-up, and the one place
// where every way out (orderly end, early end, error, signal) releases the tick, the key
// line and the tone and restores the terminal.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cluster/cluster_client.h"
#include "keyer/external_keyer.h"
#include "platform/datagram.h"
#include "platform/ports.h"
#include "platform/rig.h"

// Parses the options and runs the logger; returns the exit status.
int RunProgram(int argc, char** argv);
// Runs the logger on the platform already installed (the headless one in tests): parses
// the parameters, runs start-up and gives back the exit status. A used-up key script
// gives `scriptEndedStatus`.
constexpr int scriptEndedStatus = 99;
int RunLogger(int argc, char** argv);
// Releases the tick, the key line, the tone and the radio (every way out calls it).
void ReleaseHardware();

// The way out of a run, for any body: ProgramEnd gives its status, a used-up key script
// `scriptEndedStatus`, a RunTimeError its report and 1, EndRequested the orderly end
// without asking. The hardware is released on every way. RunLogger runs start-up in it.
int RunGuarded(const std::function<void()>& body);
// The report of the last run's failure (empty after a good end). It is printed once the
// terminal is back to normal, or at once when no terminal is in use.
const std::string& LastEndReport();
// Exit statuses besides the logger's own.
constexpr int usageErrorStatus = 2;  // unknown option, unusable value, bad contest name

// The command line as RunProgram reads it.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool listPorts = false;
    bool listDistricts = false;
    bool listRigs = false;
    std::vector<std::string> parameters;  // NAME and UPD
    std::vector<PortPin> pins;            // --com, --lpt
    std::string tone = "auto";
    std::string keylog;
    RigTarget rig;                        // --rig, --rigctld
    ClusterSettings cluster;              // --cluster and its companions
    std::string clusterPasswordFile;      // --cluster-password: the file that holds it
    KeyerChoice keyer;                    // --winkeyer, --cwdaemon, --rig-keyer
    bool esm = false;                     // --esm
    std::vector<DatagramTarget> broadcasts;  // --broadcast
    std::string scorePostUrl;             // --score-post
    std::string importCty;                // --import-cty: the country file to build VARNOC.DAT from
};
// One option of the command line: its names, the name of its value (null for a switch),
// its help text (lines split by \n) and what it sets.
struct ProgramOption {
    const char* name;       // "--com"
    const char* shortName;  // "-h", or null
    const char* valueName;  // "N=DEVICE", or null
    const char* help;
    bool (*apply)(const std::string& value, ProgramOptions& options, std::string& error);
    // The value may be left out: given as a separate word it must hold a colon (which no
    // contest name holds) and not begin with "-"; its valueName follows the name without a
    // blank ("[=HOST][:PORT]").
    bool valueOptional = false;
};
extern const ProgramOption programOptions[];
extern const size_t programOptionCount;

// False with a message for the operator when the command line is not usable.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error);
std::string UsageText();
// The installed copy of the prefix table beside this program (PREFIX/share/varno), or
// empty when there is none.
std::string InstalledDataFile();
// What the operator is told after a start without VARNOC.DAT: where to get it from.
std::string MissingPrefixTableNote(const std::string& installed);

// The text last written before the run ended, read from the screen: the cursor's line of
// the current window, or the line above when the cursor stands on an empty one (a message
// ended with a line end). Code page 437 bytes, trailing blanks cut.
std::string LastScreenLine();
