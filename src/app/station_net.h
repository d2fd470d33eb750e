// The station network: one log shared by the computers of a multi-operator station over
// the LAN. With --node the log is the one the station journal (NAME.NET) makes; a receive
// thread takes the station's datagrams (UDP broadcast on one port), checks them and hands
// them to the foreground through the program's one wake-up (platform/news.h), and sends a
// summary every second. The foreground alone touches the journal and the log: it files
// what came in, answers fills, asks for what it misses and rebuilds the log between turns
// of the entry line. Without --node nothing here runs and the program is as it always was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/journal.h"
#include "screen/field_edit.h"

struct StationNetSettings {
    char node = 0;                          // --node: none, the network is off
    std::string keyFile;                    // --net-key
    uint16_t port = 7373;                   // --net-port
    char primary = 0;                       // --net-primary
    std::string broadcast = "255.255.255.255";  // --net-broadcast
};
extern StationNetSettings stationNetSettings;

bool StationNetOn();
// The options' checks that need no contest: a node letter, a key file given and usable.
// Gives the refusal, empty when the settings are usable.
std::string CheckStationNetSettings(const StationNetSettings& settings);

// Start-up, instead of loading NAME.LOG alone: the journal is read (the contacts of
// NAME.LOG it lacks, logged without the network, become this node's own), the socket opened, the station heard
// for a moment (another computer running as this node refuses the start; this node's own
// entries that others hold are fetched first), and the log made from the journal.
void StartStationNet(const std::string& contest);
void StopStationNet();

// A record of the log was written by the entry line (a completion or a correction): it
// becomes this node's new version of that contact, filed and sent at once; a logged
// contact left with its call emptied becomes a tombstone, and the correction of a forked
// contact resolves the fork (the corrected record over every version that stood apart).
void StationRecordWritten(int n);

// The contact a slot of the log shows, named station-wide by the node that logged it and
// that node's contact number: the same on every computer whatever slot a rebuild gives
// it. The fresh slot just past the log names the contact this node's next logging makes
// (StationRecordWritten files it under that name). False beyond, or without the network.
bool StationContactOf(int slot, char& origin, uint32_t& sequence);

// The entry-line editors' news hook part: files what came in; gives keyStationLog when the
// log has changed and the entry line stands in the fresh record's call field (a call being
// typed stays typed).
constexpr uint16_t keyStationLog = 0xFE00;
uint16_t StationNews(const FieldEdit& edit);
// Between turns of the entry line: the log made again from the journal when it changed.
void ApplyStationLog();

// Serial numbers, for a station that sends them (log/serial_ledger.h): true while the
// network hands them out.
bool StationSerialsOn();
// The serial of record n: a logged contact's as it was sent; for the fresh contact the
// number keyed for it, or the next to be had now (empty: none could be had).
std::string StationSerialFor(int n);
// Before a message key sends: a message that keys the serial number of the fresh contact
// gets the number first (used, and on the disk, before the keyer has it). False when there
// is none to be had (the server not heard, the emergency block used up): the bar says so
// and the message is not sent.
bool StationReadyToKey(uint8_t scanCode);
// The fresh entry was wiped: a number keyed for it is burnt, the next contact gets another.
void StationEntryWiped();
// The commands of the station network typed into the call field; true when `text` was one.
// PRIMARY: this computer becomes the primary (hands out the numbers from above every number
// it has seen), refused while the primary is heard.
bool StationCommand(std::string_view text);

// What the status line shows.
struct StationPeer {
    char node = 0;
    int64_t offsetMs = 0;       // its clock minus this one's
    int64_t lastHeardMs = 0;    // monotonic
};
struct StationStatus {
    std::vector<StationPeer> peers;
    int forksOpen = 0;
    int firstFork = 0;      // the log number of the first forked contact in the log (0: none)
    long dropped = 0;
    std::string numbers;    // where serials come from: "SERVER", "BLOCK 7", "NONE"; empty
                            // for a station that sends none
};
StationStatus StationStatusNow();
std::string StationStatusText(const StationStatus& status);
