// The setup reader on any text: it either fills the setup with texts cut to their fields
// and a register of an offered line, or refuses the file with a report.
#include <string>

#include "fuzz/fuzz_target.h"
#include "log/contest_files.h"
#include "log/station_setup.h"
#include "platform/platform.h"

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
    bool offered = false;
    for (int n = 1; n <= portTables.serialCount; ++n) offered |= station.portRegister == SerialRegister(n);
    for (int n = 1; n <= portTables.parallelCount; ++n) offered |= station.portRegister == ParallelRegister(n);
    FUZZ_CHECK(offered);
    return 0;
}
