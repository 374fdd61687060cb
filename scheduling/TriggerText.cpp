// The human-readable description of a trigger.

#include "scheduling/WinTaskTrigger.h"

#include "formats/SafeFormat.h"
#include "platform/Calendar.h"
#include "platform/Translation.h"
#include "scheduling/TaskConversions.h"

#include <vector>

namespace tx {

namespace {

// Joins the items with ", " between them. An empty list gives an empty string.
std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string DayNames(int daysOfWeek) {
    std::vector<std::string> names;
    for (int bit = 0; bit < 7; ++bit)
        if (daysOfWeek & (1 << bit))
            names.push_back(WeekdayName(bit == 0 ? 7 : bit, true));
    return JoinList(names);
}

std::string MonthNames(int monthsOfYear) {
    std::vector<std::string> names;
    for (int bit = 0; bit < 12; ++bit)
        if (monthsOfYear & (1 << bit))
            names.push_back(MonthName(bit + 1));
    return JoinList(names);
}

std::string MonthDays(uint32_t daysOfMonth) {
    std::vector<std::string> days;
    for (int bit = 0; bit < 31; ++bit)
        if (daysOfMonth & (1u << bit))
            days.push_back(std::to_string(bit + 1));
    // Bit 31 stands for the last day; TriggerString sets it from RunOnLastDayOfMonth. For example,
    // days 1 and 15 plus the last day print as "1, 15, Last".
    if (daysOfMonth & 0x80000000u)
        days.push_back(_("Last"));
    return JoinList(days);
}

std::string MonthWeeks(int weeksOfMonth) {
    const char* names[] = {"First", "Second", "Third", "Fourth", "Last"};
    std::vector<std::string> weeks;
    // Bits 0 to 3 are the first to fourth week and bit 4 (0x10) is the last week, the same layout
    // TaskXml reads.
    for (int bit = 0; bit < 5; ++bit)
        if (weeksOfMonth & (1 << bit))
            weeks.push_back(_(names[bit]));
    return JoinList(weeks);
}

std::string CountPhrase(int64_t count, const char* one, const char* many) {
    // A count of exactly 1 uses the fixed singular text. Any other count, 0 included, fills the
    // plural pattern.
    return count == 1 ? _(one) : SafeFormat(_(many), {static_cast<long long>(count)});
}

// An amount of time as "8 hours", "1 minute", "2 days".
std::string AmountPhrase(int64_t seconds) {
    // Only the largest whole unit is kept, rounded down: 5400 seconds gives "1 hour" and 90000
    // gives "1 day".
    if (seconds >= 86400)
        return CountPhrase(seconds / 86400, "1 day", "%u days");
    if (seconds >= 3600)
        return CountPhrase(seconds / 3600, "1 hour", "%u hours");
    if (seconds >= 60)
        return CountPhrase(seconds / 60, "1 minute", "%u minutes");
    return CountPhrase(seconds, "1 second", "%u seconds");
}

// ", starting at T on D" for triggers that may have a start.
std::string StartSuffix(TDateTime start) {
    // A start below 1.0, such as the default 0, counts as no start and adds nothing.
    if (start < 1.0)
        return {};
    return SafeFormat(_(", starting at %0:s on %1:s"),
                      {ShortTimeText(start), ShortDateText(start)});
}

std::string RepeatSuffix(int64_t interval, int64_t duration) {
    if (interval == 0)
        return {};
    std::string phrase = IntervalPhrase(interval);
    const std::string every = _("every") + " ";
    // IntervalPhrase begins with the translated "every ", which the pattern already contains, so
    // that word is cut off. For example, 1800 seconds reads "repeat every 30 minutes".
    if (phrase.rfind(every, 0) == 0)
        phrase.erase(0, every.size());
    return SafeFormat(_(" - After triggered, repeat every %0:s for a duration of %1:s"),
                      {phrase, AmountPhrase(duration)});
}

} // namespace

std::string IntervalPhrase(int64_t seconds) {
    if (seconds >= 86400)
        return CountPhrase(seconds / 86400, "every day", "every %u days");
    // Below a day, hours win over minutes and any leftover minutes are dropped: 5400 gives "every
    // hour", 90 gives "every minute" and 45 gives "every 45 seconds".
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds % 3600 / 60;
    if (hours > 0)
        return CountPhrase(hours, "every hour", "every %u hours");
    if (minutes > 0)
        return CountPhrase(minutes, "every minute", "every %u minutes");
    return CountPhrase(seconds, "every second", "every %u seconds");
}

std::string TWinTaskTrigger::TriggerString() const {
    const TDateTime start = StartTime();
    const std::string t = ShortTimeText(start);
    const std::string d = ShortDateText(start);
    const TTriggerObj& obj = *pTrigger;
    switch (FTriggerType) {
    case ttEvent:
        return _("On an event") + StartSuffix(start);
    case ttTime:
        return SafeFormat(_("At %0:s on %1:s"), {t, d});
    case ttDaily:
        if (obj.DaysInterval < 2)
            return SafeFormat(_("At %s every day"), {t});
        // Only a daily trigger with an interval of two days or more gets the repetition suffix; no
        // other case here adds one.
        return SafeFormat(_("At %0:s every %1:u days"), {t, obj.DaysInterval}) +
               RepeatSuffix(Interval(), Duration());
    case ttWeekly:
        if (obj.WeeksInterval < 2)
            return SafeFormat(_("At %0:s every %1:s of every week, starting %2:s"),
                              {t, DayNames(obj.DaysOfWeek), d});
        return SafeFormat(_("At %0:s every %1:s of every %2:u weeks, starting %3:s"),
                          {t, DayNames(obj.DaysOfWeek), obj.WeeksInterval, d});
    case ttMonthly:
        return SafeFormat(
            _("At %0:s on %1:s of %2:s, starting %3:s"),
            {t, MonthDays(obj.DaysOfMonth | (obj.RunOnLastDayOfMonth ? 0x80000000u : 0u)),
             MonthNames(obj.MonthsOfYear), d});
    case ttMonthlyDow:
        return SafeFormat(_("Runs on the %0:s %1:s, each %2:s starting %3:s"),
                          {MonthWeeks(WeeksOfMonth()), DayNames(obj.DaysOfWeek),
                           MonthNames(obj.MonthsOfYear), d});
    case ttIdle:
        return _("When computer is idle");
    case ttRegistration:
        return _("When task is created or modified");
    case ttBoot:
        return _("At system startup") + StartSuffix(start);
    case ttLogon:
        // An empty UserId selects the text for any user.
        return (obj.UserId.empty() ? _("At logon of any user")
                                   : SafeFormat(_("At logon of %s"), {obj.UserId})) +
               StartSuffix(start);
    default:
        return _("Unknown");
    }
}

} // namespace tx
