#pragma once
// The watchdog's daily log file "TxWatchdog yyyy-mm-dd.log" in the log folder: UTF-8,
// begun with a byte-order mark, appended to line by line, readable by its owner only.

#include <cstdio>
#include <string>

namespace tx {

class TWatchdogLog {
public:
    TWatchdogLog() = default;
    ~TWatchdogLog() { Close(); }
    TWatchdogLog(const TWatchdogLog&) = delete;
    TWatchdogLog& operator=(const TWatchdogLog&) = delete;

    // The file of today (current clock) in 'logDir'.
    static std::string FileName(const std::string& logDir);
    // Opens today's file; false (and logging skipped) when it cannot be opened.
    bool Open(const std::string& logDir);
    bool IsOpen() const { return FFile != nullptr; }
    void Append(const std::string& line);
    void Close();

private:
    std::FILE* FFile = nullptr;
};

} // namespace tx
