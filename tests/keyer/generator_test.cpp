// The Morse generator with manual ticks: step counts of the elements and gaps, the control
// characters and macros, the corrections, the CQ marker, the start delay and the idle
// steps that the tick thread may sleep through.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/ports.h"

namespace {

bool keyIsDown = false;
void RecordDown() { keyIsDown = true; }
void RecordUp() { keyIsDown = false; }

// A key run: down or up, and for how many keyer steps.
using KeyRun = std::pair<bool, int>;

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("generator"));
        ResetRunState();
        ResetKeyer();
        keyIsDown = false;
        keyer.lineOps = LineOps{RecordDown, RecordUp, nullptr, nullptr, nullptr};
    }
    void TearDown() override {
        ResetKeyer();
        StationSetup empty;
        std::swap(station, empty);
    }

    // Keys `text` from a running start (start delay over) and gives the key level after
    // each step as runs, up to the step that empties the buffer.
    static std::vector<KeyRun> KeyRuns(const std::string& text) {
        keyer.sendBuffer = text;
        keyer.startDelay = 1;
        keyer.elementIndex = 0;
        keyer.elementTick = 0;
        keyIsDown = false;
        std::vector<KeyRun> runs;
        for (int step = 0; step < 20000 && !keyer.sendBuffer.empty(); ++step) {
            KeyerStep();
            if (runs.empty() || runs.back().first != keyIsDown)
                runs.emplace_back(keyIsDown, 1);
            else
                ++runs.back().second;
        }
        return runs;
    }
    // The runs without the last key-up run (whose end is only the buffer running dry).
    static std::vector<KeyRun> Keyed(const std::string& text) {
        std::vector<KeyRun> runs = KeyRuns(text);
        if (!runs.empty() && !runs.back().first) runs.pop_back();
        return runs;
    }
};

constexpr bool down = true, up = false;

TEST_F(GeneratorTest, StepCountsAtTheStartValues) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<KeyRun> runs;
    };
    const Case cases[] = {
        {"E, space, E: the word gap is 7 dots", "E E", {{down, 11}, {up, 76}, {down, 11}}},
        {"EI: letter gap 3 dots, element gap 1", "EI", {{down, 11}, {up, 33}, {down, 11}, {up, 11}, {down, 11}}},
        {"a dash", "T", {{down, 33}}},
        {"A: dot, element gap, dash", "A", {{down, 11}, {up, 11}, {down, 33}}},
        {"two letters", "TT", {{down, 33}, {up, 33}, {down, 33}}},
        {"lower case is keyed", "e", {{down, 11}}},
        {"/ is -..-.", "/",
         {{down, 33}, {up, 11}, {down, 11}, {up, 11}, {down, 11}, {up, 11}, {down, 33}, {up, 11}, {down, 11}}},
        {"a control character takes no time", "E\xFF" "E", {{down, 11}, {up, 33}, {down, 11}}},
        {"a character outside the set takes no time", "E!E", {{down, 11}, {up, 33}, {down, 11}}},
        {"%9 keys nothing, no time", "E%9E", {{down, 11}, {up, 33}, {down, 11}}},
        {"# without corrections, no time", "E#E", {{down, 11}, {up, 33}, {down, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(Keyed(c.text), c.runs);
    }
}

TEST_F(GeneratorTest, TheLastStepsOfABufferAndALoneMacroSign) {
    // E: down in step 1, up in step 12, the letter gap's 33 ticks end in step 45, which
    // empties the buffer: 34 steps up.
    std::vector<KeyRun> runs = KeyRuns("E");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], KeyRun(up, 34));
    runs = KeyRuns("E%");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], KeyRun(up, 34)) << "a lone % at the end takes no step";
}

TEST_F(GeneratorTest, PlusAndMinusChangeTheSpeedFromTheNextLetter) {
    keyer.qrq = 22;  // "+" keys at 44 WPM: dot 5, letter gap 16
    EXPECT_EQ(Keyed("E+EE-E"),
              (std::vector<KeyRun>{{down, 11}, {up, 33}, {down, 5}, {up, 16}, {down, 5}, {up, 16}, {down, 11}}));
    EXPECT_EQ(keyer.dotTicks, 11) << "back at the normal speed";
}

TEST_F(GeneratorTest, OnlyLettersDigitsAndSlashGoToTheEcho) {
    keyer.sentEcho = "X";
    KeyRuns("aB/9 ?+");
    EXPECT_EQ(keyer.sentEcho, "XB/9");
}

struct MacroCase {
    const char* name;
    std::string text;
    std::string call, rst, number;
    bool abbreviations;
    std::string after;  // the buffer after the first step: the macro's text under way
};

TEST_F(GeneratorTest, MacrosExpandFromTheContactWhenTheyReachTheFront) {
    const MacroCase cases[] = {
        {"%1 the call", "%1 5NN", "OK1ABC", "599", "   7", true, "OK1ABC 5NN"},
        {"%2 cut", "%2", "", "599", "", true, "5NN"},
        {"%2 without abbreviations", "%2", "", "599", "", false, "599"},
        {"%3 number 7", "%3", "", "", "   7", true, " TT7"},
        {"%3 number 7 without abbreviations", "%3", "", "", "   7", false, " TT7"},
        {"%3 number 109", "%3", "", "", " 109", true, " 1TN"},
        {"%3 number 1090", "%3", "", "", "1090", true, "1TNT"},
        {"%3 number 1090 without abbreviations", "%3", "", "", "1090", false, "1090"},
        {"%9 nothing", "%9E", "OK1ABC", "599", "   7", true, "E"},
        {"%A nothing", "%AE", "OK1ABC", "599", "   7", true, "E"},
        {"a lone %", "%", "OK1ABC", "599", "   7", true, ""},
    };
    for (const MacroCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        NoteContact(c.call, c.rst, c.number);
        keyer.abbreviations = c.abbreviations;
        keyer.sendBuffer = c.text;
        keyer.startDelay = 1;
        KeyerStep();
        EXPECT_EQ(keyer.sendBuffer, c.after);
        EXPECT_EQ(keyIsDown, !c.after.empty() && c.after[0] != ' ') << "the macro takes no time";
    }
}

TEST_F(GeneratorTest, TheCallIsTakenAsTypedWhenTheMacroIsReached) {
    NoteContact("OK1A", "599", "  12");
    keyer.sendBuffer = "E%1";
    keyer.startDelay = 1;
    KeyerStep();
    NoteContactCall("OK1ABC");  // typed on while the E goes out
    for (int step = 0; step < 200 && keyer.sendBuffer.starts_with("E"); ++step) KeyerStep();
    EXPECT_EQ(keyer.sendBuffer, "OK1ABC");
}

TEST_F(GeneratorTest, TheGreetingFollowsTheTimeOfDay) {
    struct Case {
        int hour, minute;
        const char* greeting;
    } cases[] = {{0, 0, "GE"},   {0, 1, "GM"},   {11, 59, "GM"}, {12, 0, "GA"},
                 {18, 59, "GA"}, {19, 0, "GE"},  {23, 59, "GE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greeting + std::to_string(c.hour * 100 + c.minute));
        EXPECT_EQ(GreetingText(c.hour, c.minute), c.greeting);
        UseFakeClock(EpochMicros(2026, 5, 9, c.hour, c.minute, 30));
        keyer.sendBuffer = "%4";
        keyer.startDelay = 1;
        KeyerStep();
        EXPECT_EQ(keyer.sendBuffer, c.greeting);
    }
}

TEST_F(GeneratorTest, CutHelpersKeepFourCharacters) {
    EXPECT_EQ(CutNumbers("59999", true), "5NNN");
    EXPECT_EQ(CutNumbers("1090", false), "1090");
    EXPECT_EQ(CutZeros("   7"), " TT7");
    EXPECT_EQ(CutZeros("    "), " TT ") << "the 1st and 4th stay";
    EXPECT_EQ(CutZeros("12"), "12");
}

TEST_F(GeneratorTest, EachHashKeysTheCorrectionsCollectedSinceTheLastOne) {
    SendMessage(0x52);  // Ins: corrections are collected from here on
    keyer.sendBuffer = "##E";
    keyer.startDelay = 1;
    NoteCallCharacter('A');
    NoteCallCharacter('B');
    KeyerStep();
    EXPECT_EQ(keyer.sendBuffer, "AB#E");
    EXPECT_EQ(keyer.correctionText, "");
    NoteCallCharacter('C');  // typed while A and B go out
    for (int step = 0; step < 500 && keyer.sendBuffer.find('#') != std::string::npos; ++step)
        KeyerStep();
    EXPECT_EQ(keyer.sendBuffer, "CE");
    for (char c : std::string("DEFGH")) NoteCallCharacter(c);
    EXPECT_EQ(keyer.correctionText, "DEFG") << "a fifth correction is not kept";
}

TEST_F(GeneratorTest, TheCqMarkerRestartsTheCqTimerWhenItIsReached) {
    keyer.cqTimer = 20;
    keyer.sendBuffer = "\xFF";
    keyer.startDelay = 1;
    KeyerStep();
    EXPECT_EQ(keyer.cqTimer, 0);
    EXPECT_TRUE(keyer.sendBuffer.empty());
}

// The CQ loop through its states: running repeats message 1 with the pause between; a
// message key holds it and aborts the CQ; F1 releases it at once.
TEST_F(GeneratorTest, TheCqLoopRepeatsHoldsAndRestarts) {
    station.cwMessage[1] = "E";
    station.cwMessage[2] = "T";
    EXPECT_TRUE(SwitchCqLoop(37));
    EXPECT_EQ(keyer.cqTimer, 32);
    int slowTicks = 0, loads = 0;
    std::vector<int> loadedAt;
    for (int tick = 1; tick <= 11 * 200; ++tick) {
        bool empty = keyer.sendBuffer.empty();
        TimerTick();
        if (keyer.tickPhase == 0) ++slowTicks;
        if (empty && !keyer.sendBuffer.empty()) {
            ++loads;
            loadedAt.push_back(slowTicks);
        }
    }
    ASSERT_GE(loads, 3);
    EXPECT_EQ(loadedAt[0], 6) << "the first CQ about six slow ticks after the switch";
    // Between loads: the CQ's own slow ticks, then cqLoopTicks + 1 from the marker.
    int gap = loadedAt[2] - loadedAt[1];
    EXPECT_EQ(loadedAt[1] - loadedAt[0], gap) << "the loop keeps its rhythm";
    EXPECT_GT(gap, 38);
    // F2 while the CQ is queued: it is aborted, the loop held, message 2 sent.
    keyer.sendBuffer = std::string("E") + cqMarker;
    SendMessage(0x3C);
    EXPECT_EQ(keyer.sendBuffer, "T");
    EXPECT_TRUE(keyer.cqPaused);
    for (int tick = 0; tick < 11 * 100; ++tick) TimerTick();
    EXPECT_TRUE(keyer.sendBuffer.empty()) << "held: no reload";
    SendMessage(0x3B);
    EXPECT_FALSE(keyer.cqPaused);
    EXPECT_EQ(keyer.sendBuffer, std::string("E") + cqMarker);
    EXPECT_FALSE(SwitchCqLoop(37)) << "the switch turns it off again";
}

// Text put into an empty buffer right after a slow tick waits for the second slow tick that
// finds it there; its key goes down in the keyer step after that one.
TEST_F(GeneratorTest, TheStartDelayWaitsForTwoSlowTicks) {
    for (int tick = 0; tick < 11; ++tick) TimerTick();
    ASSERT_EQ(keyer.tickPhase, 0);
    AppendToSendBuffer("E");
    int firstDown = 0;
    for (int tick = 1; tick <= 40 && !firstDown; ++tick) {
        TimerTick();
        if (keyIsDown) firstDown = tick;
    }
    EXPECT_EQ(firstDown, 23);
    // Appended while sending: no pause beyond the letter gap.
    EXPECT_EQ(Keyed("E"), (std::vector<KeyRun>{{down, 11}}));
    keyer.sendBuffer = "E";
    std::vector<KeyRun> runs;
    for (int step = 0; step < 60; ++step) {
        if (step == 5) AppendToSendBuffer("E");
        KeyerStep();
        if (runs.empty() || runs.back().first != keyIsDown)
            runs.emplace_back(keyIsDown, 1);
        else
            ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[1], KeyRun(up, 33));
}

// The state at each slow tick: what the rest of the program can see of the keyer.
struct Seen {
    std::string buffer;
    int32_t startDelay, cqTimer;
    uint8_t image;  // DTR is the key line
    bool operator==(const Seen&) const = default;
};

Seen SeenNow(uint16_t portRegister) {
    return {keyer.sendBuffer, keyer.startDelay, keyer.cqTimer, PortRegisterImage(portRegister)};
}

// The tick thread may sleep through the ticks KeyerTicksLeftOut names, idle or sending: at
// every tick the sleeping run wakes for, and at every slow tick, it stands exactly where the
// run of every tick stands, and its key line changed on the same ticks. The foreground's
// changes (text typed ahead, "+" and "-", a speed key, Esc, the CQ loop) wake it, as they
// wake the tick thread.
TEST_F(GeneratorTest, SleepingThroughTicksChangesNothingThatCanBeSeen) {
    constexpr uint16_t com1 = 0x3F8 + 4;
    using Action = std::pair<int, void (*)()>;  // before this tick, this foreground change
    struct Scenario {
        const char* name;
        uint8_t speed, qrq;
        std::vector<Action> actions;
    };
    const Scenario scenarios[] = {
        {"idle, a short text, then the CQ loop", 22, 0,
         {{11 * 10 + 3, [] { AppendToSendBuffer("E E"); }},
          {11 * 60 + 7, [] { SwitchCqLoop(20); }}}},
        {"a message at 10 WPM with text typed ahead", 10, 0,
         {{5, [] { AppendToSendBuffer("PARIS PARIS"); }},
          {11 * 40 + 4, [] { AppendToSendBuffer(" OK1ABC"); }}}},
        {"+ and - at 40 WPM, a speed key half way", 40, 16,
         {{2, [] { AppendToSendBuffer("CQ +TEST- OK1XYZ"); }},
          {11 * 30 + 9, [] { SpeedKey(0x73); }}}},
        {"Esc in the middle of a dash, then F2", 26, 0,
         {{3, [] { AppendToSendBuffer("TTTTTT"); }},
          {11 * 25 + 6, [] { StopSending(); }},
          {11 * 25 + 8, [] { SendMessage(0x3C); }}}},
    };
    struct Run {
        std::vector<std::pair<int, Seen>> woken;  // the ticks this run ran, and what it saw
        std::vector<std::pair<int, uint8_t>> changes;  // the key line's register image
        int ran = 0;
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        auto run = [&](bool sleep) {
            SetUp();
            SetPortTables(1, 0);
            station.cwMessage[1] = "TEST";
            station.cwMessage[2] = "5NN";
            ApplyKeyerSettings({scenario.speed, scenario.qrq, true, true, 500, 1.0, 600, false, 0});
            SeedPortRegisterImage(com1, 0x02);  // RTS up: the first idle step lowers it
            UseComPort(com1);
            Run result;
            int ahead = 0, skipped = 0;
            uint8_t image = PortRegisterImage(com1);
            for (int tick = 1; tick <= 11 * 200; ++tick) {
                for (const Action& action : scenario.actions)
                    if (action.first == tick) {
                        action.second();
                        ahead = 0;  // the change wakes the thread
                    }
                if (sleep && ahead > 0) {
                    --ahead;
                    ++skipped;
                    continue;
                }
                ahead = KeyerTick(skipped);
                skipped = 0;
                ++result.ran;
                if (!sleep) ahead = 0;
                result.woken.emplace_back(tick, SeenNow(com1));
                if (PortRegisterImage(com1) != image) {
                    image = PortRegisterImage(com1);
                    result.changes.emplace_back(tick, image);
                }
            }
            return result;
        };
        Run every = run(false);
        Run sleeping = run(true);
        EXPECT_EQ(sleeping.changes, every.changes);
        EXPECT_GT(every.changes.size(), 4u);
        for (const auto& [tick, seen] : sleeping.woken) {
            ASSERT_LE(tick, static_cast<int>(every.woken.size()));
            EXPECT_EQ(seen, every.woken[static_cast<size_t>(tick - 1)].second) << "tick " << tick;
        }
        // Woken for the changes, the clock's slow ticks and little else.
        EXPECT_LT(sleeping.ran, every.ran / 3);
    }
}

TEST_F(GeneratorTest, IdleStepsAreLeftOutOnlyWhileNothingCanHappen) {
    SetPortTables(1, 0);
    SeedPortRegisterImage(0x3FC, 0x02);
    UseComPort(0x3FC);
    keyer.tickPhase = 3;
    EXPECT_EQ(KeyerTicksLeftOut(), 0) << "a new port: the next step idles its lines";
    TimerTick();
    EXPECT_EQ(KeyerTicksLeftOut(), 0) << "that step lowered RTS";
    TimerTick();
    EXPECT_EQ(KeyerTicksLeftOut(), 5) << "at rest: the steps up to the slow tick";
    AppendToSendBuffer("E");
    EXPECT_EQ(KeyerTicksLeftOut(), 5) << "the start delay: nothing keys before the slow tick";
    keyer.startDelay = 1;
    EXPECT_EQ(KeyerTicksLeftOut(), 0) << "sending";
    keyer.tickPhase = 10;
    keyer.startDelay = -1;
    EXPECT_EQ(KeyerTicksLeftOut(), 0) << "the next tick is the slow tick itself";
}

}  // namespace
