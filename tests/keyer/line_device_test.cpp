// The keying devices through a recording seam around their system calls (a pseudo-terminal
// has no modem lines to look at, so the calls themselves are what the tests read): opening
// and choosing a port never raises DTR, the idle keyer makes no system call, a level
// reaches the device only when it changes, a device that fails is given up with one notice,
// and the recording line writes every change of the two lines.
#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/line_device.h"
#include "platform/ports.h"
#include "platform/video.h"
#include "screen/windows.h"

namespace {

// The sums are the register addresses the keyer knows a port by, 0x3FC, 0x2FC and 0x37A. They
// select entries of portTables: com1 leads to serialDevice[1], com2 to serialDevice[2], lpt1 to
// parallelDevice[1].
constexpr uint16_t com1 = 0x3F8 + 4, com2 = 0x2F8 + 4, lpt1 = 0x378 + 2;

// One entry of the trace. bits stays 0 for calls that hand over no value, such as open, close and
// the claim.
struct Call {
    std::string name;  // "open", "close", or the ioctl request's name
    int bits = 0;      // the modem bits or the control byte handed over
};

// The trace in call order. Tests clear it after the set-up they don't want to count, then compare
// exact sizes and positions.
std::vector<Call> calls;
int modemLines = 0;           // the fake serial device's DTR and RTS
unsigned char control = 0x04; // the fake parallel device's control register
bool failWrites = false;

int FakeOpen(const char*, int) {
    calls.push_back({"open"});
    // Starting with both lines up makes the tests strict: modemLines can be 0 later only if the
    // code lowered them after the open.
    modemLines = TIOCM_DTR | TIOCM_RTS;  // what opening a tty does
    return 40;
}

// The argument points to an int for the modem requests and to a single byte for the parallel port
// ones, so bits may be dereferenced in the TIOCM cases alone.
int FakeIoctl(int, unsigned long request, void* argument) {
    int* bits = static_cast<int*>(argument);
    switch (request) {
        case TIOCMBIS:
            // Recorded before the failure is decided, so a refused call is in the trace too, while
            // modemLines keeps its old value.
            calls.push_back({"TIOCMBIS", *bits});
            // Just the raising of a line fails. Lowering and closing still succeed, so the first
            // trouble the keyer meets is a key-down.
            if (failWrites) {
                errno = EIO;
                return -1;
            }
            modemLines |= *bits;
            return 0;
        case TIOCMBIC:
            calls.push_back({"TIOCMBIC", *bits});
            modemLines &= ~*bits;
            return 0;
        case TIOCMGET:
            calls.push_back({"TIOCMGET", modemLines});
            *bits = modemLines;
            return 0;
        case PPCLAIM: calls.push_back({"PPCLAIM"}); return 0;
        case PPRELEASE: calls.push_back({"PPRELEASE"}); return 0;
        case PPRCONTROL:
            calls.push_back({"PPRCONTROL", control});
            *static_cast<unsigned char*>(argument) = control;
            return 0;
        case PPWCONTROL:
            // Stored first and recorded after, so the entry carries the new register value; for
            // PPRCONTROL it is the value read.
            control = *static_cast<unsigned char*>(argument);
            calls.push_back({"PPWCONTROL", control});
            return 0;
        // A request not known here is still recorded, so it upsets the tests that count calls.
        default: calls.push_back({"other"}); return -1;
    }
}

int FakeClose(int) {
    calls.push_back({"close"});
    return 0;
}

class LineDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("linedevice"));
        ResetRunState();
        InitWindows();
        // The tables count from 1, and the device names are filled in after the port counts are
        // set.
        SetPortTables(2, 1);
        portTables.serialDevice[1] = "/dev/ttyUSB0";
        portTables.serialDevice[2] = "/dev/ttyUSB1";
        portTables.parallelDevice[1] = "/dev/parport0";
        calls.clear();
        failWrites = false;
        control = 0x04;
        lineSyscalls = LineSyscalls{FakeOpen, FakeIoctl, FakeClose};
    }
    // The hardware is released while the fakes are still in place. The other way round, the real
    // close would be called with the made-up descriptor 40.
    void TearDown() override {
        ReleaseKeyerHardware();
        lineSyscalls = realLineSyscalls;
        ResetKeyer();
    }
    // Searches the whole trace since the last clear, because a short pulse on DTR would leave no
    // sign in modemLines once the line is down again.
    static bool DtrRaised() {
        for (const Call& call : calls)
            if (call.name == "TIOCMBIS" && (call.bits & TIOCM_DTR)) return true;
        return false;
    }
    static void SendText(const std::string& text) {
        AppendToSendBuffer(text);
        // Ticks until the keyer is idle, which includes the start delay. 4400 ticks are the limit,
        // so text that is not taken cannot hang the test.
        for (int tick = 0; tick < 11 * 400 && !KeyerIdle(); ++tick) TimerTick();
    }
};

TEST_F(LineDeviceTest, OpeningAndChoosingASerialPortNeverRaisesDtr) {
    ChooseKeyLine(com1);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "open");
    EXPECT_EQ(calls[1].name, "TIOCMBIC") << "the first call after the open lowers the lines";
    EXPECT_EQ(calls[1].bits, TIOCM_DTR | TIOCM_RTS);
    for (int tick = 0; tick < 200; ++tick) TimerTick();
    ReleaseForPortChange(true);
    UseComPort(com2);  // the COM2 command
    for (int tick = 0; tick < 200; ++tick) TimerTick();
    EXPECT_FALSE(DtrRaised());
    // The second open raised both lines again in the fake, so 0 means that COM2 was lowered as
    // well.
    EXPECT_EQ(modemLines, 0);
    // Looking for the serial devices opens each the same way.
    calls.clear();
    std::vector<std::string> found = FindSerialDevices(4);
    // The rule is about neighbours in the trace: whatever is done with a device found, lowering
    // must directly follow its open. The size check keeps i + 1 inside the vector.
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "open") {
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i + 1].name, "TIOCMBIC");
        }
    EXPECT_FALSE(DtrRaised());
}

TEST_F(LineDeviceTest, TheIdleKeyerMakesNoLineSystemCall) {
    ChooseKeyLine(com1);
    // Two rounds of the tick let the keyer bring the lines to rest; those calls are allowed and
    // are cleared before the count begins.
    for (int tick = 0; tick < 22; ++tick) TimerTick();
    calls.clear();
    for (int tick = 0; tick < 11 * 182; ++tick) TimerTick();  // about ten seconds idle
    // The message is built only when the check fails, so front() is not reached on an empty trace.
    EXPECT_TRUE(calls.empty()) << calls.size() << " calls, the first " << calls.front().name;
}

TEST_F(LineDeviceTest, AChangeOfLevelIsOneSystemCall) {
    ChooseKeyLine(com1);
    for (int tick = 0; tick < 22; ++tick) TimerTick();
    calls.clear();
    SendText("EE");
    // An E is one dot, so "EE" is down, up, down, up: four calls. RTS is already at rest and does
    // not appear in the bits.
    ASSERT_EQ(calls.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].name, i % 2 == 0 ? "TIOCMBIS" : "TIOCMBIC") << i;
        EXPECT_EQ(calls[i].bits, TIOCM_DTR) << i;
    }
}

TEST_F(LineDeviceTest, AParallelPortIsClaimedWrittenOnChangesAndReleased) {
    ChooseKeyLine(lpt1);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1].name, "PPCLAIM");
    EXPECT_EQ(calls[2].name, "PPRCONTROL");
    for (int tick = 0; tick < 22; ++tick) TimerTick();
    // The mask 0x0B is 0x08 + 0x02 + 0x01; the bit 0x04, set from the start, is left out of the
    // comparison.
    EXPECT_EQ(control & 0x0B, 0x0B) << "key up, second line at rest, strobe";
    calls.clear();
    SendText("E");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].bits & 0x08, 0) << "Select-In cleared: key down";
    EXPECT_EQ(calls[1].bits & 0x08, 0x08);
    calls.clear();
    ReleaseKeyerHardware();
    ASSERT_FALSE(calls.empty());
    // The port has to be given back while the descriptor is still open, so PPRELEASE comes just
    // before the close.
    EXPECT_EQ(calls.back().name, "close");
    EXPECT_EQ(calls[calls.size() - 2].name, "PPRELEASE");
}

TEST_F(LineDeviceTest, AFailingDeviceIsGivenUpWithOneNoticeAndKeyingGoesOn) {
    ChooseKeyLine(com1);
    for (int tick = 0; tick < 22; ++tick) TimerTick();
    // Set after the idle ticks, so the device is open and at rest and the failure falls on the
    // first key-down of "E".
    failWrites = true;
    calls.clear();
    SendText("E");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().name, "TIOCMBIS");
    // Nothing may follow the close: the call that would end the dot is not sent to a device
    // already given up.
    EXPECT_EQ(calls.back().name, "close");
    // The notice waits until this call puts it on the screen; the ticks themselves do not display
    // it.
    ShowKeyerNotices();
    EXPECT_NE(ScreenRow(19).find("CW PORT TTYUSB0 LOST - NO KEY LINE"), std::string::npos);
    EXPECT_EQ(console.windowLeft, 0) << "the caller's window is put back";
    // Row 18 counted from 0 is the row ScreenRow calls 19. It is blanked so that a second notice
    // would be visible.
    WriteCellChars(0, 18, std::string(80, ' '));
    ShowKeyerNotices();
    EXPECT_EQ(ScreenRow(19), std::string(80, ' ')) << "said once";
    calls.clear();
    SendText("EEE");
    EXPECT_TRUE(calls.empty()) << "the line is gone, the keyer goes on";
    EXPECT_TRUE(KeyerIdle());
}

TEST_F(LineDeviceTest, ThePortThatCannotBeOpenedIsSaid) {
    // The fake device is never opened here, so the notice must come from the failed open alone.
    lineSyscalls.open = [](const char*, int) { return -1; };
    UseComPort(com2);
    ShowKeyerNotices();
    EXPECT_NE(ScreenRow(19).find("CW PORT TTYUSB1 NOT USABLE"), std::string::npos);
    SendText("E");
    EXPECT_EQ(PortRegisterImage(com2) & 1, 0) << "the image keys on, the key ended up";
}

std::vector<std::string> KeylogLines(const std::string& path) {
    return SplitLines(ReadWholeFile(path));
}

TEST_F(LineDeviceTest, TheRecordingLineHasEveryChangeWithOrWithoutAPort) {
    for (bool withPort : {false, true}) {
        SCOPED_TRACE(withPort ? "COM1" : "no port");
        // Called again for the second pass, so both passes begin with the same fresh state, trace
        // and port tables.
        SetUp();
        const std::string name = withPort ? "port.log" : "noport.log";
        ASSERT_TRUE(OpenKeylog(PathOf(name)));
        UseFakeClock(EpochMicros(2026, 5, 9, 12, 0, 0));
        ChooseKeyLine(withPort ? com1 : 0x2E8);
        InstallKeyer();
        AppendToSendBuffer("EE");
        for (int tick = 0; tick < 11 * 400 && !KeyerIdle(); ++tick) {
            TimerTick();
            // The clock moves after the tick, so all changes made within one tick carry the same
            // time and a length is a whole number of steps of 4992 us.
            AdvanceFakeClock(4992);
        }
        CloseKeylog();
        std::vector<std::string> lines = KeylogLines(name);
        // One line for the state at the start, then two for each of the two dots.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " 0 0");
        for (int i = 1; i < 5; ++i) EXPECT_EQ(lines[i].substr(lines[i].size() - 4), i % 2 ? " 1 0" : " 0 0");
        // SECONDS with microseconds: a dot of 11 ticks of 4992 us (22 WPM).
        double down = std::stod(lines[1]), upAgain = std::stod(lines[2]);
        // stod reads the leading number and stops at the blank. Eleven ticks are 0.054912 s, and
        // the tolerance is one microsecond, the last digit written.
        EXPECT_NEAR(upAgain - down, 11 * 0.004992, 1e-6);
        // The temporary name must be gone once the recording is closed.
        EXPECT_FALSE(FileExists(name + ".part~"));
    }
}

}  // namespace
