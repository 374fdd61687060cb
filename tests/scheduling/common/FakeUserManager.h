#pragma once
// A stand-in for the user's systemd manager and crontab, installed as the scheduler's
// command runner for the life of the object. "systemctl --user start" of a task's service
// runs the service's ExecCondition= and ExecStart= commands from the unit file, as the
// manager would; crontab keeps its text in memory. Failures are switched on by the test.

#include "scheduling/SchedCommandRunner.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tx::test {

class FakeUserManager {
public:
    bool ManagerRunning = true;
    bool CronInstalled = true;
    bool HasCrontab = false;
    std::string Crontab;
    std::string CrontabListError;  // "crontab -l" fails with this text
    std::string CrontabWriteError; // "crontab -" fails with this text
    std::string UnitDir;
    std::vector<std::string> Calls; // every command, its words joined by blanks

    explicit FakeUserManager(std::string unitDir) : UnitDir(std::move(unitDir)) {
        SetSchedCommandRunner([this](const TSchedCommand& command) { return Run(command); });
    }
    ~FakeUserManager() { SetSchedCommandRunner({}); }
    FakeUserManager(const FakeUserManager&) = delete;
    FakeUserManager& operator=(const FakeUserManager&) = delete;

    bool Called(const std::string& words) const {
        for (const std::string& call : Calls)
            if (call == words)
                return true;
        return false;
    }

    // The words of a unit file's "Key=" line, unquoted and unescaped as systemd reads them.
    static std::vector<std::string> UnitCommand(const std::string& unitText,
                                                const std::string& key) {
        std::istringstream lines(unitText);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(key + "=", 0) == 0)
                return SplitUnitWords(line.substr(key.size() + 1));
        return {};
    }

private:
    TSchedCommandResult Run(const TSchedCommand& command) {
        std::string words;
        for (const std::string& word : command.Argv)
            words += (words.empty() ? "" : " ") + word;
        Calls.push_back(words);
        if (command.Argv[0] == "systemctl")
            return Systemctl(command.Argv);
        if (command.Argv[0] == "crontab")
            return CrontabCommand(command);
        return {ENOENT, 127, {}, {}};
    }

    TSchedCommandResult Systemctl(const std::vector<std::string>& argv) {
        if (!ManagerRunning)
            return {0, 1, argv[2] == "is-system-running" ? "offline\n" : "",
                    "Failed to connect to bus: No medium found\n"};
        if (argv[2] == "is-system-running")
            return {0, 0, "running\n", {}};
        if (argv[2] == "start")
            return StartService(UnitDir + "/" + argv.back());
        return {};
    }

    TSchedCommandResult StartService(const std::string& unitPath) {
        std::ifstream in(unitPath);
        const std::string unit((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (unit.empty())
            return {0, 5, {}, "Unit not found.\n"};
        if (!RunProgramCaptured({UnitCommand(unit, "ExecCondition"), {}}).Ok())
            return {};
        RunProgramCaptured({UnitCommand(unit, "ExecStart"), {}});
        return {};
    }

    TSchedCommandResult CrontabCommand(const TSchedCommand& command) {
        if (!CronInstalled)
            return {ENOENT, 127, {}, {}};
        if (command.Argv[1] == "-l") {
            if (!CrontabListError.empty())
                return {0, 1, {}, CrontabListError};
            if (!HasCrontab)
                return {0, 1, {}, "no crontab for ann\n"};
            return {0, 0, Crontab, {}};
        }
        if (!CrontabWriteError.empty())
            return {0, 1, {}, CrontabWriteError};
        Crontab = command.Input;
        HasCrontab = true;
        return {};
    }

    static std::vector<std::string> SplitUnitWords(const std::string& text) {
        std::vector<std::string> words;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            std::string word;
            const bool quoted = text[i] == '"';
            for (i += quoted ? 1 : 0; i < text.size(); ++i) {
                const char c = text[i];
                if (quoted ? c == '"' : c == ' ')
                    break;
                if (c == '\\' ||
                    ((c == '%' || c == '$') && i + 1 < text.size() && text[i + 1] == c))
                    ++i;
                word += text[i];
            }
            i += quoted ? 1 : 0;
            words.push_back(word);
        }
        return words;
    }
};

} // namespace tx::test
