// The keying lines that the machine offers, as the PC's port tables: serial COM1-COM4 and
// parallel LPT1-LPT3. A port keeps the PC's register number as its identity so that setup
// files stay valid from one machine to the next: COM1-COM4 have the bases 3F8h, 2F8h, 3E8h,
// 2E8h (register = base + 4), LPT1-LPT3 378h, 278h, 3BCh (register = base + 2).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int maxSerialPorts = 4;
constexpr int maxParallelPorts = 3;
constexpr uint16_t serialPortBases[maxSerialPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint16_t parallelPortBases[maxParallelPorts] = {0x378, 0x278, 0x3BC};

struct PortTables {
    int serialCount = 0;
    uint16_t serialBase[maxSerialPorts + 1] = {};  // indexed from 1
    std::string serialDevice[maxSerialPorts + 1];
    int parallelCount = 0;
    uint16_t parallelBase[maxParallelPorts + 2] = {};  // indexed from 1
    std::string parallelDevice[maxParallelPorts + 2];
};

extern PortTables portTables;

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
