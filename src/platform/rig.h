// The radio through Hamlib: the target named on the command line (a model driven directly
// on its serial device, or a rigctld daemon on the network), and the poll thread that asks
// it for its frequency and mode a few times a second and opens it again in the background
// when it stops answering.
//
// Shared between the poll thread and the foreground: the latest reading, behind the rig's
// own lock (held only to copy it, never during a Hamlib call), and the news flag of
// platform/news.h, raised whenever the reading changes. The foreground never calls Hamlib.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// What --rig or --rigctld named.
struct RigTarget {
    enum class Kind : uint8_t { none, direct, daemon };
    Kind kind = Kind::none;
    int model = 0;                   // direct: the Hamlib model number
    std::string device;              // direct: the serial device (empty: the model's own)
    int baud = 0;                    // direct: the serial speed (0: the model's own)
    std::string host = "localhost";  // daemon
    int port = 4532;                 // daemon
};

// --rig MODEL[:DEVICE[:BAUD]] and --rigctld [HOST][:PORT]; false with a message for the
// operator when the value is not usable.
bool ParseRigValue(std::string_view value, RigTarget& target, std::string& error);
bool ParseRigctldValue(std::string_view value, RigTarget& target, std::string& error);
// The "host:port" (direct: "model N on DEVICE") a target stands for, for messages.
std::string RigTargetText(const RigTarget& target);

// Whether this program was built with Hamlib.
bool RigSupportBuilt();
// Hamlib is loaded on the first call of this, of RigModelList or of the poll thread: empty
// when it was, otherwise why not (the loader's message).
std::string RigLibraryProblem();
// The models Hamlib knows, one a line: number, maker, model, driver status (--list-rigs).
std::string RigModelList();

enum class RigLink : uint8_t { connecting, connected, lost };

struct RigReading {
    RigLink link = RigLink::connecting;  // connecting until the first answer or failure
    uint64_t frequencyHz = 0;            // 0: not known (always 0 unless connected)
    std::string mode;                    // Hamlib's name of the mode ("CW", "USB"); empty: not known
    bool operator==(const RigReading&) const = default;
};

// The poll thread's period and the pause before it opens a radio that failed again: the
// first pause, doubled at each failure in a row up to the longest (a daemon that keeps
// dropping is not opened again and again, each opening costing Hamlib memory).
constexpr int rigPollMs = 250;
constexpr int rigRetryMs = 1000;
constexpr int rigLongestRetryMs = 30'000;
// The pause after `failures` (1, 2, ...) failed openings or lost links in a row.
int RigRetryDelayMs(int failures);
// A link that stayed up this long starts the count of failures again; one that dropped
// sooner (a daemon that answers and then drops) counts as a failure like a refused
// opening: each opening costs about 780 bytes Hamlib 4.5 never gives back, so a daemon
// flapping all day must not be opened every second.
constexpr int64_t rigSteadyLinkMs = 60'000;
// The failures in a row after a link that lasted `linkMs` (0 when it never came up).
int RigFailuresAfterLink(int failures, int64_t linkMs);
// The frequency in whole Hz of a radio's answer; 0 (not known) for an answer that is no
// frequency: not finite (inf, NaN), not above 0, or beyond any radio (1 THz and up).
uint64_t FrequencyOfAnswer(double hz);

// Starts the poll thread on the target (nothing for Kind::none or without Hamlib).
void StartRig(const RigTarget& target);
// Stops the poll thread and closes the radio; waits at most for the Hamlib call under way
// (bounded by the radio's time-out). Harmless when no thread runs.
void StopRig();
// Whether a radio is named and its thread runs.
bool RigInUse();
// Asks the poll thread to set the radio to hz (the latest request wins) before its next
// reading; nothing without a radio. Never blocks on the radio.
void TuneRig(uint64_t hz);
// The latest reading (a copy taken under the rig's lock).
RigReading ReadRig();

// The radio's own keyer, through the poll thread (every Hamlib call of the radio made
// there, in order, between two polls): the key speed level (RIG_LEVEL_KEYSPD, WPM), Morse
// text (send_morse) and the abort (stop_morse). Any thread; never blocks. Calls for a
// radio that is not answering are dropped.
void RigSetKeySpeed(int wpm);
void RigSendMorse(const std::string& text);
void RigStopMorse();
// Keyer calls queued or under way.
int RigMorseCallsPending();
