// Whole contests of the 2024 rules typed through the real program on the headless
// platform: a small one checked by hand (banners, refused exchanges, the claimed score),
// the RULES command turning a log to the classic rules and back, and a large one compared
// with a reference scoring written here from the contest rules.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "contest/prefix_fixture.h"
#include "log/rules_edition.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "scenario_fixture.h"

namespace {

// The title box's bottom edge where the current rules say " RULES 2024 ": plain under the
// classic rules.
const std::string classicEdge(12, '\xCD');

// OK1XYZ in district APA, LPT1 as the keying port.
std::string SetupFile(const std::string& district) {
    const std::string lines[] = {"OK1XYZ", "", district, "JAN NOVAK", "PRAHA 1", "PRAHA 2", "SINGLE-OP",
                                 "890", "CQ TEST", "%2", "TU", "OK1XYZ", "%1", "QRZ?", "RST?", "CL?",
                                 "SRI QSO B4 ", "-%1####+%4 %2 - " + district, "", "", "0"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// What the operator does, as keys on the entry line.
struct Operator {
    int logged = 0;

    // A contact: the call, both reports accepted, the exchange and Enter.
    void Contact(const std::string& call, const std::string& nrr) {
        ++logged;
        PushKeys(call + "\r\r\r" + nrr + "\r");
    }
    // A contact whose first exchange is refused, then put right.
    void ContactPutRight(const std::string& call, const std::string& wrong, const std::string& nrr) {
        ++logged;
        PushKeys(call + "\r\r\r" + wrong + "\r" + std::string(wrong.size(), '\b') + nrr + "\r");
    }
    void BandUp() { PushKey(keyAltF1); }
    void BandDown() { PushKey(keyAltF2); }
    void Up(int n) {
        for (int i = logged + 1; i > n; --i) PushKey(keyUp);
    }
    // Contact n given another call, every field accepted; back to the entry line.
    void Edit(int n, const std::string& oldCall, const std::string& newCall) {
        Up(n);
        PushKeys(std::string(oldCall.size(), '\b') + newCall + "\r\r\r\r");
        PushKey(keyAltE);
    }
    // Contact n given another exchange: Space jumps from the call to the NRR.
    void EditExchange(int n, const std::string& oldNrr, const std::string& newNrr) {
        Up(n);
        PushKeys(" " + std::string(oldNrr.size(), '\b') + newNrr + "\r");
        PushKey(keyAltE);
    }
    void Command(const std::string& text) { PushKeys(text + "\r"); }
    void Quit() {
        PushKey(keyAltX);
        PushKeys("Y");
    }
};

class Scenario2024Test : public ContestTest {
protected:
    void SetUp() override {
        ContestTest::SetUp();
        ReplaceFile("TEST.PAR", SetupFile("APA"));
        ReplaceFile("TEST.RUL", "2024\r\n");
        ReplaceFile("VARNOC.DAT", ShippedTable());
    }
    void TearDown() override {
        UseRulesEdition(RulesEdition::classic);
        ContestTest::TearDown();
    }
};

std::string Banner() { return ScreenText(19, 19, 27); }
std::string MessageBar() { return ScreenText(14, 19, 35); }
std::string Padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

TEST_F(Scenario2024Test, SmallContestScoresAsCheckedByHand) {
    Operator op;
    std::vector<std::string> seen;
    auto see = [&](std::string (*what)()) { PushAction([&seen, what] { seen.push_back(what()); }); };
    PushKeys("OK2ABC\r");
    see(Banner);
    PushKeys("\r\rBPZ\r");
    see(Banner);
    ++op.logged;
    PushKeys("OM3ABC\r\r\r001\r");
    see(MessageBar);
    PushKeys("\b\b\bBPZ\r");
    see(MessageBar);
    PushKeys("\b\b\bBAA\r");
    see(Banner);
    ++op.logged;
    op.Contact("DL1ABC", "5");
    see(Banner);
    Panel first;
    PushAction([&] { first = ReadPanel(); });
    PushKeys("DL2ABC\r\r\rBPZ\r");
    see(MessageBar);
    PushKeys("\b\b\b6\r");
    see(Banner);
    ++op.logged;
    op.Contact("UA9ABC", "7");
    see(Banner);
    op.Contact("OK2ABC/P", "BPZ");
    see(Banner);
    op.Contact("DL1ABC/MM", "9");
    see(Banner);
    op.Contact("OK1AAA", "BPZ");
    see(Banner);
    Panel last;
    PushAction([&] { last = ReadPanel(); });
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);

    const std::vector<std::string> expected = {
        Padded(" OK new multiplier 20 m", 27),
        Padded(" OKBPZ new multiplier 20 m", 27),
        Padded(" DISTRICT EXPECTED FROM OM3ABC ", 35),
        Padded(" BPZ IS AN OK DISTRICT, NOT OM ", 35),
        Padded(" OMBAA new multiplier 20 m", 27),
        Padded(" DL new multiplier 20 m", 27),
        Padded(" SERIAL NUMBER EXPECTED FROM DL2ABC", 35),
        Padded("  Multiplier WKD on 20 m", 27),
        Padded(" No points, no multiplier", 27),
        Padded("         DUPLICAT", 27),
        Padded(" Maritime mobile  5 points", 27),
        Padded("  District WKD on 20 m", 27),
    };
    EXPECT_EQ(seen, expected);
    // OK 2 + OM 3 + DL 3 points, countries OK, OM, DL and districts BPZ, BAA.
    EXPECT_EQ(first.totals, "   3   5     8");
    EXPECT_EQ(first.score, "     40");
    // Then DL2ABC 3, UA9ABC 0, the dupe 0, the mobile 5, OK1AAA 2.
    EXPECT_EQ(last.band[4].qsos, 8);
    EXPECT_EQ(last.band[4].multipliers, 5);
    EXPECT_EQ(last.band[4].points, 18);
    EXPECT_EQ(last.score, "     90");

    struct Saved {
        const char* call;
        const char* nrr;
        int points;
        const char* multiplier;
    };
    const Saved saved[] = {
        {"OK2ABC", "BPZ", 2, "OKBPZ"}, {"OM3ABC", "BAA", 3, "OMBAA"}, {"DL1ABC", "005", 3, "DL"},
        {"DL2ABC", "006", 3, ""},      {"UA9ABC", "007", 0, ""},      {"OK2ABC/P", "BPZ", 0, ""},
        {"DL1ABC/MM", "009", 5, ""},   {"OK1AAA", "BPZ", 2, ""},
    };
    std::vector<QsoRecord> log = ReadLog("TEST.LOG");
    ASSERT_EQ(log.size(), std::size(saved));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(saved[i].call);
        EXPECT_EQ(log[i].call.Text(), saved[i].call);
        EXPECT_EQ(log[i].nrr.Text(), saved[i].nrr) << "the NRR field keeps the district as it is";
        EXPECT_EQ(log[i].points, saved[i].points);
        EXPECT_EQ(log[i].multiplier.Text(), saved[i].multiplier);
    }
}

// The RULES command scores the log again under the edition chosen, as UPD would, and
// writes the log and the .RUL file at once; back again, the score is what it was.
TEST_F(Scenario2024Test, TheRulesCommandRescoresTheLogBothWays) {
    Operator op;
    op.Contact("OK2ABC", "BPZ");
    op.Contact("OM3ABC", "BAA");
    op.Contact("DL1ABC", "5");
    op.Contact("JA1ABC", "6");
    std::vector<std::string> scores, panelRules, files;
    auto look = [&] {
        PushAction([&] {
            scores.push_back(ReadPanel().score);
            panelRules.push_back(ScreenText(7, 3, 12));
            files.push_back(ReadWholeFile("TEST.RUL"));
        });
    };
    look();
    op.Command("RULES");
    PushKeys("2\r");  // CLASSIC
    look();
    std::vector<QsoRecord> classicLog;
    PushAction([&] { classicLog = ReadLog("TEST.LOG"); });
    op.Command("RULES");
    PushKey(keyEsc);  // nothing changes
    look();
    op.Command("RULES");
    PushKeys("1\r");  // 2024 again
    look();
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);
    // 2024: (2 + 3 + 3 + 5) x 6 (OK OM DL JA, BPZ BAA); classic: DL1 1 point, JA1 3 points,
    // OK and OM no points and no multiplier, two WPX prefixes.
    EXPECT_EQ(scores, (std::vector<std::string>{"     78", "      8", "      8", "     78"}));
    EXPECT_EQ(panelRules, (std::vector<std::string>{" RULES 2024 ", classicEdge, classicEdge,
                                                    " RULES 2024 "}));
    EXPECT_EQ(files, (std::vector<std::string>{"2024\r\n", "CLASSIC\r\n", "CLASSIC\r\n", "2024\r\n"}));
    ASSERT_EQ(classicLog.size(), 4u) << "the re-scored log is written at once";
    const int classicPoints[] = {0, 0, 1, 3};
    const char* classicMultipliers[] = {"", "", "DL1", "JA1"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(classicLog[i].points, classicPoints[i]) << i + 1;
        EXPECT_EQ(classicLog[i].multiplier.Text(), classicMultipliers[i]) << i + 1;
    }
    std::vector<QsoRecord> log = ReadLog("TEST.LOG");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].points, 5);
    EXPECT_EQ(log[0].multiplier.Text(), "OKBPZ");
}

TEST_F(Scenario2024Test, TheRulesCommandRefusesThe2024RulesWithoutAValidDistrict) {
    ReplaceFile("TEST.PAR", SetupFile("PRA"));
    std::remove((FileDirectory() + "/TEST.RUL").c_str());
    Operator op;
    op.Contact("DL1ABC", "5");
    std::string message, score;
    op.Command("RULES");
    PushKeys("1\r");
    PushAction([&] {
        message = MessageBar();
        score = ReadPanel().score;
    });
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);
    EXPECT_EQ(message, Padded(" 2024 RULES: PRA IS NO OK DISTRICT", 35));
    EXPECT_EQ(score, "      1");
    EXPECT_FALSE(FileExists("TEST.RUL")) << "the contest stays classic";
}

// ---------------------------------------------------------------------------------------
// The reference scoring of the 2024 rules, written from the rules without the program's
// code: the prefix table read as a list of (prefix, points digit, country) and of exact
// calls ("=CALL"); an exact call equal to the call (or to its reduced slash form) deciding
// the country, else the longest prefix of the reduced call. An exact call's multiplier is
// named by its country's first prefix, or by the country's shortest exact call.

struct RefContact {
    std::string call;
    std::string nrr;
    int band = 0;
    int points = 0;
    std::string multiplier;
    bool dupe = false;
};

struct Found {
    bool known = false, mobile = false;
    std::string prefix, country;
    char digit = '3';
};

struct Reference2024 {
    std::map<std::string, std::pair<char, std::string>> first;  // prefix -> digit, country
    std::map<std::string, std::pair<char, std::string>> exact;  // exact call -> digit, country
    std::map<std::string, std::string> countryText;             // country -> its multiplier text
    std::vector<RefContact> log;
    std::set<std::string> countries[bandCount + 1], districts[bandCount + 1];
    int qsos[bandCount + 1] = {};
    int points[bandCount + 1] = {};
    int band = 4;
    int dupes = 0, noScore = 0, mobiles = 0, rescored = 0;

    void ReadTable(const std::string& file) {
        for (const std::string& line : SplitLines(file)) {
            if (line.empty() || line[0] < '0' || line[0] > '3') continue;
            size_t comma = line.find(',');
            std::string country = line.substr(2, comma - 2);
            for (size_t at = comma + 1, next; (next = line.find(',', at)) != std::string::npos; at = next + 1) {
                std::string text = line.substr(at, next - at);
                bool isExact = text[0] == '=';
                if (isExact) text.erase(0, 1);
                (isExact ? exact : first).emplace(text, std::make_pair(line[0], country));
                auto [named, isNew] = countryText.emplace(country, isExact ? "=" + text : text);
                bool namedByExact = named->second[0] == '=';
                if (!isNew && namedByExact && (!isExact || text.size() + 1 < named->second.size()))
                    named->second = isExact ? "=" + text : text;
            }
        }
        for (auto& [country, text] : countryText)
            if (text[0] == '=') text.erase(0, 1);
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    Found Find(const std::string& call) const {
        if (auto hit = exact.find(call); hit != exact.end())
            return {true, false, countryText.at(hit->second.second), hit->second.second, hit->second.first};
        std::string text = call;
        size_t slash = call.find('/');
        if (slash != std::string::npos) {
            std::string left = call.substr(0, slash), right = call.substr(slash + 1);
            if (left.size() <= right.size()) {
                text = left;
            } else if (right == "MM" || right == "AM") {
                return {false, true, "", "", '3'};
            } else if (right.size() >= 2 && right != "QRP") {
                text = right;
            } else {
                text = left;
                if (right.size() == 1 && IsDigit(right[0])) {
                    size_t digit = left.find_first_of("0123456789", 1);
                    text[digit == std::string::npos ? text.size() - 1 : digit] = right[0];
                }
            }
        }
        if (auto hit = exact.find(text); hit != exact.end())
            return {true, false, countryText.at(hit->second.second), hit->second.second, hit->second.first};
        for (size_t length = text.size(); length >= 1; --length) {
            auto hit = first.find(text.substr(0, length));
            if (hit != first.end()) return {true, false, hit->first, hit->second.second, hit->second.first};
        }
        return {};
    }

    static bool NoScore(const std::string& country) {
        return country == "European Russia" || country == "Asiatic Russia" || country == "Kaliningrad" ||
               country == "Belarus";
    }
    static bool SendsDistrict(const std::string& country) {
        return country == "Czech Republic" || country == "Slovak Republic";
    }

    // OK1XYZ's points: own country 2, Europe 3 (points digit 0 or 1), elsewhere 5.
    int PointsOf(const Found& found) const {
        if (found.mobile) return 5;
        if (!found.known || NoScore(found.country)) return 0;
        if (found.country == "Czech Republic") return 2;
        return found.digit <= '1' ? 3 : 5;
    }

    static std::string Station(const std::string& call) {
        std::string normal;
        for (size_t i = 0; i < call.size(); ++i) {
            if (call[i] != '/') normal += call[i];
            else if (i == 0) normal += '/';
            else if (i >= 4) break;
        }
        return normal;
    }

    bool DupeBefore(size_t count, const std::string& call, int b) const {
        for (size_t i = 0; i < count; ++i)
            if (log[i].band == b && Station(log[i].call) == Station(call) &&
                Find(log[i].call).country == Find(call).country)
                return true;
        return false;
    }

    // The multipliers of a contact that are new on its band, registered; gives its text.
    std::string Register(const RefContact& c) {
        Found found = Find(c.call);
        std::string text;
        if (found.known && !NoScore(found.country) && countries[c.band].insert(found.country).second)
            text += found.prefix;
        if (found.known && SendsDistrict(found.country) && districts[c.band].insert(c.nrr).second) text += c.nrr;
        return text.substr(0, 6);
    }

    void Count(RefContact& c) {
        c.multiplier = c.dupe ? "" : Register(c);
        ++qsos[c.band];
        points[c.band] += c.points;
    }

    void NewContact(const std::string& call, const std::string& nrr) {
        RefContact c{call, nrr, band, 0, "", DupeBefore(log.size(), call, band)};
        Found found = Find(call);
        c.points = c.dupe ? 0 : PointsOf(found);
        dupes += c.dupe;
        noScore += found.known && NoScore(found.country);
        mobiles += found.mobile;
        Count(c);
        log.push_back(c);
    }

    // Contact n with another call or exchange: scored anew, then every tally rebuilt in
    // log order; another contact's points change only with its duplicate status.
    void Edit(int n, const std::string& call, const std::string& nrr) {
        RefContact& contact = log[static_cast<size_t>(n - 1)];
        bool dupe = DupeBefore(static_cast<size_t>(n - 1), call, contact.band);
        contact = {call, nrr, contact.band, dupe ? 0 : PointsOf(Find(call)), "", dupe};
        for (int b = 1; b <= bandCount; ++b) {
            countries[b].clear();
            districts[b].clear();
            qsos[b] = points[b] = 0;
        }
        for (size_t i = 0; i < log.size(); ++i) {
            RefContact& c = log[i];
            bool cDupe = DupeBefore(i, c.call, c.band);
            if (cDupe != c.dupe) {
                c.points = cDupe ? 0 : PointsOf(Find(c.call));
                ++rescored;
            }
            c.dupe = cDupe;
            Count(c);
        }
    }

    int Multipliers(int b) const { return static_cast<int>(countries[b].size() + districts[b].size()); }
};

// The stations of the large contest: OK and OM stations with their districts (portable
// forms among them), every kind of country, Russia and Belarus, mobiles, unknown prefixes.
struct Station2024 {
    const char* call;
    const char* district;  // empty: the station sends a serial
};
const Station2024 stations2024[] = {
    {"OK1ABC", "BPZ"},  {"OK1ABC/P", "BPZ"}, {"OK2XY", "APA"},    {"OK2XY/P", "APA"},  {"OL5A", "HVS"},
    {"OK1DEF", "GZL"},  {"OK7MM", "FHB"},    {"OM3XY", "BAA"},    {"OM3XY/P", "BAA"},  {"OM5ZZ", "ZVO"},
    {"OM2AB", "KEA"},   {"DL1ABC", ""},      {"DL1ABC/P", ""},    {"DK0AA", ""},       {"DL/OK1ABC", ""},
    {"JA1ABC", ""},     {"JA1ABC/2", ""},    {"W1AW", ""},        {"W1AW/KH6", ""},    {"UA1ABC", ""},
    {"UA9ABC", ""},     {"UA2FAA", ""},      {"EW1AB", ""},       {"EU1AA", ""},       {"Q1ABC", ""},
    {"DL1ABC/MM", ""},  {"OK1ABC/MM", ""},   {"9A3XY", ""},       {"G4ABC", ""},       {"2E0XYZ", ""},
    {"VK2ABC", ""},     {"PY2AA", ""},       {"EA8AB", ""},       {"4X1AB", ""},       {"S50A", ""},
    {"HA5X", ""},       {"SP5ABC", ""},      {"VE3ABC", ""},      {"ZS6AB", ""},       {"4U1UN", ""},
    // countries of exact calls only, WAE countries and exact calls inside other prefixes
    {"4U1ITU", ""},     {"4U1VIC", ""},      {"GM0AVR", ""},      {"JW0BEA", ""},      {"EA8JR", ""},
    {"TO5A", ""},       {"GM3ABC", ""},      {"JW5AB", ""},       {"4U1ITU/P", ""},
};

TEST_F(Scenario2024Test, LargeContestMatchesTheReferenceScoring) {
    Reference2024 ref;
    ref.ReadTable(ShippedTable());
    ASSERT_TRUE(ref.Find("Q1ABC").country.empty()) << "the contest needs an unknown prefix";
    ASSERT_TRUE(Reference2024::NoScore(ref.Find("UA2FAA").country));

    Operator op;
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    auto serial = [&op] { return std::to_string(op.logged + 1); };
    auto padded = [](std::string nrr) {
        while (nrr.size() < 3) nrr.insert(0, "0");
        return nrr;
    };
    int putRight = 0;
    while (op.logged < 240) {
        uint32_t roll = next(100);
        if (roll < 4) {
            op.BandUp();
            ref.band = ref.band % bandCount + 1;
            continue;
        }
        if (roll < 7) {
            op.BandDown();
            ref.band = ref.band == 1 ? bandCount : ref.band - 1;
            continue;
        }
        const Station2024& station = stations2024[next(std::size(stations2024))];
        std::string nrr = *station.district ? std::string(station.district) : serial();
        std::string stored = *station.district ? nrr : padded(nrr);
        if (roll < 12) {
            // A refused exchange first: a number from a district station, letters from the others.
            op.ContactPutRight(station.call, *station.district ? "12" : "BPZ", nrr);
            ++putRight;
        } else {
            op.Contact(station.call, nrr);
        }
        ref.NewContact(station.call, stored);
        if (op.logged == 100) {
            // A serial station becomes another one; a district station moves district.
            size_t target = 0;
            while (!ref.log[target].nrr.empty() && !Reference2024::IsDigit(ref.log[target].nrr[0])) ++target;
            op.Edit(static_cast<int>(target) + 1, ref.log[target].call, "JA7NEW");
            ref.Edit(static_cast<int>(target) + 1, "JA7NEW", ref.log[target].nrr);
            size_t okContact = 0;
            while (okContact + 1 < ref.log.size() && ref.log[okContact].nrr != "BPZ") ++okContact;
            ASSERT_EQ(ref.log[okContact].nrr, "BPZ");
            op.EditExchange(static_cast<int>(okContact) + 1, "BPZ", "GZN");
            ref.Edit(static_cast<int>(okContact) + 1, ref.log[okContact].call, "GZN");
        }
        if (op.logged == 180) {
            // A district station made another station of its country: duplicates change.
            size_t okContact = 0;
            while (okContact + 1 < ref.log.size() && ref.log[okContact].call != "OK2XY") ++okContact;
            ASSERT_EQ(ref.log[okContact].call, "OK2XY");
            op.Edit(static_cast<int>(okContact) + 1, "OK2XY", "OK1ABC");
            ref.Edit(static_cast<int>(okContact) + 1, "OK1ABC", ref.log[okContact].nrr);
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
        SCOPED_TRACE(std::to_string(i + 1) + " " + want.call);
        EXPECT_EQ(log[i].call.Text(), want.call);
        EXPECT_EQ(log[i].nrr.Text(), want.nrr);
        EXPECT_EQ(log[i].band.Text(), BandText(want.band));
        EXPECT_EQ(log[i].points, want.points);
        EXPECT_EQ(log[i].multiplier.Text(), want.multiplier);
    }
    int totalMultipliers = 0, totalPoints = 0;
    for (int b = 1; b <= bandCount; ++b) {
        EXPECT_EQ(panel.band[b].qsos, ref.qsos[b]) << b;
        EXPECT_EQ(panel.band[b].multipliers, ref.Multipliers(b)) << b;
        EXPECT_EQ(panel.band[b].points, ref.points[b]) << b;
        totalMultipliers += ref.Multipliers(b);
        totalPoints += ref.points[b];
    }
    EXPECT_EQ(std::stoi(panel.score), totalMultipliers * totalPoints);
    EXPECT_GE(ref.log.size(), 200u);
    EXPECT_GT(ref.dupes, 20);
    EXPECT_GT(ref.noScore, 10);
    EXPECT_GT(ref.mobiles, 5);
    EXPECT_GT(ref.rescored, 0) << "an edit should change a later contact's duplicate status";
    EXPECT_GT(putRight, 10);

    // A restart with UPD scores the saved log to the same panel.
    Panel rechecked;
    PushAction([&] { rechecked = ReadPanel(); });
    Operator().Quit();
    ASSERT_EQ(RunContestWithRecheck("TEST"), 0);
    EXPECT_EQ(rechecked.score, panel.score);
    EXPECT_EQ(rechecked.totals, panel.totals);
}

}  // namespace
