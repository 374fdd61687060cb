/*
 * Decides, for a start with a schedule name, whether the program runs that schedule and ends or
 * opens its window. StartPlaner checks the engine path and the settings file, then looks the
 * schedule up by name. It hands the schedule to RunSchedule with waiting turned on. A batch
 * session sends each problem to the event log, and an interactive one shows it in a box.
 */
#include "scheduling/planer/PlanerStart.h"

#include "formats/FileUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"

namespace tx {

namespace {

void ReportNotFound(const TRunContext& c, const std::string& name, const std::string& text) {
    c.Log->Report({evScheduleNotFound, true, {name, c.IniName}, text});
}

} // namespace

TStartResult StartPlaner(TRunContext c, const std::string& schedName, const std::string& options,
                         const std::string& defOptions, int today) {
    if (c.EnginePath.empty()) {
        if (c.IsBatch)
            c.Log->Report({evEngineNotFound, true, {}, EngineNotFoundMessage()});
        else
            c.Prompts->Error(EngineNotFoundMessage());
    }
    const bool haveIni = FileExists(c.IniName);
    const std::string missingIni =
        "Tresorix\r\n" + SafeFormat(_("File\r\n\"%s\"\r\nnot found!"), {c.IniName});
    if (!haveIni && !c.IsBatch)
        c.Prompts->Error(missingIni);
    if (!haveIni || schedName.empty()) {
        if (c.IsBatch)
            ReportNotFound(c, schedName, haveIni ? _("No schedule named") : missingIni);
        // A batch session ends with exit code 1. An interactive one returns Done false, so the
        // window opens; when only the name is empty, no message is shown.
        return {c.IsBatch, c.IsBatch ? 1 : 0};
    }
    TSchedules schedules = ReadPlanerSettings(c.IniName).Schedules;
    const int index = FindSchedule(schedules, schedName);
    const std::string notFound = SafeFormat(_("Schedule \"%s\" not found!"), {schedName});
    if (index < 0) {
        if (!c.IsBatch) {
            c.Prompts->Error(notFound);
            return {false};
        }
        ReportNotFound(c, schedName, notFound);
        return {true, 1};
    }
    // c is a copy, so waiting for the engine (and keeping the progress only on success) holds for
    // this start alone.
    c.WaitForEngine = true;
    const TRunOutcome outcome =
        RunSchedule(c, schedules, index, options.empty() ? defOptions : options, today);
    const bool failed = outcome.Result == TRunResult::Failed;
    // A failed run with exit code 0, such as a refused schedule or a failed start, still ends with
    // 1. Skipped and succeeded runs end with 0.
    return {true, failed ? (outcome.ExitCode != 0 ? outcome.ExitCode : 1) : 0};
}

} // namespace tx
