// The log as the station's other programs read it: UDP datagrams of UTF-8 XML in the
// element names and units N1MM Logger+ gave its broadcasts (dashboards, rate displays,
// recorders, band decoders all read them). A contact logged goes out as <contactinfo>, an
// earlier contact edited as <contactreplace> under the same ID, a logged contact emptied of
// its call as <contactdelete>; the radio's frequency and mode as <RadioInfo> whenever they
// change and at least every 10 seconds while a radio answers.
//
// The foreground builds a contact's document and queues it (one short hold of the
// sender's lock); the sender thread sends each queued document to every destination with
// a non-blocking send and reads the radio (platform/rig.h) itself. A refused send is
// counted; the first one is kept for the foreground to say, and news (platform/news.h)
// wakes it to say it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datagram.h"

constexpr int broadcastDefaultPort = 12060;
// The radio's datagram at least this often while it answers (10 000; the tests shorten
// or lengthen it). Taken when the sender starts.
extern int radioInfoPeriodMs;

// What the log and the rules give one contact, as the datagrams carry it (texts UTF-8).
struct ContactValues {
    std::string timestamp;      // "YYYY-MM-DD HH:MM:00" from the record's date and time
    std::string myCall;
    std::string bandMhz;        // "1.8", "3.5", "7", "14", "21", "28"
    uint32_t frequency10Hz = 0; // the radio's, else the band's lower edge
    std::string call;
    std::string countryPrefix;  // the prefix table entry the call was found under
    std::string wpxPrefix;
    std::string stationPrefix;  // the WPX prefix of the station's own call
    std::string continent;      // "EU", or empty where the table does not tell
    std::string rstSent, rstRcvd;
    int numberSent = 0;         // the serial sent: the contact's number in the log, or the
                                // station network's for it
    int numberRcvd = 0;         // a serial received; 0 for a district
    std::string district;       // the district received, else empty
    bool countryMultiplier = false;   // the contact brought its country or prefix new on its band
    bool districtMultiplier = false;  // ... its district
    int points = 0;
    std::string sentExchange;   // the report and the district sent
    std::string id;             // 32 hex digits, the same for a contact through every edit
};

// The values of logged contact qso: its stored points and multiplier text, the rules'
// lookup of its call (country prefix, continent, the multipliers it counts), the station
// setup and the frequency it kept.
ContactValues ContactValuesOf(int qso);
// The contact's stable ID: the contest's and the station's names, and the contact's number.
std::string ContactId(std::string_view contest, std::string_view stationCall, int qso);
// A contact's ID on a station network: the same names, then the node that logged it and
// that node's contact number, which stay the contact's on every computer while its number
// in the log moves as other computers' contacts come in before it. The two forms never
// give one ID: the node letter puts this one above every log number.
std::string StationContactId(std::string_view contest, std::string_view stationCall, char origin,
                             uint32_t sequence);

// Code page 437 text as XML character data in UTF-8: & < > " ' escaped.
std::string XmlText(std::string_view cp437);

// The documents, each "<?xml ...?>" and one root element. `root` is "contactinfo" or
// "contactreplace"; `oldCall` the call before an edit changed it (else empty).
std::string ContactXml(std::string_view root, const ContactValues& contact, std::string_view oldCall,
                       std::string_view stationName, bool radioInterfaced);
std::string ContactDeleteXml(const ContactValues& contact, std::string_view stationName);
struct RadioValues {
    uint64_t frequencyHz = 0;
    std::string mode;  // Hamlib's name ("CW", "USB")
    std::string opCall;
    std::string radioName;
};
std::string RadioInfoXml(const RadioValues& radio, std::string_view stationName);

enum class ContactEvent : uint8_t { logged, edited, deleted };

// Starts the sender thread for the destinations (nothing when there are none).
void StartBroadcasting(const std::vector<DatagramTarget>& targets);
// Sends what is queued and stops the thread. Harmless when none runs.
void StopBroadcasting();
bool BroadcastingOn();
// Foreground: queues the datagram of a contact event; `oldCall` as for ContactXml (for a
// deletion: the call the contact was logged with); `id` the contact's ID where it is not
// ContactId of its number (a station network's). The station's call for the radio's
// datagrams is taken at the start and with each contact.
void BroadcastContact(ContactEvent event, int qso, std::string_view oldCall = {}, std::string_view id = {});

struct BroadcastCounts {
    uint64_t sent = 0;     // datagrams that went, one per destination
    uint64_t failed = 0;   // sends refused, names not found
    uint64_t lookUps = 0;  // names looked up (a name not found: again after 30 s at most)
    std::string firstFailure;  // "HOST:PORT: reason" of the first, empty while none failed
    std::string firstFailureTarget;  // its "HOST:PORT"
};
BroadcastCounts ReadBroadcastCounts();
