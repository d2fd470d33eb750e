// The N1MM-style UDP broadcasts: a contact's values, its documents, and the sender thread.
#include "export/n1mm_broadcast.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "log/contest_files.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "log/serial_ledger.h"
#include "log/station_setup.h"
#include "platform/news.h"
#include "platform/rig.h"
#include "platform/terminal.h"
#include "screen/text_helpers.h"

// Turns log contacts and radio readings into XML datagrams and sends them to a list of
// destinations from a thread of its own. BroadcastContact reads the log and builds the document on
// the caller's thread, then queues it; RunSender takes the queue over, sends it and polls the
// radio in between. Both sides meet in `sender`, whose lock is not held during network or radio
// calls. StopBroadcasting lets the queue drain and joins the thread. Start, stop and
// BroadcastContact belong on one thread, because `running` and the thread handle are used without
// the lock.
int radioInfoPeriodMs = 10'000;

// ---- A contact's values -----------------------------------------------------------------------

static const char* const bandMhz[bandCount + 1] = {"", "1.8", "3.5", "7", "14", "21", "28"};

// False for an empty text, so an empty received number is taken as an empty district and not as
// serial 0.
static bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

static int NumberOf(std::string_view text) {
    int number = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
    return number;
}

// "YYYY-MM-DD HH:MM:00" of a record's DDMMYY and HHMM (the log keeps no seconds).
static std::string RecordTimestamp(const QsoRecord& record) {
    std::string date = record.date.Text(), time = record.time.Text();
    // The fixed offsets below need exactly six and four characters; other lengths give an empty
    // timestamp. "091124" and "1305" become "2024-11-09 13:05:00".
    if (date.size() != 6 || time.size() != 4) return {};
    return "20" + date.substr(4, 2) + "-" + date.substr(2, 2) + "-" + date.substr(0, 2) + " " + time.substr(0, 2) +
           ":" + time.substr(2, 2) + ":00";
}

// The WPX prefix of a call: the lookup's prefix where the table knows the call, else the
// rule applied to the part before a slash.
static std::string WpxPrefixOf(std::string_view call) {
    CallLookup found = LookupCall(prefixTable, call);
    if (!found.multiplier.empty()) return found.multiplier;
    // Without a slash, find gives npos and substr keeps the whole call.
    return PrefixOfCall(call.substr(0, call.find('/')));
}

// FNV-1a over the names (the same contest of the same station gives the same IDs), then
// the 64 bits that tell its contacts apart.
static std::string IdText(std::string_view contest, std::string_view stationCall, uint64_t contact) {
    uint64_t hash = 1469598103934665603ull;
    // The "|" between the names keeps pairs such as "AB" + "C" and "A" + "BC" from hashing the
    // same bytes.
    for (std::string_view part : {contest, std::string_view("|"), stationCall}) {
        for (char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
    // Two numbers of 16 hex digits and the closing zero: 33 characters. Contact 26 ends the ID in
    // 000000000000001a.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash),
                  static_cast<unsigned long long>(contact));
    return text;
}

std::string ContactId(std::string_view contest, std::string_view stationCall, int qso) {
    return IdText(contest, stationCall, static_cast<uint64_t>(qso));
}

std::string StationContactId(std::string_view contest, std::string_view stationCall, char origin,
                             uint32_t sequence) {
    // The origin is widened to 64 bits before the shift, since a 32-bit value cannot be shifted by
    // 32, and goes through unsigned char so that a negative char does not spread ones over the
    // upper bits. Origin 'A' (41h) with sequence 7 gives 0000004100000007.
    return IdText(contest, stationCall, uint64_t{static_cast<unsigned char>(origin)} << 32 | sequence);
}

ContactValues ContactValuesOf(int qso) {
    const QsoRecord& record = RecordAt(qso);
    ContactValues values;
    values.timestamp = RecordTimestamp(record);
    values.myCall = station.stationCall;
    int band = BandOfText(record.band.View());
    values.bandMhz = bandMhz[band];
    uint32_t hz = QsoFrequencyInItsBand(qso);
    // With no frequency kept, the band's lower edge stands in; a record whose band is not
    // recognised (0) keeps frequency 0 and an empty band text.
    if (hz == 0 && band != 0) hz = static_cast<uint32_t>(EdgesOfBand(band).lowHz);
    // The datagrams count in units of 10 Hz, so 7,010,000 Hz becomes 701000 and a last odd digit
    // is dropped.
    values.frequency10Hz = hz / 10;
    values.call = record.call.Text();
    CallValue found = LookUpCall(record.call.View());
    values.countryPrefix = found.countryPrefix;
    values.continent = found.continent;
    values.wpxPrefix = WpxPrefixOf(record.call.View());
    values.stationPrefix = WpxPrefixOf(station.stationCall);
    values.rstSent = record.rstSent.Text();
    values.rstRcvd = record.rstRcvd.Text();
    // The serial sent: the contact's place in the log, or under the station network the
    // number the station gave it (a contact's place there moves with the others' contacts).
    values.numberSent = serialsInRecords ? static_cast<int>(SerialOfText(record.number.View())) : qso;
    std::string nrr = record.nrr.Text();
    // The received text is either a serial or a district: "042" gives numberRcvd 42 and no
    // district, while a text with a letter goes to the district and leaves the number 0.
    if (AllDigits(nrr)) values.numberRcvd = NumberOf(nrr);
    else values.district = nrr;
    // The record's text holds, in their order, the texts of the multipliers the contact
    // brought new on its band.
    std::string_view brought = record.multiplier.View();
    // Walks the multipliers the rules name for this contact and eats each one found at the front
    // of the stored text. With candidates "OK" and then district "APA", a stored "APA" skips "OK"
    // and sets only the district flag. The order of the rules' list must therefore match the order
    // in which the text was stored.
    for (const Multiplier& multiplier : CurrentRules().recordedMultipliers(station.stationCall, record, found)) {
        // An empty multiplier text has to be skipped, because every string starts with it and its
        // flag would be set wrongly.
        if (multiplier.text.empty() || !brought.starts_with(multiplier.text)) continue;
        brought.remove_prefix(multiplier.text.size());
        (multiplier.kind == MultiplierKind::district ? values.districtMultiplier : values.countryMultiplier) = true;
    }
    values.points = record.points;
    values.sentExchange = record.rstSent.Text() + " " + CurrentRules().sentNumber(qso);
    values.id = ContactId(contestName, station.stationCall, qso);
    return values;
}

// ---- The documents --------------------------------------------------------------------------

std::string XmlText(std::string_view cp437) {
    std::string out;
    // Converting before escaping is sound byte by byte: all bytes of a multi-byte UTF-8 character
    // are above 7Fh, so none can be taken for one of the five ASCII characters below.
    for (char c : Utf8OfCp437(cp437)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

using Field = std::pair<const char*, std::string>;

// Values are inserted as they stand, so callers must pass free text through XmlText first;
// numbers, flags and fixed words need no escaping.
static std::string Document(std::string_view root, const std::vector<Field>& fields) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + std::string(root) + ">\n";
    for (const auto& [name, value] : fields) xml += "  <" + std::string(name) + ">" + value + "</" + name + ">\n";
    return xml + "</" + std::string(root) + ">\n";
}

static std::string Flag(bool on) { return on ? "1" : "0"; }

// The log keeps one frequency per contact, so receive and transmit carry the same value. The
// country or prefix flag goes out as ismultiplier1 and the district flag as ismultiplier2.
std::string ContactXml(std::string_view root, const ContactValues& c, std::string_view oldCall,
                       std::string_view stationName, bool radioInterfaced) {
    std::string frequency = std::to_string(c.frequency10Hz);
    std::string machine = XmlText(stationName);
    // Every element the format defines, in its order; empty where the log has no value.
    return Document(root, {
        {"app", "VARNO"}, {"contestname", "OK-OM-DX"}, {"contestnr", "1"},
        {"timestamp", c.timestamp}, {"mycall", XmlText(c.myCall)}, {"band", c.bandMhz},
        {"rxfreq", frequency}, {"txfreq", frequency}, {"operator", XmlText(c.myCall)}, {"mode", "CW"},
        {"call", XmlText(c.call)}, {"countryprefix", XmlText(c.countryPrefix)},
        {"wpxprefix", XmlText(c.wpxPrefix)}, {"stationprefix", XmlText(c.stationPrefix)},
        {"continent", c.continent}, {"snt", XmlText(c.rstSent)}, {"sntnr", std::to_string(c.numberSent)},
        {"rcv", XmlText(c.rstRcvd)}, {"rcvnr", std::to_string(c.numberRcvd)}, {"gridsquare", ""},
        {"exchange1", XmlText(c.district)}, {"section", ""}, {"comment", ""}, {"qth", ""}, {"name", ""},
        {"power", ""}, {"misctext", ""}, {"zone", ""}, {"prec", ""}, {"ck", ""},
        {"ismultiplier1", Flag(c.countryMultiplier)}, {"ismultiplier2", Flag(c.districtMultiplier)},
        {"ismultiplier3", "0"}, {"points", std::to_string(c.points)}, {"radionr", "1"}, {"run1run2", "1"},
        {"RoverLocation", ""}, {"RadioInterfaced", Flag(radioInterfaced)}, {"NetworkedCompNr", "0"},
        {"IsOriginal", "True"}, {"NetBiosName", machine}, {"IsRunQSO", "0"}, {"StationName", machine},
        {"ID", c.id}, {"IsClaimedQso", "1"}, {"oldcall", XmlText(oldCall)},
        {"SentExchange", XmlText(c.sentExchange)},
    });
}

// The ID ties the deletion to the contact sent earlier; c.call must already hold the call it was
// logged with, which BroadcastContact puts there.
std::string ContactDeleteXml(const ContactValues& c, std::string_view stationName) {
    return Document("contactdelete", {{"app", "VARNO"}, {"timestamp", c.timestamp}, {"call", XmlText(c.call)},
                                      {"contestnr", "1"}, {"StationName", XmlText(stationName)}, {"ID", c.id}});
}

// Takes the frequency in Hz and sends tens of Hz: 14,025,370 becomes 1402537. IsConnected is fixed
// at True, which holds because RunSender builds this document only while the rig link is
// connected.
std::string RadioInfoXml(const RadioValues& radio, std::string_view stationName) {
    std::string frequency = std::to_string(radio.frequencyHz / 10);
    return Document("RadioInfo", {
        {"app", "VARNO"}, {"StationName", XmlText(stationName)}, {"RadioNr", "1"}, {"Freq", frequency},
        {"TXFreq", frequency}, {"Mode", XmlText(radio.mode)}, {"OpCall", XmlText(radio.opCall)},
        {"IsRunning", "False"}, {"FocusEntry", "0"}, {"EntryWindowHwnd", "0"}, {"Antenna", ""},
        {"Rotors", ""}, {"FocusRadioNr", "1"}, {"IsStereo", "False"}, {"IsSplit", "False"},
        {"ActiveRadioNr", "1"}, {"IsTransmitting", "False"}, {"FunctionKeyCaption", ""},
        {"RadioName", XmlText(radio.radioName)}, {"AuxAntSelected", "-1"}, {"AuxAntSelectedName", ""},
        {"IsConnected", "True"},
    });
}

// ---- The sender thread ----------------------------------------------------------------------
//
// Shared with the foreground, under `lock`: the queue, the station's call, the stop flag
// and the counts. The sockets, the addresses and the radio's last datagram are the
// thread's own.

namespace {
// `thread` and `running` are the foreground's alone and need no lock. The counts outlive the
// thread and are reset by the next start.
struct Sender {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> queue;
    std::string opCall;
    bool stop = false;
    BroadcastCounts counts;
    std::thread thread;
    bool running = false;
};
Sender sender;

// A name that could not be looked up is looked up again at most this often: a resolver
// that takes seconds to fail must not hold every datagram (nor the end of the run) behind
// it.
constexpr auto lookUpAgainAfter = std::chrono::seconds(30);

// The default lookUpAt is the clock's epoch, so the first lookup is due at once.
struct Destination {
    DatagramTarget target;
    sockaddr_in address{};
    bool resolved = false;
    std::chrono::steady_clock::time_point lookUpAt{};  // while not resolved: the next try
    std::string lookUpError;                           // and why the last one failed
};

std::string stationName;  // this machine's name; set before the thread starts
}  // namespace

// Takes the lock itself, so the caller must not hold it: the mutex is not recursive.
static void CountFailure(const Destination& to, const std::string& reason) {
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(sender.lock);
        // The postfix increment compares the old count, so just the first failure since the start
        // stores its reason and posts news.
        first = sender.counts.failed++ == 0;
        if (first) {
            sender.counts.firstFailureTarget = DatagramTargetText(to.target);
            sender.counts.firstFailure = sender.counts.firstFailureTarget + ": " + reason;
        }
    }
    // Posted after the lock is released, so a foreground that wakes at once can read the counts
    // without waiting for this thread.
    if (first) PostNews();
}

// Looks the destination's name up when it is due (never while the run ends); false while
// it has no address.
static bool LookUp(Destination& to, bool stopping) {
    if (to.resolved) return true;
    auto now = std::chrono::steady_clock::now();
    if (stopping || now < to.lookUpAt) return false;
    // This may block for seconds, so it runs before the lock is taken; the foreground can go on
    // queueing meanwhile.
    to.resolved = ResolveDatagramTarget(to.target, to.address, to.lookUpError);
    // The wait counts from before the lookup began: after one that failed in 5 s, the next is due
    // 25 s later.
    to.lookUpAt = now + lookUpAgainAfter;
    std::lock_guard<std::mutex> hold(sender.lock);
    ++sender.counts.lookUps;
    return to.resolved;
}

// Each document adds one to `sent` or `failed` per destination, and a destination that fails does
// not keep the others from getting theirs. While a name stays unresolved, each datagram for it
// counts as a failure with the last lookup's error.
static void SendToAll(const DatagramSender& socket, std::vector<Destination>& destinations, const std::string& xml,
                      bool stopping) {
    for (Destination& to : destinations) {
        if (!LookUp(to, stopping)) {
            CountFailure(to, to.lookUpError);
            continue;
        }
        if (int refused = SendDatagram(socket, to.address, xml)) {
            CountFailure(to, std::strerror(refused));
            continue;
        }
        std::lock_guard<std::mutex> hold(sender.lock);
        ++sender.counts.sent;
    }
}

static void RunSender(std::vector<Destination> destinations, std::chrono::milliseconds radioPeriod) {
    DatagramSender socket;
    std::string error;
    // Without a socket the thread ends here, but it stays joinable and `running` stays true, so
    // StopBroadcasting still has to join it.
    if (!OpenDatagramSender(socket, error)) {
        for (const Destination& to : destinations) CountFailure(to, error);
        return;
    }
    for (Destination& to : destinations) LookUp(to, false);  // each name once at the start
    RigReading lastRadio;
    // An hour back, so the first connected reading is due at once for any period up to an hour.
    auto lastRadioSent = std::chrono::steady_clock::now() - std::chrono::hours(1);
    std::unique_lock<std::mutex> hold(sender.lock);
    for (;;) {
        // Wakes for a document, for the stop flag, or after rigPollMs to poll the radio. The
        // predicate also catches anything queued while the lock was released for sending.
        sender.wake.wait_for(hold, std::chrono::milliseconds(rigPollMs),
                             [] { return sender.stop || !sender.queue.empty(); });
        std::deque<std::string> documents;
        // Taking the whole queue in one swap keeps the lock short; the sends then work on the
        // thread's own deque.
        documents.swap(sender.queue);
        bool stopping = sender.stop;
        // The call is copied while the lock is held; the other fields are filled in later from the
        // rig reading.
        RadioValues radio{0, {}, sender.opCall, {}};
        hold.unlock();
        for (const std::string& xml : documents) SendToAll(socket, destinations, xml, stopping);
        if (RigInUse() && !stopping) {
            RigReading reading = ReadRig();
            auto now = std::chrono::steady_clock::now();
            bool due = now - lastRadioSent >= radioPeriod;
            // A changed reading goes out at the next poll, an unchanged one once the period has
            // passed. lastRadio is updated only on sending, so changes are measured against what
            // the receivers last got.
            if (reading.link == RigLink::connected && (due || !(reading == lastRadio))) {
                radio.frequencyHz = reading.frequencyHz;
                radio.mode = reading.mode;
                radio.radioName = "Hamlib";
                SendToAll(socket, destinations, RadioInfoXml(radio, stationName), false);
                lastRadio = reading;
                lastRadioSent = now;
            }
        }
        hold.lock();
        // Tests the flag as it was when the queue was taken. A stop set during the sends brings
        // one more round, so documents queued before it still go out.
        if (stopping && sender.queue.empty()) break;
    }
    hold.unlock();
    CloseDatagramSender(socket);
}

static std::string MachineName() {
    char name[256] = {};
    // Passing one byte less than the buffer leaves the last zero in place, so even a cut name is
    // terminated.
    if (gethostname(name, sizeof name - 1) != 0) return "VARNO";
    return name;
}

void StartBroadcasting(const std::vector<DatagramTarget>& targets) {
    // An earlier thread has to be joined first: assigning to a std::thread that is still joinable
    // ends the program. It also makes stationName free to change.
    StopBroadcasting();
    if (targets.empty()) return;
    stationName = MachineName();
    std::vector<Destination> destinations;
    for (const DatagramTarget& target : targets) destinations.emplace_back().target = target;
    {
        std::lock_guard<std::mutex> hold(sender.lock);
        // The queue may still hold documents if the earlier thread ended without a socket, and
        // `stop` is still set from the last run; both are cleared before the new thread can see
        // them.
        sender.queue.clear();
        sender.stop = false;
        sender.counts = BroadcastCounts{};
        sender.opCall = station.stationCall;
    }
    sender.thread = std::thread(RunSender, std::move(destinations), std::chrono::milliseconds(radioInfoPeriodMs));
    sender.running = true;
}

void StopBroadcasting() {
    if (!sender.running) return;
    {
        std::lock_guard<std::mutex> hold(sender.lock);
        sender.stop = true;
    }
    sender.wake.notify_one();
    // Waits until the queue is sent, and for any name lookup already under way, so this call can
    // take a while.
    sender.thread.join();
    sender.running = false;
}

bool BroadcastingOn() { return sender.running; }

void BroadcastContact(ContactEvent event, int qso, std::string_view oldCall, std::string_view id) {
    if (!sender.running) return;
    // The log is read here and not on the sender thread, which gets finished text and so needs no
    // access to the records.
    ContactValues values = ContactValuesOf(qso);
    if (!id.empty()) values.id = std::string(id);
    std::string xml;
    switch (event) {
        case ContactEvent::logged: xml = ContactXml("contactinfo", values, {}, stationName, RigInUse()); break;
        case ContactEvent::edited:
            // An unchanged call leaves oldcall empty, so receivers see an old call only when the
            // edit altered it.
            xml = ContactXml("contactreplace", values, oldCall == values.call ? std::string_view() : oldCall,
                             stationName, RigInUse());
            break;
        case ContactEvent::deleted:
            values.call = std::string(oldCall);  // the call it was logged with
            xml = ContactDeleteXml(values, stationName);
            break;
    }
    {
        std::lock_guard<std::mutex> hold(sender.lock);
        sender.queue.push_back(std::move(xml));
        sender.opCall = station.stationCall;
    }
    sender.wake.notify_one();
}

BroadcastCounts ReadBroadcastCounts() {
    // Copies the numbers and both texts under one hold, so they belong together; this also works
    // after a stop.
    std::lock_guard<std::mutex> hold(sender.lock);
    return sender.counts;
}
