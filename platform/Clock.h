#pragma once
// The one place the suite asks for "now". Everything that names folders or files after
// today's date reads the current clock, so tests can set a date and time of their own.

#include <string>

namespace tx {

// A local date and time of the Gregorian calendar (month and day from 1).
struct LocalDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
};

// The system's local time.
const Clock& SystemClock();

// The clock in use: the system clock unless SetCurrentClock gave another.
const Clock& CurrentClock();

// Makes 'clock' (not owned, must outlive its use) the current one; nullptr restores the
// system clock. Meant for tests and start-up, not while other threads read the clock.
void SetCurrentClock(const Clock* clock);

// The system's local time now, formatted by strftime (for time stamps in logs and
// records, which tell the real moment whatever clock is current).
std::string FormatSystemTime(const char* format);

// A clock that always tells the same moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(LocalDateTime moment) : moment_(moment) {}
    LocalDateTime Now() const override { return moment_; }
    void Set(LocalDateTime moment) { moment_ = moment; }

private:
    LocalDateTime moment_;
};

} // namespace tx
