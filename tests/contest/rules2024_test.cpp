// The 2024 rules: the district lists, the countries the rules name in the shipped table,
// the points of every kind of contact, the exchange check, and a table of contacts scored
// live (as the entry cycle scores them) and by the re-score of the whole log, which agree.
#include <algorithm>
#include <fstream>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "contest/continents.h"
#include "contest/rules.h"
#include "contest/rules2024.h"
#include "contest/rules2024_fixture.h"
#include "log/rules_edition.h"
#include "platform/files.h"

namespace {

TEST(Districts2024, EightySixOkAndSeventyNineOmCodesOnOneListEach) {
    EXPECT_EQ(DistrictsOf(DistrictList::ok).size(), 86u);
    EXPECT_EQ(DistrictsOf(DistrictList::om).size(), 79u);
    EXPECT_TRUE(DistrictsOf(DistrictList::none).empty());
    // Each code must lead back to the list it came from. A code on both lists could be answered
    // with one of them only and would fail on the other.
    for (DistrictList list : {DistrictList::ok, DistrictList::om}) {
        for (std::string_view code : DistrictsOf(list)) {
            EXPECT_EQ(code.size(), 3u) << code;
            EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos) << code;
            EXPECT_EQ(ListOfDistrict(code), list) << code << " is on the other list too";
        }
    }
    // PRA has the form of a code but is on neither list. Lower case is not matched, so callers
    // have to pass capitals.
    EXPECT_EQ(ListOfDistrict("PRA"), DistrictList::none);
    EXPECT_EQ(ListOfDistrict("bpz"), DistrictList::none);
    EXPECT_EQ(ListOfDistrict("BPZ"), DistrictList::ok);
    EXPECT_EQ(ListOfDistrict("ZVO"), DistrictList::om);
    EXPECT_EQ(CountryPrefixOf(DistrictList::ok), "OK");
    EXPECT_EQ(CountryPrefixOf(DistrictList::om), "OM");
}

// The README's first contest gives an example district for each country; followed as
// written it must give a contest of the 2024 rules, so each code is on its country's list.
TEST(Districts2024, TheReadmesExampleDistrictsAreOnTheirCountrysList) {
    std::ifstream in(VARNO_SOURCE_DIR "/README.md");
    std::ostringstream text;
    text << in.rdbuf();
    // The text needs a name of its own: the regex iterators point into it and would dangle on a
    // temporary string.
    const std::string readme = text.str();
    // A file that cannot be opened reads as an empty text. Stopping here tells that apart from a
    // README without examples.
    ASSERT_FALSE(readme.empty());
    // The pattern fits wording such as "BPZ for an OK station" or "BAA for an OM one"; the first
    // group is the code and the second the country.
    const std::regex example(R"(\b([A-Z]{3}) for an (OK|OM) (station|one)\b)");
    std::vector<std::string> countries;
    for (auto match = std::sregex_iterator(readme.begin(), readme.end(), example); match != std::sregex_iterator();
         ++match) {
        const std::string code = (*match)[1].str(), country = (*match)[2].str();
        SCOPED_TRACE(code);
        // One comparison covers two mistakes: a code on the other country's list, and a code on no
        // list at all.
        EXPECT_EQ(CountryPrefixOf(ListOfDistrict(code)), country);
        countries.push_back(country);
    }
    // Without this, a README reworded so that the pattern no longer fits would pass with nothing
    // checked.
    for (const char* country : {"OK", "OM"})
        EXPECT_NE(std::find(countries.begin(), countries.end(), country), countries.end()) << country;
}

TEST(Districts2024, ARecordsTextHoldsACountryADistrictOrBoth) {
    // The text has no separator, so the count depends on knowing the district codes. OMBAA ends in
    // the district BAA and holds two multipliers. 4U1UN is just as long but ends in no district,
    // and NLD has three letters but is on no list, so both count as one country.
    EXPECT_EQ(MultipliersInText2024("OMBAA"), 2);
    EXPECT_EQ(MultipliersInText2024("BAA"), 1);
    EXPECT_EQ(MultipliersInText2024("DL"), 1);
    EXPECT_EQ(MultipliersInText2024("4U1UN"), 1);
    EXPECT_EQ(MultipliersInText2024("NLD"), 1);
    EXPECT_EQ(MultipliersInText2024(""), 0);
}

// The rules name countries by the shipped table's names; a rebuilt table that renamed one
// would score Russia or the districts wrongly.
TEST(Shipped2024, TheTableNamesTheCountriesOfTheRulesAndNoPrefixIsADistrict) {
    StartHeadless(MakeScratchDirectory("shipped"));
    // ReadWholeFile is given a bare file name, so the directory has to be set before the read.
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    ParsePrefixFile(ReadWholeFile("VARNOC.DAT"));
    struct Case {
        const char* call;
        ContactKind kind;
        int points;
        DistrictList districts;
    };
    // OL5A is the own country of OK1XYZ although the prefixes differ, because countries are
    // compared and not call letters. An OM station is another country on the same continent and
    // still has districts of its own. RI1FJL, UA2ABC and RA2A show that the calls without score
    // are not confined to the plain UA and EW prefixes.
    const Case cases[] = {
        {"OK2ABC", ContactKind::ownCountry, 2, DistrictList::ok},
        {"OL5A", ContactKind::ownCountry, 2, DistrictList::ok},
        {"OM3ABC", ContactKind::sameContinent, 3, DistrictList::om},
        {"DL1ABC", ContactKind::sameContinent, 3, DistrictList::none},
        {"JA1ABC", ContactKind::otherContinent, 5, DistrictList::none},
        {"UA3ABC", ContactKind::noScore, 0, DistrictList::none},
        {"UA9ABC", ContactKind::noScore, 0, DistrictList::none},
        {"UA2ABC", ContactKind::noScore, 0, DistrictList::none},
        {"RA2A", ContactKind::noScore, 0, DistrictList::none},
        {"EW1ABC", ContactKind::noScore, 0, DistrictList::none},
        {"4U1UN", ContactKind::otherContinent, 5, DistrictList::none},
        {"RI1FJL", ContactKind::noScore, 0, DistrictList::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Call2024 found = LookupCall2024(prefixTable, "OK1XYZ", c.call);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.points, c.points);
        EXPECT_EQ(found.districts, c.districts);
    }
    int checked = 0;
    for (const PrefixEntry& entry : prefixTable.entries) {
        // A prefix spelled like a district would make a stored multiplier text ambiguous, since
        // the text does not say which of the two it holds.
        EXPECT_EQ(ListOfDistrict(entry.prefix), DistrictList::none) << entry.prefix << " " << entry.country;
        ++checked;
    }
    // The loop above would pass on an empty or cut-off table, so the number of entries it saw is
    // checked too.
    EXPECT_GT(checked, 2000);
    // Every country of the table has its continent: a station outside OK/OM scores 3 or 5
    // by it.
    for (const PrefixEntry& entry : prefixTable.entries)
        EXPECT_FALSE(ContinentOfCountry(entry.country).empty()) << entry.country;
    // These stations are outside OK/OM, so with a country other than their own the points depend
    // on the continent alone: 3 for the same one, 5 for another.
    struct Far {
        const char* own;
        const char* call;
        int points;
    };
    // The list's type is written out because a range-for cannot deduce it from nested braces. W1AW
    // gets 3 points for XE1AA and 5 for LU1AA: North and South America are separate continents
    // here.
    for (const Far& c : std::initializer_list<Far>{{"JA1ABC", "BY1AA", 3}, {"JA1ABC", "VK2ABC", 5},
                                                    {"W1AW", "XE1AA", 3}, {"W1AW", "LU1AA", 5},
                                                    {"ZS6AB", "5H1A", 3}, {"VK2ABC", "ZL1AA", 3}}) {
        SCOPED_TRACE(std::string(c.own) + " works " + c.call);
        EXPECT_EQ(LookupCall2024(prefixTable, c.own, c.call).points, c.points);
    }
    // The table is shared by all tests of the program and this test has no fixture to reset it, so
    // the shipped one is taken out again.
    prefixTable = PrefixTable{};
}

TEST_F(Rules2024Test, PointsByOwnCountryContinentAndTheCountriesWithoutScoreForEveryEntrant) {
    struct Case {
        const char* own;
        const char* call;
        int points;
        const char* countryMultiplier;
        DistrictList districts;
    };
    // The country text is the prefix matched, OL for OL5A, and is empty where nothing is scored.
    // The two mobile suffixes differ: DL1ABC/MM gives 5 points and no country, while DL1ABC/AM
    // counts as an ordinary German contact. The own call is reduced too, so OK1XYZ/P still finds
    // its country. DL/OK1ABC is in Germany and has no district list.
    const Case cases[] = {
        {"OK1XYZ", "OK2ABC", 2, "OK", DistrictList::ok},   {"OK1XYZ", "OL5A", 2, "OL", DistrictList::ok},
        {"OK1XYZ", "OM3ABC", 3, "OM", DistrictList::om},   {"OM3XYZ", "OM3ABC", 2, "OM", DistrictList::om},
        {"OM3XYZ", "OK2ABC", 3, "OK", DistrictList::ok},   {"OK1XYZ", "DL1ABC", 3, "DL", DistrictList::none},
        {"OK1XYZ", "9A1A", 3, "9A", DistrictList::none},   {"OK1XYZ", "JA1ABC", 5, "JA", DistrictList::none},
        {"OK1XYZ", "W1AW", 5, "W", DistrictList::none},    {"OK1XYZ", "W1AW/KH6", 5, "KH6", DistrictList::none},
        {"OK1XYZ", "UA3ABC", 0, "", DistrictList::none},   {"OK1XYZ", "UA9ABC", 0, "", DistrictList::none},
        {"OK1XYZ", "UA2ABC", 0, "", DistrictList::none},   {"OK1XYZ", "EW1ABC", 0, "", DistrictList::none},
        {"OK1XYZ", "ZZ1ZZ", 0, "", DistrictList::none},    {"OK1XYZ", "DL1ABC/MM", 5, "", DistrictList::none},
        {"OK1XYZ", "OK1ABC/AM", 2, "OK", DistrictList::ok}, {"OK1XYZ/P", "OK2ABC", 2, "OK", DistrictList::ok},
        {"OK1XYZ", "RI1FJL", 0, "", DistrictList::none},   {"OK1XYZ", "DL1ABC/AM", 3, "DL", DistrictList::none},
        {"OK1XYZ", "DL/OK1ABC", 3, "DL", DistrictList::none},
        // Stations outside OK/OM: OK and OM 10, own country 1, own continent 3, elsewhere 5.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " works " + c.call);
        Call2024 found = LookupCall2024(prefixTable, c.own, c.call);
        EXPECT_EQ(found.points, c.points);
        EXPECT_EQ(found.countryMultiplier, c.countryMultiplier);
        EXPECT_EQ(found.districts, c.districts);
    }
}

// The own call's country is the one of the table in force: a table read anew (the same
// number of entries in another order), a table set aside and put back, a new own call.
TEST_F(Rules2024Test, TheOwnCountryComesFromTheTableInForce) {
    // Both tables have two entries, but number 1 is the Czech Republic in one and Germany in the
    // other. An own country remembered by entry number, or renewed only when the table's size
    // changes, would be the wrong one after the switch. Both lines carry the digit 1, so the 2
    // points for OK2ABC cannot come from the digit.
    const char* czechFirst = "1 Czech Republic,OK,\r\n1 Germany,DL,\r\n";
    const char* germanyFirst = "1 Germany,DL,\r\n1 Czech Republic,OK,\r\n";
    struct Step {
        const char* what;
        const char* table;  // read before the step; null: the table stays
        const char* own;
        const char* call;
        int points;
    };
    // The steps build on one another and must keep their order: a null table means the one read by
    // an earlier step. The last step changes the table under an unchanged German own call, which
    // has to remain worth 1 point.
    const Step steps[] = {
        {"Czech Republic first", czechFirst, "OK1XYZ", "OK2ABC", 2},
        {"the same table", nullptr, "OK1XYZ", "DL1ABC", 3},
        {"Germany first", germanyFirst, "OK1XYZ", "OK2ABC", 2},
        {"Germany first, a German", nullptr, "OK1XYZ", "DL1ABC", 3},
        {"a German station", nullptr, "DL1XYZ", "DL1ABC", 1},
        {"a German station works OK", nullptr, "DL1XYZ", "OK2ABC", 10},
        {"Czech Republic first again", czechFirst, "DL1XYZ", "DL1ABC", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.table) ParsePrefixFile(step.table);
        EXPECT_EQ(LookupCall2024(prefixTable, step.own, step.call).points, step.points);
    }
    PrefixTable setAside = prefixTable;  // Czech Republic first
    ParsePrefixFile(germanyFirst);
    EXPECT_EQ(LookupCall2024(prefixTable, "OK1XYZ", "DL1ABC").points, 3);
    // Assigning the copy swaps the table without any parsing, so an own country renewed only by
    // ParsePrefixFile would now be out of date.
    prefixTable = setAside;
    EXPECT_EQ(LookupCall2024(prefixTable, "OK1XYZ", "OK2ABC").points, 2);
    EXPECT_EQ(LookupCall2024(prefixTable, "OK1XYZ", "DL1ABC").points, 3);
    // The shared table still knows OK2ABC at this point; 0 points shows that the lookup uses the
    // table it is given.
    EXPECT_EQ(LookupCall2024(PrefixTable{}, "OK1XYZ", "OK2ABC").points, 0) << "an empty table knows no call";
}

TEST_F(Rules2024Test, TheExchangeIsADistrictOfItsCountryOrASerial) {
    struct Case {
        const char* call;
        const char* nrr;
        const char* problem;
    };
    // What is expected follows from the district list of the call looked up. With a list, a number
    // is answered by "District expected", and letters by whether they are on the other list or on
    // none. Without a list a serial number is due, also from the unknown ZZ1ZZ, from UA9ABC, which
    // scores nothing, and from OK1ABC/MM, whose suffix takes its district away. An empty problem
    // means the exchange is accepted.
    const Case cases[] = {
        {"OK2ABC", "BPZ", ""},
        {"OK2ABC", "", "District expected from OK2ABC"},
        {"OK2ABC", "001", "District expected from OK2ABC"},
        {"OK2ABC", "BPX", "BPX is no OK district"},
        {"OK2ABC", "BAA", "BAA is an OM district, not OK"},
        {"OM3ABC", "BAA", ""},
        {"OM3ABC", "BPZ", "BPZ is an OK district, not OM"},
        {"OM3ABC", "BA", "BA is no OM district"},
        {"DL1ABC", "001", ""},
        {"DL1ABC", "1234", ""},
        {"DL1ABC", "", "Number expected from DL1ABC"},
        {"DL1ABC", "BPZ", "Serial number expected from DL1ABC"},
        {"ZZ1ZZ", "5", ""},
        {"UA9ABC", "017", ""},
        {"OK1ABC/MM", "012", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.nrr);
        EXPECT_EQ(ExchangeProblem2024(LookupCall2024(prefixTable, "OK1XYZ", c.call), c.call, c.nrr), c.problem);
    }
}

TEST_F(Rules2024Test, TheStationNeedsAnOkOrOmCallAndADistrictOfItsCountry) {
    struct Case {
        const char* call;
        const char* district;
        const char* problem;
    };
    // The list is chosen by the country of the own call, so OL5Y may use the OK district HVS. The
    // call is judged before the district: DL1XYZ is reported for its call although APA is a real
    // code.
    const Case cases[] = {
        {"OK1XYZ", "APA", ""},
        {"OL5Y", "HVS", ""},
        {"OM3XYZ", "BAA", ""},
        {"OK1XYZ", "PRA", "2024 rules: PRA is no OK district"},
        {"OK1XYZ", "BAA", "2024 rules: BAA is no OK district"},
        {"OM3XYZ", "APA", "2024 rules: APA is no OM district"},
        {"OK1XYZ", "", "2024 rules: no district given"},
        {"DL1XYZ", "APA", "2024 rules: DL1XYZ is no OK/OM call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.district);
        EXPECT_EQ(StationProblem2024(prefixTable, c.call, c.district), c.problem);
    }
}

// A copy of the result of one scoring pass, so that it can be compared after the next pass has
// overwritten the shared score. Record 1 is at index 0 of points and multipliers, whereas lists is
// indexed by the band number itself and leaves element 0 unused.
struct Scored {
    std::vector<int> points;
    std::vector<std::string> multipliers;
    std::vector<std::string> lists[bandCount + 1];
    ScoreTotals totals;
};

Scored ReadScore() {
    Scored scored;
    // Records are numbered from 1, and nextQso is the number after the last one.
    for (int n = 1; n < qsoLog.nextQso; ++n) {
        scored.points.push_back(RecordAt(n).points);
        scored.multipliers.push_back(RecordAt(n).multiplier.Text());
    }
    for (int b = 1; b <= bandCount; ++b) scored.lists[b] = ListOf(b);
    scored.totals = ComputeTotals(score, multiplierLists);
    return scored;
}

// A table entered live as the entry cycle enters it, each contact checked against the
// table; then the whole log re-scored (UPD) and recounted (after an edit), which must give
// the same points, texts and lists. Gives the live score.
Scored ScoreAllWays(std::span<const Contact2024> table) {
    // Every row becomes the next record, duplicates and contacts without score included, so row i
    // of the table is element i of the result. This holds only if the log is empty at the start.
    for (const Contact2024& c : table) {
        SCOPED_TRACE(std::string(c.call) + " " + c.nrr);
        EnterLive(c);
    }
    // The live result has to be read before the re-score, which works on the same records and
    // lists.
    Scored live = ReadScore();
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].call);
        EXPECT_EQ(live.points[i], table[i].points) << "live";
        EXPECT_EQ(live.multipliers[i], table[i].multiplier) << "live";
    }
    RescoreLog();
    Scored rescored = ReadScore();
    EXPECT_EQ(rescored.points, live.points) << "the re-score";
    EXPECT_EQ(rescored.multipliers, live.multipliers) << "the re-score";
    // The lists are compared with their order, so both ways must also meet the multipliers in the
    // same sequence.
    for (int b = 1; b <= bandCount; ++b) EXPECT_EQ(rescored.lists[b], live.lists[b]) << b;
    EXPECT_EQ(rescored.totals.claimedScore, live.totals.claimedScore) << "the re-score";
    // The recount starts from the records as the re-score left them. It is compared with the live
    // result and not with the re-score, so a drift over both steps would show.
    RecountScore();
    Scored recounted = ReadScore();
    EXPECT_EQ(recounted.points, live.points) << "the recount after an edit";
    EXPECT_EQ(recounted.multipliers, live.multipliers) << "the recount after an edit";
    EXPECT_EQ(recounted.totals.claimedScore, live.totals.claimedScore) << "the recount after an edit";
    return live;
}

TEST_F(Rules2024Test, ContactsScoreAlikeLiveAndInTheRescore) {
    Scored live = ScoreAllWays(table2024);
    // List 2 is 80 m and list 3 is 40 m, each in the order in which the multipliers were first
    // worked. A text such as OKBPZ enters two items, OK and BPZ. OL5A adds just HPR on 40 m,
    // because its country is already there as OK.
    EXPECT_EQ(live.lists[2], (std::vector<std::string>{"OK", "BPZ", "OM", "BAA", "DL", "JA", "APA", "W", "KH6"}));
    EXPECT_EQ(live.lists[3], (std::vector<std::string>{"OK", "BPZ", "9A", "HPR"}));
    // 80 m: 41 points, 9 multipliers; 40 m: 7 points, 4 multipliers.
    EXPECT_EQ(live.totals.totalPoints, 48);
    EXPECT_EQ(live.totals.totalMultipliers, 13);
    // The points and the multipliers of all bands are added up before they are multiplied: 48
    // times 13 is 624.
    EXPECT_EQ(live.totals.claimedScore, 624);
}

TEST_F(Rules2024Test, LoadingTrustsThePointsButTakesTheMultipliersFromCallsAndDistricts) {
    // As the file holds them: points given by hand, multiplier texts of another run.
    int first = InContestPeriod(AddLogged("OK2ABC", "80 ", 7, "XX"));
    RecordAt(first).nrr.Set("BPZ");
    int second = InContestPeriod(AddLogged("OK2ABC", "80 ", 4, "OKBPZ"));
    RecordAt(second).nrr.Set("BPZ");
    int third = InContestPeriod(AddLogged("DL1ABC", "40 ", 9, ""));
    ClearScore();
    // The order matters: the second record is a duplicate only because the first stands before it,
    // and a multiplier goes to the record that brings it first.
    for (int n : {first, second, third}) ScoreLoadedRecord(n, false, RecordAt(n).points);
    EXPECT_EQ(RecordAt(first).points, 7);
    EXPECT_EQ(RecordAt(first).multiplier.Text(), "OKBPZ");
    // The two halves of a duplicate are treated differently here: its stored points stay as they
    // are, while its text is worked out anew and removed.
    EXPECT_EQ(RecordAt(second).points, 4) << "stored points stay without UPD";
    EXPECT_EQ(RecordAt(second).multiplier.Text(), "") << "a duplicate keeps no text";
    EXPECT_EQ(RecordAt(third).multiplier.Text(), "DL");
    EXPECT_EQ(ListOf(2), (std::vector<std::string>{"OK", "BPZ"}));
    // The second pass counts the same three records again, so it has to start from an empty score
    // and not add to the first.
    ClearScore();
    for (int n : {first, second, third}) ScoreLoadedRecord(n, true, RecordAt(n).points);
    // With the re-check on, the stored 7, 4 and 9 give way to 2 for the own country, 0 for the
    // duplicate and 3 for the same continent.
    EXPECT_EQ(RecordAt(first).points, 2);
    EXPECT_EQ(RecordAt(second).points, 0);
    EXPECT_EQ(RecordAt(third).points, 3);
}

TEST_F(Rules2024Test, NeededBandsFollowTheCountryWhateverItsPrefix) {
    int n = InContestPeriod(AddLogged("DL1ABC", "80 ", 3, ""));
    // The record was logged with an empty text, so Germany can be marked as worked only if the
    // count takes the country from the call.
    CountNewContact(n, false);
    // The contact was made with a DL call, and DA is another prefix of the same country in the
    // fixture's table. A comparison of texts would call 80 m still needed.
    MarkNeededBands("DA");
    EXPECT_FALSE(score.band[2].needed) << "DA is Germany, worked on 80 m";
    EXPECT_TRUE(score.band[3].needed);
    // Without a multiplier text every band is marked as needed, 80 m included, so nothing remains
    // of the marks set for Germany.
    MarkNeededBands("");
    for (int b = 1; b <= bandCount; ++b) EXPECT_TRUE(score.band[b].needed) << b;
}

}  // namespace

namespace {

// DL1ABC's contacts on 80 m and 40 m: what each is worth and brings new.
const Contact2024 tableAbroad[] = {
    {"OK2ABC", "80 ", "BPZ", 10, "OKBPZ", false},   // OK: 10, its country and district
    {"OM3ABC", "80 ", "BAA", 10, "OMBAA", false},   // OM: 10
    {"DL2ABC", "80 ", "001", 1, "DL", false},       // own country
    {"F5ABC", "80 ", "002", 3, "F", false},         // own continent
    {"JA1ABC", "80 ", "003", 5, "JA", false},       // another continent
    {"UA3ABC", "80 ", "004", 0, "", false},         // annulled: Russia
    {"RI1FJL", "80 ", "005", 0, "", false},         // annulled: Franz Josef Land
    {"EW1ABC", "80 ", "006", 0, "", false},         // annulled: Belarus
    {"F5ABC/MM", "80 ", "007", 5, "", false},       // maritime mobile: no multiplier
    {"F6ABC/AM", "80 ", "008", 3, "", false},       // aeronautical mobile: France, worked
    {"OK1AAA", "80 ", "BPZ", 10, "", false},        // a district twice on one band
    {"OK1BBB", "40 ", "BPZ", 10, "OKBPZ", false},   // the district on a second band
    {"F8ABC", "80 ", "009", 3, "", false},          // a country twice
    {"F5ABC", "80 ", "010", 0, "", true},           // a dupe
    {"F5ABC/P", "80 ", "011", 3, "", false},        // the call as logged: another station
    {"VE3ABC", "40 ", "012", 5, "VE", false},
};

TEST_F(Rules2024Test, AStationOutsideOkOmScoresAlikeLiveRescoredAndRecounted) {
    // This replaces the OK1XYZ of the fixture, whose TearDown puts the station back to its
    // defaults.
    station.stationCall = "DL1ABC";
    // A station outside OK/OM has no district to give, and the 2024 edition accepts an empty one
    // from it.
    station.district.clear();
    UseRulesEdition(RulesEdition::edition2024);
    Scored live = ScoreAllWays(tableAbroad);
    // F stands once although five scoring French contacts were made on 80 m: F6ABC/AM, F8ABC and
    // F5ABC/P add 3 points each but no multiplier, and F5ABC/MM adds 5. The calls from Russia,
    // Franz Josef Land and Belarus leave no trace in the lists.
    EXPECT_EQ(live.lists[2], (std::vector<std::string>{"OK", "BPZ", "OM", "BAA", "DL", "F", "JA"}));
    EXPECT_EQ(live.lists[3], (std::vector<std::string>{"OK", "BPZ", "VE"}));
    // 80 m: 53 points, 7 multipliers; 40 m: 15 points, 3 multipliers.
    EXPECT_EQ(live.totals.totalPoints, 68);
    EXPECT_EQ(live.totals.totalMultipliers, 10);
    // 68 points times 10 multipliers; OK and BPZ count once on each of the two bands.
    EXPECT_EQ(live.totals.claimedScore, 680);
}

// The edition chosen by the own call: the classic rules score only the OK/OM side.
TEST_F(Rules2024Test, EachEditionSaysWhichStationsItScores) {
    struct Case {
        const char* call;
        const char* district;
        const char* classic;
        const char* current;
    };
    // The classic rules look at the call alone and accept OK1XYZ with the unlisted district PRA.
    // The 2024 edition checks the district of an OK/OM station, but lets JA1ABC pass with APA,
    // since no district is required there. It takes a station of any country in the table, so
    // ZZ1ZZ is refused because its country is unknown and not because it is outside OK/OM.
    const Case cases[] = {
        {"OK1XYZ", "APA", "", ""},
        {"OK1XYZ", "PRA", "", "2024 rules: PRA is no OK district"},
        {"DL1ABC", "", "classic rules: DL1ABC not OK/OM", ""},
        {"JA1ABC", "APA", "classic rules: JA1ABC not OK/OM", ""},
        {"ZZ1ZZ", "", "classic rules: ZZ1ZZ not OK/OM", "2024 rules: ZZ1ZZ is in no country known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(EditionProblem(RulesEdition::classic, c.call, c.district), c.classic);
        EXPECT_EQ(EditionProblem(RulesEdition::edition2024, c.call, c.district), c.current);
    }
}

}  // namespace
