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
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "scenario_fixture.h"

namespace {

// The title box's bottom edge where the current rules say " RULES 2024 ": plain under the
// classic rules.
const std::string classicEdge(12, '\xCD');

// OK1XYZ in district APA (or another station), LPT1 as the keying port.
std::string SetupFile(const std::string& district, const std::string& call = "OK1XYZ") {
    const std::string lines[] = {call, "", district, "JAN NOVAK", "PRAHA 1", "PRAHA 2", "SINGLE-OP",
                                 "890", "CQ TEST", "%2", "TU", call, "%1", "QRZ?", "RST?", "CL?",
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
        UseFakeClock(EpochMicros(2026, 11, 14, 12, 30, 0));  // the contest of 2026 has begun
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
        Padded("  District WKD on 20 m", 27),
        Padded(" Maritime mobile  5 points", 27),
        Padded("  District WKD on 20 m", 27),
    };
    EXPECT_EQ(seen, expected);
    // OK 2 + OM 3 + DL 3 points, countries OK, OM, DL and districts BPZ, BAA.
    EXPECT_EQ(first.totals, "   3   5     8");
    EXPECT_EQ(first.score, "     40");
    // Then DL2ABC 3, UA9ABC 0, OK2ABC/P 2 (a station is its call as logged), the mobile 5,
    // OK1AAA 2.
    EXPECT_EQ(last.band[4].qsos, 8);
    EXPECT_EQ(last.band[4].multipliers, 5);
    EXPECT_EQ(last.band[4].points, 20);
    EXPECT_EQ(last.score, "    100");

    struct Saved {
        const char* call;
        const char* nrr;
        int points;
        const char* multiplier;
    };
    const Saved saved[] = {
        {"OK2ABC", "BPZ", 2, "OKBPZ"}, {"OM3ABC", "BAA", 3, "OMBAA"}, {"DL1ABC", "005", 3, "DL"},
        {"DL2ABC", "006", 3, ""},      {"UA9ABC", "007", 0, ""},      {"OK2ABC/P", "BPZ", 2, ""},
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

// Contacts before the start and after the end of the contest count nothing, are marked
// after their points and make no later contact a duplicate; the bar says why at the first.
TEST_F(Scenario2024Test, ContactsOutsideTheContestPeriodCountNothing) {
    auto at = [](int day, int hour, int minute) {
        PushAction([=] { UseFakeClock(EpochMicros(2026, 11, day, hour, minute, 0)); });
    };
    Operator op;
    at(14, 11, 58);
    op.Contact("DL1ABC", "1");
    std::string firstBar, firstPoints;
    PushAction([&] {
        firstBar = MessageBar();
        firstPoints = ScreenText(48, 10, 3);
    });
    at(14, 12, 1);
    op.Contact("DL1ABC", "2");
    op.Contact("OK2ABC", "BPZ");
    at(15, 12, 0);
    op.Contact("OM3ABC", "BAA");
    std::string lastPoints;
    Panel panel;
    PushAction([&] {
        lastPoints = ScreenText(48, 13, 3);
        panel = ReadPanel();
    });
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);
    EXPECT_EQ(firstBar, Padded(" OUTSIDE CONTEST PERIOD: 0 POINTS", 35));
    EXPECT_EQ(firstPoints, "0! ");
    EXPECT_EQ(lastPoints, "0! ");
    // DL1ABC 3 and OK2ABC 2 points; DL, OK and BPZ.
    EXPECT_EQ(panel.score, "     15");
    EXPECT_EQ(panel.band[4].qsos, 4) << "every contact stays in the log";
    std::vector<QsoRecord> log = ReadLog("TEST.LOG");
    ASSERT_EQ(log.size(), 4u);
    const int points[] = {0, 3, 2, 0};
    const char* multipliers[] = {"", "DL", "OKBPZ", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log[i].points, points[i]) << i + 1;
        EXPECT_EQ(log[i].multiplier.Text(), multipliers[i]) << i + 1;
    }
    // Loaded again (with and without UPD) the score stands.
    for (bool recheck : {false, true}) {
        Panel again;
        PushAction([&] { again = ReadPanel(); });
        Operator().Quit();
        ASSERT_EQ(recheck ? RunContestWithRecheck("TEST") : RunContest("TEST"), 0);
        EXPECT_EQ(again.score, panel.score) << recheck;
    }
}

// A station outside OK/OM cannot be turned to the classic rules; the current rules score
// its log again unchanged.
TEST_F(Scenario2024Test, TheRulesCommandKeepsAStationOutsideOkOmOnTheCurrentRules) {
    ReplaceFile("TEST.PAR", SetupFile("", "DL1ABC"));
    Operator op;
    op.Contact("OK2ABC", "BPZ");
    op.Contact("JA1ABC", "2");
    std::string message, before, after;
    PushAction([&] { before = ReadPanel().score; });
    op.Command("RULES");
    PushKeys("2\r");  // CLASSIC
    PushAction([&] {
        message = MessageBar();
        after = ReadPanel().score;
    });
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);
    EXPECT_EQ(message, Padded(" CLASSIC RULES: DL1ABC NOT OK/OM", 35));
    EXPECT_EQ(before, "     45");  // (10 + 5) x (OK, BPZ, JA)
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadWholeFile("TEST.RUL"), "2024\r\n");
}

// A contest without a chosen category gets one from the CATEGORY command: a single
// operator's band and power menus, every other class all bands without a menu.
TEST_F(Scenario2024Test, TheCategoryCommandChoosesTheBandAndPowerLater) {
    struct Case {
        const char* operatorClass;
        const char* keys;  // at the menus
        const char* file;
    };
    for (const Case& c : {Case{"SINGLE-OP", "5\r2\r", "20M LOW\r\n"}, Case{"SINGLE-OP", "\r3\r", "ALL QRP\r\n"},
                          Case{"MULTI-ONE", "", "ALL\r\n"}}) {
        SCOPED_TRACE(std::string(c.operatorClass) + " " + c.file);
        std::string setup = SetupFile("APA");
        setup.replace(setup.find("SINGLE-OP"), 9, c.operatorClass);
        ReplaceFile("TEST.PAR", setup);
        std::remove((FileDirectory() + "/TEST.CAT").c_str());
        Operator op;
        op.Command("CATEGORY");
        PushKeys(c.keys);
        std::string bar;
        PushAction([&] { bar = MessageBar(); });
        op.Quit();
        ASSERT_EQ(RunContest("TEST"), 0);
        std::string words(c.file, std::string_view(c.file).size() - 2);
        EXPECT_EQ(bar, Padded(" CATEGORY " + std::string(c.operatorClass) + " " + words, 35));
        EXPECT_EQ(ReadWholeFile("TEST.CAT"), c.file);
        EXPECT_TRUE(ReadLog("TEST.LOG").empty()) << "the command is no contact";
    }
}

// A clock far from any contest weekend is said once at start-up; the run goes on.
TEST_F(Scenario2024Test, AClockFarFromTheContestIsWarnedOfAtStartUp) {
    UseFakeClock(EpochMicros(2026, 5, 9, 12, 0, 0));
    std::string bars;
    PushAction([&] { bars = MessageBar() + "|" + ScreenText(14, 20, 35); });
    Operator op;
    op.Contact("DL1ABC", "1");
    op.Quit();
    ASSERT_EQ(RunContest("TEST"), 0);
    EXPECT_NE(bars.find(Padded(" CONTEST 14-15 NOV 2026: QSOS = 0", 35)), std::string::npos) << bars;
    ASSERT_EQ(ReadLog("TEST.LOG").size(), 1u) << "the contact is logged";
    EXPECT_EQ(ReadLog("TEST.LOG")[0].points, 0);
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
            } else if (right == "MM") {
                return {false, true, "", "", '3'};
            } else if (right == "AM") {
                text = left;  // an aeronautical mobile counts by its country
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
               country == "Belarus" || country == "Franz Josef Land";
    }
    static bool SendsDistrict(const std::string& country) {
        return country == "Czech Republic" || country == "Slovak Republic";
    }

    // The continents of the countries the contests below work, from an atlas.
    static std::string ContinentOf(const std::string& country) {
        static const std::map<std::string, std::string> continents = {
            {"Czech Republic", "EU"}, {"Slovak Republic", "EU"}, {"Fed. Rep. of Germany", "EU"},
            {"Croatia", "EU"}, {"England", "EU"}, {"Slovenia", "EU"}, {"Hungary", "EU"},
            {"Poland", "EU"}, {"France", "EU"}, {"Japan", "AS"}, {"Israel", "AS"}, {"China", "AS"},
            {"United States of America", "NA"}, {"Canada", "NA"}, {"Mexico", "NA"},
            {"United Nations HQ", "NA"}, {"Hawaii", "OC"}, {"Australia", "OC"}, {"New Zealand", "OC"},
            {"Brazil", "SA"}, {"Argentina", "SA"}, {"Canary Islands", "AF"}, {"South Africa", "AF"},
            {"ITU HQ", "EU"}, {"Vienna Intl Ctr", "EU"}, {"Scotland", "EU"}, {"Shetland Islands", "EU"},
            {"Svalbard", "EU"}, {"Bear Island", "EU"}, {"Martinique", "NA"},
        };
        auto found = continents.find(country);
        if (found == continents.end()) ADD_FAILURE() << "no continent for " << country;
        return found == continents.end() ? std::string() : found->second;
    }

    std::string ownCountry = "Czech Republic";

    // An OK/OM station's points: own country 2, Europe 3 (points digit 0 or 1), elsewhere 5.
    // Another station's: OK and OM 10, own country 1, own continent 3, elsewhere 5.
    int PointsOf(const Found& found) const {
        if (found.mobile) return 5;
        if (!found.known || NoScore(found.country)) return 0;
        if (SendsDistrict(ownCountry)) {
            if (found.country == ownCountry) return 2;
            return found.digit <= '1' ? 3 : 5;
        }
        if (SendsDistrict(found.country)) return 10;
        if (found.country == ownCountry) return 1;
        return ContinentOf(found.country) == ContinentOf(ownCountry) ? 3 : 5;
    }

    // A station is its call as logged: once per band.
    bool DupeBefore(size_t count, const std::string& call, int b) const {
        for (size_t i = 0; i < count; ++i)
            if (log[i].band == b && log[i].call == call) return true;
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

// Stations a station outside OK/OM also meets: its own continent and the others, Franz
// Josef Land, aeronautical mobiles scored by their countries.
const Station2024 stationsAbroad[] = {
    {"F5ABC", ""},   {"F5ABC/AM", ""}, {"OK1ABC/AM", "BPZ"}, {"RI1FJL", ""}, {"BY1AA", ""},
    {"XE1AA", ""},   {"LU1AA", ""},    {"ZL1AA", ""},        {"JA2XYZ", ""}, {"DL2XYZ", ""},
    {"OM3AB/AM", "BAB"},
};

// About 240 contacts typed through the program by `ownCall` (the setup file written by the
// test), with refused exchanges put right, band changes, and edits that change later
// contacts' duplicate status; the saved log, the panel and a restart with UPD compared
// with the reference.
void PlayLargeContest(const std::string& ownCall, std::vector<Station2024> stations, uint32_t seed) {
    Reference2024 ref;
    ref.ReadTable(ShippedTable());
    ref.ownCountry = ref.Find(ownCall).country;
    ASSERT_FALSE(ref.ownCountry.empty());
    ASSERT_TRUE(ref.Find("Q1ABC").country.empty()) << "the contest needs an unknown prefix";
    ASSERT_TRUE(Reference2024::NoScore(ref.Find("UA2FAA").country));

    Operator op;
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
        const Station2024& station = stations[next(static_cast<uint32_t>(stations.size()))];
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
            // The first contact a later duplicate (of a serial station) repeats becomes
            // another station: that duplicate counts again.
            size_t repeated = 0, dupe = 0;
            auto serialDupe = [&ref](size_t i) {
                return ref.log[i].dupe && Reference2024::IsDigit(ref.log[i].nrr[0]);
            };
            while (dupe < ref.log.size() && !serialDupe(dupe)) ++dupe;
            ASSERT_LT(dupe, ref.log.size()) << "the contest needs a duplicate by now";
            while (ref.log[repeated].call != ref.log[dupe].call || ref.log[repeated].band != ref.log[dupe].band)
                ++repeated;
            op.Edit(static_cast<int>(repeated) + 1, ref.log[repeated].call, "JA7OLD");
            ref.Edit(static_cast<int>(repeated) + 1, "JA7OLD", ref.log[repeated].nrr);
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

TEST_F(Scenario2024Test, LargeContestMatchesTheReferenceScoring) {
    PlayLargeContest("OK1XYZ", {std::begin(stations2024), std::end(stations2024)}, 2024);
}

std::vector<Station2024> StationsForAbroad() {
    std::vector<Station2024> stations(std::begin(stations2024), std::end(stations2024));
    stations.insert(stations.end(), std::begin(stationsAbroad), std::end(stationsAbroad));
    return stations;
}

TEST_F(Scenario2024Test, LargeContestOfAGermanStationMatchesTheReferenceScoring) {
    ReplaceFile("TEST.PAR", SetupFile("", "DL1ABC"));
    PlayLargeContest("DL1ABC", StationsForAbroad(), 13);
}

TEST_F(Scenario2024Test, LargeContestOfAJapaneseStationMatchesTheReferenceScoring) {
    ReplaceFile("TEST.PAR", SetupFile("", "JA1ABC"));
    PlayLargeContest("JA1ABC", StationsForAbroad(), 2026);
}

}  // namespace
