// The setup reader on any text: it either fills the setup with texts cut to their fields
// and the register the file holds, whatever lines the machine offers, or refuses the file
// with a report.
#include <string>

#include "fuzz/fuzz_target.h"
#include "log/contest_files.h"
#include "log/station_setup.h"
#include "platform/platform.h"
#include "platform/ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareHeadlessOnce();
    setupFileName = "FUZZ.PAR";
    station = StationSetup{};
    try {
        ReadStationSetupText(InputText(data, size));
    } catch (const RunTimeError& error) {
        FUZZ_CHECK(error.file == "FUZZ.PAR" && !error.Report().empty());
        return 0;
    }
    FUZZ_CHECK(station.stationCall.size() <= 35 && station.categoryNote.size() <= 3 && station.category.size() <= 9);
    for (int n = 1; n <= cwMessageCount; ++n) FUZZ_CHECK(station.cwMessage[n].size() <= 35);
    // The same text on a machine without any line keeps the same register.
    const uint16_t read = station.portRegister;
    const PortTables offered = portTables;
    SetPortTables(0, 0);
    station = StationSetup{};
    ReadStationSetupText(InputText(data, size));
    FUZZ_CHECK(station.portRegister == read);
    portTables = offered;
    return 0;
}
