// The program clock: the system clock in UTC plus an offset that the time adjustment sets
// (setting the machine's own clock needs privileges and fights NTP). Tests run it on a
// fake source that only moves when they (or a millisecond wait) move it.
#pragma once
#include <cstdint>
#include <string>

struct ClockTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The current program time, broken down in UTC. Safe to call from the tick thread.
ClockTime ReadClock();
std::string DateText();  // DDMMYY of the program clock
std::string TimeText();  // HHMM of the program clock
// The same texts of one reading, so that a date and a time stamped together are of one
// moment (two readings across midnight would give the new day's date and the old time).
std::string DateTextOf(const ClockTime& reading);
std::string TimeTextOf(const ClockTime& reading);

// Sets the program clock's time of day (the date stays); false when the values are not a
// time of day (hour 25, minute 60), and then nothing changes.
bool SetClockTime(int hour, int minute, int second, int hundredths);
// Sets the program clock's date (the time of day stays); false for a date that does not
// exist (month 13, 30 February), and then nothing changes.
bool SetClockDate(int year, int month, int day);

// The offset of the program clock from its source, in microseconds (positive: ahead).
int64_t ClockOffsetMicros();
void SetClockOffsetMicros(int64_t micros);

// Microseconds of the source clock since 1970 plus the offset.
int64_t ProgramClockMicros();
// A steady count of microseconds, for deadlines and the key-line recording.
int64_t MonotonicMicros();

// Fake source for tests: the clock stands at `epochMicros` (UTC) until advanced.
void UseFakeClock(int64_t epochMicros);
void AdvanceFakeClock(int64_t micros);
// The fake source moves on by `micros` after every reading (0 again with UseFakeClock):
// a test sees how many readings a stamp took.
void AdvanceFakeClockAtEachRead(int64_t micros);
void UseSystemClock();
// Microseconds since 1970 for a UTC date and time, for tests and the clock itself.
int64_t EpochMicros(int year, int month, int day, int hour, int minute, int second);
