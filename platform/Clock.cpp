/*
 * Provides a replaceable "now". CurrentClock reads an atomic pointer set by SetCurrentClock and
 * falls back to a function-local LocalSystemClock. FormatSystemTime ignores the installed clock
 * and reads the real time.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace tx {

namespace {

class LocalSystemClock : public Clock {
public:
    LocalDateTime Now() const override {
        std::time_t now = std::time(nullptr);
        std::tm parts{};
        localtime_r(&now, &parts);
        // struct tm counts years from 1900 and months from 0, hence the offsets.
        return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    }
};

std::atomic<const Clock*>& Installed() {
    // Being a function-local static, the pointer is initialised before first use, even when called
    // from other static initialisers.
    static std::atomic<const Clock*> installed{nullptr};
    return installed;
}

} // namespace

const Clock& SystemClock() {
    static const LocalSystemClock clock;
    return clock;
}

const Clock& CurrentClock() {
    const Clock* clock = Installed().load();
    return clock ? *clock : SystemClock();
}

void SetCurrentClock(const Clock* clock) {
    Installed().store(clock);
}

std::string FormatSystemTime(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char text[64];
    size_t n = std::strftime(text, sizeof text, format, &tm);
    return std::string(text, n);
}

} // namespace tx
