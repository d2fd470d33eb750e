// Operator configurations (.SET files) saved and loaded, and the notebook saved with Ctrl-N.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "app/logging_fixture.h"
#include "app/startup.h"
#include "config/notebook.h"
#include "config/operator_config.h"
#include "keyer/keyer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/windows.h"

namespace {

// Saves keyer settings to .SET files and notebook records to a .NOT file in a scratch directory,
// loads them back, and checks the results on a headless screen. Routines that prompt take their
// keys from a script, so a test queues keys and look-in actions first, then makes the call, then
// compares file bytes, keyer fields and screen text. The keyer, the console and the script are
// global state, so set-up and tear-down both reset the keyer, and tear-down drops keys left
// unread.
class OperatorConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("config"));
        ResetRunState();
        InitWindows();
        ResetKeyer();
        SetBackground(2);
        SetWindow(2, 10, 60, 17);
    }
    void TearDown() override {
        ClearKeyScript();
        ResetKeyer();
    }
};

TEST_F(OperatorConfigTest, SavedConfigurationLoadsBackTheSameNineValues) {
    keyer.speed = 28;
    keyer.qrq = 6;
    keyer.abbreviations = false;
    keyer.sidetone = true;
    keyer.toneHz = 650;
    keyer.spaceRatio = 1.3;
    keyer.dashWeight = 675;
    keyer.cqLoop = true;
    keyer.cqLoopTicks = 90;
    SaveDefaultConfig();
    // One value a line, ended by CR LF, in the order the fields are set above: switches as words,
    // the ratio in scientific notation. The exact bytes are compared because a changed order or
    // format would break the loading of files saved earlier.
    EXPECT_EQ(ReadBytes("DEFAULT.SET"),
              "28\r\n6\r\nFALSE\r\nTRUE\r\n650\r\n 1.3000000000E+00\r\n675\r\nTRUE\r\n90\r\n");
    EXPECT_EQ(ScreenText(14, 19, 35), "  DEFAULT CONFIG.  -> DEFAULT.SET  ");
    // Resetting in between means that the values matched below come from the file and not from
    // memory.
    ResetKeyer();
    LoadDefaultConfig();
    EXPECT_EQ(keyer.speed, 28);
    EXPECT_EQ(keyer.qrq, 6);
    EXPECT_FALSE(keyer.abbreviations);
    EXPECT_EQ(keyer.toneHz, 650);
    EXPECT_DOUBLE_EQ(keyer.spaceRatio, 1.3);
    EXPECT_EQ(keyer.dashWeight, 675);
    EXPECT_TRUE(keyer.cqLoop);
    EXPECT_TRUE(keyer.cqPaused);  // a loop loaded on waits for the next F1
    EXPECT_EQ(keyer.cqLoopTicks, 90);
    // The tick count is not stored, so loading has to derive it from speed and weight: at 28 WPM a
    // dot is 1200 / 28 = 42.9 ms, and a weight of 675 makes 3.375 of them, which at 5 ms a tick
    // rounds to 29.
    EXPECT_EQ(keyer.dashTicks, 29);  // 3.375 dots of 42.9 ms: 144.6 ms
}

TEST_F(OperatorConfigTest, OperatorNamesThatAreNotFileNamesSaveNothing) {
    struct Row { const char* typed; const char* file; };
    const Row rows[] = {{"MY SET", nullptr}, {"JOHN.X", nullptr}, {"", nullptr}, {"JOHN", "JOHN.SET"},
                        {"ABCDEFGHIJ", "ABCDEFGH.SET"}, {"A|B", nullptr}, {"A&B", nullptr},
                        {"\x8ELU", nullptr}, {"A$(X)", nullptr}};
    for (const Row& row : rows) {
        PushKeys(std::string(row.typed) + "\r");
        SaveOperatorConfig();
        if (row.file) {
            EXPECT_TRUE(FileExists(row.file)) << row.typed;
        }
    }
    // The loop checks the accepted names alone; this count covers the refused ones. Exactly
    // JOHN.SET and ABCDEFGH.SET, the ten-letter name cut to eight, may exist.
    EXPECT_EQ(ListFiles("*.SET").size(), 2u);
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(OperatorConfigTest, TheListPicksAFileByItsLetterAndLoadsIt) {
    keyer.speed = 30;
    PushKeys("ALPHA\r");
    SaveOperatorConfig();
    keyer.speed = 16;
    PushKeys("BRAVO\r");
    SaveOperatorConfig();
    keyer.speed = 22;
    std::string letterOfBravo;
    PushAction([&] {
        for (int row = 3; row <= 4; ++row)
            if (ScreenText(67, row, 5) == "BRAVO") letterOfBravo = ScreenText(63, row, 1);
    });
    // The letter is known only once the list is on the screen, so the keys are pushed from inside
    // an action. Pushed directly here, the string would still be empty and Enter alone would be
    // sent.
    PushAction([&] { PushKeys(letterOfBravo + "\r"); });
    LoadOperatorConfig();
    ASSERT_FALSE(letterOfBravo.empty());
    EXPECT_EQ(keyer.speed, 16);
    EXPECT_EQ(ScreenText(19, 8, 10), "BRAVO.SET ");  // the status panel names the file
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(console.windowLeft, 1);
}

TEST_F(OperatorConfigTest, EscOrABadFileLoadsNothing) {
    // The first line is a valid speed and the second is no number: a loader that applied values as
    // it read them would leave 22 in the keyer instead of 30.
    WriteBytes("BAD.SET", "22\r\nxx\r\n");
    keyer.speed = 30;
    PushKeys("\x1b");
    LoadOperatorConfig();
    EXPECT_EQ(keyer.speed, 30);
    PushKeys("\r");
    LoadOperatorConfig();  // the one file is not a whole configuration
    EXPECT_EQ(keyer.speed, 30);
    EXPECT_EQ(ScreenText(15, 19, 21), "BAD CONFIGURATION BAD");
}

TEST_F(OperatorConfigTest, TheListHoldsAtMostTwentyFiles) {
    for (int i = 0; i < 21; ++i) {
        PushKeys("OP" + std::to_string(i) + "\r");
        SaveOperatorConfig();
    }
    int rows = 0;
    PushAction([&] { rows = console.windowBottom - console.windowTop + 1; });
    PushKeys("\x1b");
    LoadOperatorConfig();
    EXPECT_EQ(rows, 20);
}

TEST_F(OperatorConfigTest, NotebookSavedWithCtrlNHoldsWhatWasLoaded) {
    contestName = "NBTEST";
    std::string records;
    for (const char* call : {"OK1ABC", "DL2XYZ"}) {
        // A record is 35 bytes: a length byte, the characters, then zeros. Two calls therefore
        // make a file of 70 bytes.
        char record[35] = {};
        record[0] = static_cast<char>(std::strlen(call));
        std::memcpy(record + 1, call, std::strlen(call));
        records.append(record, sizeof record);
    }
    WriteBytes("NBTEST.NOT", records);
    CreateNotebook();
    LoadNotebook();
    // Emptying the file proves that the save writes the records held in memory.
    WriteBytes("NBTEST.NOT", "");
    SaveNotebook();
    EXPECT_EQ(ReadBytes("NBTEST.NOT"), records);
    EXPECT_EQ(ScreenText(15, 19, 33), " NOTATNIK ZAPISANY -> NBTEST.NOT ");
    contestName.clear();
}

}  // namespace

// A save the disk refuses (a read-only file here) is said on the bar, leaves the earlier
// file as it was and the run going: configurations and the notebook alike.
TEST_F(OperatorConfigTest, ASaveTheDiskRefusesIsSaidAndTheRunGoesOn) {
    struct Case {
        const char* file;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"DEFAULT.SET", [] { SaveDefaultConfig(); }},
        {"JOHN.SET", [] {
             PushKeys("JOHN\r");
             SaveOperatorConfig();
         }},
        {"TEST.NOT", [] { SaveNotebook(); }},
    };
    contestName = "TEST";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(c.file, "earlier");
        // Asserted, because on a file that stayed writable the save would succeed and the checks
        // below would mean nothing.
        ASSERT_EQ(chmod(PathOf(c.file).c_str(), 0444), 0);
        EXPECT_NO_THROW(c.save());
        EXPECT_EQ(ReadBytes(c.file), "earlier");
        EXPECT_NE(ScreenText(14, 19, 40).find(std::string(c.file) + ": IT IS READ-ONLY"), std::string::npos)
            << ScreenText(14, 19, 40);
        EXPECT_EQ(OpenWindowCount(), 0);
    }
}
