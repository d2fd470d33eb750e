// The key line: the serial and parallel register bits of each line operation, the port
// choice at start-up and by command, the keyer's stop, the release, and the sidetone.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "platform/headless.h"
#include "platform/ports.h"

namespace {

// Key line functions take the register address, not the port's base: the modem control register
// lies at base + 4 and the parallel control register at base + 2. COM1 is therefore 0x3F8 + 4 =
// 0x3FC, the value kept in keyer.portRegister.
constexpr uint16_t com1 = 0x3F8 + 4, com2 = 0x2F8 + 4, com3 = 0x3E8 + 4, com4 = 0x2E8 + 4;
constexpr uint16_t lpt1 = 0x378 + 2, lpt3 = 0x3BC + 2;

// The keyer, the port tables and the register images are shared by the whole program, so set-up
// rebuilds them and a test can seed and read an image without a device.
class KeyLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("keyline"));
        ResetRunState();
        ResetKeyer();
        // Two serial ports and one parallel port: COM1, COM2 and LPT1 can be matched, while COM3
        // and LPT2 cannot. Tests that need another machine call this again.
        SetPortTables(2, 1);
    }
    // Drops the line operations a test installed, so a port chosen in one test is not keyed by the
    // next.
    void TearDown() override { ResetKeyer(); }
};

enum class Op { keyDown, keyUp, idleLines, stopSending, releasePort };

struct BitCase {
    const char* name;
    bool serial;
    uint8_t before;
    Op op;
    uint8_t after;
};

// The seeds 0x00 and 0xFF show which bits are changed and which are kept. On the serial side DTR
// is bit 0, RTS bit 1 and OUT2 bit 3, and key down is a set bit; on the parallel side key down is
// a cleared bit 3. Serial ReleasePort clears 0x0B: 0xFF becomes 0xF4.
TEST_F(KeyLineTest, LineOperationsSetAndClearTheirRegisterBits) {
    const BitCase cases[] = {
        {"serial KeyDown sets DTR", true, 0x00, Op::keyDown, 0x01},
        {"serial KeyDown keeps the rest", true, 0xFE, Op::keyDown, 0xFF},
        {"serial KeyUp clears DTR", true, 0xFF, Op::keyUp, 0xFE},
        {"serial IdleLines clears RTS", true, 0xFF, Op::idleLines, 0xFD},
        {"serial StopSending is a key up", true, 0xFF, Op::stopSending, 0xFE},
        {"serial ReleasePort clears OUT2, DTR, RTS", true, 0xFF, Op::releasePort, 0xF4},
        {"parallel KeyDown clears Select-In", false, 0xFF, Op::keyDown, 0xF7},
        {"parallel KeyUp sets Select-In", false, 0x00, Op::keyUp, 0x08},
        {"parallel IdleLines sets Auto-Feed", false, 0x00, Op::idleLines, 0x02},
        {"parallel StopSending sets Select-In and Strobe", false, 0x00, Op::stopSending, 0x09},
        {"parallel StopSending keeps the rest", false, 0xF0, Op::stopSending, 0xF9},
        {"parallel ReleasePort sets bits 0, 1, 3", false, 0x00, Op::releasePort, 0x0B},
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        const uint16_t reg = c.serial ? com2 : lpt1;
        if (c.serial)
            UseComPort(reg);
        else
            UseLptPort(reg);
        // Seeding has to follow the choice of port: UseLptPort writes its own key up, 0x09, into
        // the image, and those bits would be mixed into the result.
        SeedPortRegisterImage(reg, c.before);
        switch (c.op) {
            case Op::keyDown: KeyDown(); break;
            case Op::keyUp: KeyUp(); break;
            case Op::idleLines: IdleLines(); break;
            case Op::stopSending: StopSending(); break;
            case Op::releasePort: ReleasePort(); break;
        }
        EXPECT_EQ(PortRegisterImage(reg), c.after);
    }
}

// Seeding comes before the choice here, because the write made by choosing is what is measured.
// With DTR and RTS up in 0x03, a serial write to rest would show. LPT1 goes from 0x00 to 0x09, and
// KeyDown then clears bit 3, which leaves 0x01.
TEST_F(KeyLineTest, ChoosingAPortWritesOnlyTheParallelKeyUp) {
    SeedPortRegisterImage(com1, 0x03);
    UseComPort(com1);
    EXPECT_EQ(PortRegisterImage(com1), 0x03) << "a serial port waits for the next keyer step";
    EXPECT_EQ(keyer.portRegister, com1);
    SeedPortRegisterImage(lpt1, 0x00);
    UseLptPort(lpt1);
    EXPECT_EQ(PortRegisterImage(lpt1), 0x09);
    EXPECT_EQ(PortRegisterImage(com1), 0x03) << "the old port is not touched";
    KeyDown();
    EXPECT_EQ(PortRegisterImage(lpt1), 0x01) << "keying moved to the new port";
}

// With an empty buffer the keyer steps run IdleLines. Serial 0x02 loses RTS and ends at 0x00.
// Parallel gets 0x09 from UseLptPort and 0x02 from IdleLines, together 0x0B, with bit 3 still set
// for key up.
TEST_F(KeyLineTest, IdleTicksHoldTheSecondLineAtRestAndNeverKey) {
    struct Case {
        bool serial;
        uint8_t before, after;
    } cases[] = {{true, 0x02, 0x00}, {false, 0x00, 0x0B}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial ? "serial" : "parallel");
        ResetKeyer();
        uint16_t reg = c.serial ? com2 : lpt1;
        SeedPortRegisterImage(reg, c.before);
        if (c.serial)
            UseComPort(reg);
        else
            UseLptPort(reg);
        for (int tick = 0; tick < 200; ++tick) TimerTick();
        EXPECT_EQ(PortRegisterImage(reg), c.after);
    }
}

// The two counts describe the machine and portRegister is the stored setting to be matched. The
// expected name also decides whether line operations must be installed.
struct ChoiceCase {
    const char* name;
    int serialCount, parallelCount;
    uint16_t portRegister;
    const char* portName;  // empty: no key line
};

// The match depends on both the address and the number of ports: COM4 is found with four serial
// ports, COM3 is not found with two. A failed match keeps the stored register but installs
// nothing, so keying has no effect on the port.
TEST_F(KeyLineTest, ChooseKeyLineMatchesTheStoredRegister) {
    const ChoiceCase cases[] = {
        {"COM3 on a machine with two serial ports", 2, 1, com3, ""},
        {"COM2", 2, 1, com2, "COM2"},
        {"COM4", 4, 0, com4, "COM4"},
        {"LPT1", 2, 1, lpt1, "LPT1"},
        {"LPT3", 0, 3, lpt3, "LPT3"},
        {"LPT2 with one parallel port", 2, 1, 0x278 + 2, ""},
        {"a base address is no register", 2, 1, 0x378, ""},
        {"the start value 2E8h", 2, 1, 0x2E8, ""},
        {"no ports at all", 0, 0, com1, ""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        SetPortTables(c.serialCount, c.parallelCount);
        keyer.portRegister = c.portRegister;
        keyer.sendBuffer = "CQ";
        // The pattern 0x55 lets KeyDown show on both kinds of port. After a match the serial image
        // rests at 0x54 and keys to 0x55; the parallel image rests at 0x5F and keys to 0x57.
        // Without a match it stays 0x55.
        SeedPortRegisterImage(c.portRegister, 0x55);
        ChooseKeyLine(keyer.portRegister);
        EXPECT_EQ(keyer.portName, c.portName);
        EXPECT_EQ(keyer.portRegister, c.portRegister) << "the register is kept either way";
        const bool installed = *c.portName != 0;
        EXPECT_EQ(keyer.lineOps.keyDown != nullptr, installed);
        // Read after ChooseKeyLine, whose idle and stop steps change the image themselves; the
        // comparison below then sees KeyDown alone.
        const uint8_t before = PortRegisterImage(c.portRegister);
        KeyDown();
        EXPECT_EQ(PortRegisterImage(c.portRegister) != before, installed) << "keying reaches the port";
        EXPECT_EQ(keyer.sendBuffer.empty(), installed) << "StopSending runs for a match only";
    }
}

// IdleLines and StopSending both run on the chosen port. Serial 0x0B loses RTS and DTR and keeps
// OUT2, giving 0x08, since this is not a release. Parallel collects 0x02 and 0x09, giving 0x0B.
TEST_F(KeyLineTest, ChooseKeyLineIdlesAndStopsTheChosenPort) {
    keyer.portRegister = com2;
    SeedPortRegisterImage(com2, 0x0B);  // DTR, RTS and OUT2 up
    keyer.cqPaused = false;
    ChooseKeyLine(keyer.portRegister);
    EXPECT_EQ(PortRegisterImage(com2), 0x08) << "RTS to rest, key up";
    EXPECT_TRUE(keyer.cqPaused);

    ResetKeyer();
    keyer.portRegister = lpt1;
    SeedPortRegisterImage(lpt1, 0x00);
    ChooseKeyLine(keyer.portRegister);
    EXPECT_EQ(PortRegisterImage(lpt1), 0x0B);
}

// A failed match at start-up leaves the keyer without line operations, but UseComPort installs
// them later without consulting the earlier result.
TEST_F(KeyLineTest, ACommandInstallsTheKeyLineAfterAFailedMatch) {
    keyer.portRegister = com3;
    ChooseKeyLine(keyer.portRegister);
    EXPECT_EQ(keyer.portName, "");
    UseComPort(com1);
    KeyDown();
    EXPECT_EQ(PortRegisterImage(com1), 0x01);
}

// The three passes are no port, serial and parallel. Emptying the buffer, resetting the element
// position, holding the CQ loop and silencing the tone must not depend on installed line
// operations.
TEST_F(KeyLineTest, StopSendingRunsTheCommonStepsWithOrWithoutAPort) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ResetKeyer();
        if (kind == 1) UseComPort(com1);
        if (kind == 2) UseLptPort(lpt1);
        keyer.sendBuffer = "CQ TEST";
        keyer.elementTick = 5;
        keyer.elementIndex = 3;
        keyer.cqTimer = 9;
        keyer.cqPaused = false;
        keyer.sentEcho = "CQ";
        // A sounding tone gives StopSending something to silence. Clearing the record afterwards
        // leaves the 0 Hz entry as the single one expected.
        ToneOn(600);
        headless.tones.clear();
        StopSending();
        EXPECT_EQ(keyer.sendBuffer, "");
        EXPECT_EQ(keyer.elementTick, 0);
        EXPECT_EQ(keyer.elementIndex, 0);
        EXPECT_EQ(keyer.cqTimer, 0);
        EXPECT_TRUE(keyer.cqPaused);
        EXPECT_EQ(keyer.sentEcho, "CQ") << "not one of the stop steps";
        ASSERT_EQ(headless.tones.size(), 1u);
        EXPECT_EQ(headless.tones.back().hz, 0);
        EXPECT_EQ(KeyerToneWanted(), 0);
    }
}

// After a reset the line operations are null, so these functions must cope with that. The seed
// 0x0F has DTR, RTS and OUT2 set, which a stray release would clear.
TEST_F(KeyLineTest, WithoutAPortTheLineOperationsDoNothing) {
    SeedPortRegisterImage(com1, 0x0F);
    KeyDown();
    KeyUp();
    IdleLines();
    ReleasePort();
    EXPECT_EQ(PortRegisterImage(com1), 0x0F);
}

struct ReleaseCase {
    const char* name;
    bool serialNow, serialNext;
    uint8_t before, after;
};

// What a serial port drops depends on the next port: 0xFF & ~0x09 = 0xF6 leaves RTS up before
// another COM port, and 0xFF & ~0x03 = 0xFC leaves OUT2 up before an LPT port. A parallel port
// sets 0x0B in both cases.
TEST_F(KeyLineTest, APortChangeReleasesTheCurrentLines) {
    const ReleaseCase cases[] = {
        {"serial, then a COM port: OUT2 and DTR", true, true, 0xFF, 0xF6},
        {"serial, then an LPT port: DTR and RTS", true, false, 0xFF, 0xFC},
        {"parallel, then a COM port", false, true, 0x00, 0x0B},
        {"parallel, then an LPT port", false, false, 0x00, 0x0B},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        uint16_t reg = c.serialNow ? com1 : lpt1;
        if (c.serialNow)
            UseComPort(reg);
        else
            UseLptPort(reg);
        SeedPortRegisterImage(reg, c.before);
        ReleaseForPortChange(c.serialNext);
        EXPECT_EQ(PortRegisterImage(reg), c.after);
    }
}

// Removal ends in the same register bits as ReleasePort and also empties the buffer, so no text is
// left waiting for a later keyer.
TEST_F(KeyLineTest, RemoveKeyerLeavesThePortReleased) {
    struct Case {
        bool serial;
        uint8_t before, after;
    } cases[] = {{true, 0xFF, 0xF4}, {false, 0x00, 0x0B}};
    for (const Case& c : cases) {
        ResetKeyer();
        uint16_t reg = c.serial ? com1 : lpt1;
        if (c.serial)
            UseComPort(reg);
        else
            UseLptPort(reg);
        SeedPortRegisterImage(reg, c.before);
        keyer.sendBuffer = "TEST";
        RemoveKeyer();
        EXPECT_EQ(PortRegisterImage(reg), c.after);
        EXPECT_TRUE(keyer.sendBuffer.empty());
    }
}

// ToneInTick takes no argument, so the test hands it the frequency through this variable.
int toneFromTick = 0;
void ToneInTick() { ToneOn(static_cast<uint16_t>(toneFromTick)); }

// One path from the keyer to the platform's tone sink, from the foreground and the tick
// alike; a repeated tone is not handed on again.
TEST_F(KeyLineTest, ToneReachesThePlatformFromTheForegroundAndTheTick) {
    // 19 Hz is passed on, while 18 Hz counts as silence just as 0 does, and KeyerToneWanted then
    // reports 0.
    struct Case {
        uint16_t hz;
        bool heard;
    } cases[] = {{500, true}, {19, true}, {18, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        headless.tones.clear();
        // Each case has to start from silence, or the tone left by the case before could hide a
        // change. The clear after it removes the entry this call may have made.
        ToneOff();
        headless.tones.clear();
        ToneOn(c.hz);
        ASSERT_EQ(headless.tones.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            EXPECT_EQ(headless.tones.back().hz, c.hz);
        }
        EXPECT_EQ(KeyerToneWanted(), c.heard ? c.hz : 0);
    }
    ToneOn(600);
    headless.tones.clear();
    ToneOn(600);
    EXPECT_TRUE(headless.tones.empty()) << "a repeat is not handed on";
    toneFromTick = 700;
    // The buffer is empty, so the next tick is a keyer step that calls idleLines. That places
    // ToneOn inside the tick, and 700 differs from the 600 already sounding, so it is handed on.
    keyer.lineOps.idleLines = ToneInTick;
    TimerTick();
    ASSERT_EQ(headless.tones.size(), 1u);
    EXPECT_EQ(headless.tones.back().hz, 700);
    EXPECT_EQ(KeyerToneWanted(), 700);
}

}  // namespace
