// Shared by the scenario tests, which run whole contests through the real program on the
// headless platform: the statistics panel as the operator reads it, the saved log, and
// the program started on a contest with and without UPD.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "contest_fixture.h"
#include "platform/files.h"

struct PanelBand {
    int qsos = 0, multipliers = 0, points = 0;
};

// The statistics panel as the operator reads it before quitting.
struct Panel {
    PanelBand band[bandCount + 1];
    std::string totals, score;
};

inline Panel ReadPanel() {
    Panel panel;
    for (int b = 1; b <= bandCount; ++b) {
        std::string row = ScreenText(62, 6 + b, 19);
        panel.band[b] = {std::stoi(row.substr(5, 3)), std::stoi(row.substr(9, 3)),
                         std::stoi(row.substr(13, 5))};
    }
    panel.totals = ScreenText(66, 14, 14);
    panel.score = ScreenText(72, 19, 7);
    return panel;
}

inline std::vector<QsoRecord> ReadLog(const std::string& name) {
    std::string bytes = ReadWholeFile(name);
    std::vector<QsoRecord> records(bytes.size() / sizeof(QsoRecord));
    if (!records.empty())
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(QsoRecord));
    return records;
}

inline int RunContest(const std::string& name) {
    std::string program = "varno", contest = name;
    char* argv[] = {program.data(), contest.data()};
    return RunLogger(2, argv);
}

inline int RunContestWithRecheck(const std::string& name) {
    std::string program = "varno", contest = name, upd = "UPD";
    char* argv[] = {program.data(), contest.data(), upd.data()};
    return RunLogger(3, argv);
}
