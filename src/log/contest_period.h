// The contest period of the rules in force and the contacts outside it. The current
// rules run from the second full weekend of November, Saturday 12:00 UTC, for 24 hours;
// that Saturday is always November's second (the first full weekend starts on its first).
// The classic rules set no period. A contact outside the period stays in the log as typed
// and scores nothing: no points, no multiplier, and it makes no later contact a duplicate.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "log/qso_log.h"
#include "platform/clock.h"

// The day of November on which the contest of `year` starts (8 to 14).
int ContestSaturday(int year);
// Whether the minute of a DDMMYY date and HHMM time lies in the contest of its year. A text
// that is no date or time (a record not yet stamped) cannot be outside: true.
bool InContestPeriod(std::string_view date, std::string_view time);
// Whether the rules in force have a period and the record was made outside it.
bool OutsideContestPeriod(const QsoRecord& record);
// Whether the rules in force have a period and `now` is more than three days from the
// contest of its year: the program is then used for practice, or its clock is wrong.
bool ClockFarFromContest(const ClockTime& now);
// Whether the operator has been told this run that a contact lay outside the period.
extern bool outsidePeriodTold;
// The next contest from `now` (this year's until its end, then next year's) as the
// operator is told it: "14-15 Nov 2026".
std::string NextContestText(const ClockTime& now);
