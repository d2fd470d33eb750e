// The log's outputs to the station's other programs, run headless through the whole
// program: the N1MM-style datagrams of a scripted session of the 2024 rules (with Hamlib's
// dummy radio behind a rigctld of the test's own) received by a UDP listener on loopback
// and read with libxml2, and the score posts taken by a local board: their figures those
// of the statistics panel, basic authentication present, and a board that refuses or
// stalls leaving the entry line to go on and the panel's edge saying so.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "app/station_net.h"
#include "app/station_outputs.h"
#include "config/status_panel.h"
#include "export/equipment.h"
#include "export/n1mm_broadcast.h"
#include "export/score_post.h"
#include "log/journal.h"
#include "log/station_packets.h"
#include "platform/clock.h"
#include "platform/http_post.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"
#include "screen/layout.h"

#ifdef VARNO_TEST_XML
#include "export/local_peers.h"
#include "export/xml_document.h"

// (The sanitizer build's leak suppression of libhamlib is rig_follow_test.cpp's, for the
// whole of this test program.)

namespace {

// The panel's edge where the board's answer stands, trailing edge characters cut.
std::string PostEdge() {
    std::string text = ScreenText(scorePostColumn, scorePostRow, static_cast<int>(scorePostWidth));
    while (!text.empty() && (text.back() == '\xCD' || text.back() == ' ')) text.pop_back();
    return text.empty() ? text : text.substr(1);
}

class StationOutputsTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        UseFakeClock(EpochMicros(2026, 11, 14, 12, 30, 0));  // the contest of 2026 has begun
        WriteBytes("TEST.PAR", SetupText("OK1XYZ", "APA"));
        WriteBytes("TEST.RUL", "2024\r\n");
        WriteBytes("TEST.LOG", "");
    }
    void TearDown() override {
        broadcastTargets.clear();
        scorePostUrl.clear();
        rigTarget = RigTarget{};
        scorePostPeriodMs = 120'000;
        scorePostTimeoutSeconds = 30;
        radioInfoPeriodMs = 10'000;
        equipment.power = 0;
        stationNetSettings = StationNetSettings{};
        StopStationOutputs();
        StopRig();
        LoggingTest::TearDown();
    }

    // In the key script: waits until `done` holds and news waits for the foreground (or
    // `shown` holds already); the keys behind come after the foreground has taken it.
    void WaitInScript(std::function<bool()> done, std::string what) {
        PushAction([done, what] { ASSERT_TRUE(WaitUntil(done)) << what; });
        PushPause();
    }

    // In the key script: the radio tuned to `hz`, then a wait until the listener has its
    // RadioInfo (in units of 10 Hz).
    void TuneAndHear(RigDaemon& daemon, UdpListener& listener, const std::string& hz);

    // A contact of the 2024 rules as the operator types it.
    void Contact(const std::string& call, const std::string& nrr) { PushKeys(call + "\r\r\r" + nrr + "\r"); }

    // The account file, with the mode given.
    void Account(mode_t mode, const std::string& text = "user=OK1XYZ\npassword=s3cret&<x>\n") {
        WriteBytes(scoreAccountFile, text);
        ASSERT_EQ(chmod((directory + "/" + scoreAccountFile).c_str(), mode), 0);
    }
};

// The elements of each datagram of a root, in order of arrival.
std::vector<XmlElement> OfRoot(const std::vector<XmlElement>& all, const std::string& root) {
    std::vector<XmlElement> found;
    for (const XmlElement& element : all)
        if (element.name == root) found.push_back(element);
    return found;
}

std::vector<XmlElement> ParseAll(const std::vector<std::string>& datagrams) {
    std::vector<XmlElement> all;
    for (const std::string& datagram : datagrams) {
        std::string error;
        std::optional<XmlElement> root = ParseXml(datagram, &error);
        EXPECT_TRUE(root) << error << "\n" << datagram;
        if (root) all.push_back(*root);
    }
    return all;
}

void StationOutputsTest::TuneAndHear(RigDaemon& daemon, UdpListener& listener, const std::string& hz) {
    PushAction([&daemon, hz] { ASSERT_TRUE(daemon.Set("F " + hz)); });
    std::string freq = hz.substr(0, hz.size() - 1);
    WaitInScript(
        [&listener, freq] {
            for (const XmlElement& radio : OfRoot(ParseAll(listener.Datagrams()), "RadioInfo"))
                if (radio.Child("Freq") == freq) return true;
            return false;
        },
        "a RadioInfo of " + freq + "0 Hz");
}

struct FieldCase {
    const char* field;
    std::string wanted;
};

void ExpectFields(const XmlElement& element, const std::vector<FieldCase>& cases, const std::string& label) {
    for (const FieldCase& c : cases) {
        std::optional<std::string> value = element.Child(c.field);
        ASSERT_TRUE(value) << label << ": no <" << c.field << ">";
        EXPECT_EQ(*value, c.wanted) << label << ": <" << c.field << ">";
    }
}

TEST_F(StationOutputsTest, ASessionGoesOutAsContactAndRadioDatagrams) {
    if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
    ASSERT_TRUE(RigToolsInstalled()) << "rigctld and rigctl come with libhamlib-utils (make deps)";
    RigDaemon daemon;
    ASSERT_TRUE(daemon.Start());
    ASSERT_TRUE(daemon.Set("M CW 500"));
    ASSERT_TRUE(daemon.Set("F 14025000"));
    rigTarget = daemon.Target();
    UdpListener listener, second;
    broadcastTargets = {{"127.0.0.1", listener.Port()}, {"localhost", second.Port()}};

    WaitInScript([] { return ReadRig().frequencyHz == 14'025'000; }, "the radio answers");
    Contact("OM3ABCDEFG/QRP", "BAA");  // 14 characters, a district
    Contact("DL1ABC", "1");
    Contact("OK1ABC", "BPZ");
    Contact("W1AW", "5");
    PushKey(keyUp);
    PushKey(keyUp);
    PushKey(keyUp);  // contact 2: its serial becomes 2
    PushKeys(" \b\b\b2\r");  // completed again: the entry line moves on to contact 3
    PushKey(keyEnd);
    PushKeys("\b\b\b\b\b\b\r\r");  // contact 3 emptied of its call
    PushKeys("OK2ABC\r\r\r\r");  // and given another: back in the log
    PushKey(keyEnd);
    PushKeys("\bX\r\r\r\r");  // contact 4's call W1AW becomes W1AX
    PushKey(keyUp);
    PushKey(keyEnd);
    PushKeys("\bY");
    PushKey(keyUp);  // W1AY, and contact 4 left without completing it
    TuneAndHear(daemon, listener, "7015000");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);

    std::vector<XmlElement> all = ParseAll(listener.Datagrams());
    std::vector<XmlElement> logged = OfRoot(all, "contactinfo");
    ASSERT_EQ(logged.size(), 5u);
    std::string date = "20" + RecordAt(1).date.Text().substr(4, 2) + "-" + RecordAt(1).date.Text().substr(2, 2) +
                       "-" + RecordAt(1).date.Text().substr(0, 2);
    std::string time = RecordAt(1).time.Text().substr(0, 2) + ":" + RecordAt(1).time.Text().substr(2, 2) + ":00";
    // Per contact: the call, the country's prefix (its first in the prefix table: DA for
    // Germany, K for the United States), the WPX prefix, the continent, the numbers and
    // the district received, the points and the multiplier flags. The fifth is contact 3
    // back in the log under another call, its country and district new again.
    struct ContactCase {
        std::vector<FieldCase> fields;
    };
    const ContactCase contacts[] = {
        {{{"call", "OM3ABCDEFG/QRP"}, {"countryprefix", "OM"}, {"wpxprefix", "OM3"}, {"continent", "EU"},
          {"sntnr", "1"}, {"rcvnr", "0"}, {"exchange1", "BAA"}, {"points", "3"}, {"ismultiplier1", "1"},
          {"ismultiplier2", "1"}}},
        {{{"call", "DL1ABC"}, {"countryprefix", "DA"}, {"wpxprefix", "DL1"}, {"continent", "EU"}, {"sntnr", "2"},
          {"rcvnr", "1"}, {"exchange1", ""}, {"points", "3"}, {"ismultiplier1", "1"}, {"ismultiplier2", "0"}}},
        {{{"call", "OK1ABC"}, {"countryprefix", "OK"}, {"wpxprefix", "OK1"}, {"continent", "EU"}, {"sntnr", "3"},
          {"rcvnr", "0"}, {"exchange1", "BPZ"}, {"points", "2"}, {"ismultiplier1", "1"}, {"ismultiplier2", "1"}}},
        {{{"call", "W1AW"}, {"countryprefix", "K"}, {"wpxprefix", "W1"}, {"continent", ""}, {"sntnr", "4"},
          {"rcvnr", "5"}, {"exchange1", ""}, {"points", "5"}, {"ismultiplier1", "1"}, {"ismultiplier2", "0"}}},
        {{{"call", "OK2ABC"}, {"countryprefix", "OK"}, {"wpxprefix", "OK2"}, {"continent", "EU"}, {"sntnr", "3"},
          {"rcvnr", "0"}, {"exchange1", "BPZ"}, {"points", "2"}, {"ismultiplier1", "1"}, {"ismultiplier2", "1"}}},
    };
    char machine[256] = {};
    ASSERT_EQ(gethostname(machine, sizeof machine - 1), 0);
    const std::vector<FieldCase> common = {
        {"StationName", machine}, {"NetBiosName", machine},
        {"app", "VARNO"},        {"contestname", "OK-OM-DX"}, {"mycall", "OK1XYZ"},   {"operator", "OK1XYZ"},
        {"band", "14"},          {"rxfreq", "1402500"},       {"txfreq", "1402500"},  {"mode", "CW"},
        {"snt", "599"},          {"rcv", "599"},              {"stationprefix", "OK1"}, {"RadioInterfaced", "1"},
        {"SentExchange", "599 APA"}, {"timestamp", date + " " + time}, {"oldcall", ""},
        {"contestnr", "1"},      {"ismultiplier3", "0"},      {"radionr", "1"},       {"IsOriginal", "True"},
        {"IsClaimedQso", "1"},   {"NetworkedCompNr", "0"},
        // The format's fields the log has no value for, present and empty.
        {"gridsquare", ""}, {"section", ""}, {"comment", ""}, {"qth", ""}, {"name", ""}, {"power", ""},
        {"misctext", ""}, {"zone", ""}, {"prec", ""}, {"ck", ""}, {"RoverLocation", ""},
    };
    std::vector<std::string> ids;
    for (size_t i = 0; i < logged.size(); ++i) {
        std::string label = "contactinfo " + std::to_string(i + 1);
        ExpectFields(logged[i], contacts[i].fields, label);
        ExpectFields(logged[i], common, label);
        ids.push_back(logged[i].Child("ID").value_or(""));
        EXPECT_TRUE(std::regex_match(ids.back(), std::regex("[0-9a-f]{32}"))) << ids.back();
    }
    for (size_t i = 1; i < 4; ++i) EXPECT_NE(ids[i], ids[i - 1]) << "each contact its own ID";
    EXPECT_EQ(ids[4], ids[2]) << "contact 3 back under its own ID";

    std::vector<XmlElement> replaced = OfRoot(all, "contactreplace");
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(RecordAt(2).nrr, "002") << "the edits as the log keeps them";
    EXPECT_EQ(RecordAt(3).call, "OK2ABC");
    EXPECT_EQ(RecordAt(4).call, "W1AY");
    ExpectFields(replaced[0],
                 {{"call", "DL1ABC"}, {"oldcall", ""}, {"rcvnr", "2"}, {"sntnr", "2"}, {"ID", ids[1]}, {"band", "14"}},
                 "contactreplace 2");
    ExpectFields(replaced[1], {{"call", "W1AX"}, {"oldcall", "W1AW"}, {"rcvnr", "5"}, {"sntnr", "4"}, {"ID", ids[3]}},
                 "contactreplace 4");
    ExpectFields(replaced[2], {{"call", "W1AY"}, {"oldcall", "W1AX"}, {"ID", ids[3]}}, "contact 4 left");
    std::vector<XmlElement> deleted = OfRoot(all, "contactdelete");
    ASSERT_EQ(deleted.size(), 1u);
    ExpectFields(deleted[0], {{"call", "OK1ABC"}, {"ID", ids[2]}, {"timestamp", date + " " + time}}, "contactdelete");
    auto position = [&all](const char* root, const char* call) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].name == root && all[i].Child("call") == call) return i;
        return all.size();
    };
    EXPECT_LT(position("contactdelete", "OK1ABC"), position("contactinfo", "OK2ABC")) << "taken off, then back";

    std::vector<XmlElement> radio = OfRoot(all, "RadioInfo");
    ASSERT_GE(radio.size(), 2u);
    ExpectFields(radio.front(), {{"Freq", "1402500"}, {"TXFreq", "1402500"}, {"Mode", "CW"}, {"OpCall", "OK1XYZ"},
                                 {"RadioNr", "1"}},
                 "RadioInfo");
    EXPECT_EQ(OfRoot(all, "RadioInfo").back().Child("Freq"), "701500");
    EXPECT_EQ(ParseAll(second.Datagrams()).size(), all.size()) << "every destination gets every datagram";
    EXPECT_EQ(ReadBroadcastCounts().failed, 0u);
    EXPECT_EQ(OutputsEndNote(), "") << "nothing to tell after the run";
}

// The radio's datagram goes at each change of frequency or mode and, the period past,
// again with nothing changed. The same session under a period that never passes and one
// that is always past: each contact waited for gives the sender one more look at an
// unchanged radio after the change to 7015 kHz.
TEST_F(StationOutputsTest, TheRadioIsSaidAtEachChangeAndAgainOnlyWhenThePeriodIsPast) {
    if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
    ASSERT_TRUE(RigToolsInstalled()) << "rigctld and rigctl come with libhamlib-utils (make deps)";
    const struct {
        const char* label;
        int periodMs;
        bool repeats;  // an unchanged reading sent again
    } cases[] = {
        {"a period never past", 3'600'000, false},
        {"a period always past", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes("TEST.LOG", "");
        RigDaemon daemon;
        ASSERT_TRUE(daemon.Start());
        ASSERT_TRUE(daemon.Set("M CW 500"));
        ASSERT_TRUE(daemon.Set("F 14025000"));
        rigTarget = daemon.Target();
        radioInfoPeriodMs = c.periodMs;
        UdpListener listener;
        broadcastTargets = {{"127.0.0.1", listener.Port()}};
        auto contactsHeard = [&listener](size_t count) {
            return [&listener, count] { return OfRoot(ParseAll(listener.Datagrams()), "contactinfo").size() >= count; };
        };
        WaitInScript([] { return ReadRig().frequencyHz == 14'025'000; }, "the radio answers");
        Contact("DL1ABC", "1");
        WaitInScript(contactsHeard(1), "contact 1 heard");
        TuneAndHear(daemon, listener, "7015000");
        Contact("OK1ABC", "BPZ");
        WaitInScript(contactsHeard(2), "contact 2 heard");
        Contact("OM3ABC", "BAA");
        WaitInScript(contactsHeard(3), "contact 3 heard");
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(PendingScriptItems(), 0u);
        ClearKeyScript();
        StopStationOutputs();
        StopRig();

        std::vector<std::string> heard;
        for (const XmlElement& radio : OfRoot(ParseAll(listener.Datagrams()), "RadioInfo"))
            heard.push_back(radio.Child("Freq").value_or("") + " " + radio.Child("Mode").value_or(""));
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard.front(), "1402500 CW");
        if (c.repeats) {
            EXPECT_GE(std::count(heard.begin(), heard.end(), "701500 CW"), 2) << testing::PrintToString(heard);
        } else {
            EXPECT_EQ(heard, (std::vector<std::string>{"1402500 CW", "701500 CW"}));
        }
    }
}

TEST_F(StationOutputsTest, ADestinationThatCannotBeReachedIsCountedAndSaidOnce) {
    UdpListener listener;
    broadcastTargets = {{"bad.invalid", 12060}, {"127.0.0.1", listener.Port()}};
    Contact("DL1ABC", "1");
    WaitInScript([] { return ReadBroadcastCounts().failed >= 1; }, "the refusal counted");
    PushAction([] {
        EXPECT_NE(ScreenRow(messageBarRow).find("NO BROADCAST TO BAD.INVALID:12060"), std::string::npos)
            << ScreenRow(messageBarRow);
    });
    Contact("OK1ABC", "BPZ");
    WaitInScript([] { return ReadBroadcastCounts().failed >= 2; }, "the second refusal counted");
    PushAction([] {
        EXPECT_EQ(ScreenRow(messageBarRow).find("BROADCAST"), std::string::npos) << "said once only";
        EXPECT_EQ(RecordAt(2).call, "OK1ABC") << "logging goes on";
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(OfRoot(ParseAll(listener.Datagrams()), "contactinfo").size(), 2u) << "the other destination has both";
    // Counted, and the count told after the run.
    EXPECT_EQ(ReadBroadcastCounts().sent, 2u);
    EXPECT_EQ(ReadBroadcastCounts().failed, 2u);
    EXPECT_EQ(ReadBroadcastCounts().lookUps, 2u) << "each name once: the name not found is not asked again at once";
    EXPECT_EQ(OutputsEndNote().rfind("broadcasts: 2 datagrams sent, 2 refused (the first: bad.invalid:12060: ", 0), 0u)
        << OutputsEndNote();
}

// A free UDP port of this machine (taken and given back: the program binds it at once).
int FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int port = BindLoopback(fd);
    close(fd);
    return port;
}

void SendTo(int port, const std::vector<uint8_t>& bytes) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

// Node A of a station network on loopback, with the test as node B. A logs OK1AAA; then
// B's DL1BBB, logged half an hour earlier, comes in and the rebuilt log puts it first, so
// OK1AAA moves from slot 1 to slot 2. A's operator then corrects OK1AAA, corrects B's
// contact and wipes OK1AAA. Every datagram names the contact it names station-wide: the
// correction and the wipe of OK1AAA the ID its contactinfo had; B's contact the ID B's own
// contactinfo carries. A sends only what its operator wrote: B's contact came from the
// network, and B's computer tells of it. The number sent is the contact's place in the
// log for an OK station, and for a station sending serials (its own primary here) the
// serial the station gave it, which does not move with the slot.
TEST_F(StationOutputsTest, OnAStationNetworkAContactKeepsItsIdWhenARebuildMovesIt) {
    // The network waits in real time: the system clock, moved to the contest's afternoon
    // by the program's correction file.
    UseSystemClock();
    int64_t contest = EpochMicros(2026, 11, 14, 12, 30, 0) / 1'000'000;
    int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    WriteBytes("VARNO.CLK", std::to_string(contest - now) + "\r\n");
    WriteBytes("station.key", "the station key of the outputs test\n");
    ASSERT_EQ(chmod((directory + "/station.key").c_str(), 0600), 0);
    StationKey key;
    ASSERT_EQ(LoadStationKey(directory + "/station.key", key), "");
    const struct {
        const char* contest;
        const char* call;
        const char* district;
        char primary;
        // sntnr of OK1AAA corrected and of DL1BBB corrected; empty: the serial OK1AAA was
        // logged with (the server's choice)
        const char* sent[2];
    } cases[] = {
        {"NETOK", "OK1XYZ", "APA", 0, {"2", "1"}},
        {"NETDX", "DL1XYZ", "", 'A', {"", "50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contest);
        std::string name = c.contest;
        WriteBytes(name + ".PAR", SetupText(c.call, c.district));
        WriteBytes(name + ".RUL", "2024\r\n");
        WriteBytes(name + ".LOG", "");
        const int port = FreeUdpPort();
        ASSERT_GT(port, 0);
        UdpListener listener;
        broadcastTargets = {{"127.0.0.1", listener.Port()}};

        Journal nodeB;
        QsoRecord early = FreshRecord(50);  // B's serial 50, where the station sends serials
        early.date.Set("141126");
        early.time.Set("1200");
        early.band.Set(BandText(4));
        early.call.Set("DL1BBB");
        early.rstSent.Set("599");
        early.rstRcvd.Set("599");
        early.nrr.Set("7");
        early.mode.Set("CW");
        Packet entries;
        entries.kind = PacketKind::entries;
        entries.sender = 'B';
        entries.runMark = 1;
        entries.entries = {LogEntry(nodeB, 'B', 1, early)};

        Contact("OK1AAA", "BPZ");
        WaitInScript([&listener] { return !OfRoot(ParseAll(listener.Datagrams()), "contactinfo").empty(); },
                     "OK1AAA's contactinfo");
        // B's entry, then a garbled datagram: once that is counted, the entry before it on
        // the same socket is in A's inbox, and the news of it waits for the entry line.
        PushAction([&] {
            SendTo(port, EncodePacket(entries, ContestId(name), key));
            SendTo(port, std::vector<uint8_t>(40, 0x5A));
            ASSERT_TRUE(WaitUntil([] { return StationStatusNow().dropped >= 1 && NewsPosted(); })) << "B heard";
        });
        PushPause();
        PushAction([] {
            EXPECT_EQ(RecordAt(1).call, "DL1BBB") << "B's earlier contact first";
            EXPECT_EQ(RecordAt(2).call, "OK1AAA") << "A's contact moved to slot 2";
        });
        PushKey(keyUp);
        PushKey(keyEnd);
        PushKeys("\bB\r\r\r\r");  // OK1AAA becomes OK1AAB
        PushKey(keyUp);
        PushKey(keyUp);
        PushKey(keyEnd);
        PushKeys("\bC\r\r\r\r");  // B's DL1BBB becomes DL1BBC; the entry line on slot 2
        PushKey(keyEnd);
        PushKeys(std::string(6, '\b'));
        PushKey(keyDown);  // OK1AAB left with its call emptied: wiped
        WaitInScript([&listener] { return !OfRoot(ParseAll(listener.Datagrams()), "contactdelete").empty(); },
                     "the wipe's contactdelete");
        stationNetSettings = {'A', directory + "/station.key", static_cast<uint16_t>(port), c.primary, "127.0.0.1"};
        EXPECT_EQ(Run({c.contest}), scriptEndedStatus);
        EXPECT_EQ(PendingScriptItems(), 0u);
        ClearKeyScript();
        StopStationOutputs();

        std::vector<XmlElement> all = ParseAll(listener.Datagrams());
        std::vector<XmlElement> logged = OfRoot(all, "contactinfo");
        ASSERT_EQ(logged.size(), 1u) << "B's contact is B's computer's to tell";
        std::string ownId = logged[0].Child("ID").value_or("");
        std::string sent = logged[0].Child("sntnr").value_or("");
        ExpectFields(logged[0], {{"call", "OK1AAA"}, {"sntnr", *c.sent[0] ? "1" : sent}}, "contactinfo");
        EXPECT_NE(sent, "0");
        std::string bId = StationContactId(name, c.call, 'B', 1);
        EXPECT_EQ(ownId, StationContactId(name, c.call, 'A', 1));
        std::vector<XmlElement> replaced = OfRoot(all, "contactreplace");
        ASSERT_EQ(replaced.size(), 2u);
        ExpectFields(replaced[0],
                     {{"call", "OK1AAB"}, {"oldcall", "OK1AAA"}, {"sntnr", *c.sent[0] ? c.sent[0] : sent}, {"ID", ownId},
                      {"SentExchange", logged[0].Child("SentExchange").value_or("")}},
                     "A's contact corrected in its new slot");
        ExpectFields(replaced[1], {{"call", "DL1BBC"}, {"oldcall", "DL1BBB"}, {"sntnr", c.sent[1]}, {"ID", bId}},
                     "B's contact corrected on A");
        std::vector<XmlElement> deleted = OfRoot(all, "contactdelete");
        ASSERT_EQ(deleted.size(), 1u);
        ExpectFields(deleted[0], {{"call", "OK1AAB"}, {"ID", ownId}}, "A's contact wiped");
    }
}

// The statistics panel as the operator reads it: per band QSOs, multipliers and points,
// and the claimed score.
struct PanelBand {
    int qsos = 0, multipliers = 0, points = 0;
};
struct Panel {
    PanelBand band[bandCount + 1];
    std::string score;
};
Panel ReadPanel() {
    Panel panel;
    for (int b = 1; b <= bandCount; ++b) {
        std::string row = ScreenText(62, 6 + b, 19);
        panel.band[b] = {std::stoi(row.substr(5, 3)), std::stoi(row.substr(9, 3)), std::stoi(row.substr(13, 5))};
    }
    std::string score = ScreenText(72, 19, 7);
    panel.score = Trimmed(score.substr(score.find_first_not_of(' ')));
    return panel;
}

TEST_F(StationOutputsTest, TheScorePostCarriesThePanelsFiguresWithBasicAuthentication) {
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    Account(0600);
    ScoreBoard board(ScoreBoard::Behaviour::answer);
    scorePostUrl = board.Url();
    scorePostPeriodMs = 0;  // every change posted: the last post holds the last figures
    Contact("OM3ABC", "BAA");
    Contact("DL1ABC", "1");
    PushKey(keyAltF1);  // 15 m
    Contact("OK1ABC", "BPZ");
    Contact("DL2ABC", "2");
    Panel shown;
    WaitInScript([] { return ReadScorePostState().posted >= 1 && NewsPosted(); }, "a post taken");
    PushAction([&] {
        shown = ReadPanel();
        EXPECT_EQ(PostEdge(), "POST OK");
        EXPECT_EQ(ScreenAttr(scorePostColumn + 1, scorePostRow), 0x4F) << "white on red";
    });
    WaitInScript(
        [&] {
            std::vector<BoardRequest> requests = board.Requests();
            if (requests.empty()) return false;
            std::optional<XmlElement> root = ParseXml(requests.back().body);
            return root && root->Child("score") == shown.score;
        },
        "a post of the panel's score");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);

    std::vector<BoardRequest> requests = board.Requests();
    ASSERT_FALSE(requests.empty());
    const BoardRequest& last = requests.back();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.path, "/post/");
    // base64 of "OK1XYZ:s3cret&<x>"
    EXPECT_EQ(last.headers.at("authorization"), "Basic T0sxWFlaOnMzY3JldCY8eD4=");
    EXPECT_EQ(last.headers.at("content-type").substr(0, 8), "text/xml");
    std::string error;
    std::optional<XmlElement> root = ParseXml(last.body, &error);
    ASSERT_TRUE(root) << error << "\n" << last.body;
    EXPECT_EQ(root->name, "dynamicresults");
    EXPECT_EQ(root->Child("contest"), "OK-OM-DX");
    EXPECT_EQ(root->Child("call"), "OK1XYZ");
    EXPECT_TRUE(std::regex_match(root->Child("timestamp").value_or(""),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    const XmlElement* category = nullptr;
    const XmlElement* breakdown = nullptr;
    for (const XmlElement& child : root->children) {
        if (child.name == "class") category = &child;
        if (child.name == "breakdown") breakdown = &child;
    }
    ASSERT_TRUE(category && breakdown);
    // The power (no PRINTLOG form filled) and the assistance are not known: left out.
    EXPECT_EQ(category->attributes, (std::map<std::string, std::string>{
                                        {"ops", "SINGLE-OP"}, {"mode", "CW"}, {"bands", "ALL"}, {"transmitter", "ONE"}}));
    // Per band of the panel: QSOs, multipliers (countries and districts together) and points.
    std::map<std::string, PanelBand> posted;
    for (const XmlElement& figure : breakdown->children) {
        PanelBand& band = posted[figure.attributes.at("band")];
        int value = std::stoi(figure.text);
        if (figure.name == "qso") band.qsos = value;
        if (figure.name == "point") band.points = value;
        if (figure.name == "mult") band.multipliers += value;
    }
    const char* labels[bandCount + 1] = {"total", "160", "80", "40", "20", "15", "10"};
    PanelBand total;
    for (int band = 1; band <= bandCount; ++band) {
        SCOPED_TRACE(labels[band]);
        EXPECT_EQ(posted[labels[band]].qsos, shown.band[band].qsos);
        EXPECT_EQ(posted[labels[band]].points, shown.band[band].points);
        EXPECT_EQ(posted[labels[band]].multipliers, shown.band[band].multipliers);
        total.qsos += shown.band[band].qsos;
        total.points += shown.band[band].points;
        total.multipliers += shown.band[band].multipliers;
    }
    // The multipliers by kind: on 20 m OM and DL with BAA, on 15 m OK and DL with BPZ.
    std::map<std::string, std::string> byKind;
    for (const XmlElement& figure : breakdown->children)
        if (figure.name == "mult") byKind[figure.attributes.at("band") + " " + figure.attributes.at("type")] = figure.text;
    EXPECT_EQ(byKind, (std::map<std::string, std::string>{{"20 country", "2"}, {"20 district", "1"},
                                                          {"15 country", "2"}, {"15 district", "1"},
                                                          {"total country", "4"}, {"total district", "2"}}));
    EXPECT_EQ(posted["total"].qsos, total.qsos);
    EXPECT_EQ(posted["total"].points, total.points);
    EXPECT_EQ(posted["total"].multipliers, total.multipliers);
    EXPECT_EQ(std::stoi(root->Child("score").value_or("0")), total.points * total.multipliers);
    EXPECT_EQ(total.qsos, 4);
    EXPECT_EQ(ReadBytes("TEST.LOG").find("s3cret"), std::string::npos);
}

// The entry's class as Cabrillo 3.0 names it: the setup's category, the power of the
// PRINTLOG form (left out before the form gave one), one band or all.
TEST_F(StationOutputsTest, TheClassOfThePostIsTheSetupsCategoryInCabrilloNames) {
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    Account(0600);
    scorePostPeriodMs = 0;
    using Attributes = std::map<std::string, std::string>;
    const struct {
        const char* category;
        uint16_t watts;
        bool secondBand;
        Attributes wanted;
    } cases[] = {
        {"SINGLE-OP", 0, false, {{"ops", "SINGLE-OP"}, {"mode", "CW"}, {"bands", "20M"}, {"transmitter", "ONE"}}},
        {"SINGLE-OP", 100, true,
         {{"ops", "SINGLE-OP"}, {"mode", "CW"}, {"power", "LOW"}, {"bands", "ALL"}, {"transmitter", "ONE"}}},
        {"MULTI-ONE", 1000, true,
         {{"ops", "MULTI-OP"}, {"mode", "CW"}, {"power", "HIGH"}, {"bands", "ALL"}, {"transmitter", "ONE"}}},
        {"CHECKLOG", 5, false,
         {{"ops", "CHECKLOG"}, {"mode", "CW"}, {"power", "QRP"}, {"bands", "20M"}, {"transmitter", "ONE"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.watts));
        std::string setup = SetupText("OK1XYZ", "APA");
        setup.replace(setup.find("SINGLE-OP"), 9, c.category);
        WriteBytes("TEST.PAR", setup);
        WriteBytes("TEST.LOG", "");
        equipment.power = c.watts;
        ScoreBoard board(ScoreBoard::Behaviour::answer);
        scorePostUrl = board.Url();
        Contact("DL1ABC", "1");
        if (c.secondBand) PushKey(keyAltF1);  // 15 m
        Contact("DL2ABC", "2");
        WaitInScript(
            [&board] {
                std::vector<BoardRequest> requests = board.Requests();
                if (requests.empty()) return false;
                std::optional<XmlElement> root = ParseXml(requests.back().body);
                if (!root) return false;
                for (const XmlElement& child : root->children)
                    if (child.name == "breakdown")
                        for (const XmlElement& figure : child.children)
                            if (figure.name == "qso" && figure.attributes.at("band") == "total") return figure.text == "2";
                return false;
            },
            "a post of both contacts");
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(PendingScriptItems(), 0u);
        ClearKeyScript();
        equipment.power = 0;

        std::optional<XmlElement> root = ParseXml(board.Requests().back().body);
        ASSERT_TRUE(root);
        const XmlElement* category = nullptr;
        for (const XmlElement& child : root->children)
            if (child.name == "class") category = &child;
        ASSERT_TRUE(category);
        EXPECT_EQ(category->attributes, c.wanted);
    }
}

TEST_F(StationOutputsTest, PostsComeNoOftenerThanThePeriodAndOnlyWhenTheScoreChanged) {
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    Account(0600);
    ScoreBoard board(ScoreBoard::Behaviour::answer);
    scorePostUrl = board.Url();
    PushKeys("DL1\b\b\b");  // typing changes no score: nothing posted
    Contact("DL1ABC", "1");
    WaitInScript([&] { return board.Requests().size() == 1; }, "the first change posted at once");
    Contact("OK1ABC", "BPZ");
    Contact("OM3ABC", "BAA");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(board.Requests().size(), 1u) << "the later changes wait for the two minutes to pass";
    EXPECT_EQ(ReadScorePostState().tried, 1u);
}

// A score the board took is not posted again until it changes; one it refused goes again
// (the same document) with nothing typed, so the last contact of a run reaches the board
// after a failed post.
TEST_F(StationOutputsTest, ARefusedScoreIsPostedAgainAndATakenOneIsNot) {
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    Account(0600);
    scorePostPeriodMs = 0;
    for (int status : {200, 503}) {
        SCOPED_TRACE(status);
        WriteBytes("TEST.LOG", "");
        ScoreBoard board(ScoreBoard::Behaviour::answer, status, "Busy");
        scorePostUrl = board.Url();
        Contact("DL1ABC", "1");
        if (status == 200) {
            WaitInScript([] { return ReadScorePostState().serial >= 1 && NewsPosted(); }, "the first post taken");
            Contact("OK1ABC", "BPZ");
            WaitInScript([] { return ReadScorePostState().serial >= 2 && NewsPosted(); }, "the second post taken");
        } else {
            WaitInScript([&board] { return board.Requests().size() >= 3; }, "the refused score posted again");
        }
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(PendingScriptItems(), 0u);
        ClearKeyScript();
        StopStationOutputs();

        std::vector<BoardRequest> requests = board.Requests();
        if (status == 200) {
            ASSERT_EQ(requests.size(), 2u) << "one post per change";
            EXPECT_NE(requests[0].body, requests[1].body);
        } else {
            ASSERT_GE(requests.size(), 3u);
            for (const BoardRequest& request : requests) EXPECT_EQ(request.body, requests[0].body);
        }
    }
}

// A board that refuses, one that cannot be reached and one that never answers: the
// contacts are logged all the same, and the panel's edge says what became of the post.
TEST_F(StationOutputsTest, ABoardThatRefusesOrStallsLeavesLoggingAloneAndThePanelSaysSo) {
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    Account(0600);
    scorePostPeriodMs = 0;
    scorePostTimeoutSeconds = 2;
    struct Case {
        const char* label;
        ScoreBoard::Behaviour behaviour;
        int status;
        bool closed;
        std::string edge;
    };
    const Case cases[] = {
        {"refused", ScoreBoard::Behaviour::answer, 401, false, "POST 401"},
        {"no one listening", ScoreBoard::Behaviour::answer, 200, true, "POST NO NET"},
        {"stalled", ScoreBoard::Behaviour::stall, 0, false, "POST TIMEOUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes("TEST.LOG", "");
        ScoreBoard board(c.behaviour, c.status, "Bad login");
        scorePostUrl = c.closed ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/" : board.Url();
        Contact("DL1ABC", "1");
        // Typed while the post is under way.
        Contact("OK1ABC", "BPZ");
        Contact("OM3ABC", "BAA");
        PushAction([] { EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3u * 61u) << "logged while the post waits"; });
        WaitInScript([] { return ReadScorePostState().serial >= 1 && NewsPosted(); }, "the post's end");
        PushAction([&] {
            EXPECT_EQ(PostEdge(), c.edge);
            EXPECT_EQ(ScreenAttr(scorePostColumn + 1, scorePostRow), 0x4E) << "a warning: yellow on red";
        });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(PendingScriptItems(), 0u);
        ClearKeyScript();
    }
}

TEST_F(StationOutputsTest, AnAccountOthersMayReadIsRefusedAndNothingIsPosted) {
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    Account(0644);
    ScoreBoard board(ScoreBoard::Behaviour::answer);
    scorePostUrl = board.Url();
    scorePostPeriodMs = 0;
    PushAction([] {
        EXPECT_NE(ScreenRow(messageBarRow).find("SCORE.PWD READABLE BY OTHERS"), std::string::npos)
            << ScreenRow(messageBarRow);
        EXPECT_EQ(PostEdge(), "POST OFF");
    });
    Contact("DL1ABC", "1");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_TRUE(board.Requests().empty());
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 61u);
}

TEST(ScoreAccountFile, OnlyAPrivateFileWithBothLinesIsTaken) {
    std::string directory = MakeScratchDirectory("account");
    StartHeadless(directory);
    struct Case {
        const char* text;  // null: no file
        mode_t mode;
        bool taken;
        const char* errorPart;
    };
    const Case cases[] = {
        {nullptr, 0600, false, "needs the board account in SCORE.PWD"},
        {"user=OK1XYZ\npassword=pw\n", 0644, false, "mode 0644"},
        {"user=OK1XYZ\npassword=pw\n", 0640, false, "mode 0640"},
        {"user=OK1XYZ\npassword=pw\n", 0604, false, "mode 0604"},
        {"user=OK1XYZ\n", 0600, false, "password=SECRET"},
        {"USER = OK1XYZ\r\nPassword= p w \r\n", 0600, true, ""},
        {"user=OK1XYZ\npassword=pw\n", 0400, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        std::remove((directory + "/SCORE.PWD").c_str());
        if (c.text) {
            WriteBytes("SCORE.PWD", c.text);
            ASSERT_EQ(chmod((directory + "/SCORE.PWD").c_str(), c.mode), 0);
        }
        ScoreAccount account;
        std::string error;
        EXPECT_EQ(ReadScoreAccount("SCORE.PWD", account, error), c.taken) << error;
        if (c.taken) {
            EXPECT_EQ(account.user, "OK1XYZ");
            EXPECT_EQ(account.password, std::string(c.text).find("p w") != std::string::npos ? "p w" : "pw");
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

}  // namespace
#else
// Without libxml2 the datagrams and posts cannot be read back: said as a skip, not passed over.
TEST(StationOutputsTestWithoutXml, NeedsLibxml2) { GTEST_SKIP() << "built without libxml2-dev (make deps)"; }
#endif
