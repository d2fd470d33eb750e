// Shared set-up of the logging tests: a scratch contest directory with a small prefix
// table, the headless screen, files written and read as bytes, contest files built from
// records, and the program run through RunLogger as the real binary runs it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "contest/prefix_table.h"
#include "keyer/keyer_state.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "screen/windows.h"

// A few countries: Germany worth 1, OK/OM worth 0, the USA 3.
inline constexpr std::string_view loggingPrefixFile =
    "##  logging test table\r\n"
    "1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n"
    "0 Czech Republic,OK,OL,\r\n"
    "0 Slovak Republic,OM,\r\n"
    "3 United States,K,N,W,AA,\r\n";

inline void WriteBytes(std::string_view name, std::string_view bytes) { ReplaceFile(name, bytes); }

inline std::string ReadBytes(std::string_view name) {
    return FileExists(name) ? ReadWholeFile(name) : std::string();
}

// The twelve default CW messages of OK1ABC in district PRA, as a hand-made list (message
// 2 keys the report, a space and the district: "5NN PRA").
inline const std::vector<std::string> defaultMessagesOk1abcPra = {
    "+CQ TEST -OK1ABC OK1ABC", "%2 PRA", "+TU -OK1ABC", "OK1ABC", "%1", "QRZ ? OK1ABC",
    "RST?", "CL?", "SRI QSO B4 ", "-%1####+%4 %2 - PRA", "", ""};

// A logged contact as the log file holds it.
inline QsoRecord MakeRecord(int n, std::string_view call, std::string_view band = "20 ",
                            std::string_view time = "1000", uint8_t points = 1,
                            std::string_view multiplier = "") {
    QsoRecord record = FreshRecord(n);
    record.date.Set("080526");
    record.time.Set(time);
    record.band.Set(band);
    record.call.Set(call);
    record.rstSent.Set("599");
    record.rstRcvd.Set("579");
    record.nrr.Set(std::to_string(100 + n));
    record.mode.Set("CW");
    record.multiplier.Set(multiplier);
    record.points = points;
    return record;
}

inline std::string RecordBytes(const QsoRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// count contacts DL<n>X on 20 m, numbered from 1.
inline std::string LogOf(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += RecordBytes(MakeRecord(n, "DL" + std::to_string(n) + "X"));
    return bytes;
}

// A setup file: call, district, the port register, the rest as the form would leave it.
inline std::string SetupText(std::string_view call = "OK1XYZ", std::string_view district = "PRA",
                             int portRegister = 890) {
    std::vector<std::string> lines = {
        std::string(call), "",           std::string(district), "JAN NOVAK",
        "HOME 1",          "PORTABLE 2", "SINGLE-OP",           std::to_string(portRegister)};
    for (int n = 1; n <= 12; ++n) lines.push_back("MESSAGE " + std::to_string(n));
    lines.push_back("0");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The lines of a text file (CR LF ends).
inline std::vector<std::string> FileLines(std::string_view name) { return SplitLines(ReadBytes(name)); }

// Gives back the heap memory a run left in the program's single instances, so that the
// next test starts from nothing and nothing outlives the test program's last test.
inline void ReleaseRunMemory() {
    auto release = [](std::string& text) { std::string().swap(text); };
    prefixTable = PrefixTable{};
    for (std::string* text :
         {&station.stationCall, &station.categoryNote, &station.district, &station.operatorName,
          &station.homeAddress, &station.portableAddress, &station.category, &contestName, &logFileName,
          &setupFileName, &keyer.sendBuffer, &keyer.sentEcho, &keyer.portName, &keyer.correctionText,
          &keyer.contactCall, &keyer.contactRstSent, &keyer.contactNumber})
        release(*text);
    for (std::string& message : station.cwMessage) release(message);
    FreeLog();
}

class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = MakeScratchDirectory("logging");
        StartHeadless(directory);
        ResetRunState();
        SetPortTables(2, 1);
        WriteBytes("VARNOC.DAT", loggingPrefixFile);
        station = StationSetup{};
    }
    void TearDown() override {
        ClearKeyScript();
        ReleaseRunMemory();
    }

    // Runs the program with the given parameters; the status it ends with.
    int Run(std::initializer_list<const char*> parameters) {
        std::vector<std::string> storage = {"varno"};
        for (const char* parameter : parameters) storage.emplace_back(parameter);
        std::vector<char*> argv;
        for (std::string& arg : storage) argv.push_back(arg.data());
        argv.push_back(nullptr);
        return RunLogger(static_cast<int>(storage.size()), argv.data());
    }

    // An existing contest TEST with its setup and a log of `bytes`.
    void MakeContest(std::string_view logBytes) {
        WriteBytes("TEST.PAR", SetupText());
        WriteBytes("TEST.LOG", logBytes);
    }

    std::string directory;
};

// The interior row r (1-8) of the log window.
inline std::string LogRow(int row) { return ScreenText(2, 9 + row, 59); }

// The number shown on a log window row, 0 for none.
inline int ShownNumber(int row) {
    std::string text = ScreenText(5, 9 + row, 4);
    return text == "    " ? 0 : std::stoi(text);
}

inline std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
