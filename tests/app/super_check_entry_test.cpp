// Super Check Partial through the real program: the partial-check panel as calls are
// typed, with the own log's matches first, then the N+1 calls and the SCP calls that hold
// the typed text, each in its colour and a worked one in the duplicate colour; UNIQUE for
// a text nothing knows; the start without the file.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "panels/call_search.h"
#include "contest/super_check.h"

namespace {

constexpr int white = 15, lightRed = 12, unique = 13;

// A panel slot as shown: the call and its colour.
struct Slot {
    std::string call;
    int colour = 0;
    bool operator==(const Slot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Slot& slot) { return out << slot.call << "/" << slot.colour; }

// The calls on the lower panel (screen rows 19-25, columns 3, 17, 31, 45), in slot order.
std::vector<Slot> PanelSlots() {
    std::vector<Slot> slots;
    for (int column = 3; column <= 45; column += 14)
        for (int row = 19; row <= 25; ++row) {
            std::string text = Trimmed(ScreenText(column, row, 14));
            if (!text.empty()) slots.push_back({text, ScreenAttr(column, row) & 0x0F});
        }
    return slots;
}

class SuperCheckEntryTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        WriteBytes("MASTER.SCP", "# Release 2026.06.05\r\nOK1ABC\r\nOK1ABD\r\nOK1ABE\r\nOK2ABC\r\nOM1ABC\r\n"
                                 "DL1ABC\r\nW1AW\r\nOK1ABCD\r\n");
        // OM1ABC worked on 80 m, DL1ABC and OK1ABD on 20 m, the band of the last contact and
        // so of the entry line.
        WriteBytes("TEST.PAR", SetupText());
        WriteBytes("TEST.LOG", RecordBytes(MakeRecord(1, "OM1ABC", "80 ")) + RecordBytes(MakeRecord(2, "DL1ABC")) +
                                   RecordBytes(MakeRecord(3, "OK1ABD")));
    }
};

TEST_F(SuperCheckEntryTest, ThePanelShowsTheLogThenTheScpCallsThenNPlusOneInTheirColours) {
    struct Case {
        const char* typed;
        std::vector<Slot> slots;
    };
    const Case cases[] = {
        {"OK", {{"OK1ABD", white}}},  // the log's matches only, below three characters
        // the log's matches marked as ever (none repeats "1AB"), then the SCP's others
        {"1AB", {{"OM1ABC", white}, {"DL1ABC", white}, {"OK1ABD", white}, {"OK1ABC", scpPartialColour},
                 {"OK1ABCD", scpPartialColour}, {"OK1ABE", scpPartialColour}}},
        // the partial, then N+1: OK1ABD worked on this band, OM1ABC only on another
        {"OK1ABC", {{"OK1ABC", scpPartialColour}, {"OK1ABCD", scpPartialColour}, {"OK1ABD", lightRed},
                    {"OK1ABE", scpNearColour}, {"OK2ABC", scpNearColour}, {"OM1ABC", scpNearColour}}},
        {"OK?ABC", {{"OK1ABC", scpPartialColour}, {"OK1ABCD", scpPartialColour}, {"OK2ABC", scpPartialColour}}},
        {"OK?AB", {{"OK1ABC", scpPartialColour}, {"OK1ABCD", scpPartialColour}, {"OK1ABD", lightRed},
                   {"OK1ABE", scpPartialColour}, {"OK2ABC", scpPartialColour}}},
        {"QQ9", {{"UNIQUE", unique}}},
        {"W1AWX", {{"UNIQUE", unique}, {"W1AW", scpNearColour}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        std::vector<Slot> shown;
        PushKeys(c.typed);
        PushAction([&] { shown = PanelSlots(); });
        Run({"TEST"});
        EXPECT_EQ(shown, c.slots);
        TearDown();
    }
}

// Thirty calls hold K1ABC: the two N+1 calls still get their slots, after as many of the
// thirty as the panel has room for; with few holders the N+1 calls take the room left.
TEST_F(SuperCheckEntryTest, TheNPlusOneCallsKeepTheirRoomBesideManyPartialOnes) {
    struct Case {
        size_t holders;
        size_t near;
        size_t partialShown, nearShown;
    };
    const Case cases[] = {{30, 2, 26, 2}, {30, 9, 21, 7}, {3, 9, 3, 9}};
    const char* nearCalls[] = {"K2ABC", "K3ABC", "K4ABC", "K5ABC", "K6ABC", "K7ABC", "K8ABC", "K9ABC", "K0ABC"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.holders) + " holders, " + std::to_string(c.near) + " N+1");
        SetUp();
        std::string scp;
        for (size_t i = 0; i < c.holders; ++i) scp += "K1ABC" + std::string(1, char('A' + i / 26)) + char('A' + i % 26) + "\r\n";
        for (size_t i = 0; i < c.near; ++i) scp += std::string(nearCalls[i]) + "\r\n";
        WriteBytes("MASTER.SCP", scp);
        std::vector<Slot> shown;
        PushKeys("K1ABC");
        PushAction([&] { shown = PanelSlots(); });
        Run({"TEST"});
        size_t partial = 0, near = 0;
        for (const Slot& slot : shown) {
            partial += slot.colour == scpPartialColour;
            near += slot.colour == scpNearColour;
        }
        EXPECT_EQ(partial, c.partialShown);
        EXPECT_EQ(near, c.nearShown);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), (Slot{"K1ABCAA", scpPartialColour})) << "the partial calls come first";
        TearDown();
    }
}

// The history knows OK1XX: not unique, though neither the log nor the SCP holds it.
TEST_F(SuperCheckEntryTest, ACallTheHistoryKnowsIsNotUnique) {
    WriteBytes("CALLHIST.TXT", "OK1XX,BPZ\r\n");
    std::vector<Slot> known, unknown;
    PushKeys("OK1XX");
    PushAction([&] { known = PanelSlots(); });
    PushKeys("\x08\x08" "YY");
    PushAction([&] { unknown = PanelSlots(); });
    Run({"TEST"});
    EXPECT_EQ(known, std::vector<Slot>{});
    EXPECT_EQ(unknown, (std::vector<Slot>{{"UNIQUE", unique}}));
}

TEST_F(SuperCheckEntryTest, AStartSaysWhichDataFilesAreMissing) {
    struct Case {
        bool history, scp;
        const char* bar;
    };
    const Case cases[] = {
        {false, false, "NO CALLHIST.TXT, MASTER.SCP: OFF"},
        {true, false, "NO MASTER.SCP: SUPER CHECK OFF"},
        {true, true, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.history) WriteBytes("CALLHIST.TXT", "OK1XX,BPZ\r\n");
        if (!c.scp) std::remove((directory + "/MASTER.SCP").c_str());
        std::string bar;
        PushAction([&] { bar = Trimmed(ScreenText(15, 20, 40)); });
        Run({"TEST"});
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(superCheck.present, c.scp);
        TearDown();
    }
}

}  // namespace
