// The keying lines that the machine offers, as the PC's port tables: serial COM1-COM4 and
// parallel LPT1-LPT3. A port keeps the PC's register number as its identity so that setup
// files stay valid from one machine to the next: COM1-COM4 have the bases 3F8h, 2F8h, 3E8h,
// 2E8h (register = base + 4), LPT1-LPT3 378h, 278h, 3BCh (register = base + 2).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int maxSerialPorts = 4;
constexpr int maxParallelPorts = 3;
constexpr uint16_t serialPortBases[maxSerialPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint16_t parallelPortBases[maxParallelPorts] = {0x378, 0x278, 0x3BC};

// Port n (from 1) exists for n <= count and always has the PC base of its number. Its
// device is the Linux device behind it; an empty device is a number with no line behind it
// (a gap left below a pinned number when too few devices were found).
struct PortTables {
    int serialCount = 0;
    uint16_t serialBase[maxSerialPorts + 1] = {};  // indexed from 1
    std::string serialDevice[maxSerialPorts + 1];
    int parallelCount = 0;
    uint16_t parallelBase[maxParallelPorts + 2] = {};  // indexed from 1
    std::string parallelDevice[maxParallelPorts + 2];
    // A number below a pinned one that no device took: listed, but no port of the machine.
    bool serialGap[maxSerialPorts + 1] = {};
    bool parallelGap[maxParallelPorts + 2] = {};
};

extern PortTables portTables;

// Port n of the kind is one the machine has: within the count and no gap.
inline bool PortOnMachine(bool serial, int n) {
    if (n < 1 || n > (serial ? portTables.serialCount : portTables.parallelCount)) return false;
    return !(serial ? portTables.serialGap[n] : portTables.parallelGap[n]);
}

// The keying register of serial port n (modem control, base + 4) and of parallel port n
// (control, base + 2), as the setup file stores it.
inline uint16_t SerialRegister(int n) { return static_cast<uint16_t>(portTables.serialBase[n] + 4); }
inline uint16_t ParallelRegister(int n) { return static_cast<uint16_t>(portTables.parallelBase[n] + 2); }

// A device pinned to a port number by --com N=DEVICE or --lpt N=DEVICE.
struct PortPin {
    bool serial = true;
    int number = 0;
    std::string device;
};

// Fills the tables from the machine's keying lines and the pins; ports are numbered in
// order of discovery, a pinned device takes its number.
void FillPortTables(const std::vector<PortPin>& pins);
// Sets the tables to `serialCount` serial and `parallelCount` parallel ports at the PC
// bases, without devices (tests, and machines without any line).
void SetPortTables(int serialCount, int parallelCount);

// The numbering rule on its own: each pinned device takes its number, the devices found
// (in the order found) take the free numbers from 1 up, as many as the table holds; a
// found device that is also pinned is listed once, at its pinned number. The count is the
// highest number taken.
PortTables BuildPortTables(const std::vector<std::string>& serialFound,
                           const std::vector<std::string>& parallelFound,
                           const std::vector<PortPin>& pins);

// Serial devices that answer TIOCMGET: /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* in that
// order (numerically within each), at most `limit`. Every device opened has DTR and RTS
// lowered at once, so that looking at a port never keys a transmitter.
std::vector<std::string> FindSerialDevices(int limit);
// /dev/parport0-2 that exist as character devices (not claimed).
std::vector<std::string> FindParallelDevices();

// "N=DEVICE" of --com (serial) or --lpt; false with a message for an unusable text.
bool ParsePortPin(std::string_view text, bool serial, PortPin& pin, std::string& error);
// The tables as --list-ports prints them, one port a line.
std::string PortTableText(const PortTables& tables);
