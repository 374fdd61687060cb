/*
 * Turns the engine's arguments into a TEngineOptions: each argument that OptionOf reads as an
 * option goes through ApplyOption, and any other argument is a job file. Option words are tested
 * in the fixed order of ApplyOption's chain, so the first word that matches decides. RunsJobHere
 * and EndActionSuppressed then read the filled options to decide whether this process runs a job
 * and whether the end action follows a given exit code.
 */
#include "engine/EngineOptions.h"

#include "foundation/CommandLineOptions.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

#include <optional>

namespace tx {

namespace {

// A value that matches none of the three words leaves the run in Normal mode instead of being
// refused.
TRunMode ModeOf(const std::string& value) {
    if (MatchSwitch(value, "full"))
        return TRunMode::Full;
    if (MatchSwitch(value, "differential"))
        return TRunMode::Differential;
    if (MatchSwitch(value, "incremental"))
        return TRunMode::Incremental;
    return TRunMode::Normal;
}

TPowerAction EndActionOf(const std::string& value) {
    // Values are matched with SameText rather than MatchSwitch. Both lockdown and hybrid map to
    // paShutdown, and any other value yields paNone, meaning no end action.
    static const std::pair<const char*, TPowerAction> kWords[] = {
        {"shutdown", paShutdown}, {"restart", paRestart},   {"logoff", paLogOff},
        {"poweroff", paPowerOff}, {"lockdown", paShutdown}, {"hybrid", paShutdown}};
    for (const auto& [word, action] : kWords)
        if (SameText(value, word))
            return action;
    return paNone;
}

TPowerAction SuspendActionOf(const std::string& value) {
    if (SameText(value, "standby"))
        return paStandby;
    if (SameText(value, "hibernate"))
        return paHibernate;
    return paNone;
}

TSpeed SpeedOf(const std::string& value) {
    if (MatchSwitch(value, "slow"))
        return TSpeed::Slow;
    return MatchSwitch(value, "fast") ? TSpeed::Fast : TSpeed::Normal;
}

// Options the status window reads, and the mark of a scheduled run that command lines of
// scheduled tasks may carry: the engine knows them so as not to refuse them.
bool IsOtherKnownOption(const std::string& option) {
    // The value is parsed only to recognise the option and is then discarded.
    std::string value;
    return MatchValue(option, "wait", value) || MatchValue(option, "status", value) ||
           MatchSwitch(option, "quiet") || MatchSwitch(option, "sched");
}

// Applies one option (without its leading "/" or "-"); false when it is none.
bool ApplyOption(const std::string& option, TEngineOptions& o) {
    std::string value;
    // Each branch overwrites, so a repeated option keeps its last value. Suspend is the exception:
    // it only fills an empty end action, so "/end:restart /suspend:standby" keeps paRestart, while
    // "/suspend:standby /end:bogus" ends with paNone.
    if (MatchSwitch(option, "restore"))
        o.Restore = true;
    else if (MatchSwitch(option, "clean"))
        o.Clean = true;
    else if (MatchSwitch(option, "verify"))
        o.Verify = true;
    else if (MatchSwitch(option, "force"))
        o.Force = true;
    else if (MatchSwitch(option, "edit"))
        o.Edit = true;
    else if (MatchValue(option, "startapp", value))
        o.StartApp = value;
    else if (MatchValue(option, "mode", value))
        o.Mode = ModeOf(value);
    else if (MatchValue(option, "backupdir", value))
        o.BackupDir = value;
    else if (MatchSwitch(option, "hide"))
        o.Hide = true;
    else if (MatchSwitch(option, "parallel"))
        o.Parallel = true;
    else if (MatchValue(option, "prompt", value))
        o.Prompt = value;
    else if (MatchValue(option, "speed", value))
        o.Speed = SpeedOf(value);
    else if (MatchValue(option, "ini", value))
        o.IniFile = value;
    else if (MatchValue(option, "logmode", value))
        o.LogMode = OptionInteger(value, 0);
    else if (MatchValue(option, "end", value))
        o.EndAction = EndActionOf(value);
    else if (MatchValue(option, "suspend", value))
        o.EndAction = o.EndAction == paNone ? SuspendActionOf(value) : o.EndAction;
    else if (MatchValue(option, "erractions", value))
        o.ErrorActions = OptionInteger(value, 0);
    else if (MatchSwitch(option, "help") || option == "?")
        o.Help = true;
    else if (MatchSwitch(option, "version"))
        o.Version = true;
    else
        return IsOtherKnownOption(option);
    return true;
}

// "--word" is read as "/word"; "-h" is the usual short form of the help.
std::optional<std::string> OptionOf(const std::string& arg) {
    // This is checked before OptionText, so "-h" always means help, whatever the general form
    // would make of it.
    if (arg == "-h")
        return std::string("help");
    // A bare "--" is not taken here and falls through to OptionText.
    if (arg.starts_with("--") && arg.size() > 2)
        return arg.substr(2);
    if (auto option = OptionText(arg))
        return std::string(*option);
    // With no option form, the caller treats the argument as a job file.
    return std::nullopt;
}

} // namespace

TEngineOptions ParseEngineOptions(const std::vector<std::string>& args) {
    TEngineOptions options;
    for (const auto& arg : args) {
        if (auto option = OptionOf(arg)) {
            // Unknown keeps the argument exactly as written, prefix included.
            if (!ApplyOption(*option, options))
                options.Unknown.push_back(arg);
        } else {
            options.JobFiles.push_back(arg);
        }
    }
    if (!options.JobFiles.empty())
        options.JobFile = options.JobFiles.front();
    // Slow is derived after the loop, so the last /speed given decides it.
    options.Slow = options.Speed == TSpeed::Slow;
    return options;
}

bool RunsJobHere(const TEngineOptions& o) {
    // /parallel with a single job still runs here; with two or more jobs this returns false.
    return !o.Help && !o.Version && o.Unknown.empty() && !o.JobFiles.empty() && !o.Edit &&
           !(o.Parallel && o.JobFiles.size() > 1);
}

std::string EngineUsage() {
    return _("Usage: tresorix JOB... [options]\n"
             "Runs backup jobs (.buj), restore jobs (.rsj), verification jobs (.vfj) and\n"
             "cleanup jobs (.cuj). A job given without folder is looked for in the job folder.\n"
             "\n"
             "  /restore, /verify, /clean   run the job as restore, verification or cleanup\n"
             "  /mode:full|differential|incremental   backup mode\n"
             "  /backupdir:FOLDER           destination replacing the job's\n"
             "  /force                      run at once, unattended\n"
             "  /edit                       open the job in the job editor\n"
             "  /parallel                   run several jobs side by side\n"
             "  /prompt:wait|delay|quiet|error|silent, /wait:N, /status:ontop|normal, /hide\n"
             "                              status window\n"
             "  /speed:slow|fast            lower or normal priority\n"
             "  /logmode:N                  log kind (0 none, 1 short, 2 long)\n"
             "  /ini:FILE                   settings file of the engine\n"
             "  /startapp:NAME              the caller, recorded in the log\n"
             "  /end:shutdown|restart|logoff|poweroff, /suspend:standby|hibernate\n"
             "                              action after the run\n"
             "  /erractions:N               no end action after errors of these kinds: 1 job\n"
             "                              not found, 2 destination, 4 source folder,\n"
             "                              8 invalid job, 16 other errors\n"
             "  --help, -h, /?              this text\n"
             "  --version                   the version\n"
             "\n"
             "Exit codes: 0 success, 1 job not found, 2 destination not found, 3 source\n"
             "folder not found, 4 errors during the run, 5 aborted (also: the job is running\n"
             "already), 6 invalid job or command line.\n");
}

bool EndActionSuppressed(int errorActions, int exitCode) {
    // Exit codes 4 and 5, and any code not listed, map to eaOtherErrors, while 0 maps to no bit,
    // so success never suppresses the end action. For example, errorActions 18 (2|16) suppresses
    // it after exit 2 or 4 but not after exit 1, since 18&1 is 0.
    int bit = exitCode == 0   ? 0
              : exitCode == 1 ? eaJobNotFound
              : exitCode == 2 ? eaDestination
              : exitCode == 3 ? eaSourceMissing
              : exitCode == 6 ? eaInvalidJob
                              : eaOtherErrors;
    return (errorActions & bit) != 0;
}

} // namespace tx
