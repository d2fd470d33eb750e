// The fixed logs the benchmarks measure on: a contest directory with the shipped prefix
// table, a setup and a log file, and a log in memory.
#pragma once
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "contest/super_check.h"
#include "contest/tallies.h"
#include "keyer/keyer_state.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "screen/windows.h"

// A contest directory named after `scratch` with a log file of `contacts` spread over
// bands and stations; under the 2024 rules when asked (the OK and OM stations then give
// a district).
inline std::string MakeContestDirectory(const char* scratch, int contacts, bool edition2024) {
    std::string directory = MakeScratchDirectory(scratch);
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    std::string prefixes = FileExists("VARNOC.DAT")
                               ? ReadWholeFile("VARNOC.DAT")
                               : std::string("1 Germany,DL,\r\n0 Czech Republic,OK,\r\n");
    SetFileDirectory(directory);
    ReplaceFile("VARNOC.DAT", prefixes);
    std::string setup = "OK1XYZ\r\n\r\nAPH\r\nOP\r\nHOME\r\nPORT\r\nSINGLE-OP\r\n890\r\n";
    for (int n = 1; n <= cwMessageCount; ++n) setup += "MESSAGE\r\n";
    setup += "0\r\n";
    ReplaceFile("TEST.PAR", setup);
    if (edition2024) ReplaceFile("TEST.RUL", "2024\r\n");
    const char* bands[] = {"80 ", "40 ", "20 ", "15 "};
    const char* prefixesWorked[] = {"OK", "DL", "W", "JA", "G", "OM", "I", "F"};
    std::string log;
    for (int n = 1; n <= contacts; ++n) {
        QsoRecord record = FreshRecord(n);
        record.date.Set("141126");  // in the contest period of the 2024 rules
        record.time.Set("1300");
        record.band.Set(bands[n % 4]);
        record.call.Set(std::string(prefixesWorked[n % 8]) + std::to_string(n % 10) + "A" +
                        std::to_string(n));
        record.rstSent.Set("599");
        record.rstRcvd.Set("599");
        bool district = edition2024 && (n % 8 == 0 || n % 8 == 5);
        record.nrr.Set(district ? "APH" : std::to_string(n % 1000));
        record.mode.Set("CW");
        record.points = 1;
        log.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    ReplaceFile("TEST.LOG", log);
    return directory;
}

// A log in memory of `contacts` (1000 stations, each on three bands), the entry line on
// the fresh record after them in the window's last row; the score cleared.
inline void MakeFullLog(int contacts = maxLogCapacity - 1) {
    StartHeadless(MakeScratchDirectory("bench_log"));
    InitWindows();
    AllocateLog();
    ClearScore();
    const char* bands[] = {"80 ", "40 ", "20 "};
    for (int n = 1; n <= contacts; ++n) {
        QsoRecord& record = RecordAt(n);
        int worked = (n - 1) / 3;
        record.call.Set("OK" + std::to_string(1 + worked % 9) + "A" + std::to_string(worked));
        record.band.Set(bands[(n - 1) % 3]);
        record.time.Set("1200");
        record.rstSent.Set("599");
        record.rstRcvd.Set("599");
        record.nrr.Set(std::to_string(n % 1000));
        record.mode.Set("CW");
        record.points = 0;
    }
    qsoLog.nextQso = static_cast<uint16_t>(std::min(contacts + 1, maxLogCapacity));
    qsoLog.currentQso = qsoLog.nextQso;
    qsoLog.entryRow = 8;
}

// The first 50,000 calls of Debian's MASTER.SCP (hamradio-files), indexed as at start-up;
// no calls where the file is missing.
inline SuperCheck FiftyThousandCalls() {
    std::ifstream in("/usr/share/hamradio-files/MASTER.SCP", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = 0;
    for (int lines = 0; lines < 50004 && end != std::string::npos; ++lines) end = text.find('\n', end + 1);
    return ParseSuperCheck(text.substr(0, end));
}
