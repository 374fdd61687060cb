/*
 * Reports for runs without a person: the system log, and standard error in place of message boxes.
 */
#include "scheduling/planer/PlanerReports.h"

#include <cstdio>
#include <syslog.h>

namespace tx {

// Carriage returns are dropped, so "a\r\nb" gives "a; b".
std::string OneLineText(const std::string& text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n')
            line += "; ";
        else
            line += text[i];
    }
    return line;
}

// Opens and closes the log for each report, and writes the identifier as eight upper-case hex
// digits.
void TSyslogEventLog::Report(const TEventReport& report) {
    ::openlog("TxPlaner", LOG_PID, LOG_USER);
    ::syslog((report.Error ? LOG_ERR : LOG_INFO) | LOG_USER, "0x%08X %s",
             static_cast<unsigned>(report.Id), OneLineText(report.Message).c_str());
    ::closelog();
}

// The time a box would stay open is ignored.
void TConsolePrompts::Inform(const std::string& text, int) {
    std::fprintf(stderr, "TxPlaner: %s\n", OneLineText(text).c_str());
}

void TConsolePrompts::Error(const std::string& text) {
    std::fprintf(stderr, "TxPlaner: %s\n", OneLineText(text).c_str());
}

bool TConsolePrompts::Ask(const std::string& text) {
    Error(text);
    return false;
}

} // namespace tx
