/*
 * Test doubles for a schedule run. FakeEngine records each command line it is asked to start and
 * answers with scripted start and exit codes. RecordingLog keeps every event report, and
 * ScriptedPrompts records messages and questions and answers every question with one set value.
 */
#pragma once
// A scripted engine and recorders of what a schedule run reports.

#include "scheduling/planer/ScheduleRun.h"

#include <map>
#include <string>
#include <vector>

namespace tx::test {

class FakeEngine : public TEngineRunner {
public:
    // The handle is the 1-based count of starts, which is the key of ExitCodes, and every start
    // returns StartError.
    int Start(const std::string& commandLine, int& handle) override {
        Commands.push_back(commandLine);
        handle = static_cast<int>(Commands.size());
        return StartError;
    }
    // A handle with no scripted code exits with 0.
    int Wait(int handle) override {
        auto it = ExitCodes.find(handle);
        return it == ExitCodes.end() ? 0 : it->second;
    }
    // The value of "/name:" in the last command line; empty without one.
    std::string Option(const std::string& name, size_t index) const {
        const std::string& command = Commands.at(index);
        const size_t at = command.find("/" + name + ":");
        if (at == std::string::npos)
            return {};
        // begin skips the slash, the name and the colon. The value runs to the next blank, or to
        // the end when no blank follows, so "/wait:3 /hide" with "wait" gives "3".
        const size_t begin = at + name.size() + 2;
        return command.substr(begin, command.find(' ', begin) - begin);
    }
    std::vector<std::string> Commands;
    std::map<int, int> ExitCodes; // by start number (1-based)
    int StartError = 0;
};

class RecordingLog : public TEventLog {
public:
    void Report(const TEventReport& report) override { Reports.push_back(report); }
    std::vector<TEventReport> Reports;
};

class ScriptedPrompts : public TPlanerPrompts {
public:
    void Inform(const std::string& text, int) override { Infos.push_back(text); }
    void Error(const std::string& text) override { Errors.push_back(text); }
    bool Ask(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    std::vector<std::string> Infos, Errors, Questions;
    bool Answer = true;
};

} // namespace tx::test
