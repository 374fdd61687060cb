#pragma once
// One backup run of an alternating schedule: the guard against a second run on the same
// day, the plan of the day, the engine started with the step's mode and subfolder, the
// progress written back, and the reports to a person or to the system log.

#include "scheduling/planer/PlanerReports.h"
#include "scheduling/planer/ScheduleList.h"

#include <string>

namespace tx {

// Starts the engine and waits for it; tests replace it.
class TEngineRunner {
public:
    virtual ~TEngineRunner() = default;
    // 0 or the errno of the failed start; 'handle' identifies the running engine.
    virtual int Start(const std::string& commandLine, int& handle) = 0;
    // The engine's exit code (128 + signal when a signal ended it).
    virtual int Wait(int handle) = 0;
};

// The real engine: a process of its own.
class TProcessEngineRunner : public TEngineRunner {
public:
    int Start(const std::string& commandLine, int& handle) override;
    int Wait(int handle) override;
};

struct TRunContext {
    std::string EnginePath; // empty when the engine was not found
    std::string IniName;    // the settings file the progress goes to
    bool IsBatch = false;   // a session without a person
    bool IntAct = false;    // a person may be asked to repeat today's step
    int Wait = 5;           // seconds an information box stays open
    // The program ends after the run: wait for the engine and keep the progress only
    // when it succeeded. A run from the window starts the engine and goes on.
    bool WaitForEngine = false;
    TEngineRunner* Engine = nullptr;
    TEventLog* Log = nullptr;
    TPlanerPrompts* Prompts = nullptr;
};

enum class TRunResult { Started, Succeeded, Skipped, Failed };

struct TRunOutcome {
    TRunResult Result = TRunResult::Skipped;
    int ExitCode = 0; // of a waited run
};

// Runs the schedule at 'index' on the day 'today' with the engine options 'extra'
// (" /hide /logmode:1"). The schedule's counters in 'schedules' follow the run.
TRunOutcome RunSchedule(const TRunContext& context, TSchedules& schedules, int index,
                        const std::string& extra, int today);

// The engine's command line of a backup step.
std::string BackupCommandLine(const std::string& engine, const std::string& job,
                              const std::string& mode, const std::string& subFolder,
                              const std::string& extra);

} // namespace tx
