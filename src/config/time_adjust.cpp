// The " GMT OK? " window that sets the program clock's time and date, the clock correction
// file that keeps what it set across restarts, and the window that edits the time and date
// stored in one logged contact.
#include "config/time_adjust.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/number_line.h"
#include "log/qso_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/field_edit.h"
#include "screen/layout.h"
#include "screen/windows.h"

// ---------------------------------------------------------------------------------------
// The clock correction file, VARNO.CLK in the contest directory: one line ended by CR LF,
// the whole seconds by which the program clock runs ahead of the system clock (negative:
// behind), in decimal, read as a number line (log/number_line.h). The " GMT OK? " window
// writes it whenever it changes the clock; start-up reads it, so that contacts keep being
// stamped with the corrected time after a restart. Without the file the program clock is
// the system clock.
constexpr const char* clockFileName = "VARNO.CLK";
constexpr int64_t microsPerSecond = 1'000'000;
constexpr int64_t correctionLimit = 200LL * 366 * 86'400;  // seconds; far beyond any clock's error

void LoadClockCorrection() {
    if (!FileExists(clockFileName)) return;
    std::vector<std::string> lines = SplitLines(ReadWholeFile(clockFileName));
    auto seconds = lines.empty() ? std::nullopt : IntegerOfLine(lines[0], -correctionLimit, correctionLimit);
    if (!seconds) throw RunTimeError{"read", clockFileName, 0, "line 1 is not a number of seconds"};
    SetClockOffsetMicros(*seconds * microsPerSecond);
}

// The correction kept in whole seconds, here as in the file, so that a restart changes
// nothing. A disk that refuses it leaves the correction for this run only, and says so.
static void SaveClockCorrection() {
    int64_t micros = ClockOffsetMicros();
    int64_t seconds = (micros + (micros >= 0 ? 1 : -1) * microsPerSecond / 2) / microsPerSecond;
    SetClockOffsetMicros(seconds * microsPerSecond);
    try {
        ReplaceFile(clockFileName, std::to_string(seconds) + "\r\n");
    } catch (const RunTimeError&) {
        ShowMessageBar(messageBarRow, "Clock correction not saved");
    }
}

std::string CorrectionText(int64_t micros) {
    int64_t seconds = std::llabs(micros) / microsPerSecond;
    if (seconds == 0) return {};
    auto two = [](int64_t value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
    std::string sign = micros < 0 ? "-" : "+";
    int64_t days = seconds / 86'400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60;
    if (days > 0) return sign + std::to_string(days) + "d" + two(hours) + ":" + two(minutes);
    return sign + two(hours) + ":" + two(minutes) + ":" + two(seconds % 60);
}

// Window positions of the two fields: time on row 1, date on row 2, both from column 9.
constexpr int fieldColumn = 9, timeRow = 1, dateRow = 2, timeWidth = 5, dateWidth = 7;

// The number in characters first..first+1 of the text, when they are digits.
static std::optional<int> TwoDigits(std::string_view text, size_t first) {
    if (text.size() < first + 2) return std::nullopt;
    char high = text[first], low = text[first + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
    return (high - '0') * 10 + (low - '0');
}

// HHMM typed: the program clock goes to that time, seconds 0. A text that is not a time
// (letters, 2500) leaves the clock as it was.
static void SetTimeFrom(std::string_view text) {
    auto hours = TwoDigits(text, 0), minutes = TwoDigits(text, 2);
    if (hours && minutes) SetClockTime(*hours, *minutes, 0, 0);
}

// DDMMYY: a year above 50 is in the 1900s, up to 50 in the 2000s. A text that is not a
// date (month 13, letters) leaves the clock as it was.
static void SetDateFrom(std::string_view text) {
    auto day = TwoDigits(text, 0), month = TwoDigits(text, 2), year = TwoDigits(text, 4);
    if (!day || !month || !year) return;
    SetClockDate(*year > 50 ? 1900 + *year : 2000 + *year, *month, *day);
}

// Beside the time: how far the program clock stands from the PC's ("PC+01:30:00"), while
// a correction is in force.
constexpr int correctionColumn = 15, correctionWidth = 12;

static void ShowCorrection() {
    std::string text = CorrectionText(ClockOffsetMicros());
    MoveCursor(correctionColumn, timeRow);
    WriteText(std::string(correctionWidth, ' '));
    if (text.empty()) return;
    MoveCursor(correctionColumn, timeRow);
    WriteText("PC" + text.substr(0, correctionWidth - 2));
}

static void ShowTimeAndDate(std::string_view time, std::string_view date) {
    MoveCursor(2, timeRow);
    WriteText("TIME : " + std::string(time));
    MoveCursor(2, dateRow);
    WriteText("DATE : " + std::string(date));
}

// What the two fields do with their text when accepted with Enter.
struct TimeDateEdit {
    std::string time;
    std::string date;
    void (*acceptTime)(TimeDateEdit& edit);
    void (*acceptDate)(TimeDateEdit& edit);
    QsoRecord* record = nullptr;
};

// Time field, then date field; Up or Down in the date field goes back to the time.
static void RunTimeDateFields(TimeDateEdit& edit) {
    for (;;) {
        uint8_t timeResult = EditFormField(fieldColumn, timeRow, timeWidth, edit.time);
        if (timeResult == formEsc) return;
        if (timeResult == formEnter) edit.acceptTime(edit);
        uint8_t dateResult = EditFormField(fieldColumn, dateRow, dateWidth, edit.date);
        if (dateResult == formEnter) edit.acceptDate(edit);
        if (dateResult != formUp && dateResult != formDown) return;
    }
}

void CheckClock() {
    fieldEdited = false;
    ClockTime now = ReadClock();  // one reading: the time and the date of one moment
    TimeDateEdit edit{TimeTextOf(now), DateTextOf(now), nullptr, nullptr};
    edit.acceptTime = [](TimeDateEdit& e) {
        if (fieldEdited) SetTimeFrom(e.time);
        ShowCorrection();
    };
    edit.acceptDate = [](TimeDateEdit& e) {
        SetDateFrom(e.date);
        ShowCorrection();
    };
    int64_t before = ClockOffsetMicros();
    SetBackground(2);
    OpenWindow(45, 10, 72, 13, " GMT OK? ", 10, 11);
    ClearWindow();
    ShowTimeAndDate(edit.time, edit.date);
    ShowCorrection();
    RunTimeDateFields(edit);
    CloseWindow();
    if (ClockOffsetMicros() != before) SaveClockCorrection();
}

void EditContactTime() {
    QsoRecord& record = RecordAt(qsoLog.currentQso);
    TimeDateEdit edit{record.time.Text(), record.date.Text(), nullptr, nullptr, &record};
    edit.acceptTime = [](TimeDateEdit& e) { e.record->time.Set(e.time.substr(0, 4)); };
    edit.acceptDate = [](TimeDateEdit& e) { e.record->date.Set(e.date.substr(0, 6)); };
    SetBackground(5);
    OpenWindow(35, 10, 62, 13, " " + record.call.Text() + " ", 10, 11);
    ClearWindow();
    ShowTimeAndDate(edit.time, edit.date);
    RunTimeDateFields(edit);
    CloseWindow();
}
