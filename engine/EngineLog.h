#pragma once
// The engine's log: every run appends a section that begins with "Tresorix -", marks
// each error line with "  *** " and ends with a summary. A short log (kind 1) holds the
// header, the errors and the summary; a long one (kind 2) every copied file too. The
// summary and the errors also go to standard output. Lines come from several threads.
// The log file is readable by its owner only.

#include <cstdio>
#include <mutex>
#include <string>

namespace tx {

class TRunProgress;

class TEngineLog {
public:
    // kind 0 writes no file; 1 short; 2 long. An empty path writes no file either.
    TEngineLog(const std::string& path, int kind, bool toConsole);
    ~TEngineLog();
    TEngineLog(const TEngineLog&) = delete;
    TEngineLog& operator=(const TEngineLog&) = delete;

    // False when the log file was asked for but could not be opened (the run goes on).
    bool IsOpen() const { return FFile != nullptr; }
    const std::string& Path() const { return FPath; }

    // "Tresorix - <date> <time> - <what>: <job>"
    void BeginSection(const std::string& what, const std::string& jobName);
    void Info(const std::string& line);   // always
    void Detail(const std::string& line); // long log only
    void Error(const std::string& line);  // "  *** " + line
    int ErrorCount() const;
    // Error lines go to the progress record as well (null: to none).
    void SetProgress(TRunProgress* progress) { FProgress = progress; }

private:
    void Write(const std::string& line, bool console);

    std::string FPath;
    int FKind;
    bool FToConsole;
    std::FILE* FFile = nullptr;
    mutable std::mutex FMutex;
    int FErrors = 0;
    TRunProgress* FProgress = nullptr;
};

// The log file of a job: its LogName ("%taskname%" -> the job file's name without
// extension, then the log-name placeholders with the destination); a relative result lies
// in logDir. Empty when the job names no log.
std::string JobLogPath(const std::string& logName, const std::string& jobFile,
                       const std::string& destination, const std::string& logDir);

} // namespace tx
