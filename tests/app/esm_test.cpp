// Enter Sends Message through the real program: what each Enter sends (the send buffer,
// which the headless run does not key), where the cursor goes, what is logged and what
// the status panel says Enter sends; Ins and "+" as ever without it; the .SET file's entry.
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "config/operator_config.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"

namespace {

// Where FieldAtCursor finds the cursor. The values index the list of names in FieldName, so both
// must keep the same order.
enum class Field { call, rstSent, nrr, elsewhere };

// Entry row 1 lies on screen row 10 and window column 1 on screen column 2, hence the 9 and the -
// 1. The ranges are the cells of the 14, 3 and 4 wide fields, so a cursor just past a full field
// counts as elsewhere.
Field FieldAtCursor() {
    if (ScreenCursorRow() != 9 + qsoLog.entryRow) return Field::elsewhere;
    int column = ScreenCursorColumn() - 1;
    if (column >= 14 && column <= 27) return Field::call;
    if (column >= 33 && column <= 35) return Field::rstSent;
    if (column >= 41 && column <= 44) return Field::nrr;
    return Field::elsewhere;
}

const char* FieldName(Field field) {
    static const char* const names[] = {"call", "RST sent", "NRR", "elsewhere"};
    return names[static_cast<int>(field)];
}

class EsmTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        // The flag is global: it is cleared here and again in TearDown, so that a case that sets
        // it cannot affect the next.
        enterSendsMessage = false;
    }
    void TearDown() override {
        enterSendsMessage = false;
        LoggingTest::TearDown();
    }
    // What Enter sends, as the status panel shows it (row 3, columns 55-61).
    static std::string Prompt() { return Trimmed(ScreenText(55, 3, 7)); }
};

TEST_F(EsmTest, EachEnterSendsItsMessageAndMovesTheContactOn) {
    // In the changed call rows the first Enter sends message 10 and moves to the NRR, three Tabs
    // lead back to the call, and Backspace and D make it OK1ABD. The next Enter sends nothing
    // more; only the Enter after the 5 sends the new call in front of message 3.
    const struct {
        const char* name;
        bool esm;
        const char* keys;  // typed into a fresh contest TEST
        const char* buffer;  // the send buffer then
        Field field;
        int logged;
        const char* prompt;
    } cases[] = {
        {"empty call: CQ, and the call field again", true, "\r", "MESSAGE 1", Field::call, 0, "CQ"},
        {"a call typed: EXCH is shown", true, "OK1ABC", "", Field::call, 0, "EXCH"},
        {"typed and rubbed out: CQ again", true, "OK\b\b", "", Field::call, 0, "CQ"},
        {"a call: the exchange, then the NRR", true, "OK1ABC\r", "MESSAGE 10", Field::nrr, 0, "TU"},
        {"no exchange yet: Enter stays, logs nothing", true, "OK1ABC\r\r", "MESSAGE 10", Field::nrr, 0, "TU"},
        {"the exchange: logged, TU", true, "OK1ABC\r5\r", "MESSAGE 10MESSAGE 3", Field::call, 1, "CQ"},
        {"a changed call: CALL TU is shown", true, "OK1ABC\r\t\t\t\bD\r", "MESSAGE 10", Field::nrr, 0, "CALL TU"},
        {"a changed call goes again before TU", true, "OK1ABC\r\t\t\t\bD\r5\r", "OK1ABDMESSAGE 3", Field::call, 1,
         "CQ"},
        {"back in the call after the exchange: nothing to send", true, "OK1ABC\r\t\t\t", "MESSAGE 10", Field::call, 0,
         ""},
        {"without ESM an empty call goes to the NRR", false, "\r", "", Field::nrr, 0, ""},
        {"without ESM Enter walks the reports", false, "OK1ABC\r", "", Field::rstSent, 0, ""},
        {"without ESM Enter logs without TU", false, "OK1ABC\r\r\r5\r", "", Field::call, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has called SetUp once already and calls TearDown once more after the loop, so both
        // must bear being repeated.
        SetUp();
        MakeContest("");
        enterSendsMessage = c.esm;
        std::string buffer, prompt;
        Field field = Field::elsewhere;
        PushKeys(c.keys);
        // Runs when the program asks for a key after the typed ones, so the state is taken before
        // the run ends.
        PushAction([&] {
            buffer = keyer.sendBuffer;
            field = FieldAtCursor();
            prompt = Prompt();
        });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(buffer, c.buffer);
        EXPECT_EQ(FieldName(field), std::string(FieldName(c.field)));
        EXPECT_EQ(qsoLog.nextQso - 1, c.logged);
        EXPECT_EQ(prompt, c.prompt);
        if (c.logged == 1) {
            // Among the logged rows only the one with the changed call has a buffer that starts
            // with O; the row without ESM has an empty buffer, whose first character is the
            // terminating zero.
            EXPECT_EQ(RecordAt(1).call.Text(), c.buffer[0] == 'O' ? "OK1ABD" : "OK1ABC");
        }
        TearDown();
    }
}

TEST_F(EsmTest, TheSetFilesTenthLineTurnsItOnAndCtrlDKeepsIt) {
    const std::string nine = "28\r\n6\r\nFALSE\r\nTRUE\r\n650\r\n 1.3000000000E+00\r\n675\r\nFALSE\r\n90\r\n";
    const struct {
        const char* name;
        bool before;
        std::string file;
        bool after;
    } cases[] = {
        {"a tenth line TRUE turns it on", false, nine + "TRUE\r\n", true},
        {"a tenth line FALSE turns it off", true, nine + "FALSE\r\n", false},
        {"nine lines leave it as it was", true, nine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file without a tenth line gives no value, so value_or returns the earlier state.
        EXPECT_EQ(EsmOfOperatorConfig(c.file).value_or(c.before), c.after);
        SetUp();
        MakeContest("");
        WriteBytes("DEFAULT.SET", c.file);
        enterSendsMessage = c.before;
        PushPause();    // loading the file drops the keys typed ahead
        PushKey(0x04);  // Ctrl-D: saved again as it now stands
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(enterSendsMessage, c.after);
        // The tenth line is written only when the flag is on: a loaded FALSE line is gone after
        // saving, and nine lines grow to ten when the flag was on.
        EXPECT_EQ(ReadBytes("DEFAULT.SET"), nine + (c.after ? "TRUE\r\n" : ""));
        TearDown();
    }
}

}  // namespace
