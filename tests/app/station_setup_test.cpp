// The station setup file on its own: the 21 lines as written, texts cut to their fields
// when read, number lines, the port register checked against the machine's ports, and the
// default CW messages.
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "keyer/keyer_state.h"

namespace {

// Puts known bytes into TEST.PAR, or has WriteStationSetup write it, then compares what
// ReadStationSetup leaves in the globals station and workedTimeTicks. SetUp names the file and
// gives both globals a start value, so it must run before a test reads or writes the setup. Most
// tests take the valid text from SetupText, swap one line through SetupWithLine and read the
// result, so only that line can explain a difference. The last test needs no file and clears
// station by itself.
class StationSetupTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        setupFileName = "TEST.PAR";
        workedTimeTicks = 0;
        station.portRegister = 0x2E8;
    }
};

// The setup text with one line replaced (1-based).
std::string SetupWithLine(int line, std::string_view text) {
    std::vector<std::string> lines = SplitLines(SetupText());
    // The index is not checked: line must lie between 1 and the number of lines in SetupText.
    lines[static_cast<size_t>(line - 1)] = std::string(text);
    std::string result;
    for (const std::string& each : lines) result += each + "\r\n";
    return result;
}

TEST_F(StationSetupTest, TheFileIsTwentyOneLinesInFieldOrderWithCrLf) {
    station.stationCall = "OK1ABC";
    station.categoryNote = "QRP";
    station.district = "PRA";
    station.operatorName = "JAN NOVAK";
    station.homeAddress = "HOME";
    station.portableAddress = "HILL";
    station.category = "CHECKLOG";
    // Messages are numbered from 1, so element 0 stays out of the file.
    for (int n = 1; n <= cwMessageCount; ++n) station.cwMessage[n] = "M" + std::to_string(n);
    station.portRegister = 1020;
    // One more than 16 bits can hold, so a time cut to 16 bits would come back as 0.
    workedTimeTicks = 65536;
    WriteStationSetup();
    EXPECT_EQ(ReadBytes("TEST.PAR"),
              "OK1ABC\r\nQRP\r\nPRA\r\nJAN NOVAK\r\nHOME\r\nHILL\r\nCHECKLOG\r\n1020\r\n"
              "M1\r\nM2\r\nM3\r\nM4\r\nM5\r\nM6\r\nM7\r\nM8\r\nM9\r\nM10\r\nM11\r\nM12\r\n65536\r\n");

    StationSetup written = station;
    // Cleared after the copy is taken, so the values compared below can only have come from the
    // file.
    station = StationSetup{};
    station.portRegister = 0;
    workedTimeTicks = 0;
    ReadStationSetup();
    EXPECT_EQ(station.stationCall, written.stationCall);
    EXPECT_EQ(station.categoryNote, written.categoryNote);
    EXPECT_EQ(station.portableAddress, written.portableAddress);
    EXPECT_EQ(station.category, written.category);
    EXPECT_EQ(station.cwMessage[12], "M12");
    EXPECT_EQ(station.portRegister, 1020);
    EXPECT_EQ(workedTimeTicks.load(), 65536);
}

TEST_F(StationSetupTest, LongTextLinesKeepOnlyWhatTheirFieldHolds) {
    struct Case {
        int line;
        std::string text;
        // A pointer to member lets one loop check different text fields.
        std::string StationSetup::*field;
        size_t kept;
    };
    const Case cases[] = {
        {1, std::string(40, 'C'), &StationSetup::stationCall, 35},
        {2, "QRPP", &StationSetup::categoryNote, 3},
        {7, "SINGLE-OP-X", &StationSetup::category, 9},
        {4, std::string(36, 'N'), &StationSetup::operatorName, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteBytes("TEST.PAR", SetupWithLine(c.line, c.text));
        ReadStationSetup();
        EXPECT_EQ(station.*c.field, c.text.substr(0, c.kept));
    }
    WriteBytes("TEST.PAR", SetupWithLine(9, std::string(50, 'M')));
    ReadStationSetup();
    EXPECT_EQ(station.cwMessage[1], std::string(35, 'M'));
}

TEST_F(StationSetupTest, NumberLinesAreDecimalWithTheRestOfTheLineSkipped) {
    struct Case {
        const char* text;
        bool good;
        int value;
    };
    // The number must end at a blank or the line's end: "1020 COM1" gives 1020, "12x" is an error.
    // An empty line is an error too, unlike a line missing from the end of the file, which reads
    // as zero.
    const Case cases[] = {
        {"1020", true, 1020}, {"  1020", true, 1020}, {"1020 COM1", true, 1020}, {"+1020", true, 1020},
        {"\t890", true, 890}, {"LPT1", false, 0},     {"12x", false, 0},         {"", false, 0},
        {"   ", false, 0},    {"-1", false, 0},       {"70000", false, 0},       {"10.5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetPortTables(2, 1);
        WriteBytes("TEST.PAR", SetupWithLine(8, c.text));
        if (c.good) {
            ReadStationSetup();
            EXPECT_EQ(station.portRegister, c.value);
        } else {
            try {
                ReadStationSetup();
                // Reached only if the read returned without throwing. The catch is written out
                // because the file name and line number in the error are checked as well.
                ADD_FAILURE() << "no error";
            } catch (const RunTimeError& error) {
                EXPECT_EQ(error.file, "TEST.PAR");
                EXPECT_NE(error.Report().find("line 8"), std::string::npos) << error.Report();
            }
        }
    }
}

TEST_F(StationSetupTest, TheWorkedTimeIsASigned32BitNumber) {
    struct Case {
        const char* text;
        bool good;
        int32_t value;
    };
    // The limit is tried from both sides: 2147483647 is the largest 32-bit signed value, and one
    // more must fail, not wrap. A minus sign is accepted here, though the port line refuses it.
    for (Case c :
         {Case{"0", true, 0}, Case{"123456", true, 123456}, Case{"-5", true, -5},
          Case{"2147483647", true, 2147483647}, Case{"2147483648", false, 0}, Case{"1h", false, 0}}) {
        SCOPED_TRACE(c.text);
        WriteBytes("TEST.PAR", SetupWithLine(21, c.text));
        if (c.good) {
            ReadStationSetup();
            EXPECT_EQ(workedTimeTicks.load(), c.value);
        } else {
            EXPECT_THROW(ReadStationSetup(), RunTimeError);
        }
    }
}

// The register is the operator's choice for the machine the contest is kept on: a port
// this machine lacks does not replace it (start-up then runs without a key line).
TEST_F(StationSetupTest, AStoredRegisterIsKeptWhateverLinesTheMachineOffers) {
    struct Case {
        int stored;
        int serial, parallel;
    };
    const Case cases[] = {
        {1020, 2, 1},  // COM1 present
        {764, 2, 1},   // COM2
        {890, 2, 1},   // LPT1
        {636, 2, 1},   // LPT2 is not there
        {1004, 2, 1},  // COM3 is not there
        {1020, 0, 1},  // no serial port
        {764, 1, 0},   // no parallel port
        {1000, 0, 0},  // no line at all
        {0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " with " + std::to_string(c.serial) + "+" +
                     std::to_string(c.parallel));
        SetPortTables(c.serial, c.parallel);
        WriteBytes("TEST.PAR", SetupWithLine(8, std::to_string(c.stored)));
        ReadStationSetup();
        EXPECT_EQ(station.portRegister, c.stored);
    }
}

TEST_F(StationSetupTest, MissingLinesReadAsEmptyTextsAndZero) {
    WriteBytes("TEST.PAR", "OK1ABC\r\nQRP\r\nPRA\r\n");
    // Old values are planted so that the test fails if a missing line leaves its field untouched.
    station.operatorName = "OLD";
    station.cwMessage[5] = "OLD";
    workedTimeTicks = 99;
    SetPortTables(0, 0);
    ReadStationSetup();
    EXPECT_EQ(station.stationCall, "OK1ABC");
    EXPECT_EQ(station.district, "PRA");
    EXPECT_EQ(station.operatorName, "");
    EXPECT_EQ(station.cwMessage[5], "");
    EXPECT_EQ(station.portRegister, 0);
    EXPECT_EQ(workedTimeTicks.load(), 0);
}

TEST(DefaultMessages, AreBuiltFromTheCallAndTheDistrict) {
    station = StationSetup{};
    station.stationCall = "OK1ABC";
    station.district = "PRA";
    // Any message that SetDefaultMessages did not rebuild would still read "old".
    for (std::string& message : station.cwMessage) message = "old";
    SetDefaultMessages();
    // The end is exclusive, so this takes messages 1 to 12.
    EXPECT_EQ(std::vector<std::string>(station.cwMessage + 1, station.cwMessage + 13),
              defaultMessagesOk1abcPra);

    station.stationCall = "OK1ABCDEFGHIJKLMNOP";  // 19 characters: message 1 needs cutting
    station.district = std::string(30, 'D');
    SetDefaultMessages();
    // The opening is 10 characters, the call 19 and the blank 1, which leaves 5 of the 35 for the
    // repeated call: "OK1AB".
    EXPECT_EQ(station.cwMessage[1], std::string("+CQ TEST -OK1ABCDEFGHIJKLMNOP OK1AB"));
    // The fixed part takes 16 characters, so 19 of the district's 30 letters fit.
    EXPECT_EQ(station.cwMessage[10], "-%1####+%4 %2 - " + std::string(19, 'D'));
    for (int n = 1; n <= cwMessageCount; ++n) EXPECT_LE(station.cwMessage[n].size(), 35u) << n;
    // station is global, so the long call and district must not reach the next test.
    station = StationSetup{};
}

}  // namespace
