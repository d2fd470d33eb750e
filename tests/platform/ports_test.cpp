// Port tables: the numbering rule for found and pinned devices, the pin syntax and the
// listing of --list-ports.
#include <gtest/gtest.h>

#include "platform/ports.h"

namespace {

using Devices = std::vector<std::string>;

// One row of the numbering table. The name becomes part of the GoogleTest name, so it must be
// unique and made of letters, digits or underscores. The length of each wanted list is also the
// wanted port count.
struct NumberingCase {
    const char* name;
    Devices serialFound;
    Devices parallelFound;
    std::vector<PortPin> pins;
    Devices serialWanted;    // devices of COM1..COMn, "" for a number with no line
    Devices parallelWanted;  // devices of LPT1..LPTn
};

class PortNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(PortNumbering, PinsTakeTheirNumbersAndFoundDevicesFillTheRest) {
    const NumberingCase& c = GetParam();
    PortTables tables = BuildPortTables(c.serialFound, c.parallelFound, c.pins);
    // The counts are asserted first because the loops below use them to index the wanted lists.
    ASSERT_EQ(tables.serialCount, static_cast<int>(c.serialWanted.size()));
    ASSERT_EQ(tables.parallelCount, static_cast<int>(c.parallelWanted.size()));
    for (int n = 1; n <= tables.serialCount; ++n) {
        // Port numbers start at 1 in the tables, while the wanted lists and the base arrays start
        // at 0, hence n - 1.
        EXPECT_EQ(tables.serialDevice[n], c.serialWanted[n - 1]) << "COM" << n;
        // The base follows from the number alone, so a number without a device still has its
        // register address.
        EXPECT_EQ(tables.serialBase[n], serialPortBases[n - 1]) << "COM" << n;
    }
    for (int n = 1; n <= tables.parallelCount; ++n) {
        EXPECT_EQ(tables.parallelDevice[n], c.parallelWanted[n - 1]) << "LPT" << n;
        EXPECT_EQ(tables.parallelBase[n], parallelPortBases[n - 1]) << "LPT" << n;
    }
    for (int n = tables.serialCount + 1; n <= maxSerialPorts; ++n)
        EXPECT_EQ(tables.serialBase[n], 0);
}

// Pins are placed first, then found devices fill the free numbers in order. With a, b, c found and
// COM3 pinned, a and b take 1 and 2 and c moves on to 4. With COM1 and COM2 pinned, a and b take 3
// and 4, and c and d are dropped. A found device that is pinned isn't listed again, but only
// within its own kind.
const NumberingCase numberingCases[] = {
    {"NothingFound", {}, {}, {}, {}, {}},
    {"FoundInOrder",
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/parport0"},
     {},
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/parport0"}},
    {"AtMostFourSerial",
     {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1"},
     {},
     {},
     {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0"},
     {}},
    {"AtMostThreeParallel",
     {},
     {"/dev/parport0", "/dev/parport1", "/dev/parport2", "/dev/parport3"},
     {},
     {},
     {"/dev/parport0", "/dev/parport1", "/dev/parport2"}},
    {"PinInTheMiddle",
     {"a", "b", "c"},
     {},
     {{true, 3, "/dev/rig"}},
     {"a", "b", "/dev/rig", "c"},
     {}},
    {"PinnedDeviceFoundIsListedOnce",
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {},
     {{true, 2, "/dev/ttyUSB0"}},
     {"/dev/ttyS0", "/dev/ttyUSB0"},
     {}},
    {"PinAboveTheFoundLeavesAGap", {}, {}, {{true, 3, "/dev/rig"}}, {"", "", "/dev/rig"}, {}},
    {"FoundBeyondTheLastFreeNumberDropped",
     {"a", "b", "c", "d"},
     {},
     {{true, 1, "x"}, {true, 2, "y"}},
     {"x", "y", "a", "b"},
     {}},
    {"ParallelPin",
     {},
     {"/dev/parport0"},
     {{false, 2, "/dev/parport7"}},
     {},
     {"/dev/parport0", "/dev/parport7"}},
    {"PinOfOneKindLeavesTheOtherAlone",
     {"/dev/ttyS0"},
     {"/dev/parport0"},
     {{true, 1, "/dev/parport0"}},
     {"/dev/parport0", "/dev/ttyS0"},
     {"/dev/parport0"}},
};

INSTANTIATE_TEST_SUITE_P(Tables, PortNumbering, ::testing::ValuesIn(numberingCases),
                         [](const ::testing::TestParamInfo<NumberingCase>& entry) {
                             return std::string(entry.param.name);
                         });

TEST(PortTablesForTests, CountsAtThePcBasesWithoutDevices) {
    // Fills the global portTables, not a local copy, so the counts set here stay in force after
    // the test.
    SetPortTables(2, 1);
    EXPECT_EQ(portTables.serialCount, 2);
    EXPECT_EQ(portTables.serialBase[1], 0x3F8);
    EXPECT_EQ(portTables.serialBase[2], 0x2F8);
    EXPECT_EQ(portTables.serialBase[3], 0);
    EXPECT_EQ(portTables.parallelCount, 1);
    EXPECT_EQ(portTables.parallelBase[1], 0x378);
    EXPECT_TRUE(portTables.serialDevice[1].empty());
    // Counts are cut to the table sizes: 7 becomes 4 serial ports and 9 becomes 3 parallel ones.
    SetPortTables(7, 9);  // more than the tables hold
    EXPECT_EQ(portTables.serialCount, 4);
    EXPECT_EQ(portTables.serialBase[4], 0x2E8);
    EXPECT_EQ(portTables.parallelCount, 3);
    EXPECT_EQ(portTables.parallelBase[3], 0x3BC);
}

// For a refused text the number and device are mere fillers, since the test compares them only
// after acceptance.
struct PinCase {
    const char* text;
    bool serial;
    bool accepted;
    int number;
    const char* device;
};

TEST(PortPinSyntax, NumberEqualsDevice) {
    // The text splits at the first =, so a device path may contain another one. The number must
    // lie in 1 to 4 for serial and 1 to 3 for parallel ports, which is why 4= passes for one kind
    // and fails for the other. A missing number or device is refused.
    const PinCase cases[] = {
        {"1=/dev/ttyUSB0", true, true, 1, "/dev/ttyUSB0"},
        {"4=/dev/serial/by-id/usb-FTDI=x", true, true, 4, "/dev/serial/by-id/usb-FTDI=x"},
        {"3=/dev/parport0", false, true, 3, "/dev/parport0"},
        {"5=/dev/ttyS4", true, false, 0, ""},
        {"4=/dev/parport3", false, false, 0, ""},
        {"0=/dev/ttyS0", true, false, 0, ""},
        {"12=/dev/ttyS0", true, false, 0, ""},
        {"1=", true, false, 0, ""},
        {"=/dev/ttyS0", true, false, 0, ""},
        {"/dev/ttyS0", true, false, 0, ""},
        {"x=/dev/ttyS0", true, false, 0, ""},
    };
    for (const PinCase& c : cases) {
        PortPin pin;
        std::string error;
        bool accepted = ParsePortPin(c.text, c.serial, pin, error);
        EXPECT_EQ(accepted, c.accepted) << c.text;
        if (accepted) {
            EXPECT_EQ(pin.serial, c.serial) << c.text;
            EXPECT_EQ(pin.number, c.number) << c.text;
            EXPECT_EQ(pin.device, c.device) << c.text;
        } else {
            // The message has to name the option of the right kind, as both share this parser.
            EXPECT_NE(error.find(c.serial ? "--com" : "--lpt"), std::string::npos) << error;
        }
    }
}

TEST(PortListing, NamesDeviceAndRegisterOfEveryPort) {
    // One found device and a pin on COM3 leave COM2 as a gap, so the listing must show three
    // serial ports.
    PortTables tables =
        BuildPortTables({"/dev/ttyUSB0"}, {"/dev/parport0"}, {{true, 3, "/dev/rig"}});
    std::string text = PortTableText(tables);
    EXPECT_NE(text.find("COM1  /dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("register 1020 (3FCh)"), std::string::npos) << text;  // 3F8h + 4
    EXPECT_NE(text.find("COM2  (no device)"), std::string::npos) << text;
    // COM2 has no device but is still listed with its register: 2F8h + 4 = 2FCh, which is 764.
    EXPECT_NE(text.find("register 764 (2FCh)"), std::string::npos) << text;
    EXPECT_NE(text.find("COM3  /dev/rig"), std::string::npos) << text;
    EXPECT_NE(text.find("LPT1  /dev/parport0"), std::string::npos) << text;
    EXPECT_NE(text.find("register 890 (37Ah)"), std::string::npos) << text;  // 378h + 2
    EXPECT_EQ(text.find("COM4"), std::string::npos) << text;
    // Tables without ports give this one line instead of an empty listing.
    EXPECT_EQ(PortTableText(PortTables{}), "No serial or parallel keying ports found.\n");
}

}  // namespace
