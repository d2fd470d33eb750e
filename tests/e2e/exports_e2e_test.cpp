// PRINTLOG, ADIF and LOG/RES in the real program: an existing contest, two contacts typed,
// the equipment form answered with a refused power of 0 and a refused page length of 29
// among the answers, then the two conversions. The message bars read as the commands say,
// the four files are on the disk, and none of the commands is logged as a contact.
#include "e2e/program_in_tmux.h"

namespace {

struct Spot {
    int x, y;
};

class ExportsInTmux : public ProgramInTmux {
protected:
    ExportsInTmux() : ProgramInTmux("exports") {}

    void WriteSetup() {
        std::ofstream setup(directory + "/TEST.PAR", std::ios::binary);
        for (const char* line : {"OK1XYZ", "", "PRA", "JAN NOVAK", "NADRAZNI 1", "CHATA 2", "SINGLE-OP", "890"})
            setup << line << "\r\n";
        for (int n = 1; n <= 12; ++n) setup << "MESSAGE " << n << "\r\n";
        setup << "0\r\n";
    }

    // Waits until the cursor stands at the 0-based screen position.
    bool WaitForCursor(const std::string& session, int x, int y) {
        std::string wanted = std::to_string(x) + "," + std::to_string(y) + "\n";
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (Tmux("display -p -t " + session + " '#{cursor_x},#{cursor_y}'") == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The text of `count` cells from a 0-based screen position; the screen comes as UTF-8,
    // so cells are counted by characters, and those beyond ASCII read as "?".
    std::string TextAt(const std::string& session, Spot at, size_t count) {
        std::vector<std::string> rows = Lines(Screen(session));
        if (at.y >= static_cast<int>(rows.size())) return "";
        std::string cells;
        for (unsigned char c : rows[at.y])
            if ((c & 0xC0) != 0x80) cells += c < 0x80 ? static_cast<char>(c) : '?';
        return at.x < static_cast<int>(cells.size()) ? cells.substr(at.x, count) : "";
    }

    // Types an answer into the form field at `at`, waits for its echo there, presses Enter
    // and waits until the cursor stands at `next` (the field itself when it is asked again).
    void Answer(const std::string& text, Spot at, Spot next) {
        Type("run", text);
        for (int attempt = 0; attempt < 500 && TextAt("run", at, text.size()) != text; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(TextAt("run", at, text.size()), text) << Screen("run");
        Key("run", "Enter");
        ASSERT_TRUE(WaitForCursor("run", next.x, next.y)) << text << "\n" << Screen("run");
    }
};

// The form's fields on the screen, 0-based: its interior starts at column 15, row 7.
constexpr Spot rigField{29, 9}, powerField{53, 9}, antennaField{29, 10}, operatorsField{33, 11},
    clubField{26, 12}, linesField{37, 21};

TEST_F(ExportsInTmux, PrintLogAdifAndLogResWriteTheFourFilesAndSaySo) {
    WriteSetup();
    StartProgram("run");
    ASSERT_TRUE(WaitFor("run", " 001 ")) << Screen("run");
    LogContact("run", "DL1ABC", "1", "002");
    LogContact("run", "W1AW", "22", "003");

    Type("run", "PRINTLOG");
    ASSERT_TRUE(WaitFor("run", "PRINTLOG")) << Screen("run");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "C O N T E S T  L O G  P R I N T")) << Screen("run");
    ASSERT_TRUE(WaitForCursor("run", rigField.x, rigField.y)) << Screen("run");
    ASSERT_NO_FATAL_FAILURE(Answer("FT-1000", rigField, powerField));
    ASSERT_NO_FATAL_FAILURE(Answer("0", powerField, powerField));
    EXPECT_EQ(TextAt("run", powerField, 3), "   ") << "a refused power is blanked and asked again";
    ASSERT_NO_FATAL_FAILURE(Answer("100", powerField, antennaField));
    ASSERT_NO_FATAL_FAILURE(Answer("DIPOLE", antennaField, operatorsField));
    ASSERT_NO_FATAL_FAILURE(Answer("OK1XYZ", operatorsField, clubField));
    ASSERT_NO_FATAL_FAILURE(Answer("OK1KHL", clubField, linesField));
    ASSERT_NO_FATAL_FAILURE(Answer("29", linesField, linesField));
    EXPECT_EQ(TextAt("run", linesField, 4), "    ") << "29 lines a page is refused";
    EXPECT_FALSE(std::ifstream(directory + "/TEST.FIL").good()) << "nothing written before the form is done";
    Type("run", "30");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "CABRILLO LOG OK -> TEST.CBR !")) << Screen("run");
    EXPECT_NE(Screen("run").find("CONTEST LOG  OK -> TEST.FIL !"), std::string::npos) << Screen("run");
    EXPECT_EQ(Screen("run").find("C O N T E S T  L O G"), std::string::npos) << "the form is closed";

    Type("run", "ADIF");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "CONVERTED OK -> TEST.ADI !")) << Screen("run");
    Type("run", "LOG/RES");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "CONVERTED OK -> TEST.RES !")) << Screen("run");
    ASSERT_NO_FATAL_FAILURE(Quit("run"));

    std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), 2u * 61) << "the commands are not logged";
    EXPECT_EQ(log.substr(21, 7), "\x06" "DL1ABC");
    EXPECT_EQ(log.substr(61 + 21, 5), "\x04" "W1AW");
    std::vector<std::string> cabrillo = Lines(FileText(directory + "/TEST.CBR"));
    ASSERT_EQ(cabrillo.size(), 14u + 2 + 1);
    EXPECT_EQ(cabrillo[11], "SOAPBOX: PWR:100");
    EXPECT_EQ(cabrillo[14].substr(55, 13), "DL1ABC       ");
    EXPECT_EQ(cabrillo[15].substr(55, 13), "W1AW         ");
    std::string printed = FileText(directory + "/TEST.FIL");
    EXPECT_NE(printed.find("TX/RX    : FT-1000\r\n"), std::string::npos);
    EXPECT_NE(printed.find("PAGE   : 3/3\r\n"), std::string::npos);
    EXPECT_EQ(Lines(FileText(directory + "/TEST.ADI")).size(), 1u + 2 * 2);
    std::vector<std::string> result = Lines(FileText(directory + "/TEST.RES"));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[1].substr(27, 14), "W1AW          ");
}

}  // namespace
