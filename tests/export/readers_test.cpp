// The exports read back by readers that are not ours: the Cabrillo file by the Cabrillo
// reader of the trustedqsl library (loaded at run time; the package ships no header, so
// the few calls are declared here from the library's documented interface) and checked
// column by column; the ADIF file by the npm package adif-parser-ts. Outside CI a missing
// reader skips its test with the way to install it; in CI it fails the test.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "contest/prefix_table.h"
#include "e2e/shell.h"
#include "export/adif.h"
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/n1mm_broadcast.h"
#include "export/printed_log.h"
#include "export/score_post.h"
#include "export/tqsl_reader.h"
#include "export_fixture.h"
#include "log/entry_category.h"
#include "log/rules_edition.h"

namespace {

// Every test here starts with the contacts of MixedLog() loaded and band 5 as the current band.
// The tests build their expectations from a second call of MixedLog(), so that function must give
// the same contacts each time it is called.
class ReaderTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        LoadLog(MixedLog(), 5);
    }
};

// The frequency column of a band text, as the committee's robots read it.
std::string Kilohertz(const std::string& band) {
    // The keys are the log's three-character band texts, so a two-digit band carries a trailing
    // space. The values are five characters wide, padded on the left, because they are compared
    // with a five-character slice of the line. at() throws on a band that is not in the table,
    // which fails the test instead of comparing with an empty column.
    const std::map<std::string, std::string> table = {{"160", " 1800"}, {"80 ", " 3500"}, {"40 ", " 7000"},
                                                      {"20 ", "14000"}, {"15 ", "21000"}, {"10 ", "28000"}};
    return table.at(band);
}

// Cuts the six digits into pairs and turns them round: "090526" gives "2026-05-09". The century is
// fixed at 20, while AdifRecord below chooses between 19 and 20. With the year first and every
// part two or four digits wide, plain text order is also date order, which InTimeOrder relies on.
std::string IsoDate(const std::string& ddmmyy) {
    return "20" + ddmmyy.substr(4, 2) + "-" + ddmmyy.substr(2, 2) + "-" + ddmmyy.substr(0, 2);
}

// The contacts as the Cabrillo file lists them: in time order, as the date in a line reads.
std::vector<Contact> InTimeOrder(std::vector<Contact> log) {
    // The key is date and time run together, such as "2026-05-091210", and compares correctly as
    // text because its parts have fixed widths. The sort has to be stable: contacts of the same
    // minute must stay in log order, as the file lists them. The log comes in by value, so the
    // caller's copy keeps its order.
    std::stable_sort(log.begin(), log.end(), [](const Contact& a, const Contact& b) {
        return IsoDate(a.date) + a.time < IsoDate(b.date) + b.time;
    });
    return log;
}

// Checks each QSO line by fixed offsets against the log sorted by InTimeOrder, with no parser
// between, so a column that moves by one character fails here even if a tolerant reader would
// accept it.
TEST_F(ReaderTest, TheCabrilloFileKeepsItsFixedColumnsAndPlainAscii) {
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    const std::string text = FileBytes("TEST.CBR");
    for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "a byte above 7Fh";
    std::vector<std::string> lines = CrLfLines(text);
    const std::vector<Contact> log = InTimeOrder(MixedLog());
    // Fourteen header lines, one line for each contact and the closing tag. This is an assertion
    // that ends the test because the loop below reads lines[14 + i] without a further check.
    ASSERT_EQ(lines.size(), 14 + log.size() + 1);
    EXPECT_EQ(lines.front(), "START-OF-LOG: 2.0");
    EXPECT_EQ(lines[13], "SOAPBOX: SW:VARNO(OK) by QQ0QQ ver 2.2");
    EXPECT_EQ(lines.back(), "END-OF-LOG:");
    int checked = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const Contact& c = log[i];
        const std::string& line = lines[14 + i];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.substr(0, 5), "QSO: ");
        EXPECT_EQ(line.substr(5, 5), Kilohertz(c.band));
        // Fifteen characters: " CW " takes four, the date ten and the space after it one, so the
        // time begins at offset 25.
        EXPECT_EQ(line.substr(10, 15), " CW " + IsoDate(c.date) + " ");
        EXPECT_EQ(line.substr(25, 4), c.time);
        // The columns up to the time, offsets 0 to 28, have been checked for this contact by now;
        // the ones from the sent report onwards hold their places only when both reports have
        // three characters.
        if (c.rstSent.size() != 3 || c.rstRcvd.size() != 3) continue;  // a short report shifts the rest
        ++checked;
        // The slices checked add up to the whole line: 29 characters up to and including the time,
        // then 15 + 3 + 8 + 13 + 1 + 3 + 5 make 77. A change to one width moves every offset after
        // it.
        ASSERT_EQ(line.size(), 77u);
        EXPECT_EQ(line.substr(29, 15), " OK1XYZ        ");
        EXPECT_EQ(line.substr(44, 3), c.rstSent);
        EXPECT_EQ(line.substr(47, 8), "  PRA   ");
        // Padding before cutting handles both cases: "OK2ABC" gets seven spaces after it, and a
        // call longer than 13 characters loses its end.
        EXPECT_EQ(line.substr(55, 13), (c.call.substr(0, 13) + std::string(13, ' ')).substr(0, 13));
        EXPECT_EQ(line.substr(68, 1), " ");
        EXPECT_EQ(line.substr(69, 3), c.rstRcvd);
        // The received number is right-aligned in four places after one space, so "001" is
        // expected as two spaces and the digits. It must have at most four characters, since the
        // subtraction is unsigned.
        EXPECT_EQ(line.substr(72, 5), " " + std::string(4 - c.nrr.size(), ' ') + c.nrr);
    }
    // Guards against a test that passes by skipping: if the log came to hold mostly short reports,
    // the columns after the time would hardly be checked at all.
    EXPECT_GE(checked, 20);
}

TEST_F(ReaderTest, TrustedQslReadsEveryContactOfTheCabrilloFile) {
    TqslLibrary tqsl;
    REQUIRE_READER(tqsl.Load());
    // Set before init() is called, because the library looks for its directory when it starts.
    setenv("TQSLDIR", directory.c_str(), 1);  // its settings go to the scratch directory
    ASSERT_EQ(tqsl.init(), 0);
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    std::string contest, error;
    std::vector<FieldMap> contacts;
    ASSERT_TRUE(tqsl.Read(PathOf("TEST.CBR"), contest, contacts, error)) << error;
    EXPECT_EQ(contest, "OK-OM-DX");
    // The reader hands the contacts over in the order of the file, which is time order and not log
    // order, so the expected log is sorted before the two are compared by index.
    const std::vector<Contact> log = InTimeOrder(MixedLog());
    ASSERT_EQ(contacts.size(), log.size());
    // Lists just the bands expected in MixedLog(); a contact added there on 40 or 15 metres would
    // make at() throw until its band is entered here.
    const std::map<std::string, std::string> bands = {{"160", "160M"}, {"80 ", "80M"}, {"20 ", "20M"},
                                                      {"10 ", "10M"}};
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(log[i].call);
        // The call column of the file is 13 characters wide, so a longer call comes back cut to
        // that length.
        EXPECT_EQ(contacts[i]["CALL"], log[i].call.substr(0, 13));
        EXPECT_EQ(contacts[i]["BAND"], bands.at(log[i].band));
        EXPECT_EQ(contacts[i]["MODE"], "CW");
        EXPECT_EQ(contacts[i]["QSO_DATE"], IsoDate(log[i].date));
        EXPECT_EQ(contacts[i]["TIME_ON"], log[i].time);
        EXPECT_EQ(contacts[i]["MYCALL"], "OK1XYZ");
    }
}

// What the ADIF file should say of a contact, in the field order of the file.
std::string AdifRecord(const Contact& c) {
    // The year is compared as text: "91" to "99" become 19xx, and everything up to and including
    // "90" becomes 20xx, so "090526" gives "20260509". The band "160" is handled apart because
    // taking two characters of it would give "16m". The call is cut to 12 characters here, one
    // fewer than in the Cabrillo file.
    std::string year = c.date.substr(4, 2);
    std::string date = (year > "90" ? "19" : "20") + year + c.date.substr(2, 2) + c.date.substr(0, 2);
    std::string band = c.band == "160" ? "160m" : c.band.substr(0, 2) + "m";
    return "RECORD call=" + c.call.substr(0, 12) + " qso_date=" + date + " time_on=" + c.time + " band=" + band +
           " mode=CW rst_sent=" + c.rstSent + " rst_rcvd=" + c.rstRcvd;
}

TEST_F(ReaderTest, AdifParserReadsEveryContactAndEveryLengthIsTheDataLength) {
    const std::string readers = VARNO_SOURCE_DIR "/tests/export/readers";
    // The reader counts as present when both the node program and the installed package are found;
    // each shell command returns 0 on success.
    bool present = std::system("command -v node > /dev/null 2>&1") == 0 &&
                   std::system(("test -f '" + readers + "/node_modules/adif-parser-ts/package.json'").c_str()) == 0;
    REQUIRE_READER(present);
    ASSERT_TRUE(WriteAdifLog("TEST"));
    std::vector<std::string> lines;
    // Error messages of node are joined to the normal output, so a reader that fails to start
    // shows its reason in the failure text of the line count below.
    std::string output = Output("node '" + readers + "/read_adif.cjs' '" + PathOf("TEST.ADI") + "' 2>&1");
    // Splits at line feeds; text after the last line feed would be dropped, so each line of the
    // reader has to end with one.
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    // Not sorted here, unlike in the Cabrillo tests: the ADIF file is expected to keep the
    // contacts in log order.
    const std::vector<Contact> log = MixedLog();
    ASSERT_EQ(lines.size(), 1 + log.size()) << output;
    EXPECT_EQ(lines[0], "HEADER Export from VARNO ver 2.2 *** OK1XYZ *** 090526");
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(lines[1 + i], AdifRecord(log[i]));
}

// ---------------------------------------------------------------------------------------
// The 2024 rules: Cabrillo 3.0 and the ADIF exchanges.

class Reader2024Test : public ExportTest {
protected:
    // Sets up a station in district APA under the 2024 rules, with a prefix table of just the four
    // countries the log uses. The band flags are set by hand because the Cabrillo tests below do
    // not write the printed log first, and that is the step that marks them. Indexes 2, 3 and 4
    // stand for the 80, 40 and 20 metre contacts of Log2024.
    void SetUp() override {
        ExportTest::SetUp();
        ParsePrefixFile("1 Germany,DL,\r\n0 Czech Republic,OK,\r\n0 Slovak Republic,OM,\r\n3 Japan,JA,\r\n");
        station.district = "APA";
        UseRulesEdition(RulesEdition::edition2024);
        LoadLog(Log2024(), 2);
        for (bool& used : bandUsed) used = false;
        bandUsed[2] = bandUsed[3] = bandUsed[4] = true;  // as the printed log marks them
    }
    // The rules edition, the prefix table and the band flags are shared state that outlives a
    // test, so they are put back to their defaults before the base class cleans up; otherwise a
    // later test would run under the 2024 rules.
    void TearDown() override {
        UseRulesEdition(RulesEdition::classic);
        prefixTable = PrefixTable{};
        for (bool& used : bandUsed) used = false;
        ExportTest::TearDown();
    }
    // Districts from OK and OM, serials of three and four digits.
    static std::vector<Contact> Log2024() {
        // The last field holds the points, 2 + 3 + 3 + 5 = 13, on which the expected claims below
        // rest. The contacts are already in time order, with the last one after midnight, so tests
        // can compare them by index without sorting. The reports of 579, once received and once
        // sent, show up a swap of the two columns.
        return {
            {"80 ", "OK2ABC", "141126", "1201", "599", "599", "BPZ", "", 2},
            {"80 ", "OM3ABC", "141126", "1202", "599", "579", "BAA", "", 3},
            {"40 ", "DL1ABC", "141126", "1310", "599", "599", "001", "", 3},
            {"20 ", "JA1ABC", "151126", "0005", "579", "599", "1234", "", 5},
        };
    }
};

TEST_F(Reader2024Test, TheCabrilloFileIsVersion3WithTheExchangesOfTheRules) {
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    // The claim is 13 points times 6 multipliers, four countries and two districts. Unlike in the
    // 2.0 file, the received exchange starts right after one space and is not right-aligned: "599
    // 001" and "599 1234" begin in the same column.
    const std::vector<std::string> expected = {
        "START-OF-LOG: 3.0",
        "CALLSIGN: OK1XYZ",
        "CONTEST: OK-OM-DX",
        "CATEGORY-OPERATOR: SINGLE-OP",
        "CATEGORY-BAND: ALL",
        "CATEGORY-POWER: LOW",
        "CATEGORY-MODE: CW",
        "CLAIMED-SCORE: 78",  // 13 points x (OK OM DL JA, BPZ BAA)
        "CLUB: OK1KHL",
        "CREATED-BY: VARNO(OK) ver 2.2",
        "NAME: JAN NOVAK",
        "ADDRESS: NADRAZNI 1, PRAHA",
        "OPERATORS: OK1XYZ OK1ZZZ",
        "SOAPBOX: RIG:FT-1000",
        "SOAPBOX: PWR:100",
        "SOAPBOX: ANT:DIPOLE",
        "SOAPBOX: PORTABLE:CHATA 2",
        "QSO:  3500 CW 2026-11-14 1201 OK1XYZ        599 APA    OK2ABC        599 BPZ",
        "QSO:  3500 CW 2026-11-14 1202 OK1XYZ        599 APA    OM3ABC        579 BAA",
        "QSO:  7000 CW 2026-11-14 1310 OK1XYZ        599 APA    DL1ABC        599 001",
        "QSO: 14000 CW 2026-11-15 0005 OK1XYZ        579 APA    JA1ABC        599 1234",
        "END-OF-LOG:",
    };
    // Comparing the whole file at once also catches a line that is missing, added or out of order.
    EXPECT_EQ(CrLfLines(FileBytes("TEST.CBR")), expected);
}

TEST_F(Reader2024Test, TheCategoriesOfTheSetupAndTheBandsAsCabrillo3NamesThem) {
    struct Case {
        const char* category;
        int onlyBand;  // 0: the three bands of the log
        uint16_t power;
        std::vector<std::string> lines;  // from line 4
    };
    // The order of the cases matters. The first uses the three band flags left by SetUp; each
    // later case clears them and sets a single one, and they are not restored between cases. A new
    // case with onlyBand 0 therefore belongs before those. The 160M case shows that the band word
    // follows the flags and not the contacts, as the log has none on that band.
    const Case cases[] = {
        {"MULTI-ONE", 0, 1000,
         {"CATEGORY-OPERATOR: MULTI-OP", "CATEGORY-TRANSMITTER: ONE", "CATEGORY-BAND: ALL", "CATEGORY-POWER: HIGH"}},
        {"CHECKLOG", 1, 5, {"CATEGORY-OPERATOR: CHECKLOG", "CATEGORY-BAND: 160M", "CATEGORY-POWER: QRP"}},
        {"SINGLE-OP", 2, 100, {"CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-BAND: 80M", "CATEGORY-POWER: LOW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        station.category = c.category;
        equipment.power = c.power;
        if (c.onlyBand != 0) {
            for (bool& used : bandUsed) used = false;
            bandUsed[c.onlyBand] = true;
        }
        ASSERT_TRUE(WriteCabrilloLog("TEST"));
        std::vector<std::string> lines = CrLfLines(FileBytes("TEST.CBR"));
        // The category lines begin at index 3, and this assertion keeps the range built below
        // inside the file.
        ASSERT_GE(lines.size(), 3 + c.lines.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + static_cast<long>(c.lines.size())),
                  c.lines);
    }
}

TEST_F(Reader2024Test, ThePrintedLogCountsBothMultipliersOfAContact) {
    ASSERT_TRUE(WritePrintedLog("TEST"));
    // Keeps the last matching line, so with several pages the footer of the final page is the one
    // examined.
    std::string footer;
    for (const std::string& line : CrLfLines(FileBytes("TEST.FIL")))
        if (line.find("Total on this page") != std::string::npos) footer = line;
    // OK2ABC brings OK and BPZ, OM3ABC OM and BAA, DL1ABC and JA1ABC a country each.
    EXPECT_EQ(footer.substr(footer.size() - 6), "13   6") << footer;
}

TEST_F(Reader2024Test, TrustedQslReadsTheCabrillo3File) {
    TqslLibrary tqsl;
    REQUIRE_READER(tqsl.Load());
    setenv("TQSLDIR", directory.c_str(), 1);
    ASSERT_EQ(tqsl.init(), 0);
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    std::string contest, error;
    std::vector<FieldMap> contacts;
    ASSERT_TRUE(tqsl.Read(PathOf("TEST.CBR"), contest, contacts, error)) << error;
    EXPECT_EQ(contest, "OK-OM-DX");
    // Needs no InTimeOrder, as Log2024 is written in time order, and its calls are short enough to
    // come back uncut.
    const std::vector<Contact> log = Log2024();
    ASSERT_EQ(contacts.size(), log.size());
    const std::map<std::string, std::string> bands = {{"80 ", "80M"}, {"40 ", "40M"}, {"20 ", "20M"}};
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(log[i].call);
        EXPECT_EQ(contacts[i]["CALL"], log[i].call);
        EXPECT_EQ(contacts[i]["BAND"], bands.at(log[i].band));
        EXPECT_EQ(contacts[i]["MODE"], "CW");
        EXPECT_EQ(contacts[i]["QSO_DATE"], IsoDate(log[i].date));
        EXPECT_EQ(contacts[i]["TIME_ON"], log[i].time);
        EXPECT_EQ(contacts[i]["MYCALL"], "OK1XYZ");
    }
}

TEST_F(Reader2024Test, TheAdifFileCarriesTheContestAndBothExchanges) {
    ASSERT_TRUE(WriteAdifLog("TEST"));
    std::vector<std::string> lines = CrLfLines(FileBytes("TEST.ADI"));
    // One header line and two lines for each of the four contacts. The second line of contact i,
    // counted from 0, is at index 2 + 2 * i, so index 2 belongs to OK2ABC and index 8 to JA1ABC.
    ASSERT_EQ(lines.size(), 9u);
    // A received district is text and goes out as srx_string, while a received serial goes out as
    // srx with the number type, as in the last contact. The figure after each colon is the length
    // of the data, 3 for "BPZ" and 4 for "1234".
    EXPECT_EQ(lines[2], "<mode:2>CW <rst_sent:3>599 <rst_rcvd:3>599 <contest_id:8>OK-OM-DX <stx_string:3>APA "
                        "<srx_string:3>BPZ <eor>");
    EXPECT_EQ(lines[8], "<mode:2>CW <rst_sent:3>579 <rst_rcvd:3>599 <contest_id:8>OK-OM-DX <stx_string:3>APA "
                        "<srx:4:n>1234 <eor>");

    const std::string readers = VARNO_SOURCE_DIR "/tests/export/readers";
    bool present = std::system("command -v node > /dev/null 2>&1") == 0 &&
                   std::system(("test -f '" + readers + "/node_modules/adif-parser-ts/package.json'").c_str()) == 0;
    // Placed after the checks of the raw lines, so those still run where the outside reader is not
    // installed.
    REQUIRE_READER(present);
    std::string output = Output("node '" + readers + "/read_adif.cjs' '" + PathOf("TEST.ADI") + "' 2>&1");
    const std::string records[] = {
        "RECORD call=OK2ABC qso_date=20261114 time_on=1201 band=80m mode=CW rst_sent=599 rst_rcvd=599 "
        "contest_id=OK-OM-DX stx_string=APA srx_string=BPZ",
        "RECORD call=OM3ABC qso_date=20261114 time_on=1202 band=80m mode=CW rst_sent=599 rst_rcvd=579 "
        "contest_id=OK-OM-DX stx_string=APA srx_string=BAA",
        "RECORD call=DL1ABC qso_date=20261114 time_on=1310 band=40m mode=CW rst_sent=599 rst_rcvd=599 "
        "contest_id=OK-OM-DX stx_string=APA srx=001",
        "RECORD call=JA1ABC qso_date=20261115 time_on=0005 band=20m mode=CW rst_sent=579 rst_rcvd=599 "
        "contest_id=OK-OM-DX stx_string=APA srx=1234",
    };
    // The line feed added to each record makes the match reach the end of the line, so an extra
    // field after the last expected one fails the test.
    for (const std::string& record : records) EXPECT_NE(output.find(record + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("LENGTH-FAULT"), std::string::npos) << output;
}

// The station outside OK/OM: its serials sent, the districts and serials received.
class ReaderAbroadTest : public Reader2024Test {
protected:
    // The base class has already loaded its own log for the OK station, so the call, district,
    // score, log and band flags are all replaced here. The prefix table gains France for F5ABC,
    // and the edition is chosen again after the call and district have changed. The inherited
    // TearDown undoes the edition, the table and the flags.
    void SetUp() override {
        Reader2024Test::SetUp();
        ParsePrefixFile("1 Germany,DL,\r\n0 Czech Republic,OK,\r\n0 Slovak Republic,OM,\r\n3 Japan,JA,\r\n1 France,F,\r\n");
        station.stationCall = "DL1ABC";
        station.district.clear();
        UseRulesEdition(RulesEdition::edition2024);
        ClearScore();
        LoadLog(LogAbroad(), 4);
        for (bool& used : bandUsed) used = false;
        bandUsed[4] = true;
    }
    // The points add up to 10 + 10 + 3 + 5 = 28, and four countries with two districts give 6
    // multipliers, hence the claim of 168. Two stations send the same serial 001, so a mix-up of
    // received serials with the station's own, which run from 001 to 004, becomes visible.
    static std::vector<Contact> LogAbroad() {
        return {
            {"20 ", "OK2ABC", "141126", "1201", "599", "599", "BPZ", "", 10},
            {"20 ", "OM3ABC", "141126", "1202", "599", "579", "BAA", "", 10},
            {"20 ", "F5ABC", "141126", "1203", "599", "599", "001", "", 3},
            {"20 ", "JA1ABC", "141126", "1204", "579", "599", "001", "", 5},
        };
    }
};

TEST_F(ReaderAbroadTest, TheCabrilloFileSendsTheSerialsAndTheAdifFileToo) {
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    std::vector<std::string> lines = CrLfLines(FileBytes("TEST.CBR"));
    ASSERT_GE(lines.size(), 21u);
    EXPECT_EQ(lines[1], "CALLSIGN: DL1ABC");
    EXPECT_EQ(lines[2], "CONTEST: OK-OM-DX");
    EXPECT_EQ(lines[7], "CLAIMED-SCORE: 168");  // 28 points x (OK OM F JA, BPZ BAA)
    // The QSO lines are picked out by their tag, so their check does not depend on how many header
    // lines come before them.
    std::vector<std::string> qsoLines;
    for (const std::string& line : lines)
        if (line.starts_with("QSO:")) qsoLines.push_back(line);
    // The serial sent is the contact's place in the log, counted from 001; it fills the column
    // where the home station's file has its district.
    const std::vector<std::string> contacts = {
        "QSO: 14000 CW 2026-11-14 1201 DL1ABC        599 001    OK2ABC        599 BPZ",
        "QSO: 14000 CW 2026-11-14 1202 DL1ABC        599 002    OM3ABC        579 BAA",
        "QSO: 14000 CW 2026-11-14 1203 DL1ABC        599 003    F5ABC         599 001",
        "QSO: 14000 CW 2026-11-14 1204 DL1ABC        579 004    JA1ABC        599 001",
    };
    EXPECT_EQ(qsoLines, contacts);

    ASSERT_TRUE(WriteAdifLog("TEST"));
    std::vector<std::string> adif = CrLfLines(FileBytes("TEST.ADI"));
    ASSERT_EQ(adif.size(), 9u);
    // A station that sends serials writes the numeric field stx, where the home station writes its
    // district as stx_string.
    EXPECT_EQ(adif[2], "<mode:2>CW <rst_sent:3>599 <rst_rcvd:3>599 <contest_id:8>OK-OM-DX <stx:3:n>001 "
                       "<srx_string:3>BPZ <eor>");
    EXPECT_EQ(adif[8], "<mode:2>CW <rst_sent:3>579 <rst_rcvd:3>599 <contest_id:8>OK-OM-DX <stx:3:n>004 "
                       "<srx:3:n>001 <eor>");
}

// The category the operator chose, written as Cabrillo 3.0 names it: a single-band entry
// claims its band's score, its other contacts staying in the file.
TEST_F(ReaderAbroadTest, TheChosenCategoryGivesTheCategoryLinesAndTheClaim) {
    ClearScore();
    LoadLog({{"20 ", "OK2ABC", "141126", "1201", "599", "599", "BPZ", "", 10},
             {"40 ", "F5ABC", "141126", "1300", "599", "599", "002", "", 3},
             {"20 ", "JA1ABC", "141126", "1400", "599", "599", "003", "", 5}},
            4);
    for (bool& used : bandUsed) used = false;
    bandUsed[3] = bandUsed[4] = true;
    // 400 watts would be HIGH by itself, so the cases that expect LOW or QRP prove that the chosen
    // power word wins, and the cases without a word show the fall-back to the watts.
    equipment.power = 400;
    struct Case {
        const char* operatorClass;
        // The three values are whether a choice was made, the band number with 0 for all bands,
        // and the power word, which may be empty. Default values mean that no choice was made.
        EntryCategory category;
        std::vector<std::string> lines;  // from line 4: the categories and the claim
    };
    // Each case compares as many lines as it lists, so the last two leave the claim unchecked. The
    // 20 metre claim takes 10 + 5 points and three multipliers, 45; with the 40 metre contact it
    // is 18 points and four multipliers, 72.
    const Case cases[] = {
        {"SINGLE-OP", {true, 4, "LOW"},
         {"CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-BAND: 20M", "CATEGORY-POWER: LOW", "CATEGORY-MODE: CW",
          "CLAIMED-SCORE: 45"}},  // 20 m: 15 points x (OK BPZ JA)
        {"SINGLE-OP", {true, 0, "QRP"},
         {"CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-BAND: ALL", "CATEGORY-POWER: QRP", "CATEGORY-MODE: CW",
          "CLAIMED-SCORE: 72"}},  // 18 points x (OK BPZ JA, F)
        {"SINGLE-OP", {},  // a contest from before the choice: worked out as before
         {"CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-BAND: ALL", "CATEGORY-POWER: HIGH", "CATEGORY-MODE: CW",
          "CLAIMED-SCORE: 72"}},
        {"MULTI-TWO", {true, 0, ""},
         {"CATEGORY-OPERATOR: MULTI-OP", "CATEGORY-TRANSMITTER: TWO", "CATEGORY-BAND: ALL", "CATEGORY-POWER: HIGH",
          "CATEGORY-MODE: CW"}},
        {"SWL", {true, 0, ""},
         {"CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-TRANSMITTER: SWL", "CATEGORY-BAND: ALL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operatorClass) + " " + CategoryWords(c.category));
        station.category = c.operatorClass;
        entryCategory = c.category;
        ASSERT_TRUE(WriteCabrilloLog("TEST"));
        std::vector<std::string> lines = CrLfLines(FileBytes("TEST.CBR"));
        ASSERT_GE(lines.size(), 3 + c.lines.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + static_cast<long>(c.lines.size())),
                  c.lines);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("QSO:"); }),
                  3) << "every contact stays in the file";
        ASSERT_TRUE(WritePrintedLog("TEST"));
        std::string cover = FileBytes("TEST.FIL");
        std::string words = CategoryWords(c.category);
        // The label is matched letter for letter, so its spelling here has to stay the same as in
        // the printed log. When the category has no words, a single space follows the operator
        // class; otherwise the words and one more space do.
        EXPECT_NE(cover.find("CATEGOTY         :  " + std::string(c.operatorClass) + " " +
                             (words.empty() ? "" : words + " ")),
                  std::string::npos);
    }
    // Reader2024Test::TearDown does not reset the chosen category, so the test puts back the
    // default itself, or later tests would inherit the last case.
    entryCategory = EntryCategory{};
}

// The station's outputs name the entry as the Cabrillo file does: the score board's
// category from the choice, the contact datagram's exchange sent the serial.
TEST_F(ReaderAbroadTest, TheScoreBoardAndTheDatagramsFollowTheCategoryAndTheSerial) {
    struct Case {
        const char* operatorClass;
        EntryCategory category;
        uint16_t watts;
        const char *ops, *transmitter, *power, *bands;
    };
    // A chosen power beats the watts, as QRP does with 100 watts; with no word chosen, 1000 gives
    // HIGH, 50 gives LOW and 0 leaves the power empty. Without a choice the band is 20M, the one
    // flag that SetUp marked. The report names ONE transmitter for a single operator, although the
    // Cabrillo file has no transmitter line for that class.
    const Case cases[] = {
        {"SINGLE-OP", {true, 4, "QRP"}, 100, "SINGLE-OP", "ONE", "QRP", "20M"},
        {"MULTI-TWO", {true, 0, ""}, 1000, "MULTI-OP", "TWO", "HIGH", "ALL"},
        {"SWL", {true, 0, ""}, 0, "SINGLE-OP", "SWL", "", "ALL"},
        {"SINGLE-OP", {}, 50, "SINGLE-OP", "ONE", "LOW", "20M"},  // no choice: as worked out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operatorClass) + " " + CategoryWords(c.category));
        station.category = c.operatorClass;
        entryCategory = c.category;
        equipment.power = c.watts;
        ScoreReport report = CurrentScoreReport();
        EXPECT_EQ(report.ops, c.ops);
        EXPECT_EQ(report.transmitter, c.transmitter);
        EXPECT_EQ(report.power, c.power);
        EXPECT_EQ(report.bands, c.bands);
    }
    entryCategory = EntryCategory{};
    // Contacts are counted from 1, so the first gives "599 001" and the fourth "579 004". The
    // fixed "00" in front suits serials of one digit, which is enough for the four contacts of
    // this log.
    for (int qso = 1; qso <= 4; ++qso)
        EXPECT_EQ(ContactValuesOf(qso).sentExchange, RecordAt(qso).rstSent.Text() + " 00" + std::to_string(qso));
}

}  // namespace
