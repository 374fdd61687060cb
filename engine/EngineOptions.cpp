#include "engine/EngineOptions.h"

#include "foundation/CommandLineOptions.h"
#include "platform/TextCase.h"

namespace tx {

namespace {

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

// Applies one option (without its leading "/" or "-").
void ApplyOption(const std::string& option, TEngineOptions& o) {
    std::string value;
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
        o.Slow = MatchSwitch(value, "slow");
    else if (MatchValue(option, "ini", value))
        o.IniFile = value;
    else if (MatchValue(option, "logmode", value))
        o.LogMode = OptionInteger(value, 0);
    else if (MatchValue(option, "end", value))
        o.EndAction = EndActionOf(value);
    else if (MatchValue(option, "suspend", value))
        o.EndAction = o.EndAction == paNone ? SuspendActionOf(value) : o.EndAction;
}

} // namespace

TEngineOptions ParseEngineOptions(const std::vector<std::string>& args) {
    TEngineOptions options;
    for (const auto& arg : args) {
        if (auto option = OptionText(arg))
            ApplyOption(std::string(*option), options);
        else if (options.JobFile.empty())
            options.JobFile = arg;
    }
    return options;
}

} // namespace tx
