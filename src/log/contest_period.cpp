// The contest period: the second Saturday of November 12:00 UTC to the Sunday 12:00.
#include "log/contest_period.h"

#include "log/rules_edition.h"

bool outsidePeriodTold = false;

constexpr int64_t minuteMicros = 60'000'000;
constexpr int64_t dayMinutes = 24 * 60;
constexpr int64_t farMinutes = 3 * dayMinutes;

int ContestSaturday(int year) {
    // 1 January 1970 was a Thursday: day 0 of the week count from Sunday is day 4.
    int64_t days = EpochMicros(year, 11, 1, 0, 0, 0) / (dayMinutes * minuteMicros);
    int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    int firstSaturday = 1 + (6 - weekday + 7) % 7;
    return firstSaturday + 7;
}

// The contest of a year in minutes since 1970: its first minute and the minute after its last.
static int64_t ContestStart(int year) { return EpochMicros(year, 11, ContestSaturday(year), 12, 0, 0) / minuteMicros; }

static bool Digits(std::string_view text, size_t count) {
    if (text.size() != count) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

static int Number(std::string_view text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

bool InContestPeriod(std::string_view date, std::string_view time) {
    if (!Digits(date, 6) || !Digits(time, 4)) return true;
    int day = Number(date, 0), month = Number(date, 2), year = 2000 + Number(date, 4);
    int hour = Number(time, 0), minute = Number(time, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return true;
    int64_t at = EpochMicros(year, month, day, hour, minute, 0) / minuteMicros;
    int64_t start = ContestStart(year);
    return at >= start && at < start + dayMinutes;
}

// The current rules have the period; the classic ones none.
static bool RulesHavePeriod() { return rulesEdition == RulesEdition::edition2024; }

bool OutsideContestPeriod(const QsoRecord& record) {
    return RulesHavePeriod() && !InContestPeriod(record.date.View(), record.time.View());
}

static int64_t MinutesOf(const ClockTime& now) {
    return EpochMicros(now.year, now.month, now.day, now.hour, now.minute, now.second) / minuteMicros;
}

bool ClockFarFromContest(const ClockTime& now) {
    if (!RulesHavePeriod()) return false;
    int64_t at = MinutesOf(now), start = ContestStart(now.year);
    return at < start - farMinutes || at >= start + dayMinutes + farMinutes;
}

std::string NextContestText(const ClockTime& now) {
    int year = MinutesOf(now) < ContestStart(now.year) + dayMinutes ? now.year : now.year + 1;
    int day = ContestSaturday(year);
    return std::to_string(day) + "-" + std::to_string(day + 1) + " Nov " + std::to_string(year);
}
