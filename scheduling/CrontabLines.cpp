/*
 * Builds and edits the suite's lines in the crontab text. Each task line is a cron time field,
 * then the wrapper's due call and, joined by &&, its run call, and it ends in a tag made from the
 * escaped task name. ReplaceTaggedLine and HasTaskLines recognise lines only by a tag at the end,
 * so lines without a tag pass through untouched. The wrapper path, store directory and task name
 * each go through CronShellQuote.
 */
#include "scheduling/CrontabLines.h"

#include "scheduling/TaskConversions.h"
#include "scheduling/TaskSchedule.h"
#include "scheduling/TaskStore.h"

#include <set>
#include <sstream>

namespace tx {

namespace {

constexpr const char* kTagPrefix = " # tresorix-task:";
constexpr const char* kRebootName = "@reboot";

std::string JoinNumbers(const std::set<int>& numbers) {
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string WrapperCall(const std::string& wrapper, const std::string& storeDir,
                        const std::string& verb) {
    return CronShellQuote(wrapper) + " --store " + CronShellQuote(storeDir) + " " + verb;
}

} // namespace

std::string CrontabTag(const std::string& taskName) {
    return kTagPrefix + SystemdEscape(taskName);
}

std::string CrontabRebootTag() {
    return std::string(kTagPrefix) + kRebootName;
}

// Wraps the word in single quotes. An inner quote becomes '\'' (close the quote, add an escaped
// quote, reopen), and % becomes \% because cron turns a bare % into a newline. Example: it's 5%
// becomes 'it'\''s 5\%'.
std::string CronShellQuote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '%')
            out += "\\%";
        else
            out += c;
    }
    return out + "'";
}

std::string CrontabTaskLine(const std::string& taskName, const TTaskDefinition& definition,
                            const std::string& wrapper, const std::string& storeDir) {
    // Minutes and hours go into separate sets, so cron fires at every combination of them. Starts
    // at 8:30 and 17:45 give "30,45 8,17", which also matches 8:45 and 17:30; the run part follows
    // only when the due call exits with 0.
    std::set<int> minutes, hours;
    bool everyMinute = false;
    for (const auto& trigger : definition.Triggers) {
        bool zone = false;
        const TDateTime start = IsoTextToDateTime(trigger->StartBoundary, zone);
        // Only triggers with a future start and a start value of at least 1.0 count. When none is
        // left, the task gets no line.
        if (!HasFutureStart(*trigger) || start < 1.0)
            continue;
        const LocalDateTime s = DecodeDateTime(start);
        minutes.insert(s.minute);
        hours.insert(s.hour);
        // A single repeating trigger turns the whole line into every minute of every hour.
        everyMinute = everyMinute || !trigger->RepInterval.empty();
    }
    if (minutes.empty())
        return {};
    const std::string when = everyMinute ? "* *" : JoinNumbers(minutes) + " " + JoinNumbers(hours);
    const std::string name = CronShellQuote(taskName);
    return when + " * * * " + WrapperCall(wrapper, storeDir, "due " + name) + " && " +
           WrapperCall(wrapper, storeDir, "run " + name) + CrontabTag(taskName);
}

std::string CrontabRebootLine(const std::string& wrapper, const std::string& storeDir) {
    return "@reboot " + WrapperCall(wrapper, storeDir, "catchup") + CrontabRebootTag();
}

// Walks the text line by line and keeps each line that does not end with the tag, with its own
// newline; a last line without a newline stays without one. Example: "a\nb # t" with tag " # t"
// and line "c # t" gives "a\nc # t\n".
std::string ReplaceTaggedLine(const std::string& crontab, const std::string& tag,
                              const std::string& line) {
    std::string result;
    size_t pos = 0;
    while (pos < crontab.size()) {
        size_t end = crontab.find('\n', pos);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = crontab.size();
        const std::string current = crontab.substr(pos, end - pos);
        if (!EndsWith(current, tag))
            result += current + (terminated ? "\n" : "");
        pos = end + 1;
    }
    if (!line.empty()) {
        // Makes sure the new line starts on a line of its own when the kept text ends without a
        // newline.
        if (!result.empty() && result.back() != '\n')
            result += '\n';
        result += line + "\n";
    }
    return result;
}

// Any line that holds the tag prefix counts, unless it ends with the @reboot tag.
bool HasTaskLines(const std::string& crontab) {
    std::istringstream lines(crontab);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(kTagPrefix) != std::string::npos && !EndsWith(line, CrontabRebootTag()))
            return true;
    return false;
}

} // namespace tx
