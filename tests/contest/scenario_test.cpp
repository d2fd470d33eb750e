// Whole contests typed through the real program on the headless platform: the entry
// cycle, the hot keys and the orderly end. The resulting log file, the band tallies and
// the claimed score are compared with a hand-checked table (small contest) and with a
// reference scoring written here from the contest rules (large contest).
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "contest_fixture.h"
#include "contest/prefix_fixture.h"
#include "scenario_fixture.h"
#include "platform/files.h"
#include "platform/keys.h"

namespace {

// The station setup of the test contests: 21 lines, LPT1 as the keying port.
std::string SetupFile() {
    const char* lines[] = {"OK1TEST", "", "PRG", "JAN NOVAK", "PRAHA 1", "PRAHA 2", "SINGLE-OP",
                           "890", "CQ TEST", "%2", "TU", "OK1TEST", "%1", "QRZ?", "RST?", "CL?",
                           "SRI QSO B4 ", "-%1####+%4 %2 - PRG", "", "", "0"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// What the operator does, turned into keys on the entry line.
struct Operator {
    int logged = 0;  // contacts completed so far

    void Contact(const std::string& call) {
        ++logged;
        PushKeys(call + "\r\r\r" + std::to_string(logged) + "\r");
    }
    void BandUp() { PushKey(keyAltF1); }
    void BandDown() { PushKey(keyAltF2); }
    // Up to contact n, the call replaced, every field accepted; then back to the entry line.
    void Edit(int n, const std::string& oldCall, const std::string& newCall) {
        for (int i = logged + 1; i > n; --i) PushKey(keyUp);
        PushKeys(std::string(oldCall.size(), '\b') + newCall + "\r\r\r\r");
        PushKey(keyAltE);
    }
    // Up to contact n, its band moved one up with Alt-F1, every field accepted.
    void MoveBandUp(int n) {
        for (int i = logged + 1; i > n; --i) PushKey(keyUp);
        PushKey(keyAltF1);
        PushKeys("\r\r\r\r");
        PushKey(keyAltE);
    }
    void ResetScore(int n) {
        for (int i = logged + 1; i > n; --i) PushKey(keyUp);
        PushKey(keyAltDel);
        PushKey(keyAltE);
    }
    void Quit() {
        PushKey(keyAltX);
        PushKeys("Y");
    }
};

class ScenarioTest : public ContestTest {
protected:
    void SetUp() override {
        ContestTest::SetUp();
        ReplaceFile("TEST.PAR", SetupFile());
    }
};

struct ExpectedContact {
    const char* call;
    const char* band;
    int points;
    const char* multiplier;
};

TEST_F(ScenarioTest, SmallContestScoresAsCheckedByHand) {
    ReplaceFile("VARNOC.DAT", smallPrefixFile);
    Operator op;
    op.Contact("DL1ABC");     // 20 m
    op.Contact("DL1XYZ");     // DL1 worked before
    op.Contact("OK1ABC");
    op.Contact("OK1ABC/P");   // duplicate of contact 3
    PushAction([] { EXPECT_EQ(ScreenText(19, 19, 17), "         DUPLICAT"); });
    op.BandDown();            // 40 m
    op.Contact("JA1ABC");
    op.Contact("DL1ABC");     // not a duplicate on another band
    PushAction([] { EXPECT_EQ(ScreenText(19, 19, 24), " DL1 new multiplier 40 m"); });
    op.Contact("DL/OK1ABC");  // looked up as DL: multiplier DL0
    op.Contact("OK1ABC/MM");  // one point, no multiplier
    op.Contact("ZZ1ZZ");      // unknown prefix
    op.BandUp();
    op.BandUp();              // 15 m
    op.Contact("K1ABC/VE3");
    op.Contact("K1ABC");      // not a duplicate of K1ABC/VE3: another multiplier (K1)
    op.Contact("OK1ABC/2");   // looked up as OK2ABC
    op.Edit(2, "DL1XYZ", "JA2XYZ");
    op.ResetScore(6);
    op.Contact("DL2AA");
    Panel panel;
    PushAction([&] { panel = ReadPanel(); });
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);

    const ExpectedContact expected[] = {
        {"DL1ABC", "20 ", 1, "DL1"},    {"JA2XYZ", "20 ", 3, "JA2"},   {"OK1ABC", "20 ", 0, ""},
        {"OK1ABC/P", "20 ", 0, ""},     {"JA1ABC", "40 ", 3, "JA1"},   {"DL1ABC", "40 ", 0, ""},
        {"DL/OK1ABC", "40 ", 1, "DL0"}, {"OK1ABC/MM", "40 ", 1, ""},   {"ZZ1ZZ", "40 ", 0, ""},
        {"K1ABC/VE3", "15 ", 3, "VE3"}, {"K1ABC", "15 ", 3, "K1"}, {"OK1ABC/2", "15 ", 0, ""},
        {"DL2AA", "15 ", 1, "DL2"},
    };
    std::vector<QsoRecord> log = ReadLog("TEST.LOG");
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        const QsoRecord& record = log[i];
        int n = static_cast<int>(i) + 1;
        EXPECT_EQ(record.call.Text(), expected[i].call) << n;
        EXPECT_EQ(record.band.Text(), expected[i].band) << n;
        EXPECT_EQ(record.points, expected[i].points) << n;
        EXPECT_EQ(record.multiplier.Text(), expected[i].multiplier) << n;
        EXPECT_EQ(record.number.Text(), NumberText(n)) << n;
        EXPECT_EQ(record.nrr.Text(), (n < 10 ? "00" : "0") + std::to_string(n)) << n;
        EXPECT_EQ(record.mode.Text(), "CW") << n;
        EXPECT_EQ(record.date.Text(), "090526") << n;
    }
    // 20 m: DL1 JA2; 40 m: JA1 DL1 DL0 (DL1 stays listed after Alt-Del until a recount);
    // 15 m: VE3 K1 DL2; the OK contacts bring none. Points 4 + 5 + 7.
    const PanelBand bands[] = {{},        {0, 0, 0}, {0, 0, 0}, {5, 3, 5},
                               {4, 2, 4}, {4, 3, 7}, {0, 0, 0}};
    for (int b = 1; b <= bandCount; ++b) {
        EXPECT_EQ(panel.band[b].qsos, bands[b].qsos) << b;
        EXPECT_EQ(panel.band[b].multipliers, bands[b].multipliers) << b;
        EXPECT_EQ(panel.band[b].points, bands[b].points) << b;
    }
    EXPECT_EQ(panel.totals, "  13   8    16");
    EXPECT_EQ(panel.score, "    128");
}


// An edit of an earlier contact leaves the score that a re-check of the saved log gives:
// the panel before quitting, the panel of a restart with UPD, and the records of both.
TEST_F(ScenarioTest, EditsScoreAsARecheckOfTheSavedLog) {
    ReplaceFile("VARNOC.DAT", smallPrefixFile);
    struct Case {
        const char* what;
        std::vector<const char*> calls;  // on 20 m
        std::function<void(Operator&)> edit;
        const char* score;
    };
    const Case cases[] = {
        {"the first contact of a prefix given another call", {"DL1ABC", "DL1XYZ"},
         [](Operator& op) { op.Edit(1, "DL1ABC", "JA1XYZ"); }, "      8"},
        {"the first contact of a prefix moved to another band", {"DL1ABC", "DL1XYZ"},
         [](Operator& op) { op.MoveBandUp(1); }, "      4"},
        {"an earlier contact made the same station as a later one", {"DL1ABC", "DL1XYZ"},
         [](Operator& op) { op.Edit(1, "DL1ABC", "DL1XYZ"); }, "      1"},
        {"a contact that a later one repeated given another call", {"DL1ABC", "DL1ABC", "OK1ABC"},
         [](Operator& op) { op.Edit(1, "DL1ABC", "JA1ABC"); }, "      8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((FileDirectory() + "/TEST.LOG").c_str());
        ReplaceFile("TEST.PAR", SetupFile());
        Operator op;
        for (const char* call : c.calls) op.Contact(call);
        c.edit(op);
        Panel live, rechecked;
        PushAction([&] { live = ReadPanel(); });
        op.Quit();
        ASSERT_EQ(RunContest("TEST"), 0);
        std::vector<QsoRecord> saved = ReadLog("TEST.LOG");
        PushAction([&] { rechecked = ReadPanel(); });
        Operator().Quit();
        ASSERT_EQ(RunContestWithRecheck("TEST"), 0);
        std::vector<QsoRecord> recheckedLog = ReadLog("TEST.LOG");
        EXPECT_EQ(live.score, c.score);
        EXPECT_EQ(rechecked.score, c.score);
        EXPECT_EQ(live.totals, rechecked.totals);
        ASSERT_EQ(saved.size(), recheckedLog.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved[i].points, recheckedLog[i].points) << i + 1;
            EXPECT_EQ(saved[i].multiplier.Text(), recheckedLog[i].multiplier.Text()) << i + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The reference scoring: the contest rules as they apply to a log typed on the entry line,
// written from the rules without the program's code.

struct RefContact {
    std::string call;
    int band = 0;
    int points = 0;
    std::string multiplier;
    bool dupe = false;  // what its points were given as
};

struct Reference {
    std::vector<std::pair<std::string, int>> table;  // prefix, points; first one wins
    std::vector<RefContact> log;
    std::vector<std::string> lists[bandCount + 1];   // whole texts
    int qsos[bandCount + 1] = {};
    int points[bandCount + 1] = {};
    int band = 4;
    int dupes = 0, unknown = 0;  // what the contest went through
    int rescored = 0;            // contacts whose duplicate status an edit changed

    void ReadTable(const std::string& file) {
        for (const std::string& line : SplitLines(file)) {
            if (line.empty() || line[0] < '0' || line[0] > '3') continue;
            size_t at = line.find(',') + 1;
            for (size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
                table.push_back({line.substr(at, comma - at), line[0] - '0'});
        }
    }

    std::optional<int> PointsOf(const std::string& search) const {
        std::map<std::string, int> first;
        for (const auto& [prefix, value] : table) first.emplace(prefix, value);
        for (size_t length = search.size(); length >= 1; --length) {
            auto hit = first.find(search.substr(0, length));
            if (hit != first.end()) return hit->second;
        }
        return std::nullopt;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Points and multiplier text of a call: the slash forms, then the longest prefix.
    std::pair<int, std::string> Score(const std::string& call) const {
        std::string text = call;
        size_t slash = call.find('/');
        if (slash != std::string::npos) {
            std::string left = call.substr(0, slash), right = call.substr(slash + 1);
            if (right == "MM" || right == "AM") {
                if (left.size() > right.size()) return {1, ""};
                text = left;
            } else if (left.size() <= right.size() || right.size() <= 1 || right == "QRP") {
                text = left;
                if (right.size() == 1 && IsDigit(right[0]) && left.size() > 1) {
                    size_t digit = left.find_first_of("0123456789", 1);
                    text[digit == std::string::npos ? text.size() - 1 : digit] = right[0];
                }
            } else {
                text = right;
            }
        }
        std::optional<int> value = PointsOf(text);
        if (!value) return {0, ""};
        // WPX: the prefix runs through the digits that follow its first digit after the
        // first character; without one it is the first two characters and "0".
        size_t digit = text.find_first_of("0123456789", 1);
        std::string multiplier = text.substr(0, 2) + "0";
        if (digit != std::string::npos)
            multiplier = text.substr(0, text.find_first_not_of("0123456789", digit));
        return {*value, multiplier.substr(0, 6)};
    }

    static std::string Station(const std::string& call) {
        std::string normal;
        for (size_t i = 0; i < call.size(); ++i) {
            if (call[i] != '/') {
                normal += call[i];
            } else if (i == 0) {
                normal += '/';
            } else if (i >= 4) {
                break;  // everything from a slash at position 5 on
            }
        }
        return normal;
    }

    bool Listed(int b, const std::string& multiplier) const {
        for (const std::string& text : lists[b])
            if (text == multiplier) return true;
        return false;
    }

    // An OK/OM station (0 points in the table) is no valid contact for an OK/OM station:
    // it brings no multiplier.
    static std::string Counted(int value, const std::string& multiplier) {
        return value == 0 ? std::string() : multiplier;
    }

    // The same station on the same band: the same call without its portable marks and the
    // same multiplier (W1AW/KH6 is not W1AW again).
    bool DupeBefore(size_t count, const std::string& call, int b) const {
        for (size_t i = 0; i < count; ++i)
            if (log[i].band == b && Station(log[i].call) == Station(call) &&
                Score(log[i].call).second == Score(call).second)
                return true;
        return false;
    }

    void NewContact(const std::string& call) {
        auto [value, multiplier] = Score(call);
        if (multiplier.empty()) ++unknown;
        multiplier = Counted(value, multiplier);
        bool dupe = DupeBefore(log.size(), call, band);
        if (dupe) {
            value = 0;
            ++dupes;
        }
        if (dupe || multiplier.empty() || Listed(band, multiplier)) multiplier.clear();
        else lists[band].push_back(multiplier);
        log.push_back({call, band, value, multiplier, dupe});
        ++qsos[band];
        points[band] += value;
    }

    // An earlier contact given another call: scored anew, then every tally rebuilt from the
    // calls in log order. Each multiplier text stays on the first contact of it on its band;
    // a contact that the edit made a duplicate, or no longer one, is scored anew.
    void Edit(int n, const std::string& call) {
        RefContact& contact = log[static_cast<size_t>(n - 1)];
        auto [value, multiplier] = Score(call);
        bool dupe = DupeBefore(static_cast<size_t>(n - 1), call, contact.band);
        contact = {call, contact.band, dupe ? 0 : value, multiplier, dupe};
        for (int b = 1; b <= bandCount; ++b) {
            lists[b].clear();
            qsos[b] = points[b] = 0;
        }
        for (size_t i = 0; i < log.size(); ++i) {
            RefContact& c = log[i];
            auto [cValue, cMultiplier] = Score(c.call);
            bool cDupe = DupeBefore(i, c.call, c.band);
            if (cDupe != c.dupe) {
                c.points = cDupe ? 0 : cValue;
                ++rescored;
            }
            c.dupe = cDupe;
            c.multiplier = cDupe ? "" : Counted(cValue, cMultiplier);
            if (c.multiplier.empty() || Listed(c.band, c.multiplier)) c.multiplier.clear();
            else lists[c.band].push_back(c.multiplier);
            ++qsos[c.band];
            points[c.band] += c.points;
        }
    }

    // Alt-Del: the contact's points leave its band; its multiplier stays listed.
    void ResetScore(int n) {
        RefContact& contact = log[static_cast<size_t>(n - 1)];
        points[contact.band] -= contact.points;
        contact.points = 0;
        contact.multiplier.clear();
    }
};

// The stations of the large contest: countries of every points value, the slash forms,
// mobiles and calls the table does not know.
const char* const stations[] = {
    "DL1ABC", "DL2XYZ", "DK0AA", "OK1ABC", "OK1ABC/P", "DL/OK1ABC", "OK2XY/QRP", "OM3XY",
    "OL5A", "JA1ABC", "JA1ABC/2", "K1ABC/VE3", "W1AW", "N2XX", "UA9ABC", "UA1ABC", "G4ABC",
    "2E0XYZ", "9A3XY", "TA1AB", "TA2AB", "IG9XX", "OK1ABC/MM", "DL1ABC/AM", "Q1ABC", "QQ2XX",
    "VK2ABC", "ZL1AB", "PY2AA", "LU1AA", "EA3XX", "EA8AB", "F5ABC", "I2ABC", "IT9AB", "HA5X",
    "SP5ABC", "S50A", "YU1AB", "LZ1AB", "YO3AB", "OH2AB", "SM5AB", "LA1AB", "OZ1AB", "PA3AB",
    "ON4AB", "HB9AB", "OE1AB", "EI2AB", "GM3AB", "GW4AB", "CT1AB", "4X1AB", "5B4AB", "3DA0XY",
    "VE3ABC", "XE1AB", "ZS6AB", "A61AB", "BY1AB", "HL1AB", "VU2AB", "DL1ABC/P", "OK1XYZ",
};

// The reference reads the shipped table's prefixes only (an exact call "=CALL" never
// matches its search), so the program's exact calls must change no score of this contest.
TEST_F(ScenarioTest, LargeContestMatchesTheReferenceScoring) {
    const std::string table = ShippedTable();
    ASSERT_NE(table.find(",=4U1ITU,"), std::string::npos) << "the table carries exact calls";
    ReplaceFile("VARNOC.DAT", table);
    Reference ref;
    ref.ReadTable(table);
    ASSERT_FALSE(ref.Score("DL1ABC").second.empty());
    ASSERT_TRUE(ref.Score("Q1ABC").second.empty()) << "the contest needs an unknown prefix";

    Operator op;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    bool edited = false, reset = false, editedAgain = false;
    while (op.logged < 320) {
        uint32_t roll = next(100);
        if (roll < 4) {
            op.BandUp();
            ref.band = ref.band % bandCount + 1;
        } else if (roll < 7) {
            op.BandDown();
            ref.band = ref.band == 1 ? bandCount : ref.band - 1;
        } else {
            std::string call = stations[next(std::size(stations))];
            op.Contact(call);
            ref.NewContact(call);
        }
        if (op.logged == 150 && !edited) {
            edited = true;
            std::string old = ref.log[119].call;
            op.Edit(120, old, "JA7NEW");
            ref.Edit(120, "JA7NEW");
            op.Contact("JA7NEW");  // worked again on the band of the entry line
            ref.NewContact("JA7NEW");
        }
        if (op.logged == 200 && !reset) {
            reset = true;
            op.ResetScore(190);
            ref.ResetScore(190);
        }
        if (op.logged == 260 && !editedAgain) {
            // Contact 250 becomes a station whose multiplier an earlier contact on its band
            // already holds: after the recount it keeps no multiplier text.
            editedAgain = true;
            const RefContact& target = ref.log[249];
            for (size_t j = 0; j + 1 < 250; ++j) {
                if (ref.log[j].band != target.band || ref.log[j].multiplier.empty()) continue;
                std::string call = ref.log[j].multiplier + "QQ";
                op.Edit(250, target.call, call);
                ref.Edit(250, call);
                break;
            }
            EXPECT_TRUE(ref.log[249].multiplier.empty()) << ref.log[249].call;
            op.Edit(10, ref.log[9].call, "OK1ABC/P");
            ref.Edit(10, "OK1ABC/P");
        }
    }
    Panel panel;
    PushAction([&] { panel = ReadPanel(); });
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);

    std::vector<QsoRecord> log = ReadLog("TEST.LOG");
    ASSERT_EQ(log.size(), ref.log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        const RefContact& want = ref.log[i];
        EXPECT_EQ(log[i].call.Text(), want.call) << i + 1;
        EXPECT_EQ(log[i].band.Text(), BandText(want.band)) << i + 1;
        EXPECT_EQ(log[i].points, want.points) << i + 1 << " " << want.call;
        EXPECT_EQ(log[i].multiplier.Text(), want.multiplier) << i + 1 << " " << want.call;
    }
    int totalMultipliers = 0, totalPoints = 0;
    for (int b = 1; b <= bandCount; ++b) {
        int multipliers = static_cast<int>(ref.lists[b].size());
        EXPECT_EQ(panel.band[b].qsos, ref.qsos[b]) << b;
        EXPECT_EQ(panel.band[b].multipliers, multipliers) << b;
        EXPECT_EQ(panel.band[b].points, ref.points[b]) << b;
        totalMultipliers += multipliers;
        totalPoints += ref.points[b];
    }
    EXPECT_EQ(std::stoi(panel.score), totalMultipliers * totalPoints);
    EXPECT_EQ(std::stoi(panel.totals.substr(0, 4)), static_cast<int>(ref.log.size()));
    std::set<int> bandsWorked;
    for (const RefContact& c : ref.log) bandsWorked.insert(c.band);
    EXPECT_GE(bandsWorked.size(), 3u) << "the contest should cover several bands";
    EXPECT_GT(ref.dupes, 20);
    EXPECT_GT(ref.rescored, 0) << "an edit should change a later contact's duplicate status";
    EXPECT_GT(ref.unknown, 5) << "unknown prefixes and mobiles";
}

}  // namespace
