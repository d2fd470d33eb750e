// The port tables: which serial and parallel keying lines this machine offers, under which
// PC port number and register, and the --com / --lpt pins that override the discovery.
#include "platform/ports.h"

#include "platform/line_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

// Finds the serial and parallel devices, numbers them, and keeps the result in one global table
// that the header's inline lookups read. FillPortTables drives the whole path: it searches /dev,
// renames found devices that match a pin, then has BuildPortTables number both kinds through one
// shared routine, FillKind. The renaming must come before the numbering, which compares device
// paths as plain text. SetPortTables fills the same global without looking at the machine.
// ParsePortPin makes a pin from option text, and PortTableText prints a finished table.
PortTables portTables;

// One kind of port (serial or parallel) as the numbering rule sees it.
struct PortKindTable {
    int limit;
    // Indexed from 0, while base, device and gap are indexed from 1: port n has bases[n - 1].
    const uint16_t* bases;
    int* count;
    uint16_t* base;
    std::string* device;
    bool* gap;
};

// The result points into `tables` and must not outlive it; what is written through it lands
// directly in the caller's tables.
static PortKindTable SerialKind(PortTables& tables) {
    return {maxSerialPorts, serialPortBases, &tables.serialCount, tables.serialBase,
            tables.serialDevice, tables.serialGap};
}

static PortKindTable ParallelKind(PortTables& tables) {
    return {maxParallelPorts, parallelPortBases, &tables.parallelCount, tables.parallelBase,
            tables.parallelDevice, tables.parallelGap};
}

// Expects freshly cleared tables, since the count only grows from the value it finds. Pins are
// placed first so that the found devices fill in around them. With the pin 3=/dev/ttyS5 and the
// one found device /dev/ttyUSB0, COM1 becomes ttyUSB0, COM2 a gap and COM3 ttyS5, with a count of
// 3.
static void FillKind(PortKindTable kind, const std::vector<std::string>& found,
                     const std::vector<PortPin>& pins, bool serial) {
    bool taken[maxSerialPorts + 2] = {};
    for (const PortPin& pin : pins) {
        // The range check also keeps the number a valid index for the arrays below. When two pins
        // of a kind share a number, the later one overwrites the earlier.
        if (pin.serial != serial || pin.number < 1 || pin.number > kind.limit) continue;
        kind.device[pin.number] = pin.device;
        taken[pin.number] = true;
        *kind.count = std::max(*kind.count, pin.number);
    }
    int next = 1;
    for (const std::string& device : found) {
        bool pinned = std::any_of(pins.begin(), pins.end(), [&](const PortPin& pin) {
            return pin.serial == serial && pin.device == device;
        });
        if (pinned) continue;
        while (next <= kind.limit && taken[next]) ++next;
        // All numbers are taken, so the remaining found devices are left out of the table.
        if (next > kind.limit) break;
        kind.device[next] = device;
        taken[next] = true;
        *kind.count = std::max(*kind.count, next);
    }
    // A gap gets its base as well, so each number up to the count has a register.
    for (int n = 1; n <= *kind.count; ++n) {
        kind.base[n] = kind.bases[n - 1];
        kind.gap[n] = !taken[n];
    }
}

PortTables BuildPortTables(const std::vector<std::string>& serialFound,
                           const std::vector<std::string>& parallelFound,
                           const std::vector<PortPin>& pins) {
    PortTables tables;
    FillKind(SerialKind(tables), serialFound, pins, true);
    FillKind(ParallelKind(tables), parallelFound, pins, false);
    return tables;
}

void SetPortTables(int serialCount, int parallelCount) {
    portTables = PortTables{};
    // Clamping keeps the loops below inside the arrays: -1 becomes 0, and 9 serial ports become 4.
    // The gap flags stay false, so PortOnMachine accepts these ports although they have no device.
    portTables.serialCount = std::clamp(serialCount, 0, maxSerialPorts);
    portTables.parallelCount = std::clamp(parallelCount, 0, maxParallelPorts);
    for (int n = 1; n <= portTables.serialCount; ++n)
        portTables.serialBase[n] = serialPortBases[n - 1];
    for (int n = 1; n <= portTables.parallelCount; ++n)
        portTables.parallelBase[n] = parallelPortBases[n - 1];
}

// Names in /dev that start with `prefix` followed by digits only, in numeric order.
static std::vector<std::string> NumberedDevices(const char* prefix) {
    std::vector<std::pair<long, std::string>> numbered;
    std::string_view wanted = prefix;
    if (DIR* dir = opendir("/dev")) {
        while (dirent* entry = readdir(dir)) {
            std::string_view name = entry->d_name;
            // The `<=` drops a name that is the bare prefix, since all_of below would accept an
            // empty run of digits.
            if (name.size() <= wanted.size() || name.substr(0, wanted.size()) != wanted) continue;
            std::string_view digits = name.substr(wanted.size());
            if (!std::all_of(digits.begin(), digits.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            // Six digits give at most 999999, which fits a long on any platform.
            if (digits.size() > 6) continue;
            // The number leads the pair, so the sort puts ttyS2 before ttyS10; plain text order
            // would reverse them.
            numbered.emplace_back(std::strtol(std::string(digits).c_str(), nullptr, 10),
                                  "/dev/" + std::string(name));
        }
        closedir(dir);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> names;
    for (auto& entry : numbered) names.push_back(std::move(entry.second));
    return names;
}

// Opens the tty without becoming its controlling terminal and without waiting for carrier;
// the open lowers DTR and RTS (raised by the open itself) before anything else and asks for
// the modem lines: a device that cannot answer has no keying line.
static bool AnswersModemLines(const std::string& device) {
    uint8_t image = 0;
    int fd = OpenLineDevice(device, LineKind::serial, image);
    if (fd < 0) return false;
    lineSyscalls.close(fd);
    return true;
}

std::vector<std::string> FindSerialDevices(int limit) {
    std::vector<std::string> found;
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        for (const std::string& device : NumberedDevices(prefix)) {
            // Tested before the next probe, so no further device is opened once enough have
            // answered.
            if (static_cast<int>(found.size()) >= limit) return found;
            if (AnswersModemLines(device)) found.push_back(device);
        }
    }
    return found;
}

std::vector<std::string> FindParallelDevices() {
    std::vector<std::string> found;
    for (int n = 0; n < maxParallelPorts; ++n) {
        std::string device = "/dev/parport" + std::to_string(n);
        struct stat info {};
        // The stat call checks the node without opening the port.
        if (stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) found.push_back(device);
    }
    return found;
}

// When the path cannot be resolved, for instance because the device is unplugged, it comes back
// unchanged and is then compared by its text.
static std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A found device that is a pinned one under another name (a /dev/serial/by-id link) is
// given the pinned name, so that the numbering lists it once.
static void NamePinnedDevices(std::vector<std::string>& found, const std::vector<PortPin>& pins,
                              bool serial) {
    for (std::string& device : found) {
        // Both sides are resolved, so a link matches whichever side it is on. The canonical form
        // is taken once, before the name may be replaced.
        std::string canonical = CanonicalPath(device);
        for (const PortPin& pin : pins)
            if (pin.serial == serial && CanonicalPath(pin.device) == canonical) device = pin.device;
    }
}

void FillPortTables(const std::vector<PortPin>& pins) {
    int serialPins = static_cast<int>(
        std::count_if(pins.begin(), pins.end(), [](const PortPin& pin) { return pin.serial; }));
    // Enough answering devices for the free numbers, plus the pinned ones found again.
    std::vector<std::string> serial = FindSerialDevices(maxSerialPorts + serialPins);
    std::vector<std::string> parallel = FindParallelDevices();
    NamePinnedDevices(serial, pins, true);
    NamePinnedDevices(parallel, pins, false);
    portTables = BuildPortTables(serial, parallel, pins);
}

bool ParsePortPin(std::string_view text, bool serial, PortPin& pin, std::string& error) {
    const char* option = serial ? "--com" : "--lpt";
    int limit = serial ? maxSerialPorts : maxParallelPorts;
    size_t equals = text.find('=');
    std::string_view number = text.substr(0, equals);
    // The order of the tests matters: the length is known to be 1 before number[0] is read. The
    // upper bound '0' + limit works because both limits are single digits. "2=/dev/ttyS0" passes,
    // while "2=", "=x" and "12=x" are refused, and `pin` is then left untouched.
    if (equals == std::string_view::npos || equals + 1 == text.size() || number.size() != 1 ||
        number[0] < '1' || number[0] > '0' + limit) {
        error = std::string(option) + " wants N=DEVICE with N from 1 to " + std::to_string(limit) +
                ", not '" + std::string(text) + "'";
        return false;
    }
    pin.serial = serial;
    pin.number = number[0] - '0';
    // The split is at the first '=', so the device path may contain more of them.
    pin.device = std::string(text.substr(equals + 1));
    return true;
}

static std::string PortLine(const char* kind, int number, uint16_t base, int registerOffset,
                            const std::string& device) {
    // For COM1 this is 3F8h + 4 = 3FCh, printed as 1020 (3FCh); for LPT1 it is 378h + 2 = 37Ah,
    // printed as 890 (37Ah).
    unsigned portRegister = base + static_cast<unsigned>(registerOffset);
    char line[160];
    std::snprintf(line, sizeof line, "%s%d  %-24s register %u (%03Xh)\n", kind, number,
                  device.empty() ? "(no device)" : device.c_str(), portRegister, portRegister);
    return line;
}

std::string PortTableText(const PortTables& tables) {
    std::string text;
    // Gaps are listed too, as "(no device)", so the printed numbers run on without a break.
    for (int n = 1; n <= tables.serialCount; ++n)
        text += PortLine("COM", n, tables.serialBase[n], 4, tables.serialDevice[n]);
    for (int n = 1; n <= tables.parallelCount; ++n)
        text += PortLine("LPT", n, tables.parallelBase[n], 2, tables.parallelDevice[n]);
    if (text.empty()) text = "No serial or parallel keying ports found.\n";
    return text;
}
