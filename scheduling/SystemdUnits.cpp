/*
 * Writes the text of a timer unit and a service unit for one task. The timer turns enabled
 * calendar triggers into OnCalendar lines, boot and logon triggers into OnBootSec and
 * OnStartupSec, and the settings into Persistent and WakeSystem. The service runs the wrapper's
 * due call as ExecCondition and its run call as ExecStart. Command words go through UnitQuote, and
 * the names and descriptions go through SystemdEscape.
 */
#include "scheduling/SystemdUnits.h"

#include "formats/SafeFormat.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskSchedule.h"
#include "scheduling/TaskStore.h"

#include <algorithm>
#include <array>

namespace tx {

namespace {

// Indexed by bit number, so bit 0 is Sunday.
constexpr std::array kSystemdDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string TwoDigits(int value) {
    return SafeFormat("%02d", {value});
}

// Example: bits 1 and 5 give "Mon,Fri".
std::string DayList(int daysOfWeek) {
    std::vector<std::string> days;
    for (int bit = 0; bit < 7; ++bit)
        if (daysOfWeek & (1 << bit))
            days.push_back(kSystemdDays[bit]);
    return Join(days, ",");
}

std::string MonthList(int monthsOfYear) {
    // All twelve month bits give "*". Otherwise bit 0 is January, so bits 0 and 2 give "01,03",
    // and no bits give "", which the monthly cases treat as no schedule.
    if ((monthsOfYear & 0xFFF) == 0xFFF)
        return "*";
    std::vector<std::string> months;
    for (int bit = 0; bit < 12; ++bit)
        if (monthsOfYear & (1 << bit))
            months.push_back(TwoDigits(bit + 1));
    return Join(months, ",");
}

// The days of the month of the set bits 0 .. 30.
std::string MonthDayList(uint32_t days) {
    std::vector<std::string> items;
    for (int bit = 0; bit < 31; ++bit)
        if (days & (1u << bit))
            items.push_back(TwoDigits(bit + 1));
    return Join(items, ",");
}

// Week n covers days 7n+1 to 7n+7, so bits 0 and 2 give "01..07,15..21".
std::string WeekRanges(int weeksOfMonth) {
    std::vector<std::string> ranges;
    for (int week = 0; week < 4; ++week)
        if (weeksOfMonth & (1 << week))
            ranges.push_back(TwoDigits(week * 7 + 1) + ".." + TwoDigits(week * 7 + 7));
    return Join(ranges, ",");
}

// Writes key=value only for a positive value; zero or a negative value leaves the section
// unchanged.
bool Seconds(int64_t value, const char* key, std::string& out) {
    if (value <= 0)
        return false;
    out += std::string(key) + "=" + std::to_string(value) + "\n";
    return true;
}

std::string TimerSection(const TTaskDefinition& d) {
    std::string timer = "[Timer]\n";
    int64_t randomDelay = 0;
    int64_t repeat = 0;
    for (const auto& trigger : d.Triggers) {
        // The calendar lines come before the Enabled test, because OnCalendarExpressions itself
        // returns nothing for a disabled trigger.
        if (HasFutureStart(*trigger))
            for (const std::string& expression : OnCalendarExpressions(*trigger))
                timer += "OnCalendar=" + expression + "\n";
        if (!trigger->Enabled)
            continue;
        const TWinTaskTriggerType type = TriggerTypeFromValue(trigger->Type);
        // Boot and logon delays are at least one second, so a missing or zero Delay gives 1.
        const int64_t delay = std::max<int64_t>(IsoDurationToSeconds(trigger->Delay), 1);
        if (type == ttBoot)
            timer += "OnBootSec=" + std::to_string(delay) + "\n";
        if (type == ttLogon)
            timer += "OnStartupSec=" + std::to_string(delay) + "\n";
        if (IsCalendarTrigger(*trigger)) {
            randomDelay = std::max(randomDelay, IsoDurationToSeconds(trigger->RandomDelay));
            const int64_t interval = IsoDurationToSeconds(trigger->RepInterval);
            // The shortest positive repetition interval wins: 3600 and 900 give
            // OnUnitActiveSec=900. The random delay takes the longest value instead.
            if (interval > 0 && (repeat == 0 || interval < repeat))
                repeat = interval;
        }
    }
    Seconds(repeat, "OnUnitActiveSec", timer);
    Seconds(randomDelay, "RandomizedDelaySec", timer);
    if (d.Settings.StartWhenAvailable)
        timer += "Persistent=true\n";
    if (d.Settings.WakeToRun)
        timer += "WakeSystem=true\n";
    return timer;
}

} // namespace

std::string TimerUnitName(const std::string& taskName) {
    return "tresorix-task-" + SystemdEscape(taskName) + ".timer";
}

std::string ServiceUnitName(const std::string& taskName) {
    return "tresorix-task-" + SystemdEscape(taskName) + ".service";
}

std::vector<std::string> OnCalendarExpressions(const TTriggerObj& t) {
    bool zone = false;
    const TDateTime start = IsoTextToDateTime(t.StartBoundary, zone);
    if (!t.Enabled || !IsCalendarTrigger(t) || start < 1.0)
        return {};
    const LocalDateTime s = DecodeDateTime(start);
    // This time part, with its leading space, ends every expression, for example " 08:30:00".
    const std::string time = SafeFormat(" %02d:%02d:%02d", {s.hour, s.minute, s.second});
    const std::string months = MonthList(t.MonthsOfYear);
    switch (TriggerTypeFromValue(t.Type)) {
    case ttTime:
        // A one-time trigger fixes the full start date in the form YYYY-MM-DD.
        return {SafeFormat("%04d-%02d-%02d", {s.year, s.month, s.day}) + time};
    case ttDaily:
        // A daily trigger fires every day at the start time.
        return {"*-*-*" + time};
    case ttWeekly:
        if (t.DaysOfWeek == 0)
            return {};
        return {DayList(t.DaysOfWeek) + " *-*-*" + time};
    case ttMonthly: {
        std::vector<std::string> lines;
        if (months.empty())
            return lines;
        // Bits 0 to 30 name the days of the month; bit 31 is masked out here.
        if (t.DaysOfMonth & 0x7FFFFFFFu)
            lines.push_back("*-" + months + "-" + MonthDayList(t.DaysOfMonth) + time);
        if (t.RunOnLastDayOfMonth)
            lines.push_back("*-" + months + "~01" + time);
        return lines;
    }
    case ttMonthlyDow: {
        std::vector<std::string> lines;
        if (months.empty() || t.DaysOfWeek == 0)
            return lines;
        const std::string days = DayList(t.DaysOfWeek) + " *-" + months;
        if (t.WeeksOfMonth & 0xF)
            lines.push_back(days + "-" + WeekRanges(t.WeeksOfMonth) + time);
        if (t.RunOnLastWeekOfMonth || (t.WeeksOfMonth & 0x10))
            lines.push_back(days + "~07/1" + time);
        return lines;
    }
    default:
        return {};
    }
}

// Double-quotes a word for a unit file. A backslash or quote gets a leading backslash, and % and $
// are doubled so they stay literal. Example: a"b% becomes "a\"b%%".
std::string UnitQuote(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%' || c == '$')
            out += c;
        out += c;
    }
    return out + "\"";
}

TUnitFiles MakeUnitFiles(const std::string& taskName, const TTaskDefinition& d,
                         const std::string& wrapper, const std::string& storeDir) {
    // Both files open with this same line: the marker followed by the escaped task name.
    const std::string marker = std::string(kUnitMarker) + SystemdEscape(taskName) + "\n";
    const std::string description = SystemdEscape(taskName);
    auto command = [&](const char* verb) {
        return UnitQuote(wrapper) + " --store " + UnitQuote(storeDir) + " " + verb + " " +
               UnitQuote(taskName);
    };
    TUnitFiles files;
    files.Timer = marker + "[Unit]\nDescription=Schedule of the Tresorix task " + description +
                  "\n\n" + TimerSection(d) + "\n[Install]\nWantedBy=timers.target\n";
    std::string service = marker + "[Unit]\nDescription=Tresorix task " + description + "\n";
    if (d.Settings.DisallowStartIfOnBatteries)
        service += "ConditionACPower=true\n";
    service += "\n[Service]\nType=exec\n";
    // ExecStart runs only when the due call in ExecCondition succeeds.
    service += "ExecCondition=" + command("due") + "\n";
    service += "ExecStart=" + command("run") + "\n";
    // RuntimeMaxSec is written only for a positive time limit.
    Seconds(IsoDurationToSeconds(d.Settings.ExecutionTimeLimit), "RuntimeMaxSec", service);
    files.Service = service;
    return files;
}

} // namespace tx
