// The " GMT OK? " window that sets the program clock's time and date, and the window that
// edits the time and date stored in one logged contact.
#include "config/time_adjust.h"

#include <optional>
#include <string>
#include <string_view>

#include "log/qso_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "screen/field_edit.h"
#include "screen/windows.h"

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
    TimeDateEdit edit{TimeText(), DateText(), nullptr, nullptr};
    edit.acceptTime = [](TimeDateEdit& e) {
        if (fieldEdited) SetTimeFrom(e.time);
    };
    edit.acceptDate = [](TimeDateEdit& e) { SetDateFrom(e.date); };
    SetBackground(2);
    OpenWindow(45, 10, 72, 13, " GMT OK? ", 10, 11);
    ClearWindow();
    ShowTimeAndDate(edit.time, edit.date);
    RunTimeDateFields(edit);
    CloseWindow();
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
