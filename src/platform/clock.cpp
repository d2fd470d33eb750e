// Program clock: source (system or fake) plus an adjustable offset.
#include "platform/clock.h"

#include <atomic>
#include <chrono>

// Adds one offset to a source of microseconds since 1970, either the system clock or a settable
// fake. Setting the time or date leaves the source alone and shifts only the offset, so
// adjustments add up. ReadClock splits the sum into UTC fields, from which the text functions
// build their digits. The monotonic count ignores the offset, so a time adjustment moves no
// deadline.
static std::atomic<int64_t> clockOffset{0};
static std::atomic<bool> fakeClock{false};
static std::atomic<int64_t> fakeNow{0};
static std::atomic<int64_t> fakeMonotonic{0};
static std::atomic<int64_t> fakeStepPerRead{0};

static int64_t SourceMicros() {
    // fetch_add gives the value before the step: from 1000 with step 10, readings give 1000, then
    // 1010.
    if (fakeClock.load()) return fakeNow.fetch_add(fakeStepPerRead.load());
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t ClockOffsetMicros() { return clockOffset.load(); }
void SetClockOffsetMicros(int64_t micros) { clockOffset.store(micros); }

int64_t ProgramClockMicros() { return SourceMicros() + clockOffset.load(); }

int64_t MonotonicMicros() {
    if (fakeClock.load()) return fakeMonotonic.load();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

static constexpr int64_t microsPerSecond = 1'000'000;
static constexpr int64_t microsPerDay = 86'400 * microsPerSecond;

// Rounds down where plain division rounds toward zero, so a moment before 1970 gets the right day:
// -1 microsecond is day -1 with 86,399,999,999 left over, not day 0 with a negative time.
static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t EpochMicros(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month(static_cast<unsigned>(month)),
                                   std::chrono::day(static_cast<unsigned>(day))};
    int64_t days = date.time_since_epoch().count();
    return days * microsPerDay + (int64_t{hour} * 3600 + minute * 60 + second) * microsPerSecond;
}

ClockTime ReadClock() {
    using namespace std::chrono;
    // A single reading feeds every field, so date and time cannot straddle midnight.
    int64_t now = ProgramClockMicros();
    int64_t days = FloorDiv(now, microsPerDay);
    int64_t inDay = now - days * microsPerDay;
    year_month_day date{sys_days{std::chrono::days{days}}};
    ClockTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    int64_t seconds = inDay / microsPerSecond;
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    // Cut, not rounded: 239,999 microseconds give 23 hundredths.
    t.hundredths = static_cast<int>(inDay % microsPerSecond / 10'000);
    return t;
}

bool SetClockTime(int hour, int minute, int second, int hundredths) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        hundredths < 0 || hundredths > 99)
        return false;
    int64_t now = ProgramClockMicros();
    int64_t dayStart = FloorDiv(now, microsPerDay) * microsPerDay;
    int64_t wanted = dayStart + (int64_t{hour} * 3600 + minute * 60 + second) * microsPerSecond +
                     int64_t{hundredths} * 10'000;
    // Adding the difference keeps the earlier offset: at 10:00:00.00 with offset 5 s, setting
    // 10:00:30.00 makes it 35 s.
    clockOffset.fetch_add(wanted - now);
    return true;
}

bool SetClockDate(int year, int month, int day) {
    using namespace std::chrono;
    year_month_day date{std::chrono::year{year}, std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years: 29 February passes in 2024 and fails in 2023.
    if (year < 1980 || year > 2099 || month < 1 || day < 1 || !date.ok()) return false;
    int64_t now = ProgramClockMicros();
    // The time of day is carried over to the microsecond.
    int64_t inDay = now - FloorDiv(now, microsPerDay) * microsPerDay;
    int64_t wanted = sys_days{date}.time_since_epoch().count() * microsPerDay + inDay;
    clockOffset.fetch_add(wanted - now);
    return true;
}

void AdvanceFakeClockAtEachRead(int64_t micros) { fakeStepPerRead.store(micros); }

void UseFakeClock(int64_t epochMicros) {
    fakeStepPerRead.store(0);
    fakeNow.store(epochMicros);
    fakeMonotonic.store(0);
    clockOffset.store(0);
    // Switched on last, so a thread that sees the fake source also finds its values prepared.
    fakeClock.store(true);
}

void AdvanceFakeClock(int64_t micros) {
    // Both counts move together, so deadlines pass as the fake time does.
    fakeNow.fetch_add(micros);
    fakeMonotonic.fetch_add(micros);
}

void UseSystemClock() {
    fakeClock.store(false);
    clockOffset.store(0);
}

// Two digits with a leading zero.
static std::string PadTwo(int value) {
    std::string digits = std::to_string(value);
    return digits.size() < 2 ? "0" + digits : digits;
}

std::string TimeTextOf(const ClockTime& now) { return PadTwo(now.hour) + PadTwo(now.minute); }

// The century is dropped to keep six digits: 7 March 2005 gives 070305.
std::string DateTextOf(const ClockTime& now) { return PadTwo(now.day) + PadTwo(now.month) + PadTwo(now.year % 100); }

std::string TimeText() { return TimeTextOf(ReadClock()); }

std::string DateText() { return DateTextOf(ReadClock()); }
