// The statistics panel beside the log (tallies per band, totals, rate, claimed score and
// worked time), the two STAT bar charts, the band keys and the point editor of Ctrl-P.
#include "panels/statistics.h"

#include <algorithm>
#include <string>

#include "contest/rules.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "screen/field_edit.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr int32_t ticksPerHour = 65535;
constexpr int32_t ticksPerMinute = 1094;
constexpr char blockChar = '\xDB';
constexpr int hourCount = 24;
constexpr int maxPoints = 9;

static void WriteAt(int x, int y, std::string_view text) {
    MoveCursor(x, y);
    WriteText(text);
}

static void DrawPanelFrame() {
    const std::string rule(17, '\xCD');
    for (int row : {1, 3, 14, 17, 19, 22}) WriteAt(2, row, rule);
    WriteAt(6, 2, "STATISTICS");
    WriteAt(2, 4, "BAN QSO MULT  POI");
    WriteAt(2, 5, std::string(17, '-'));
    WriteAt(2, 12, std::string(17, '-'));
    WriteAt(2, 13, "To");
    WriteAt(2, 16, "#QSO/hour");
    WriteAt(2, 18, "SCORE");
    WriteAt(4, 20, "EFECT.WKD TIME");
}

// QSOs an hour of worked time; below one full hour the plain QSO count.
static std::string RateText(int32_t workedTicks) {
    int logged = qsoLog.nextQso - 1;
    if (workedTicks < 65536) return PadNumber(logged, 5);
    return RealToText(logged / (workedTicks / double(ticksPerHour)), 5, 1);
}

void ShowStatistics(int qsoCount) {
    const ScoreTotals totals = UpdateTotals();
    SetWindow(62, 2, 80, 23);
    SetBackground(colourCyan);
    ClearWindow();
    SetTextColor(colourWhite);
    DrawPanelFrame();
    int32_t workedTicks = workedTimeTicks.load();
    WriteAt(3, 21, PadNumber(workedTicks / ticksPerHour, 2) + " HOUR " +
                       PadNumber((workedTicks % ticksPerHour) / ticksPerMinute, 2) + " MIN");
    for (int b = 1; b <= bandCount; ++b) {
        int row = b + 5;
        WriteAt(2, row, BandText(b));
        WriteAt(6, row, PadNumber(totals.qsoCount[b], 3));
        WriteAt(10, row, PadNumber(totals.multipliers[b], 3));
        WriteAt(14, row, PadNumber(totals.points[b], 5));
        if (b == qsoLog.currentBand) InvertCells(2, row, 17, 0x50);
    }
    WriteAt(14, 16, RateText(workedTicks));
    WriteAt(5, 13, PadNumber(qsoCount, 4) + " " + PadNumber(totals.totalMultipliers, 3) + "  " +
                       PadNumber(totals.totalPoints, 4));
    WriteAt(11, 18, PadNumber(totals.claimedScore, 7));
    // The rules' own row, on the panel's free row 15.
    std::string rulesRow = CurrentRules().statisticsRow(multiplierLists);
    if (!rulesRow.empty()) WriteAt(2, 15, rulesRow);
    SetBackground(colourGreen);
    UseLogWindow();
}

// The first code of the key that ends a chart: 0 for an extended key.
static uint8_t EndChart() {
    uint16_t key = ReadKeyCode();
    CloseWindow();
    SetBackground(colourGreen);
    FlushKeys();
    return key < 256 ? static_cast<uint8_t>(key) : 0;
}

// Bar height for a count: count div scale, at least 1 row for a count above 0.
static int BarHeight(int count, int scale) {
    int height = count / scale;
    return (count > 0 && height == 0) ? 1 : height;
}

// Hours 0..23 of the HHMM text; a time that is not a number counts as hour 0.
static int HourOf(std::string_view time) {
    if (time.empty()) return 0;
    int value = 0;
    for (char c : time) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value / 100;
}

uint8_t ShowHourChart() {
    int counts[hourCount] = {};
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        int hour = HourOf(RecordAt(i).time.View());
        if (hour < hourCount) ++counts[hour];
    }
    int scale = *std::max_element(counts, counts + hourCount) / 22 + 1;
    OpenWindow(1, 1, 80, 25, " QSOs - HOUR ", 11, 10);
    SetBackground(colourBlue);
    ClearWindow();
    for (int hour = 0; hour < hourCount; ++hour) {
        int x = 3 * hour + 4;
        int height = BarHeight(counts[hour], scale);
        WriteAt(x, 23, std::to_string(hour));
        for (int j = 1; j <= height; ++j) {
            WriteAt(x, 22 - j, std::string(1, blockChar));
            WriteAt(x + 1, 22 - j, std::string(1, blockChar));
        }
        // A bar of 21 rows puts the count's row outside the window: the cursor stays just
        // right of the bar's top and the count goes there.
        if (counts[hour] > 0) WriteAt(x, 21 - height, PadNumber(counts[hour], 2));
    }
    return EndChart();
}

uint8_t ShowBandMultChart() {
    int highest = 0;
    for (int b = 1; b <= bandCount; ++b)
        highest = std::max<int>(highest, score.band[b].multiplierCount);
    int scale = highest / 21 + 1;
    OpenWindow(1, 1, 80, 25, " BANDs-MULTIPL.s", 11, 10);
    SetBackground(colourBlue);
    ClearWindow();
    SetTextColor(colourYellow);
    for (int b = 1; b <= bandCount; ++b) {
        int x = 11 * b + 1;
        int count = score.band[b].multiplierCount;
        int height = BarHeight(count, scale);
        SetTextColor(b == qsoLog.currentBand ? colourLightRed : colourYellow);
        WriteAt(x, 23, BandText(b) + "m");
        for (int j = 1; j <= height; ++j) WriteAt(x, 22 - j, std::string(4, blockChar));
        if (count > 0) WriteAt(x + 1, 21 - height, PadNumber(count, 2));
    }
    uint8_t key = EndChart();
    SetTextColor(colourWhite);
    return key;
}

static int NextBand(int band, BandStep direction) {
    if (direction == BandStep::up) return band >= bandCount ? 1 : band + 1;
    return band <= 1 ? bandCount : band - 1;
}

void SetCurrentBand(int band) {
    qsoLog.currentBand = static_cast<uint8_t>(band);
    ShowStatistics(qsoLog.nextQso - 1);
}

void StepBand(BandStep direction) {
    if (qsoLog.currentQso == qsoLog.nextQso) {
        SetCurrentBand(NextBand(qsoLog.currentBand, direction));
        return;
    }
    QsoRecord& record = RecordAt(qsoLog.currentQso);
    int band = BandOfText(record.band.View());
    if (band != 0) record.band.Set(BandText(NextBand(band, direction)));
}

void AdjustPoints(int qso) {
    QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    CursorHalfBlock();
    bool done = false;
    while (!done) {
        MoveCursor(47, qsoLog.entryRow);
        uint16_t key = ReadKeyCode();
        int change = 0;
        if (key == keyUp && record.points < maxPoints) change = 1;
        if (key == keyDown && record.points > 0) change = -1;
        record.points = static_cast<uint8_t>(record.points + change);
        if (band != 0) score.band[band].points += change;
        done = key < 256;
        MoveCursor(47, qsoLog.entryRow);
        WriteText(std::to_string(record.points) + " ");
    }
    ShowStatistics(qsoLog.nextQso - 1);
    MoveCursor(14, qsoLog.entryRow);
    SetEditCursor();
}
