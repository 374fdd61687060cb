#pragma once
// The mail report of a backup job's run: sent after the run when the job's "SendMail" and
// the marks of its recipients ask for it, with the log attached (as it is or in a zip
// archive) when "AttachLog" says so. Its delivery, or why it failed, goes into the log;
// a report that cannot be sent never changes the run's exit code.

#include <ctime>
#include <string>

namespace tx {

class TEngineLog;
class TMemIniFile;

struct TReportRun {
    std::string JobFile;
    std::string What; // "Backup", "Verification", "Cleanup"
    int ExitCode = 0;
    std::time_t Start = 0;
    std::time_t End = 0;
};

// timeoutMs bounds the connect and every read and write of the conversation.
void SendMailReport(const TMemIniFile& job, const TReportRun& run, TEngineLog& log,
                    int timeoutMs = 30000);

} // namespace tx
