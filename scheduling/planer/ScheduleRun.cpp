/*
 * Carries out one run of a schedule for a day and keeps the schedule's counters in step with what
 * the engine did. RunSchedule wraps the list entry in a TScheduleRun. Its Run refuses bad stored
 * values, guards against a second run on the same day, asks PlanDay for the plan and runs a
 * catch-up full backup when the plan has one. It then starts the step of the day, updates the
 * entry and writes its progress to the settings file. Tell routes each message to the event log in
 * silent or batch sessions and to a box otherwise.
 */
#include "scheduling/planer/ScheduleRun.h"

#include "formats/FileUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/MemIniFile.h"
#include "foundation/TxUtils.h"
#include "platform/Calendar.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/Translation.h"
#include "scheduling/planer/ScheduleCycle.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace tx {

namespace {

class TScheduleRun {
public:
    // Holds references only: the context and the list entry must outlive the run, and the entry's
    // counters are changed in place.
    TScheduleRun(const TRunContext& context, TSchedTask& schedule, int index)
        : C(context), S(schedule), FIndex(index) {}

    TRunOutcome Run(const std::string& extra, int today);

private:
    bool Quiet() const { return S.Silent || C.IsBatch; }
    std::string Footer() const {
        return SafeFormat(_("\r\nSchedule: %s\r\nBackup task: %s"), {S.SName, S.Task});
    }
    void Tell(TEventReport report, bool error, bool box);
    bool Refused(int today);
    bool Guard(int today, bool& repeat);
    void ReportStarted(const std::string& mode, int step);
    void ReportStartError(int error);
    void ReportExitCode(int exitCode);
    void RunCatchUp(const TStepRun& step, const std::string& extra);
    void WriteState();

    const TRunContext& C;
    TSchedTask& S;
    int FIndex;
};

// Quiet sessions log every report. Otherwise errors show an error box, and other reports show an
// information box that closes after C.Wait seconds; when box is false, nothing is shown.
void TScheduleRun::Tell(TEventReport report, bool error, bool box) {
    if (Quiet())
        C.Log->Report(report);
    else if (error)
        C.Prompts->Error(report.Message);
    else if (box)
        C.Prompts->Inform(report.Message, C.Wait);
}

// Values that would make the run write into the wrong folder stop it before anything
// is started: stored values out of range, a gone job file, a date before the last run.
bool TScheduleRun::Refused(int today) {
    // Only the first reason found is reported, in the order: stored values, then the job file,
    // then the date.
    std::string why = ScheduleFault(S);
    if (why.empty() && !FileExists(S.Task))
        why = _("The backup task was not found");
    if (why.empty() && today < S.LastDay)
        why = _("The date lies before the last run of this schedule");
    if (why.empty())
        return false;
    Tell({evScheduleNotFound,
          true,
          {S.SName, C.IniName},
          SafeFormat(_("Schedule \"%s\" cannot be run: %s!"), {S.SName, why}) + Footer()},
         true, true);
    return true;
}

bool TScheduleRun::Guard(int today, bool& repeat) {
    // Only a run on the same day as the last run needs the guard. repeat is set only when a person
    // confirms running again.
    if (S.LastDay != today)
        return true;
    const std::string done = _("Backup already done for this day!") + Footer();
    if (Quiet()) {
        C.Log->Report({evAlreadyDone, false, {S.SName, S.Task}, done});
        return false;
    }
    if (C.IntAct) {
        repeat = C.Prompts->Ask(done + "\r\n" + _("Run again?"));
        return repeat;
    }
    C.Prompts->Inform(done, C.Wait);
    return false;
}

void TScheduleRun::ReportStarted(const std::string& mode, int step) {
    const std::string text =
        SafeFormat(_("Backup started for schedule: %s\r\nBackup task: %s\r\nMode: %s / Step: %s"),
                   {S.SName, S.Task, mode, std::to_string(step)});
    Tell({evBackupStarted, false, {S.SName, S.Task, mode, std::to_string(step)}, text}, false,
         true);
}

void TScheduleRun::ReportStartError(int error) {
    const std::string message = std::strerror(error);
    Tell({evEngineFailed,
          true,
          {message, S.SName, S.Task},
          SafeFormat(_("Error %s on starting \"%s\"!"), {message, std::string(kEngineName)}) +
              Footer()},
         true, true);
}

void TScheduleRun::ReportExitCode(int exitCode) {
    // Only the low byte is reported, so an exit code of 259 shows as 3.
    const unsigned code = static_cast<unsigned>(exitCode) & 0xFF;
    Tell({evEngineFailed,
          false,
          {"ExitCode = " + std::to_string(code), S.SName, S.Task},
          SafeFormat(_("\"%s\" returned exit code: %u"), {std::string(kEngineName), code}) +
              Footer()},
         true, true);
}

void TScheduleRun::RunCatchUp(const TStepRun& step, const std::string& extra) {
    int handle = 0;
    const std::string command =
        BackupCommandLine(C.EnginePath, S.Task, ModeWord(step.Mode), step.SubFolder, extra);
    // A start error of the catch-up is reported but does not stop the run: the step of the day is
    // still started afterwards.
    if (const int error = C.Engine->Start(command, handle); error != 0) {
        ReportStartError(error);
        return;
    }
    // The catch-up is always waited for, so the step of the day starts only after the full backup
    // has ended.
    if (const int exitCode = C.Engine->Wait(handle); exitCode != 0)
        ReportExitCode(exitCode);
    else
        ReportStarted(ModeText(step.Mode), step.Step);
}

void TScheduleRun::WriteState() {
    try {
        WriteScheduleState(C.IniName, FIndex, S);
    } catch (const EWriteError& error) {
        // A failed write is reported but leaves the outcome unchanged, so the engine's run still
        // counts.
        Tell({evScheduleNotFound, true, {S.SName, C.IniName}, error.what()}, true, true);
    }
}

TRunOutcome TScheduleRun::Run(const std::string& extra, int today) {
    bool repeat = false;
    // A refused run returns Failed with exit code 0, which StartPlaner turns into 1.
    if (Refused(today))
        return {TRunResult::Failed};
    if (!Guard(today, repeat))
        return {TRunResult::Skipped};
    const TDayPlan plan = PlanDay(S, today, repeat);
    if (!plan.Begun) {
        const std::string day = WeekdayName(S.FirstDay, true);
        Tell({evWaitsForFirstDay,
              false,
              {day, S.SName, S.Task},
              SafeFormat(_("First full backup on next \"%s\"!"), {day}) + Footer()},
             false, true);
        return {TRunResult::Skipped};
    }
    // The copy lets a waited run that failed undo every counter change, including the catch-up's
    // LastFull, and nothing is written then.
    const TSchedTask before = S;
    if (plan.CatchUp) {
        S.LastFull = plan.LastFull;
        RunCatchUp(*plan.CatchUp, extra);
    }
    int handle = 0;
    const std::string command =
        BackupCommandLine(C.EnginePath, S.Task, ModeWord(plan.Run.Mode), plan.Run.SubFolder, extra);
    // A failed start returns before the counters change, so nothing is written and the same step
    // stays due.
    if (const int error = C.Engine->Start(command, handle); error != 0) {
        ReportStartError(error);
        return {TRunResult::Failed};
    }
    S.NextCyc = plan.NextCyc;
    S.LastFull = plan.LastFull;
    S.LastDay = today;
    ReportStarted(ModeText(plan.Run.Mode), S.NextCyc);
    // Without waiting, the progress is written as soon as the engine has started, whatever its
    // later result.
    if (!C.WaitForEngine) {
        WriteState();
        return {TRunResult::Started};
    }
    if (const int exitCode = C.Engine->Wait(handle); exitCode != 0) {
        ReportExitCode(exitCode);
        S = before;
        return {TRunResult::Failed, exitCode};
    }
    WriteState();
    return {TRunResult::Succeeded};
}

} // namespace

int TProcessEngineRunner::Start(const std::string& commandLine, int& handle) {
    pid_t pid = 0;
    const int error = StartProgram(commandLine, pid);
    handle = static_cast<int>(pid);
    return error;
}

int TProcessEngineRunner::Wait(int handle) {
    int exitCode = 0;
    if (const int error = WaitForProgram(
            static_cast<pid_t>(handle), [] {}, exitCode);
        error != 0)
        return 128 + error;
    return exitCode;
}

TRunOutcome RunSchedule(const TRunContext& context, TSchedules& schedules, int index,
                        const std::string& extra, int today) {
    return TScheduleRun(context, schedules[static_cast<size_t>(index)], index).Run(extra, today);
}

std::string BackupCommandLine(const std::string& engine, const std::string& job,
                              const std::string& mode, const std::string& subFolder,
                              const std::string& extra) {
    std::vector<std::string> options = {"startapp:txplaner", "mode:" + mode,
                                        "backupdir:" + subFolder, "force"};
    // Only tokens of at least two characters that begin with '/' or '-' are kept, without that
    // sign. For example, " /hide /logmode:1" adds hide and logmode:1 after force.
    for (const std::string& token : SplitCommandLine(extra))
        if (token.size() > 1 && (token[0] == '/' || token[0] == '-'))
            options.push_back(token.substr(1));
    return EngineCommandLine(engine.empty() ? std::string(kEngineName) : engine, job, options);
}

} // namespace tx
