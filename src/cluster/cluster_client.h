// The DX cluster client: one thread per node named with --cluster, each keeping a telnet
// connection to its node (login with the station's call, the password when the node asks,
// the configured commands after login), reading its lines into the one spot store and a
// short list of the node's last lines, and opening the connection again after a drop with
// a growing pause.
//
// Shared between the node threads and the foreground: the store, the last lines, each
// node's link state and the commands waiting to be sent, all behind the client's one lock,
// which is held only to copy or to add (never during a network call). New lines (spots or
// any other) raise the news flag of platform/news.h at most every clusterNewsMs, so a flood
// wakes the foreground a few times a second, not a hundred. The foreground never touches a socket.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cluster/spot_store.h"

struct ClusterNode {
    std::string host;
    int port = 7373;
};

// --cluster HOST[:PORT]; false with a message for the operator when it is not usable.
bool ParseClusterValue(std::string_view value, ClusterNode& node, std::string& error);

struct ClusterSettings {
    std::vector<ClusterNode> nodes;     // none: no client runs
    std::string loginCall;              // the station's call
    std::string password;               // sent when a node asks for one
    std::vector<std::string> commands;  // sent after login ("set/skimmer cw", filters)
    int skimmerMaxAgeMinutes = defaultSkimmerMaxAgeSeconds / 60;
    int humanMaxAgeMinutes = defaultHumanMaxAgeSeconds / 60;
    size_t capacity = defaultSpotCapacity;
    int firstRetryMs = 2000;    // the pause after the first drop; doubled after each failure
    int longestRetryMs = 120'000;
};

// The options' settings (the login call is filled from the station setup at start-up).
extern ClusterSettings clusterSettings;

// At most this often the client wakes the foreground for new spots.
constexpr int clusterNewsMs = 200;
// The node's last lines kept for the cluster window.
constexpr size_t clusterLinesKept = 200;

enum class ClusterLink : uint8_t { connecting, connected, lost };

struct ClusterNodeStatus {
    std::string name;  // "host:port"
    ClusterLink link = ClusterLink::connecting;
    uint64_t attempts = 0;      // connections tried so far
    uint64_t connections = 0;   // sessions opened so far
    int retryMs = 0;            // the pause before the next attempt while lost
};

struct ClusterStatus {
    std::vector<ClusterNodeStatus> nodes;
    SpotCounts counts;            // the store's counts, bad lines included
    uint64_t linesRead = 0;       // lines taken from all nodes
    uint64_t bytesDropped = 0;    // control and 8-bit bytes stripped
    size_t spotsHeld = 0;
};

// Starts one thread per node (nothing without nodes). Harmless when running.
void StartCluster(const ClusterSettings& settings);
// Stops the threads and closes the connections; waits for them (none blocks for long:
// every network call is bounded by a poll that watches the stop signal).
void StopCluster();
bool ClusterInUse();

// The spots of `band` after the age-out at the present time, lowest frequency first.
std::vector<StoredSpot> ClusterSpotsOnBand(int band);
// A spot's age in minutes at the present time.
int ClusterSpotAgeMinutes(const StoredSpot& spot);
// The last `count` lines from the nodes, oldest first.
std::vector<std::string> ClusterLastLines(size_t count);
// Queues a command line for every connected node, a spot ("dx ...") for the first
// connected one only (the nodes of one network would post it twice); false when no node
// is connected.
bool SendClusterCommand(std::string_view command);
ClusterStatus ReadClusterStatus();
// Seconds on the client's clock (monotonic; the fake clock in tests).
int64_t ClusterNowSeconds();
