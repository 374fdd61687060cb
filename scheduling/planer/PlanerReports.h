#pragma once
// Where an alternating backup run reports: message boxes for a person, or the system log
// for silent schedules and batch sessions. Reports keep their identifiers and types.

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

enum TPlanerEvent : uint32_t {
    evEngineNotFound = 0xC0000016,   // error
    evScheduleNotFound = 0xC000001A, // error: also a schedule that cannot be run as stored
    evAlreadyDone = 0x40000018,      // information
    evWaitsForFirstDay = 0x40000019, // information
    evBackupStarted = 0x40000017,    // information
    evEngineFailed = 0xC0000015,     // information for an exit code, error for a failed start
};

struct TEventReport {
    uint32_t Id = 0;
    bool Error = false;
    std::vector<std::string> Texts; // the inserted texts
    std::string Message;            // the same report as a person would read it
};

class TEventLog {
public:
    virtual ~TEventLog() = default;
    virtual void Report(const TEventReport& report) = 0;
};

// The system log under the ident "TxPlaner": "0x40000017 <message on one line>".
class TSyslogEventLog : public TEventLog {
public:
    void Report(const TEventReport& report) override;
};

// What a person sees. Unattended implementations never wait for an answer.
class TPlanerPrompts {
public:
    virtual ~TPlanerPrompts() = default;
    // An information box that closes itself after 'seconds'.
    virtual void Inform(const std::string& text, int seconds) = 0;
    virtual void Error(const std::string& text) = 0;
    // A yes/no question; true for yes.
    virtual bool Ask(const std::string& text) = 0;
};

// Messages on standard error for a run without a display; questions are answered no.
class TConsolePrompts : public TPlanerPrompts {
public:
    void Inform(const std::string& text, int seconds) override;
    void Error(const std::string& text) override;
    bool Ask(const std::string& text) override;
};

// The report's text on one line (line breaks become "; ").
std::string OneLineText(const std::string& text);

} // namespace tx
