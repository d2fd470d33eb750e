// The send buffer as the foreground fills it: appending, the message keys with the CQ
// loop's hold and release, and the end of the exchange flow at completion.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "log/station_setup.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/windows.h"

namespace {

// F1 to F10 are consecutive, 0x3B to 0x44, and a test below counts through them; F11 and F12 lie
// apart at 0x85 and 0x86.
constexpr uint8_t scanF1 = 0x3B, scanF2 = 0x3C, scanF3 = 0x3D, scanF5 = 0x3F, scanF10 = 0x44,
                  scanF12 = 0x86, scanIns = 0x52, scanShiftF1 = 0x54, scanF11 = 0x85;
// The byte that follows a CQ sent by the loop. The buffer is recognised as a CQ by it, which is
// why some expected texts end with it.
const std::string cqMark(1, '\xFF');

class MessagesTest : public ::testing::Test {
protected:
    // Each message gets its own number as text, M1, M2 and so on, so the buffer tells which one
    // was sent. Several tests call SetUp again inside their loops to get these texts and a clean
    // keyer back.
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("messages"));
        ResetRunState();
        ResetKeyer();
        InitWindows();
        for (int n = 1; n <= cwMessageCount; ++n) station.cwMessage[n] = "M" + std::to_string(n);
    }
    // station outlives the test, so its messages are dropped by swapping in an empty object.
    void TearDown() override {
        ResetKeyer();
        StationSetup empty;
        std::swap(station, empty);
    }
};

TEST_F(MessagesTest, AppendingStartsTheDelayOnlyOnAnEmptyBufferAndCutsAt255) {
    keyer.startDelay = 7;
    AppendToSendBuffer("AB");
    // The buffer was empty, so the delay of 7 starts over at -1. Below, "AB" is still waiting and
    // the delay of 3 stays: more text must not hold up a keyer already running.
    EXPECT_EQ(keyer.startDelay, -1);
    keyer.startDelay = 3;
    AppendToSendBuffer("CD");
    EXPECT_EQ(keyer.startDelay, 3);
    EXPECT_EQ(keyer.sendBuffer, "ABCD");
    EXPECT_FALSE(KeyerIdle());
    AppendToSendBuffer(std::string(300, 'E'));
    // ABCD and 300 times E would be 304 characters; the first 251 E fit and the rest is cut from
    // the end. Text already waiting is not pushed out.
    EXPECT_EQ(keyer.sendBuffer.size(), 255u);
    EXPECT_EQ(keyer.sendBuffer.substr(0, 5), "ABCDE");
    // A full buffer takes nothing more, so the last character is still an E.
    AppendToSendBuffer("F");
    EXPECT_EQ(keyer.sendBuffer.size(), 255u);
    EXPECT_EQ(keyer.sendBuffer.back(), 'E');
}

// The keyer's state before one SendMessage, then the buffer and the hold of the loop it must
// leave.
struct MessageCase {
    const char* name;
    uint8_t scan;
    bool cqLoop, cqPaused, isDupe;
    std::string before;
    std::string after;
    bool pausedAfter;
};

TEST_F(MessagesTest, MessageKeysAppendTheirTexts) {
    // The rows differ in three ways. Messages from 3 on get a blank behind them, though Ins sends
    // message 10 without one. The marker is added to F1 only while the loop is on. Text waiting is
    // kept and appended to, unless it is a CQ of the running loop, which is dropped first.
    const MessageCase cases[] = {
        {"F1, loop off: no marker", scanF1, false, false, false, "", "M1", false},
        {"F1, loop held: released, marker", scanF1, true, true, false, "", "M1" + cqMark, false},
        {"F2 without a blank", scanF2, false, false, false, "", "M2", false},
        {"F3 with a blank", scanF3, false, false, false, "", "M3 ", false},
        {"F10 with a blank", scanF10, false, false, false, "", "M10 ", false},
        {"F12 with a blank", scanF12, false, false, false, "", "M12 ", false},
        {"Ins sends the exchange", scanIns, false, false, false, "", "M10", false},
        {"Ins on a duplicate sends message 9", scanIns, false, false, true, "", "M9", false},
        {"appended behind what is sent", scanF2, false, false, false, "ABC", "ABCM2", false},
        {"F2 aborts a CQ being sent and holds the loop", scanF2, true, false, false,
         "M1" + cqMark, "M2", true},
        {"F1 restarts a CQ", scanF1, true, false, false, "M1" + cqMark, "M1" + cqMark, false},
        {"no message key: nothing", scanShiftF1, true, false, false, "ABC", "ABC", false},
        {"F11 is no message key", scanF11, false, false, false, "", "", false},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        keyer.cqLoop = c.cqLoop;
        keyer.cqPaused = c.cqPaused;
        keyer.cqLoopTicks = 40;
        keyer.isDupe = c.isDupe;
        keyer.sendBuffer = c.before;
        SendMessage(c.scan);
        EXPECT_EQ(keyer.sendBuffer, c.after);
        EXPECT_EQ(keyer.cqPaused, c.pausedAfter);
    }
}

TEST_F(MessagesTest, F1ReleasingTheLoopSetsTheTimerNearThePause) {
    keyer.cqLoop = true;
    keyer.cqPaused = true;
    keyer.cqLoopTicks = 40;
    SendMessage(scanF1);
    // Five below the pause: 40 - 5 = 35.
    EXPECT_EQ(keyer.cqTimer, 35);
    // The CQ of the first F1 is removed, so the second one finds an empty buffer and does not
    // count as a restart.
    keyer.sendBuffer.clear();
    // A value far from 35, so a timer set by mistake would show.
    keyer.cqTimer = 2;
    keyer.cqLoop = false;
    keyer.cqPaused = false;
    SendMessage(scanF1);
    EXPECT_EQ(keyer.cqTimer, 2) << "not held: the timer is left alone";
}

TEST_F(MessagesTest, MessageKeysClearTheEchoAndStartTheDelay) {
    keyer.sentEcho = "OK1ABC";
    keyer.startDelay = 9;
    SendMessage(scanF2);
    EXPECT_EQ(keyer.sentEcho, "");
    EXPECT_EQ(keyer.startDelay, -1);
    keyer.startDelay = 9;
    // The first F2 left "M2" in the buffer, so this one appends to waiting text and the delay of 9
    // must survive.
    SendMessage(scanF2);
    EXPECT_EQ(keyer.startDelay, 9) << "text was waiting already";
}

// Three keys on the same field: F3 leaves the collected corrections alone, F5 drops them, and Ins
// drops them and also marks the exchange as sent. The text is filled in again before Ins, as F5
// has just emptied it.
TEST_F(MessagesTest, InsAndF5StartTheCorrections) {
    keyer.correctionText = "AB";
    SendMessage(scanF3);
    EXPECT_EQ(keyer.correctionText, "AB");
    SendMessage(scanF5);
    EXPECT_EQ(keyer.correctionText, "");
    EXPECT_FALSE(keyer.exchangeSent);
    keyer.correctionText = "CD";
    SendMessage(scanIns);
    EXPECT_EQ(keyer.correctionText, "");
    EXPECT_TRUE(keyer.exchangeSent);
    EXPECT_TRUE(keyer.collectCorrections);
}

// sentEcho is what has gone out so far; together with the two flags it decides whether the
// corrected call has to be sent once more.
struct FinishCase {
    const char* name;
    bool tuArmed, callEdited;
    std::string sentEcho;
    std::string before;
    std::string after;
};

TEST_F(MessagesTest, FinishExchangeSendsTheTuMessageAndClearsTheFlow) {
    // The call is OK1ABC in all rows. An echo of OK1AB lacks the C, so the waiting ABC is dropped
    // for the call and message 3, giving OK1ABCM3. The echo OK1ABC5NN already has the whole call,
    // so M3 is just appended to ABC. An empty echo counts as not sent.
    const FinishCase cases[] = {
        {"completed with Enter: nothing sent", false, true, "OK1AB", "ABC", "ABC"},
        {"with +, no correction: appended", true, false, "OK1AB", "ABC", "ABCM3"},
        {"with +, corrected: the call first, the queue dropped", true, true, "OK1AB", "ABC", "OK1ABCM3"},
        {"with +, corrected, the call went out whole", true, true, "OK1ABC5NN", "ABC", "ABCM3"},
        {"with +, corrected, nothing keyed yet", true, true, "", "", "OK1ABCM3"},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        keyer.tuArmed = c.tuArmed;
        keyer.callEdited = c.callEdited;
        // The flags are set in all rows, even where nothing is sent, to show that the flow is
        // cleared on each way out.
        keyer.exchangeSent = true;
        keyer.isDupe = true;
        keyer.collectCorrections = true;
        keyer.correctionText = "C";
        keyer.sentEcho = c.sentEcho;
        keyer.sendBuffer = c.before;
        FinishExchange("OK1ABC");
        EXPECT_EQ(keyer.sendBuffer, c.after);
        EXPECT_FALSE(keyer.tuArmed);
        EXPECT_FALSE(keyer.callEdited);
        EXPECT_FALSE(keyer.exchangeSent);
        EXPECT_FALSE(keyer.isDupe);
        EXPECT_EQ(keyer.sentEcho, "");
        EXPECT_TRUE(keyer.collectCorrections) << "corrections go on into the next call";
        EXPECT_EQ(keyer.correctionText, "C");
    }
}

TEST_F(MessagesTest, DupeMessageReplacesWhatIsSentAndLeavesAnIdleKeyerAlone) {
    struct Case {
        const char* sending;
        std::string message9;
        bool wasSending;
        std::string after;
    };
    // Two blanks go before the message and count towards the limit: 2 + 253 = 255, so 47 of the
    // 300 Q are cut.
    const Case cases[] = {
        {"CQ TEST OK1XYZ", "SRI QSO B4 ", true, "  SRI QSO B4 "},
        {"", "SRI QSO B4 ", false, ""},
        {"5NN", std::string(300, 'Q'), true, "  " + std::string(253, 'Q')},
    };
    for (const Case& c : cases) {
        keyer.sendBuffer = c.sending;
        // The keyer is not reset between the rows, so the fields a stop changes are given known
        // values that differ from the result of a stop.
        keyer.elementIndex = 3;
        keyer.elementTick = 5;
        keyer.cqPaused = false;
        EXPECT_EQ(SendDupeMessage(c.message9), c.wasSending) << c.sending;
        EXPECT_EQ(keyer.sendBuffer, c.after) << c.sending;
        EXPECT_EQ(keyer.elementIndex, c.wasSending ? 0 : 3) << "the element under way stopped";
        EXPECT_EQ(keyer.elementTick, c.wasSending ? 0 : 5);
        // With nothing being sent there is nothing to stop, and the loop is left as it was.
        EXPECT_EQ(keyer.cqPaused, c.wasSending) << "a stop holds the CQ loop";
    }
}

TEST_F(MessagesTest, EveryMessageKeyAppendsItsMessage) {
    for (uint8_t scan = scanF1; scan <= scanF10; ++scan) {
        // The scan code gives the number: 0x3B is message 1, and 0x44 - 0x3B + 1 = 10.
        int n = scan - scanF1 + 1;
        SCOPED_TRACE(n);
        ResetKeyer();
        SendMessage(scan);
        EXPECT_EQ(keyer.sendBuffer, "M" + std::to_string(n) + (n >= 3 ? " " : ""));
    }
}

// The whole exchange flow: Ins queues the exchange, the call keyed as typed so far, the
// corrections keyed by the "#", and completion with "+" through FinishExchange.
TEST_F(MessagesTest, TheExchangeFlowFromInsToFinishExchange) {
    // correctAfterSteps places the correction: 5 is inside the first dash of the O, long before
    // the # characters, and 2000 is later than the end of the whole text.
    struct Case {
        const char* name;
        int correctAfterSteps;  // -1: no correction
        bool armed;
        std::string bufferAfter;
    };
    const Case cases[] = {
        {"the correction reached the #: the TU message follows", 5, true, "M3"},
        {"corrected after the # went out: the call goes first", 2000, true, "OK1ABCM3"},
        {"no correction", -1, true, "M3"},
        {"completed with Enter: nothing", 5, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The call as noted, then four # that each can take one typed correction. Set after SetUp,
        // which has put M10 back.
        station.cwMessage[10] = "%1####";
        station.cwMessage[3] = "M3";
        NoteContact("OK1AB", "599", "   1");
        SendMessage(scanIns);
        // The loop below makes keyer steps without slow ticks, so the start delay would stay at -1
        // and nothing would be sent.
        keyer.startDelay = 1;
        for (int step = 0; step < 3000 && !keyer.sendBuffer.empty(); ++step) {
            if (step == c.correctAfterSteps) {
                // Typing needs both calls: the character goes to the corrections that the # will
                // key, and the contact's call is brought up to date.
                NoteCallCharacter('C');
                NoteContactCall("OK1ABC");
            }
            KeyerStep();
        }
        // The loop stops as soon as the buffer is empty, which is before step 2000, so the late
        // correction is made here, with no # left to key it.
        if (c.correctAfterSteps >= 2000) {
            NoteCallCharacter('C');
            NoteContactCall("OK1ABC");
        }
        // The early C was keyed by a # and stands in the echo. FinishExchange then finds the whole
        // call there and sends M3 alone; with the late C it finds OK1AB and sends the call first.
        EXPECT_EQ(keyer.sentEcho, c.correctAfterSteps == 5 ? "OK1ABC" : "OK1AB");
        if (c.armed) ArmTu();
        FinishExchange(c.correctAfterSteps >= 0 ? "OK1ABC" : "OK1AB");
        EXPECT_EQ(keyer.sendBuffer, c.bufferAfter);
        EXPECT_FALSE(keyer.exchangeSent);
        EXPECT_FALSE(keyer.tuArmed);
    }
}

// Had the arming survived, the buffer would hold M3, as in the flow above.
TEST_F(MessagesTest, DisarmingTuLeavesTheNextContactWithoutIt) {
    ArmTu();
    DisarmTu();
    FinishExchange("OK1ABC");
    EXPECT_EQ(keyer.sendBuffer, "");
}

// The key pressed, the entry typed at the prompt, and the message that must then hold the stored
// text.
struct EditCase {
    const char* name;
    uint8_t scan;
    std::string typed;  // then Enter
    int message;
    std::string stored;
};

TEST_F(MessagesTest, TheMessageEditorStoresTheNewText) {
    // The numbers follow from the scan codes: 0x54 is message 1 and 0x5D is message 10. For
    // message 10 the typed # are taken out first and four are put in, so %1##+ becomes %1+ and
    // then %1####+. Without %1 they go behind the first character, so TEST# becomes T####EST.
    const EditCase cases[] = {
        {"Shift-F1", 0x54, "cq test", 1, "CQ TEST"},
        {"Shift-F10 puts #### after %1", 0x5D, "-%1+%4", 10, "-%1####+%4"},
        {"Shift-F10 without %1: after the first character", 0x5D, "TEST#", 10, "T####EST"},
        {"Shift-F10 drops typed #", 0x5D, "%1##+", 10, "%1####+"},
        {"Shift-F12", 0x88, "QRZ", 12, "QRZ"},
        {"an empty entry keeps the message", 0x55, "", 2, "M2"},
        {"cut to 35", 0x56, std::string(40, 'A'), 3, std::string(35, 'A')},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PushKeys(c.typed + "\r");
        EditMessage(c.scan);
        EXPECT_EQ(station.cwMessage[c.message], c.stored);
        // Checked after each row, since a window left open would put the next editor in a wrong
        // place.
        EXPECT_EQ(OpenWindowCount(), 0) << "both windows closed";
    }
    SetUp();
    // Text has been typed when Esc comes, so this shows that Esc throws the entry away; the empty
    // entry in the table is a different way to keep a message.
    PushKeys("NEW\x1b");
    EditMessage(0x54);
    EXPECT_EQ(station.cwMessage[1], "M1") << "Esc keeps the message";
}

TEST_F(MessagesTest, TheEditorShowsTheMacroHelpAndTheMessage) {
    station.cwMessage[12] = "OLD TEXT";
    std::vector<std::string> rows;
    // The action runs when the editor reads its input, while both windows are on the screen; after
    // the call they are gone.
    PushAction([&] {
        for (int row = 12; row <= 24; ++row) rows.push_back(ScreenRow(row));
    });
    // A bare Enter ends the editor and leaves the message as it is.
    PushKeys("\r");
    EditMessage(0x88);
    ASSERT_EQ(rows.size(), 13u);
    // rows[0] is screen row 12, so rows[n] is row 12 + n. substr counts from 0: position 53 is
    // column 54.
    EXPECT_NE(rows[0].find(" MACRO HELP "), std::string::npos);
    EXPECT_EQ(rows[1].substr(53, 19), " %1#### =  HIS CALL");
    EXPECT_EQ(rows[7].substr(53, 18), "  -   =  accel OFF");
    EXPECT_NE(rows[9].find(" CW BUFFER F12 "), std::string::npos);
    EXPECT_EQ(rows[10].substr(9, 30), " Present F12 text - OLD TEXT  ");
    EXPECT_EQ(rows[11].substr(9, 17), " New F12 text -  ");
}

TEST_F(MessagesTest, KeyboardCwSendsWhatIsTyped) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::string buffer;
    };
    station.district = "PRA";
    // Keyboard sending differs from the message keys: F3 and F9 add no blank here, and F2, F5 and
    // Ins build their text from the contact and the district. The call has a blank in it on
    // purpose: F5 takes it out, Ins leaves it.
    const Case cases[] = {
        {"letters", {'C', 'q', ' ', '/', '?', '='}, "CQ /?="},
        {"F1, F3 and F9 without a blank", {keyF1, keyF3, keyF9}, "M1M3M9"},
        {"F2: the report and the district", {keyF2}, "5NN PRA "},
        {"F5: the call without blanks", {keyF5}, "OK1ABC"},
        {"Ins: the exchange, the call as it stands", {keyIns}, "+OK1 ABC 5NN -PRA "},
        {"keys that send nothing", {keyF10, keyF12, keyCtrlF1, '!', keyEnter}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        station.district = "PRA";
        NoteContact("OK1 ABC", "599", "   1");
        std::string seen;
        for (uint16_t key : c.keys) PushKey(key);
        // Queued behind the keys and before Alt-K, so the buffer is read when all the keys are
        // handled and the window is still open.
        PushAction([&] { seen = keyer.sendBuffer; });
        PushKey(keyAltK);
        KeyboardCw();
        EXPECT_EQ(seen, c.buffer);
        EXPECT_EQ(OpenWindowCount(), 0);
    }
}

TEST_F(MessagesTest, KeyboardCwEscStopsSendingThenLeaves) {
    std::string box;
    uint8_t attr = 0;
    PushAction([&] {
        box = ScreenText(23, 21, 19);
        attr = ScreenAttr(26, 21);
    });
    // The script makes Esc come twice. The first finds CQ in the buffer and empties it, the second
    // finds nothing to stop and closes the window.
    PushKeys("CQ");
    PushAction([&] { EXPECT_EQ(keyer.sendBuffer, "CQ"); });
    PushKey(keyEsc);
    PushAction([&] {
        EXPECT_EQ(keyer.sendBuffer, "");
        EXPECT_EQ(OpenWindowCount(), 1) << "still in the window";
    });
    PushKey(keyEsc);
    PushKey('E');  // not read: the window is left
    KeyboardCw();
    EXPECT_EQ(box.substr(0, 1), "\xBA") << "the box's left edge at column 23";
    EXPECT_NE(box.find("CW = KEYBOARD"), std::string::npos);
    EXPECT_EQ(attr, 0x8B);
    // The E is the one item left, so the second Esc ended the reading of keys.
    EXPECT_EQ(PendingScriptItems(), 1u);
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(MessagesTest, KeyboardCwSpeedKeysChangeTheSpeedWithoutDisplay) {
    // The row is kept for comparison: the speed must change without anything being written there.
    std::string panel = ScreenRow(6);
    PushKey(keyCtrlRight);
    // Without the pause the second speed key would be dropped as typed ahead.
    PushPause();  // a speed key drops the keys typed ahead
    PushKey(keyCtrlPgUp);
    PushPause();
    PushKey(keyAltX);
    KeyboardCw();
    // From the 22 of a reset keyer, the two keys together add 12.
    EXPECT_EQ(keyer.speed, 34);
    EXPECT_EQ(ScreenRow(6), panel);
}

}  // namespace

namespace {

// What the key line keys from now on, read back as text: the keyer's own ticks run and the
// marks and gaps are read against the dot (a dash is over two dots, a gap of over two
// dots ends a letter, of over five a word).
bool lineDown = false;
void LineDown() { lineDown = true; }
void LineUp() { lineDown = false; }

// An entry is the character followed by its elements, so entry + 1 is the pattern to compare. An
// unknown pattern gives an asterisk, which makes a wrongly keyed letter fail the text comparison
// and not vanish from it.
char LetterOf(const std::string& elements) {
    static const char* const table[] = {
        "A.-",    "B-...",  "C-.-.",  "D-..",   "E.",     "F..-.",  "G--.",   "H....",
        "I..",    "J.---",  "K-.-",   "L.-..",  "M--",    "N-.",    "O---",   "P.--.",
        "Q--.-",  "R.-.",   "S...",   "T-",     "U..-",   "V...-",  "W.--",   "X-..-",
        "Y-.--",  "Z--..",  "0-----", "1.----", "2..---", "3...--", "4....-", "5.....",
        "6-....", "7--...", "8---..", "9----.", "/-..-.",
    };
    for (const char* entry : table)
        if (elements == entry + 1) return entry[0];
    return '*';
}

// The count stays at -1 when no mark was seen in the ticks watched.
struct Keyed {
    std::string text;
    int ticksToFirstMark = -1;
};

// Runs the keyer for the given number of ticks and decodes the key line. It replaces the keyer's
// line hooks and leaves its own in place. The ticks must be enough for the text to finish, since
// the end is read as a gap.
Keyed KeyedFromNow(int ticks) {
    keyer.lineOps = LineOps{LineDown, LineUp, nullptr, nullptr, nullptr};
    lineDown = false;
    Keyed keyed;
    std::string elements;
    int run = 0;
    bool level = false;
    // Judges the run that has just ended: level tells whether it was a mark or a gap. With a dot
    // of 11 ticks the limits are 22 and 55, so a dash of 33 is told from a dot, and a gap of 33
    // between letters from a gap of 77 between words.
    auto endRun = [&] {
        const int dot = keyer.dotTicks;
        if (level) {
            elements += run > 2 * dot ? '-' : '.';
        } else if (!elements.empty() && run > 2 * dot) {
            keyed.text += LetterOf(elements);
            elements.clear();
            if (run > 5 * dot) keyed.text += ' ';
        }
    };
    for (int tick = 1; tick <= ticks; ++tick) {
        TimerTick();
        if (lineDown && keyed.ticksToFirstMark < 0) keyed.ticksToFirstMark = tick;
        if (lineDown != level) {
            endRun();
            level = lineDown;
            // The tick that brought the change belongs to the new run, so the count goes to 0 here
            // and is raised to 1 just below.
            run = 0;
        }
        ++run;
    }
    // No change of level closes the last gap, so it is given a length of six dots. That ends the
    // last letter; the blank it also adds is removed below.
    run = 6 * keyer.dotTicks;
    endRun();
    while (!keyed.text.empty() && keyed.text.back() == ' ') keyed.text.pop_back();
    return keyed;
}

}  // namespace

// "+" after a corrected call while a message is keyed: the character under way is finished,
// then the call and TU go out whole, whichever element the keyer was in.
TEST_F(MessagesTest, TheCorrectedCallAfterPlusStartsAtACharacterBoundary) {
    struct Case {
        const char* name;
        int periodsIn;   // how far into the "5" (5 dots: 10 periods) the "+" comes
        const char* keyed;  // the rest of the 5, then the call and TU
    };
    // Dots are the odd periods and gaps the even ones. At 1 the whole 5 is still to be heard; at 6
    // three dots are gone and the two left read as an I; at 10 all five are out and the call comes
    // first.
    const Case cases[] = {
        {"in the first dot", 1, "5OK2AE TU"},
        {"in the third element gap", 6, "IOK2AE TU"},
        {"in the letter gap", 10, "OK2AE TU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        station.cwMessage[3] = " TU";
        keyer.lineOps = LineOps{LineDown, LineUp, nullptr, nullptr, nullptr};
        keyer.sendBuffer = "5NN";
        // With the delay already past, keying starts at once and elementIndex can be stepped to
        // the wanted period.
        keyer.startDelay = 1;
        keyer.tickPhase = 1;
        for (int tick = 0; tick < 500 && keyer.elementIndex < c.periodsIn; ++tick) TimerTick();
        ASSERT_EQ(keyer.elementIndex, c.periodsIn);
        // The echo lacks the final E, so FinishExchange takes the way that drops the waiting NN
        // and sends the call. The blank before TU is part of message 3.
        keyer.sentEcho = "OK2A";
        keyer.exchangeSent = true;
        keyer.callEdited = true;
        keyer.tuArmed = true;
        FinishExchange("OK2AE");
        EXPECT_EQ(KeyedFromNow(11 * 200).text, c.keyed);
    }
}

// F2 while the CQ loop's message is keyed: the CQ is cut off and message 2 starts with the
// next step, as text added to a running keyer does; from an idle keyer it waits the start
// delay as always.
TEST_F(MessagesTest, F2DuringACqStartsAtOnceAfterTheAbort) {
    station.cwMessage[1] = "CQ TEST";
    station.cwMessage[2] = "5NN";
    SwitchCqLoop(20);
    SendMessage(scanF1);
    // 330 ticks get past the start delay and the C and into the Q. A character stays at the front
    // of the buffer while it is keyed, so the buffer starts with Q.
    for (int tick = 0; tick < 11 * 30; ++tick) TimerTick();
    ASSERT_TRUE(keyer.sendBuffer.starts_with("Q")) << keyer.sendBuffer;
    SendMessage(scanF2);
    Keyed keyed = KeyedFromNow(11 * 120);
    EXPECT_EQ(keyed.text, "5NN");
    // The delay was already past when the CQ was cut off, and it is not started again. The 2
    // allows for a slow tick falling before the step.
    EXPECT_LE(keyed.ticksToFirstMark, 2) << "the next keyer step, after the slow tick at most";
    EXPECT_TRUE(keyer.cqPaused);
    SendMessage(scanF2);  // idle now
    // The delay starts at -1 and takes two slow ticks, so the first mark cannot come within the
    // first eleven ticks.
    EXPECT_GT(KeyedFromNow(11 * 120).ticksToFirstMark, 11) << "an idle keyer waits the start delay";
}

// Typing a call while the CQ loop runs holds it: the CQ under way ends, no other follows.
TEST_F(MessagesTest, TypingACallHoldsTheCqLoop) {
    station.cwMessage[1] = "CQ";
    SwitchCqLoop(20);
    // No key is pressed: the loop itself loads the first CQ once its timer passes 20. The wait
    // ends with the Q at the front, just as its keying begins.
    for (int tick = 0; tick < 11 * 60 && !keyer.sendBuffer.starts_with("Q"); ++tick) TimerTick();
    ASSERT_TRUE(keyer.sendBuffer.starts_with("Q")) << "the first CQ goes out";
    EXPECT_FALSE(CqLoopHeld());
    NoteCallCharacter('S');
    EXPECT_TRUE(CqLoopHeld());
    // 300 slow ticks are many times the pause of 20, so a loop not held would have sent more CQs
    // in this time.
    EXPECT_EQ(KeyedFromNow(11 * 300).text, "Q") << "the CQ under way ends, none follows";
}
